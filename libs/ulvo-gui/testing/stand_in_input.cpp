/*
 * Keeps the text, selection and composition as UTF-8 byte offsets and converts to and from the
 * input method's UTF-16 ranges at each call. Both replacing methods choose their place through
 * target and then set the selection and mark anew. Geometry is answered only after a layout: the
 * element's prepaint stores the origin, and its paint registers the input as handler.
 */
#include "libs/ulvo-gui/testing/stand_in_input.h"

#include <algorithm>
#include <cmath>

#include "libs/ulvo-gui/canvas.h"

namespace ulvo_gui::testing {

StandInInput::StandInInput(std::string text) : text_(std::move(text)) {
  selection_ = {text_.size(), text_.size()};
}

void StandInInput::select(ByteRange range, bool reversed) {
  selection_ = range;
  reversed_ = reversed;
}

// An explicit range wins over the composition, and the composition over the selection.
ByteRange StandInInput::target(std::optional<Utf16Range> range) const {
  if (range) return utf16_range_to_bytes(text_, *range);
  if (marked_) return *marked_;
  return selection_;
}

float StandInInput::x_of(std::size_t byte) const {
  // Callers check origin_ first, as it is dereferenced here. Columns are UTF-16 units, so in "éa"
  // byte 2 is unit 1 and lies 8 pixels from the origin, while a character that needs a surrogate
  // pair takes 16.
  return origin_->x + static_cast<float>(byte_to_utf16_offset(text_, byte)) * advance;
}

std::optional<Utf16Selection> StandInInput::selected_text_range(App&) {
  return Utf16Selection{bytes_to_utf16_range(text_, selection_), reversed_};
}

std::optional<Utf16Range> StandInInput::marked_text_range(App&) {
  if (!marked_) return std::nullopt;
  return bytes_to_utf16_range(text_, *marked_);
}

std::optional<InputHandler::TextForRange> StandInInput::text_for_range(Utf16Range range, App&) {
  ByteRange bytes = utf16_range_to_bytes(text_, range);
  // The range is converted back from the bytes, so it describes the text returned and does not
  // merely echo the request.
  return TextForRange{text_.substr(bytes.start, bytes.end - bytes.start), bytes_to_utf16_range(text_, bytes)};
}

void StandInInput::replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, App&) {
  ByteRange at = target(range);
  text_.replace(at.start, at.end - at.start, text);
  // With "hello" and bytes 1 to 3 selected, committing "XY" gives "hXYlo" and a caret at byte 3.
  std::size_t caret = at.start + text.size();
  selection_ = {caret, caret};
  reversed_ = false;
  marked_.reset();
}

void StandInInput::replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                                  std::optional<Utf16Range> selected, App&) {
  ByteRange at = target(range);
  text_.replace(at.start, at.end - at.start, text);
  reversed_ = false;
  if (text.empty()) {
    marked_.reset();
    selection_ = {at.start, at.start};
    return;
  }
  marked_ = ByteRange{at.start, at.start + text.size()};
  if (selected) {
    // `selected` counts units within the new text, so it is converted against `text` and then
    // shifted. For "né" placed at byte 3, a caret at unit 2 is byte 3 of the new text and byte 6
    // of the whole.
    ByteRange within = utf16_range_to_bytes(text, *selected);
    selection_ = {at.start + within.start, at.start + within.end};
  } else {
    selection_ = {marked_->end, marked_->end};
  }
}

void StandInInput::unmark_text(App&) { marked_.reset(); }

std::optional<Bounds> StandInInput::bounds_for_range(Utf16Range range, App&) {
  if (!origin_) return std::nullopt;
  ByteRange bytes = utf16_range_to_bytes(text_, range);
  float left = x_of(bytes.start);
  return Bounds{{left, origin_->y}, {x_of(bytes.end) - left, line_height}};
}

std::optional<std::size_t> StandInInput::character_index_for_point(Point point, App&) {
  if (!origin_) return std::nullopt;
  // Rounding picks the nearest gap between characters: 11 pixels in gives 1, and 13 gives 2. A
  // point left of the text is raised to 0 before the cast, since a negative float has no defined
  // unsigned value.
  float column = std::max(0.0f, std::round((point.x - origin_->x) / advance));
  return std::min(static_cast<std::size_t>(column), utf16_length(text_));
}

AnyElement stand_in_input_element(std::shared_ptr<StandInInput> input, float width, bool focused) {
  auto prepaint = [input](Bounds bounds, Window&, App&) {
    input->laid_out_at(bounds.origin);
    return true;
  };
  auto paint = [input, focused](Bounds bounds, bool&, Window& window, App&) {
    // The flag is fixed when the element is built, so a change of focus shows only once a new
    // element is made.
    if (focused) set_input_handler(window, input, bounds);
  };
  return into_any(canvas(prepaint, paint).w(px(width)).h(px(StandInInput::line_height)));
}

AnyElement stand_in_input_element(std::shared_ptr<StandInInput> input, FocusHandle focus, float width) {
  auto prepaint = [input](Bounds bounds, Window&, App&) {
    input->laid_out_at(bounds.origin);
    return true;
  };
  auto paint = [input, focus](Bounds bounds, bool&, Window& window, App&) {
    set_input_handler(window, focus, input, bounds);
  };
  return into_any(canvas(prepaint, paint).w(px(width)).h(px(StandInInput::line_height)));
}

}  // namespace ulvo_gui::testing
