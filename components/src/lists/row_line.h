#pragma once
// One line of a list row's texts, fitted to the width it gets by one rule. Each part says what it
// is: the name the row stands for (a branch, a tag, a file) is never dropped and is cut only once
// every other part has given way, in its middle, so that its head and its tail still show (a path
// keeps its file name). The other parts (a date, a count, a subject) give way first, the highest
// rank first: cut down to their least width when they have one, else dropped whole. Chips (a
// commit's refs) that give way collapse into one "+n" chip. The part that fills takes what the
// line has left, so the parts after it stand at the line's right end: a date there is at one x on
// every row of a list.
//
//   row_line({name_part(branch), detail_part(date).column(date_width)}).flex_1().min_w(px(0))

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_components::lists::row_line {

// Where a text that does not fit is cut: at its end, in its middle, or (a path) in its folder.
enum class Cut : std::uint8_t { End = 0, Middle = 1, Path = 2 };

// A chip behind a part's text: its fill and text colours, its padding on either side, its corner
// radius and its height, in rem.
struct Chip {
  ulvo_gui::Hsla fill;
  ulvo_gui::Hsla text;
  float padding = 0;
  float radius = 0;
  float height = 0;
};

struct Part {
  std::string text;
  bool name = false;        // what the row stands for
  std::uint8_t rank = 1;    // another part's: the highest gives way first (later parts before earlier)
  // Widths in rem.
  float keeps = 0;          // a name's width before any other part gives way; 0: its whole width
  float least = 0;          // another part's least width when cut (0: shown whole or not at all);
                            // a name's, below which a count of chips gives way too
  bool holds = false;       // with a least width: cut to it, the part stays while every other
                            // part gives way, and goes only after them (a branch's message)
  bool fills = false;       // takes the width the line has left
  float column = 0;         // the least width of its box; its text stands at the box's right edge
  Cut cut = Cut::End;
  std::optional<ulvo_gui::Hsla> color;  // the inherited text colour without one
  std::optional<std::string> family;
  std::optional<int> weight;
  bool struck = false;
  bool escaped = false;  // its text shows a control or formatting character escaped: every
                         // escape is drawn marked (set by the line)
  bool tabular = false;  // figures of one width (a date)
  std::optional<Chip> chip;
  std::optional<ulvo_gui::ElementId> id;  // its bounds are recorded under it while it shows
};

// A name, cut in its middle (`Cut::Path` for a path), never dropped.
Part name_part(std::string text, Cut cut = Cut::Middle);
// A part that gives way at `rank`.
Part detail_part(std::string text, std::uint8_t rank = 1);

// Where a part stands once the line is fitted: its text as drawn (cut or whole) and its box.
struct Placed {
  std::size_t part = 0;  // index into the parts; the count chip's is the parts' count
  std::string text;
  float x = 0;
  float width = 0;  // of its box (a chip's padding and a column included)
  float text_width = 0;
};

// The width of `text` in the style of part `part` (the count chip's is the parts' count).
using Measure = std::function<float(std::size_t part, std::string_view text)>;

// The count chip's text for `hidden` chips.
std::string count_text(std::size_t hidden);

// The parts of `parts` that a line `width` wide shows, left to right, `gap` apart (pixels; `rem`
// pixels to the rem).
std::vector<Placed> fit_parts(std::span<const Part> parts, float width, float gap, float rem, const Measure& measure);

// `text` cut in its middle to fit `available`: its head and its tail with "…" between, the head
// the longer by one character at most; "…" alone when not even that fits.
std::string middle_cut(std::string_view text, float available, const std::function<float(std::string_view)>& measure);
// `path` cut to fit `available` keeping its file name: the folder cut in its middle first, then
// the file name itself.
std::string path_cut(std::string_view path, float available, const std::function<float(std::string_view)>& measure);

// The element: one line as tall as the text (or its tallest chip), as wide as all its parts
// whole; in a narrower box it shows what `fit_parts` keeps. Parts without a colour take the
// colour the line inherits as it is painted, so a row's hover style reaches them.
class RowLine : public ulvo_gui::Element, public ulvo_gui::Styled<RowLine> {
 public:
  // Each part's text is drawn with its control and invisible formatting characters escaped,
  // so that no row's name reads like another's.
  RowLine(std::vector<Part> parts, float gap_rems = 0.5f);

  ulvo_gui::Style& style() { return style_; }
  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void prepaint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void paint(ulvo_gui::Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  struct Resolved;
  std::vector<Part> parts_;
  float gap_rems_;
  ulvo_gui::Style style_;
  std::shared_ptr<Resolved> resolved_;  // the parts' styles, found at layout
  std::vector<Placed> placed_;          // found at prepaint, painted from
};

inline RowLine row_line(std::vector<Part> parts, float gap_rems = 0.5f) { return RowLine(std::move(parts), gap_rems); }

}  // namespace ulvo_components::lists::row_line
