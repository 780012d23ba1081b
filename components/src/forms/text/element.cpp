/*
 * Draws a text input and maps pointer positions to text offsets. The render method puts a text
 * element inside a container whose mouse listeners update the input entity. In each frame the
 * element asks for its size, then prepaint shapes the drawn text, stores the result as the input's
 * last layout, settles the scroll offset and computes the selection and caret rectangles that
 * paint draws. Pointer handling reads that stored layout, so it answers for the last frame laid
 * out. Positions come as text offsets, drawn-text offsets and points in content coordinates, and
 * each step has to convert to the kind the next one expects.
 */
#include "components/src/forms/text/element.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/src/forms/text/actions.h"
#include "components/src/forms/text/edit.h"
#include "components/src/forms/text/ime.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/text_boundaries.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::text {

namespace element {

namespace {

using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Entity;
using ulvo_gui::Point;
using ulvo_gui::TextRun;
using ulvo_gui::TextStyle;
using ulvo_gui::Window;

// Must equal the byte length of the bullet that text_input_display_text writes per cluster,
// because masked offsets are converted by multiplying and dividing by it.
constexpr std::size_t kBulletBytes = 3;

// The drawn text and the style runs that cover it.
struct DisplayRuns {
  std::string text;
  bool placeholder = false;
  // The lengths add up to text.size() without gaps, and there is at least one run even for an
  // empty text, which slice_runs relies on when it reads the front one.
  std::vector<TextRun> runs;
};

// Cuts the text at both edges of each highlight, so that a run lies wholly inside or wholly
// outside any of them. With 10 bytes and highlights 2..6 and 4..8 the cuts are 0, 2, 4, 6, 8, 10;
// the run 4..6 gets both styles, applied in list order.
DisplayRuns display_runs(const TextInput& input, TextStyle base, const theme::Palette& palette) {
  DisplayRuns out;
  out.placeholder = input.text.empty();
  out.text = out.placeholder ? input.placeholder : text_input_display_text(input);
  if (out.placeholder) base.color = palette.fg_subtle;

  std::vector<Highlight> highlights;
  // The highlighter works on the text itself, and its ranges are used below as drawn offsets
  // without conversion. That holds only while the input is unmasked and the text, not the
  // placeholder, is drawn.
  if (!out.placeholder && !input.masked && input.highlighter) highlights = input.highlighter(input.text);
  if (!out.placeholder && input.marked_range) {
    Highlight composing;
    // A composition can also run in a masked input, so its range is mapped to the bullets. It is
    // added last, which lays its underline over the highlighter's styles.
    composing.range = {drawn_offset(input, input.marked_range->start), drawn_offset(input, input.marked_range->end)};
    composing.style.underline = ulvo_gui::Underline{std::nullopt, 1, false};
    highlights.push_back(std::move(composing));
  }

  std::vector<std::size_t> cuts{0, out.text.size()};
  for (const Highlight& h : highlights) {
    // A highlight reaching past the end is cut off here; otherwise a run would cover bytes the
    // text does not have.
    cuts.push_back(std::min(h.range.start, out.text.size()));
    cuts.push_back(std::min(h.range.end, out.text.size()));
  }
  std::sort(cuts.begin(), cuts.end());
  // Highlights that share an edge leave the same cut twice, which would yield a run of length 0.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    TextRun run{static_cast<std::uint32_t>(cuts[i + 1] - cuts[i]), base};
    for (const Highlight& h : highlights) {
      if (h.range.start <= cuts[i] && h.range.end >= cuts[i + 1]) h.style.apply_to(run.style);
    }
    out.runs.push_back(std::move(run));
  }
  if (out.runs.empty()) out.runs.push_back({0, base});
  return out;
}

// The runs of `all` over bytes [start, end), starting at `start`; an empty line keeps the style
// of the run it stands in, for its height.
std::vector<TextRun> slice_runs(const std::vector<TextRun>& all, std::size_t start, std::size_t end) {
  std::vector<TextRun> out;
  const TextStyle* near = &all.front().style;
  std::size_t at = 0;
  for (const TextRun& run : all) {
    std::size_t run_end = at + run.length;
    // Remembers the last run that starts at or before the slice. An empty line on the border of
    // two runs takes the style of the earlier one, since the loop stops once it has reached the
    // end.
    if (at <= start) near = &run.style;
    // Each run is clipped to the slice: runs of 4 and 6 bytes sliced at 2..7 give lengths 2 and 3.
    std::size_t from = std::max(at, start), to = std::min(run_end, end);
    if (to > from) out.push_back({static_cast<std::uint32_t>(to - from), run.style});
    at = run_end;
    if (at >= end) break;
  }
  if (out.empty()) out.push_back({0, *near});
  return out;
}

// The drawn text split at line feeds, each line shaped (and wrapped at `width` when given).
std::vector<TextInputLine> shape_lines(const DisplayRuns& display, float rem, std::optional<float> width,
                                       ulvo_gui::TextSystem& system) {
  std::vector<TextInputLine> lines;
  std::string_view text = display.text;
  // The loop ends only after a line without a feed, so there is always at least one line, and a
  // trailing feed adds an empty one. "a\nbc" gives a line at 0 of length 1 and one at 2 of length
  // 2; the feed belongs to neither.
  for (std::size_t start = 0;;) {
    std::size_t feed = text.find('\n', start);
    std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    auto runs = slice_runs(display.runs, start, end);
    lines.push_back({start, end - start, system.wrap(text.substr(start, end - start), runs, rem, width)});
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

// Counts visual rows, so a line wrapped in three counts as three.
std::size_t total_rows(const std::vector<TextInputLine>& lines) {
  std::size_t rows = 0;
  for (const auto& line : lines) rows += line.row_count();
  return rows;
}

// The row of a line that holds the line-relative offset `local`: the last that starts at or before it.
std::size_t row_of(const TextInputLine& line, std::size_t local) {
  const auto& rows = line.shaped->rows;
  std::size_t row = 0;
  // An offset on a wrap border belongs to the lower row: with rows starting at 0 and 5, offset 5
  // is in row 1. Row 0 is the default and needs no test.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].start <= local) row = i;
  }
  return row;
}

// Rounds to a whole device pixel: at scale 2, 10.3 becomes 20.6, then 21, and returns as 10.5.
float snap(float value, float scale) { return std::round(value * scale) / scale; }

// The element inside the container: lays out, scrolls, paints and hands over the input method.
class TextInputElement final : public ulvo_gui::Element {
 public:
  explicit TextInputElement(Entity<TextInput> input) : input_(std::move(input)) {}

  ulvo_gui::layout::NodeId request_layout(Window& window, App& app) override {
    style_ = window.text_style();
    const TextInput& input = input_.read(app);
    float rem = window.rem_size();
    float lh = style_.line_height_px(rem);
    ulvo_gui::Style style;
    style.layout.size.width = ulvo_gui::percent(100);
    // Without a row range the height is one line whatever the text, so nothing is shaped here.
    // With one, the height depends on where the text wraps, and is measured once a width is
    // offered.
    if (!input.rows) {
      style.layout.size.height = ulvo_gui::px(lh);
      return window.request_layout(style, {});
    }
    // The measure callback is handed over to the window, so it holds the text through a shared
    // pointer and the other values by copy, not by reference to this call's locals.
    auto display = std::make_shared<DisplayRuns>(display_runs(input, style_, app.global<theme::Theme>().palette));
    ulvo_gui::TextSystem* system = &ulvo_gui::text_system(app);
    TextRows rows = *input.rows;
    auto measure = [display, system, rem, lh, rows](const ulvo_gui::layout::MeasureRequest& request) {
      float width = request.known_width ? *request.known_width
                    : request.available_width.is_definite() ? request.available_width.value
                                                            : 0.0f;
      std::size_t count = total_rows(shape_lines(*display, rem, width, *system));
      // With a range of 2 to 6 rows, a text of 1 row takes 2 line heights and one of 9 rows takes
      // 6, the rest being reached by scrolling. std::clamp requires min not to exceed max.
      count = std::clamp<std::size_t>(count, rows.min, rows.max);
      return ulvo_gui::layout::Size{width, static_cast<float>(count) * lh};
    };
    // The stamp mixes the drawn text, the line height in 64ths of a pixel and the row range, so
    // that a change in one of them changes it. A further input to the measured height would have
    // to be mixed in as well.
    std::uint64_t stamp = ulvo_gui::element_id_detail::fnv(display->text);
    stamp = ulvo_gui::element_id_detail::mix(stamp, static_cast<std::uint64_t>(lh * 64));
    // The minimum fills the high 32 bits and the maximum the low ones, so the ranges 1 to 2 and 2
    // to 1 give different numbers.
    stamp = ulvo_gui::element_id_detail::mix(stamp, (std::uint64_t{rows.min} << 32) | rows.max);
    return window.request_measured_layout(style, std::move(measure), stamp);
  }

  // Shapes the text again at the final width, then works in a fixed order: the caret width goes
  // into the scroll offset, the scroll offset into origin_, and origin_ into the selection
  // rectangles.
  void prepaint(Bounds bounds, Window& window, App& app) override {
    float rem = window.rem_size(), scale = window.scale_factor();
    // At least one device pixel, and a whole number of them: a rem of 16 gives 1.5, which becomes
    // 2 at scale 1 and stays 1.5 (3 device pixels) at scale 2.
    caret_width_ = std::max(1.0f, std::round(rem * 0.09375f * scale)) / scale;
    const theme::Palette& palette = app.global<theme::Theme>().palette;
    selection_color_ = palette.selection;
    caret_color_ = palette.focus;
    bool focused = input_.read(app).focus_handle.is_focused(window);

    input_.update(app, [&](TextInput& input, TextInputContext&) {
      DisplayRuns display = display_runs(input, style_, palette);
      runs_ = display.runs;
      line_height_ = style_.line_height_px(rem);
      // A single-line input gets no wrap width, so its text stays on one row and scrolls sideways.
      std::optional<float> wrap_width;
      if (input.rows) wrap_width = bounds.size.width;
      lines_ = shape_lines(display, rem, wrap_width, ulvo_gui::text_system(app));
      // The stored origin is the one before scrolling. Readers add scroll_offset themselves, so
      // the two values must come from the same prepaint.
      input.last_layout = TextInputLayout{lines_, bounds.origin, line_height_, display.placeholder};
      const TextInputLayout& layout = *input.last_layout;

      // Over the placeholder the layout holds lines that are not the text's, so no text offset can
      // be looked up in it; the caret stands at the start.
      std::optional<Point> caret = display.placeholder ? std::optional(Point{0, 0})
                                                       : place_offset(layout, drawn_offset(input, input.head()));
      // A caret that cannot be placed leaves the scroll offset as it was.
      if (caret) input.scroll_offset = scrolled(input, layout, *caret, bounds.size, focused);
      scroll_ = input.scroll_offset;
      origin_ = {bounds.origin.x - scroll_.x, bounds.origin.y - scroll_.y};

      selection_.clear();
      if (!input.selection_empty() && !display.placeholder)
        selection_rects(layout, drawn_offset(input, input.selection.start), drawn_offset(input, input.selection.end),
                        bounds.size.width);
      caret_.reset();
      // A selection hides the caret, as does the off phase of the blink. The x is snapped to the
      // device grid so that the thin bar is not smeared over two pixel columns.
      if (focused && caret && input.cursor_visible && input.selection_empty())
        caret_ = Bounds{{snap(caret->x + bounds.origin.x - scroll_.x, scale), caret->y + bounds.origin.y - scroll_.y},
                        {caret_width_, line_height_}};
      selecting_ = input.selecting;
    });
  }

  void paint(Bounds bounds, Window& window, App& app) override {
    const TextInput& input = input_.read(app);
    // The handler receives a weak entity, so registering it does not keep the input alive.
    ulvo_gui::set_input_handler(window, input.focus_handle, ime::text_input_handler(input_.downgrade()), bounds);
    window.with_content_mask(bounds, [&] {
      // The order sets what lies on top: selection, then text, then caret.
      for (const Bounds& rect : selection_) window.paint_quad({rect, {}, selection_color_, {}, {}});
      float top = origin_.y;
      for (const TextInputLine& line : lines_) {
        // The line's runs are cut once and passed whole for each of its rows, because rows count
        // bytes from the start of their line and not from their own.
        auto runs = slice_runs(runs_, line.start, line.end());
        for (std::size_t row = 0; row < line.shaped->rows.size(); ++row) {
          ulvo_gui::paint_line(window, {origin_.x, top}, line_height_, line.shaped->line(row), runs);
          top += line_height_;
        }
      }
      if (caret_) window.paint_quad({*caret_, {}, caret_color_, {}, {}});
    });
    if (selecting_) {
      // A drag goes on over the rest of the window until the button is released.
      auto weak = input_.downgrade();
      ulvo_gui::on_window_mouse_move(window, [weak](const ulvo_gui::MouseMoveEvent& move, Window&, App& cx) {
        if (move.pressed_button != ulvo_gui::MouseButton::Left) return;
        weak.update(cx, [&](TextInput& self, TextInputContext& ecx) {
          // The listener was added from a copy of the flag taken in prepaint. The entity is asked
          // again, since a release in the meantime has ended the drag.
          if (self.selecting) edit::extend_to(self, text_input_index_for_point(self, move.position), ecx);
        });
      });
    }
  }

 private:
  // The scroll offset that keeps the caret in view.
  Point scrolled(const TextInput& input, const TextInputLayout& layout, Point caret, ulvo_gui::Size size,
                 bool focused) const {
    Point scroll = input.scroll_offset;
    if (!input.rows) {
      // Without focus a single-line input shows its beginning again.
      if (!focused) return {0, 0};
      // Scrolls only as far as needed: in a width of 100, with a caret 2 wide at x 150 and no
      // scroll so far, the offset becomes 150 + 2 - 100 = 52.
      if (caret.x < scroll.x) scroll.x = caret.x;
      else if (caret.x + caret_width_ > scroll.x + size.width) scroll.x = caret.x + caret_width_ - size.width;
      float line_width = layout.lines.empty() ? 0 : layout.lines.front().shaped->width;
      // After a deletion the old offset may lie beyond the shorter line, and this pulls it back.
      // The caret's width is included so that it still fits behind the last character: a line of
      // 120 in a width of 100 scrolls by at most 22.
      scroll.x = std::clamp(scroll.x, 0.0f, std::max(0.0f, line_width + caret_width_ - size.width));
      return {scroll.x, 0};
    }
    float lh = layout.line_height;
    if (caret.y < scroll.y) scroll.y = caret.y;
    else if (caret.y + lh > scroll.y + size.height) scroll.y = caret.y + lh - size.height;
    // The same for rows: 8 rows of 20 in a height of 60 scroll by at most 100, which is just what
    // a caret in the last row, at y 140, asks for.
    float total = static_cast<float>(total_rows(layout.lines)) * lh;
    scroll.y = std::clamp(scroll.y, 0.0f, std::max(0.0f, total - size.height));
    return {0, scroll.y};
  }

  void selection_rects(const TextInputLayout& layout, std::size_t start, std::size_t end, float width) {
    float top = 0, lh = layout.line_height;
    for (const TextInputLine& line : layout.lines) {
      // The test includes both ends, so lines that the selection merely touches pass too;
      // add_line_selection drops those with nothing to mark.
      if (start <= line.end() && end >= line.start) add_line_selection(line, top, start, end, width, lh);
      top += static_cast<float>(line.row_count()) * lh;
    }
  }

  void add_line_selection(const TextInputLine& line, float top, std::size_t start, std::size_t end, float width,
                          float lh) {
    std::size_t from = std::max(start, line.start) - line.start;
    // The end lies past the line when its line feed is selected, and the mark then runs to the
    // right edge. In "ab\ncd" the selection 2..3 holds just the feed: the first line is marked
    // from behind the b to the edge, while the second has from and to both 0 and returns early.
    bool past_end = end > line.end();
    std::size_t to = std::min(end, line.end()) - line.start;
    if (from == to && !past_end) return;
    std::size_t first = row_of(line, from), last = row_of(line, to);
    float from_x = line.shaped->line(first)->x_for_index(static_cast<std::uint32_t>(from));
    float to_x = past_end ? width : line.shaped->line(last)->x_for_index(static_cast<std::uint32_t>(to));
    auto add = [&](std::size_t row, float x0, float x1) {
      // origin_ already contains the scroll offset, so the rectangles are in window coordinates
      // and paint uses them unchanged.
      selection_.push_back({{x0 + origin_.x, top + static_cast<float>(row) * lh + origin_.y}, {x1 - x0, lh}});
    };
    // Over several rows the first is marked to the right edge, those between in full, and the last
    // from its left edge.
    if (first == last) return add(first, from_x, to_x);
    add(first, from_x, width);
    for (std::size_t row = first + 1; row < last; ++row) add(row, 0, width);
    add(last, 0, to_x);
  }

  Entity<TextInput> input_;
  // Taken in request_layout and used again in prepaint, so that measuring and shaping start from
  // the same style.
  TextStyle style_;
  // These cover the whole drawn text; paint cuts them per line.
  std::vector<TextRun> runs_;
  std::vector<TextInputLine> lines_;
  std::vector<Bounds> selection_;
  // None while no caret is to be drawn.
  std::optional<Bounds> caret_;
  ulvo_gui::Hsla selection_color_, caret_color_;
  // origin_ is the element's origin minus scroll_, the window position of the content's top left
  // corner.
  Point scroll_, origin_;
  float line_height_ = 0, caret_width_ = 1;
  bool selecting_ = false;
};

}  // namespace

// ---- Offsets and points

std::size_t drawn_offset(const TextInput& input, std::size_t offset) {
  if (!input.masked) return offset;
  auto boundaries = ulvo_gui::grapheme_boundaries(input.text);
  // Counts the clusters that end at or before the offset, which needs a boundary list starting
  // with 0. With boundaries 0, 1, 4, 5 the offset 4 gives 2 clusters and drawn offset 6; offset 2,
  // inside the second cluster, falls back to its start and gives 3.
  auto clusters = static_cast<std::size_t>(std::upper_bound(boundaries.begin(), boundaries.end(), offset) -
                                           boundaries.begin()) - 1;
  return clusters * kBulletBytes;
}

std::size_t text_offset(const TextInput& input, std::size_t drawn) {
  if (!input.masked) return drawn;
  auto boundaries = ulvo_gui::grapheme_boundaries(input.text);
  // Undoes drawn_offset: with boundaries 0, 1, 4, 5 the drawn offset 6 gives 6 / 3 = 2 and so text
  // offset 4. An offset inside a bullet goes to its start, one past the end to the last boundary.
  return boundaries[std::min(drawn / kBulletBytes, boundaries.size() - 1)];
}

std::optional<Point> place_offset(const TextInputLayout& layout, std::size_t drawn) {
  float top = 0;
  for (const TextInputLine& line : layout.lines) {
    // The offset of a line feed is the end of its line, and the next offset starts the following
    // line: in "ab\ncd", 2 is placed behind the b and 3 before the c. An offset past the last line
    // finds no place.
    if (line.end() >= drawn) {
      if (drawn < line.start) return std::nullopt;
      std::size_t local = drawn - line.start;
      std::size_t row = row_of(line, local);
      float x = line.shaped->line(row)->x_for_index(static_cast<std::uint32_t>(local));
      return Point{x, top + static_cast<float>(row) * layout.line_height};
    }
    top += static_cast<float>(line.row_count()) * layout.line_height;
  }
  return std::nullopt;
}

std::size_t drawn_index_for_content_point(const TextInputLayout& layout, Point point) {
  if (point.y < 0) return 0;
  float top = 0, lh = layout.line_height;
  for (const TextInputLine& line : layout.lines) {
    float height = static_cast<float>(line.row_count()) * lh;
    if (point.y < top + height) {
      auto row = std::min(line.shaped->rows.size() - 1, static_cast<std::size_t>((point.y - top) / lh));
      // A point left of the text counts as the start of its row.
      std::size_t local = line.shaped->line(row)->index_for_x(std::max(0.0f, point.x));
      return line.start + std::min(local, line.length);
    }
    top += height;
  }
  return layout.lines.empty() ? 0 : layout.lines.back().end();
}

std::size_t text_input_index_for_point(const TextInput& input, Point point) {
  if (!input.last_layout || input.last_layout->placeholder) return 0;
  const TextInputLayout& layout = *input.last_layout;
  // From window to content coordinates: x 130 with the layout at 100 and a scroll of 40 is content
  // x 70. text_input_caret_bounds goes the opposite way.
  Point content{point.x - layout.origin.x + input.scroll_offset.x, point.y - layout.origin.y + input.scroll_offset.y};
  return text_offset(input, drawn_index_for_content_point(layout, content));
}

std::optional<Bounds> text_input_caret_bounds(const TextInput& input, std::size_t offset) {
  if (!input.last_layout) return std::nullopt;
  const TextInputLayout& layout = *input.last_layout;
  Point origin = layout.origin - input.scroll_offset;
  // The placeholder's lines say nothing about text offsets, so any offset gives the start.
  if (layout.placeholder) return Bounds{origin, {0, layout.line_height}};
  auto placed = place_offset(layout, drawn_offset(input, offset));
  if (!placed) return std::nullopt;
  return Bounds{origin + *placed, {0, layout.line_height}};
}

// ---- The mouse

void click(TextInput& input, Point position, int click_count, bool shift, TextInputContext& cx) {
  if (input.disabled) return;
  std::size_t p = text_input_index_for_point(input, position);
  // A word of a masked input would tell where its hidden text breaks: all of it is selected.
  if (click_count == 2 && input.masked) {
    input.selection = {0, input.text.size()};
    input.selection_reversed = false;
    cx.notify();
    return;
  }
  if (click_count == 2) {
    // Stays as it is when no segment contains p, as at the very end of the text. Segments are half
    // open, so a p on the border of two picks the later one.
    input.selection = {p, p};
    for (const auto& segment : ulvo_gui::word_segments(input.text)) {
      if (segment.start <= p && p < segment.end) {
        input.selection = {segment.start, segment.end};
        break;
      }
    }
    input.selection_reversed = false;
    cx.notify();
    return;
  }
  if (click_count >= 3) {
    // This is the line between two feeds, however many rows it wraps into, and the closing feed is
    // left out.
    input.selection = {edit::line_start(input.text, p), edit::line_end(input.text, p)};
    input.selection_reversed = false;
    cx.notify();
    return;
  }
  if (shift) return edit::extend_to(input, p, cx);
  // Only a plain single press gets here and starts a drag; double, triple and shift clicks have
  // returned above.
  input.selecting = true;
  edit::collapse_to(input, p, cx);
}

}  // namespace element

// ---- The container

ulvo_gui::AnyElement TextInput::render(ulvo_gui::Window& window, TextInputContext& cx) {
  (void)window;
  using ulvo_gui::MouseButton;
  using ulvo_gui::PointerDispatch;
  // The listeners capture a weak entity, so the element tree does not keep the input alive through
  // them.
  auto weak = cx.weak_entity();
  auto update = [weak](ulvo_gui::App& app, auto fn) { weak.update(app, fn); };

  ulvo_gui::Div container = ulvo_gui::div()
                                .id(element_id)
                                .key_context("UlvoInput")
                                .track_focus(focus_handle)
                                .cursor(disabled ? ulvo_gui::CursorStyle::NotAllowed : ulvo_gui::CursorStyle::IBeam)
                                .w_full();
  if (disabled) {
    // A disabled input takes no press, so the press does not focus it either.
    auto inert = [](const ulvo_gui::MouseDownEvent&, PointerDispatch& p, ulvo_gui::Window&, ulvo_gui::App&) {
      p.prevent_default();
    };
    // Both buttons are covered, because the right press handler below takes the focus as well.
    container = std::move(container).capture_mouse_down(MouseButton::Left, inert).capture_mouse_down(MouseButton::Right, inert);
  }
  container = actions::with_action_listeners(std::move(container), weak);
  container =
      std::move(container)
          .on_mouse_down(MouseButton::Left,
                         [update](const ulvo_gui::MouseDownEvent& e, PointerDispatch&, ulvo_gui::Window& w,
                                  ulvo_gui::App& app) {
                           update(app, [&](TextInput& self, TextInputContext& ecx) {
                             // The entity is checked at the time of the press, as it may have been
                             // disabled since this render.
                             if (self.disabled) return;
                             self.focus_handle.focus(w);
                             element::click(self, e.position, e.click_count, e.modifiers.shift, ecx);
                           });
                         })
          .on_mouse_down(MouseButton::Right,
                         [update](const ulvo_gui::MouseDownEvent& e, PointerDispatch&, ulvo_gui::Window& w,
                                  ulvo_gui::App& app) {
                           update(app, [&](TextInput& self, TextInputContext& ecx) {
                             if (self.disabled) return;
                             self.focus_handle.focus(w);
                             std::size_t p = element::text_input_index_for_point(self, e.position);
                             // A right press inside a selection keeps it, so that a command can
                             // still act on it. Both edges count as inside: with 3..7 selected, a
                             // press at 7 keeps it and one at 8 moves the caret there.
                             if (self.selection_empty() || p < self.selection.start || p > self.selection.end)
                               edit::collapse_to(self, p, ecx);
                           });
                         })
          .on_mouse_move([update](const ulvo_gui::MouseMoveEvent& e, PointerDispatch&, ulvo_gui::Window&,
                                  ulvo_gui::App& app) {
            if (e.pressed_button != MouseButton::Left) return;
            update(app, [&](TextInput& self, TextInputContext& ecx) {
              // The window listener exists only once a frame has been painted with the drag under
              // way; this one also covers the moves before that.
              if (self.selecting) edit::extend_to(self, element::text_input_index_for_point(self, e.position), ecx);
            });
          })
          .on_mouse_up(MouseButton::Left, [update](const ulvo_gui::MouseUpEvent&, PointerDispatch&, ulvo_gui::Window&,
                                                   ulvo_gui::App& app) {
            update(app, [](TextInput& self, TextInputContext&) { self.selecting = false; });
          })
          .on_mouse_up_out(MouseButton::Left, [update](const ulvo_gui::MouseUpEvent&, PointerDispatch&,
                                                       ulvo_gui::Window&, ulvo_gui::App& app) {
            // A release outside must end the drag too, or selecting would stay set and a later
            // move with the left button held would extend the selection again.
            update(app, [](TextInput& self, TextInputContext&) { self.selecting = false; });
          })
          .child(element::TextInputElement(cx.entity()));

  // A masked input gives assistive technology its name only, never its text.
  std::string name = !accessible_label.empty() ? accessible_label : placeholder;
  auto node = ulvo_gui::accessible(std::move(container), ulvo_gui::AccessibleRole::TextInput);
  if (masked) return ulvo_gui::AnyElement(std::move(node).name(std::move(name)));
  return ulvo_gui::AnyElement(std::move(node).name(std::move(name)).value(text));
}

}  // namespace ulvo_components::forms::text
