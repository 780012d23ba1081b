#pragma once
// Cutting one line of text to the width it gets, with a trailing "…". The search over the cut
// length halves its range at each step, so a long text is laid out about log2(n) times, never
// once per character. `Ellipsis` is the element that shows a text cut so:
//
//   div().flex().child(Ellipsis(branch_name).id("branch-name")).child(badge)

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/geometry.h"

namespace ulvo_components::typography::fit {

// The width of a text laid out as one line in the current text style.
using MeasureLine = std::function<float(std::string_view text)>;

// The text to draw in `available` pixels: the text itself when it fits, else its longest cut
// with "…" that fits, else nothing.
std::string fit_text(std::string_view text, float available, const MeasureLine& measure);

// `fit_text` of a text known not to fit: its longest cut with "…" that fits, else nothing. The
// cut depends only on the text up to the characters it keeps, so a caller may pass just the
// start of a long text that surely holds them.
std::string cut_text(std::string_view text, float available, const MeasureLine& measure);

// The first `k` characters of `text` (Unicode scalar values), with trailing white space and
// ",", ".", ":", ";" removed, followed by "…". `starts` holds the byte offset of each character
// and the text's length last.
std::string cut_with_ellipsis(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k);

// The byte offsets of the characters of a UTF-8 text, with the text's length last.
std::vector<std::size_t> char_starts(std::string_view text);

// `column` (a flex column) with one unseen line of no height per text: as wide as the widest of
// them on one line, whichever text it shows, so that what stands beside it keeps its place when
// the shown text changes to another of them.
ulvo_gui::Div room_for(ulvo_gui::Div column, std::span<const std::string> texts);

// How a line sits in a box wider than itself.
enum class LineAlign { Left, Center, Right };

// The top-left corner of a line `line_width` wide in `box`: the box's corner moved right by the
// free width, whole for right-aligned text, halved for centred text, not at all for left-aligned.
// An error when the line has no finite place (a broken measure).
ulvo_base::Result<ulvo_gui::Point> place_line(ulvo_gui::Bounds box, float line_width, LineAlign align);

// One line of text cut to the width of its box. The full text, measured but not drawn, gives the
// box its natural size (one line: it never wraps); a canvas over the box draws the cut. A flex
// parent may shrink the box below the text's width. A long text is measured without its glyphs
// and cut from the part of it that reaches across the box.
class Ellipsis : public component::Component<Ellipsis> {
 public:
  explicit Ellipsis(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace ulvo_components::typography::fit
