#pragma once
// A stand-in for a text input in tests of the input method: one line of text, a selection, a
// composition, and a made-up layout in which every character is `advance` pixels wide, so that
// a test knows where the caret must be. It follows the editing rules real inputs follow: a
// commit replaces the composition (else the selection), a composition replaces what it is given
// and marks itself, an empty composition removes itself.

#include <memory>
#include <optional>
#include <string>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/input_method.h"

namespace ulvo_gui::testing {

class StandInInput final : public InputHandler {
 public:
  static constexpr float advance = 8;
  static constexpr float line_height = 16;

  explicit StandInInput(std::string text = {});

  // The state in UTF-8 byte offsets.
  const std::string& text() const { return text_; }
  ByteRange selection() const { return selection_; }
  bool selection_reversed() const { return reversed_; }
  std::optional<ByteRange> marked() const { return marked_; }
  // The caret (the selection's head), a byte offset.
  std::size_t caret() const { return reversed_ ? selection_.start : selection_.end; }

  void select(ByteRange range, bool reversed = false);
  void set_kind(InputKind kind) { kind_ = kind; }
  // Where the text starts in the window; nothing before the first layout.
  void laid_out_at(Point origin) { origin_ = origin; }

  InputKind input_kind(App&) override { return kind_; }
  std::optional<Utf16Selection> selected_text_range(App& app) override;
  std::optional<Utf16Range> marked_text_range(App& app) override;
  std::optional<TextForRange> text_for_range(Utf16Range range, App& app) override;
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, App& app) override;
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> selected, App& app) override;
  void unmark_text(App& app) override;
  std::optional<Bounds> bounds_for_range(Utf16Range range, App& app) override;
  std::optional<std::size_t> character_index_for_point(Point point, App& app) override;

 private:
  ByteRange target(std::optional<Utf16Range> range) const;
  float x_of(std::size_t byte) const;

  std::string text_;
  ByteRange selection_;
  bool reversed_ = false;
  std::optional<ByteRange> marked_;
  std::optional<Point> origin_;
  InputKind kind_;
};

// An element of `width` × one line that lays the input out where it is placed and, while
// `focused` says so, registers it as the window's input handler.
AnyElement stand_in_input_element(std::shared_ptr<StandInInput> input, float width = 200, bool focused = true);
// The same, registering the input while `focus` is the window's focused handle.
AnyElement stand_in_input_element(std::shared_ptr<StandInInput> input, FocusHandle focus, float width = 200);

}  // namespace ulvo_gui::testing
