#pragma once
// Text elements: a string in the inherited text style, or styled text whose runs refine that
// style over byte ranges. Text wraps at word boundaries to the width its parent gives it, unless
// it is truncated: then it stays on one line and, in a narrower box, ends in "…" after the
// last grapheme cluster that fits (a row label, a tab title). Its colours and lines follow the
// inherited style as painted, so hover styles of a parent reach it.
//
//   text(branch_name).truncate()

#include <memory>
#include <string>
#include <vector>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/text_style.h"
#include "libs/ulvo-gui/text_system.h"

namespace ulvo_gui {

// `length` bytes from where the previous run ended, refined by `style`.
struct StyledRun {
  std::uint32_t length = 0;
  TextStyleRefinement style;
};

class Text : public Element {
 public:
  explicit Text(std::string text, std::vector<StyledRun> runs = {})
      // In the element storage: a frame makes a text for every label it shows.
      : text_(std::allocate_shared<const std::string>(element_storage::Allocator<std::string>(), std::move(text))),
        styled_(std::move(runs)) {}

  // A text that stays the same string from frame to frame (a toast's message): neither copied
  // into the frame nor hashed again while it is shown. It must not change while it is shown.
  explicit Text(std::shared_ptr<const std::string> text, std::vector<StyledRun> runs = {})
      : text_(std::move(text)), styled_(std::move(runs)) {}

  Text id(ElementId id) && {
    id_ = id;
    return std::move(*this);
  }

  // One line, cut with "…" to the width it is given. It asks for its whole width but can be
  // given any width down to 0, and draws nothing past its box.
  Text truncate() && {
    truncate_ = true;
    return std::move(*this);
  }

  // Never wraps: one row per hard line break, as wide as its longest line even in a narrower box
  // (a code line, a line number); what lies past the box shows unless a parent clips it.
  Text no_wrap() && {
    no_wrap_ = true;
    return std::move(*this);
  }

  std::optional<ElementId> id() const override { return id_; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;
  std::optional<Bounds> painted_area(Bounds bounds, Window& window, App& app) override;

 private:
  // The rows as painted in `bounds`: wrapped to its width unless the text never wraps.
  std::shared_ptr<const WrappedText> rows_in(Bounds bounds, Window& window, App& app) const;

  std::shared_ptr<const std::string> text_;
  std::vector<StyledRun> styled_;
  std::optional<ElementId> id_;
  bool truncate_ = false;
  bool no_wrap_ = false;
  // Resolved at layout; in the element storage, like the text element itself.
  std::vector<TextRun, element_storage::Allocator<TextRun>> runs_;
  TextStyle inherited_;        // the style the text inherited at layout
  std::shared_ptr<const WrappedText> wrapped_;  // found after prepaint, painted from
};

inline Text text(std::string text) { return Text(std::move(text)); }
inline Text text(std::shared_ptr<const std::string> text) { return Text(std::move(text)); }
inline Text styled_text(std::string text, std::vector<StyledRun> runs) { return Text(std::move(text), std::move(runs)); }

// Paints `line` with its top-left corner at `origin`, in the styles of `runs`; `shown` is the text
// the line shows.
void paint_line(Window& window, Point origin, float line_height, std::shared_ptr<const ShapedLine> line,
                std::span<const TextRun> runs, std::string_view shown = {});

}  // namespace ulvo_gui
