#pragma once
// The input method of a window: the platform composes text (pre-edit, commit) into the focused
// element and asks it where the caret is. Ranges cross this interface in UTF-16 code units,
// because that is what input methods count in; everywhere else text positions are UTF-8 byte
// offsets, and an element converts with the functions below.
//
// An element that takes text registers an `InputHandler` for the frame while it holds focus
// (`set_input_handler` during paint); the window routes the platform's input-method events and
// queries to the handler of the last frame, and to nothing when no element registered one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-gui/geometry.h"

namespace ulvo_gui {

class App;
class FocusHandle;
class Window;

// A half-open range [start, end) of UTF-16 code units.
struct Utf16Range {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t length() const { return end - start; }
  bool empty() const { return start == end; }
  bool operator==(const Utf16Range&) const = default;
};

// A half-open range of UTF-8 byte offsets.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// The selection as the input method sees it; `reversed` means that the caret is at `start`.
struct Utf16Selection {
  Utf16Range range;
  bool reversed = false;
  std::size_t head() const { return reversed ? range.start : range.end; }
  std::size_t anchor() const { return reversed ? range.end : range.start; }
  bool operator==(const Utf16Selection&) const = default;
};

// The UTF-16 length of UTF-8 text. Bytes that are not valid UTF-8 count as one unit each (they
// are shown as U+FFFD).
std::size_t utf16_length(std::string_view text);

// The byte offset reached by walking the characters of `text` until at least `units` UTF-16 units
// lie before it: an offset inside a surrogate pair moves past that character, an offset beyond
// the text gives the text's length.
std::size_t utf16_to_byte_offset(std::string_view text, std::size_t units);
// The number of UTF-16 units of the characters that start before byte `offset` (a byte offset
// inside a character counts that character).
std::size_t byte_to_utf16_offset(std::string_view text, std::size_t offset);

ByteRange utf16_range_to_bytes(std::string_view text, Utf16Range range);
Utf16Range bytes_to_utf16_range(std::string_view text, ByteRange range);

// What kind of text an element takes, as the input method is told it.
struct InputKind {
  bool multi_line = false;
  // A secret (a password): the input method is asked to show, predict and learn none of it.
  bool hidden = false;
  bool operator==(const InputKind&) const = default;
};

// What an element that takes text offers to the input method. Every call comes on the UI thread;
// a handler changes its entities through `app`.
class InputHandler {
 public:
  virtual ~InputHandler() = default;

  virtual InputKind input_kind(App& app) = 0;
  // The selection, or nothing when the element has no text to select.
  virtual std::optional<Utf16Selection> selected_text_range(App& app) = 0;
  // The range of the composition in progress, or nothing.
  virtual std::optional<Utf16Range> marked_text_range(App& app) = 0;
  // The text of `range` (clamped to the text) and the range that was actually read.
  struct TextForRange {
    std::string text;
    Utf16Range range;
  };
  virtual std::optional<TextForRange> text_for_range(Utf16Range range, App& app) = 0;
  // Commits `text` in place of `range`; without one, in place of the composition, else of the
  // selection. Ends the composition.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, App& app) = 0;
  // Shows the composition `text` in place of `range` (or of the composition, else the selection)
  // and marks it; `selected` is the selection within `text`. An empty text ends the composition
  // and removes what it had shown.
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                              std::optional<Utf16Range> selected, App& app) = 0;
  // Keeps the composed text as it stands and ends the composition.
  virtual void unmark_text(App& app) = 0;
  // The rectangle of `range` in window coordinates, or nothing before the first layout.
  virtual std::optional<Bounds> bounds_for_range(Utf16Range range, App& app) = 0;
  // The UTF-16 offset of the character under `point` (window coordinates), or nothing.
  virtual std::optional<std::size_t> character_index_for_point(Point point, App& app) = 0;
};

// Registers `handler` as the window's input handler until the end of the next frame. An element
// calls it while painting, only when it holds focus. `area` is the element's box in window
// coordinates: the platform keeps its candidate window clear of it.
void set_input_handler(Window& window, std::shared_ptr<InputHandler> handler,
                       std::optional<Bounds> area = std::nullopt);
// The same, only while `focus` is the window's focused handle.
void set_input_handler(Window& window, const FocusHandle& focus, std::shared_ptr<InputHandler> handler,
                       std::optional<Bounds> area = std::nullopt);
// The handler registered by the last frame, if any.
std::shared_ptr<InputHandler> input_handler(Window& window);
// The area the last frame's handler was registered with, if it gave one.
std::optional<Bounds> input_handler_area(Window& window);

// Asks the platform to open its character palette for the window. Qt 6.4 offers no way to ask
// for it on Linux, so this is a no-op there; input fields still bind it.
void show_character_palette(Window& window);

}  // namespace ulvo_gui
