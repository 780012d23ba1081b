/*
 * Turns one buffer line into a row element: the line is composed with its inserts and styles,
 * shaped, and measured while the elements are being built, and the results go into one shared
 * record that two canvases read when they paint. Positions pass through three steps: byte offsets
 * of the buffer become char columns, these become columns of the composed text, and those become x
 * values taken from the plain shaping. The frame values must be worked out before the rows, since
 * each row reads them. Painting also writes back to the editor the x where the text begins, which
 * the pointer's hit test needs.
 */
#include "components/src/editor/lines.h"

#include <algorithm>
#include <cmath>

#include "components/src/editor/chars.h"
#include "components/src/editor/gutter.h"
#include "components/src/editor/moves.h"
#include "components/src/editor/view.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::lines {

namespace {

using ulvo_gui::Bounds;
using ulvo_gui::Hsla;
using ulvo_gui::px;

ulvo_gui::TextStyle code_style(const std::string& family, float font_size) {
  ulvo_gui::TextStyle style;
  // Code as written: "<=" is two characters, never one glyph.
  style.font = ulvo_gui::Font{family, ulvo_gui::weight_normal, false, false};
  style.font_size = px(font_size);
  return style;
}

// The byte of char column `column` of `text`, its length past the end.
std::size_t byte_of_column(std::string_view text, std::size_t column) {
  std::size_t at = 0;
  // Steps by whole chars, so a column never lands inside a multi-byte one: in "aéb" column 2 is
  // byte 3, as "é" takes two bytes.
  for (std::size_t c = 0; c < column && at < text.size(); ++c) at += chars::char_at(text, at).length;
  return std::min(at, text.size());
}

// Runs over the whole composed text: its style runs laid over `base`, the gaps in `base`.
std::vector<ulvo_gui::TextRun> styled_runs(const layout::ComposedLine& composed, const ulvo_gui::TextStyle& base) {
  // Runs carry lengths, not positions, so they must tile the text without holes. With 10 bytes and
  // one style run at 2..5 the result is 2 base, 3 styled and 5 base bytes. This relies on the
  // composed runs being sorted and not overlapping.
  std::vector<ulvo_gui::TextRun> runs;
  std::size_t at = 0;
  auto plain_until = [&](std::size_t end) {
    if (end > at) runs.push_back({static_cast<std::uint32_t>(end - at), base});
    at = std::max(at, end);
  };
  for (const auto& run : composed.runs) {
    plain_until(run.start);
    ulvo_gui::TextStyle style = base;
    run.style.apply_to(style);
    runs.push_back({static_cast<std::uint32_t>(run.end - run.start), std::move(style)});
    at = run.end;
  }
  plain_until(composed.text->size());
  // An empty line still gets one run of length zero, so the list is never empty.
  if (runs.empty()) runs.push_back({0, base});
  return runs;
}

// Only weight and slant can alter glyphs; a line whose runs set colours alone can reuse the
// shaping made for measuring.
bool changes_shape(const layout::ComposedLine& composed) {
  return std::any_of(composed.runs.begin(), composed.runs.end(),
                     [](const layout::StyleRun& run) { return run.style.weight || run.style.italic; });
}

void fill(ulvo_gui::Window& window, Bounds bounds, Hsla color) {
  window.paint_quad(ulvo_gui::Quad{.bounds = bounds, .background = color});
}

// A vertical 1 px line at the left edge of column `column` + 1.
void paint_column_line(ulvo_gui::Window& window, Bounds area, float char_advance, float row_height,
                       std::size_t column, Hsla color) {
  // The extra column is the one-advance margin left of the text, the same that `x_at` adds. Guides
  // and rulers stand on a fixed grid of advances, so inserts in the line do not move them.
  float x = area.origin.x + static_cast<float>(column + 1) * char_advance;
  fill(window, Bounds{{x, area.origin.y}, {1, row_height}}, color);
}

// Everything of one line that is painted and cannot be pressed, worked out at render.
struct LinePaint {
  // The plain shaping, which every x is measured on, even when `painted` is a different one.
  LaidOutLine laid;
  std::shared_ptr<const ulvo_gui::ShapedLine> painted;  // the text as painted (bold and italic runs)
  std::vector<ulvo_gui::TextRun> runs;
  // Painted as the background of the area element, not by `paint_under`.
  std::optional<Hsla> background;
  std::vector<ColumnSpan> selections;
  Hsla selection_color;
  std::vector<std::size_t> guides;
  std::optional<std::size_t> active_guide;
  Hsla guide_color, active_guide_color, ruler_color;
  std::vector<std::size_t> rulers;
  // Set together with `marks_shaped` and `marks_runs`, when whitespace is shown.
  std::optional<WhitespaceMarks> marks;
  std::shared_ptr<const ulvo_gui::ShapedLine> marks_shaped;
  std::vector<ulvo_gui::TextRun> marks_runs;
  struct Caret {
    Bounds box;  // relative to the code area
    Hsla color;
  };
  std::vector<Caret> carets;
  float char_advance = 0;
  float row_height = 0;
};

// Column 0 stands one advance in from the left edge of the code area; selections, text, carets and
// the fold box go through here so that they stay aligned.
float x_at(const LinePaint& p, std::size_t column) { return p.char_advance + x_for_column(p.laid, column); }

void paint_under(Bounds area, const LinePaint& p, ulvo_gui::Window& window) {
  // Later paints cover earlier ones, so the selections must come before the guides, and the text
  // after both.
  for (const auto& span : p.selections) {
    float left = x_at(p, span.start);
    fill(window, Bounds{{area.origin.x + left, area.origin.y}, {x_at(p, span.end) - left, p.row_height}},
         p.selection_color);
  }
  // An empty `active_guide` equals no column, so then all guides get the ordinary colour.
  for (std::size_t column : p.guides)
    paint_column_line(window, area, p.char_advance, p.row_height, column,
                      column == p.active_guide ? p.active_guide_color : p.guide_color);
  for (std::size_t column : p.rulers) paint_column_line(window, area, p.char_advance, p.row_height, column, p.ruler_color);
  ulvo_gui::Point origin{area.origin.x + x_at(p, 0), area.origin.y};
  ulvo_gui::paint_line(window, origin, p.row_height, p.painted, p.runs);
  // Shares the origin of the text, which is what puts the marks over the chars they stand for.
  if (p.marks_shaped) ulvo_gui::paint_line(window, origin, p.row_height, p.marks_shaped, p.marks_runs);
}

}  // namespace

EditorFrame editor_frame(const CodeEditor& editor, ulvo_gui::WeakEntity<CodeEditor> weak, ulvo_gui::Window& window,
                         ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  EditorFrame frame;
  frame.editor = std::move(weak);
  frame.palette = theme.palette;
  frame.code_font = theme.mono_font;
  frame.ui_font = theme.ui_font;
  // The size comes from the editor's own paint metrics, while the families and scales come from
  // the theme.
  frame.font_size = editor.paint_metrics.font_size;
  frame.radius_scale = theme.radius_scale;
  frame.text_scale = theme.text_scale;
  frame.focused = editor.focus_handle.is_focused(window);
  frame.newest_line = editor.text.line_of(state::newest(editor).head);
  frame.active_guide = active_guide_column(editor);
  return frame;
}

LaidOutLine shape_composed_line(layout::ComposedLine composed, const std::string& family, float font_size,
                                float char_advance, ulvo_gui::Window& window, ulvo_gui::App& app) {
  ulvo_gui::TextRun plain{static_cast<std::uint32_t>(composed.text->size()), code_style(family, font_size)};
  LaidOutLine laid;
  // Must run before `composed` is moved from on the next line. The single run spans the text's
  // full byte length.
  laid.shaped = ulvo_gui::text_system(app).shape_line(*composed.text, std::span(&plain, 1), window.rem_size());
  laid.composed = std::move(composed);
  laid.char_advance = char_advance;
  return laid;
}

std::size_t text_to_display_column(std::string_view line_text, const layout::ComposedLine& composed,
                                   std::size_t column) {
  // Insert offsets are bytes of the buffer line, so the column is turned into a byte before
  // comparing. For "f(x)" with a 3-char insert at offset 2, column 2 stays 2, and column 3 becomes
  // 6.
  std::size_t byte = byte_of_column(line_text, column);
  std::size_t display = column;
  for (const auto& insert : composed.inserts)
    if (insert.offset < byte) display += insert.char_count;
  return display;
}

float x_for_column(const LaidOutLine& laid, std::size_t column) {
  std::string_view text = *laid.composed.text;
  std::size_t count = chars::char_count(text);
  // With 4 chars 40 px wide and an advance of 10, column 6 is at 60. This gives a caret at the
  // line's end a width, and a selection its extra column.
  if (column > count) return laid.shaped->width + static_cast<float>(column - count) * laid.char_advance;
  return laid.shaped->x_for_index(static_cast<std::uint32_t>(byte_of_column(text, column)));
}

std::optional<std::size_t> active_guide_column(const CodeEditor& editor) {
  std::size_t head_line = editor.text.line_of(state::newest(editor).head);
  for (auto range = editor.fold_ranges.rbegin(); range != editor.fold_ranges.rend(); ++range)
    if (range->start_line < head_line && head_line <= range->last_line)
      return buffer::line_indent(editor.text, range->start_line);
  return std::nullopt;
}

std::vector<std::size_t> guide_columns(const CodeEditor& editor, std::size_t line) {
  std::size_t width = editor.indent_width;
  // A zero width would divide by zero in the loop bound below.
  if (width == 0) ulvo_base::fatal("assertion failed: step != 0");
  std::size_t indent = 0;
  // Blank lines borrow the indent of the next line with text, so guides run through gaps in a
  // block. When only blank lines follow to the end, the indent stays 0 and there are no guides.
  for (std::size_t at = line; at < editor.text.line_count(); ++at) {
    if (ulvo_base::trim_unicode_whitespace(editor.text.line_text(at)).empty()) continue;
    indent = buffer::line_indent(editor.text, at);
    break;
  }
  std::vector<std::size_t> columns;
  // The bound is the indent rounded up to a whole step, and is itself excluded: indent 6 and width
  // 4 give bound 8 and columns 0 and 4; indent 8 gives the same two.
  for (std::size_t column = 0; column < (indent + width - 1) / width * width; column += width) columns.push_back(column);
  return columns;
}

std::optional<ColumnSpan> selection_columns(const CodeEditor& editor, const layout::ComposedLine& composed,
                                            std::size_t line, const state::EditorCursor& cursor) {
  std::size_t lo = cursor.start(), hi = cursor.end();
  std::size_t start = editor.text.line_start(line);
  std::string_view visible = layout::line_visible_text(editor, line);
  // The end of the visible text, which may come before the line's end when a ghost text cuts it.
  std::size_t end = start + visible.size();
  // Touching ends pass this test on purpose: a selection that starts at the line's end and goes on
  // must still show its one extra column.
  if (lo == hi || hi < start || end < lo) return std::nullopt;
  // Takes offsets within start..end; the choices below call it with no others, or `substr` would
  // go out of range.
  auto display_of = [&](std::size_t offset) {
    return text_to_display_column(visible, composed, chars::char_count(visible.substr(0, offset - start)));
  };
  ColumnSpan span;
  span.start = start < lo ? display_of(lo) : 0;
  // For a line at 10..14 without inserts, a selection 12..20 gives columns 2 to 5, the last one
  // standing for the line break.
  span.end = end < hi ? display_of(end) + 1 : display_of(hi);
  // Drops a selection that ends exactly at this line's start, where both columns are 0.
  if (span.start >= span.end) return std::nullopt;
  return span;
}

WhitespaceMarks whitespace_marks(std::string_view line_text, const layout::ComposedLine& composed) {
  WhitespaceMarks out;
  std::string_view text = *composed.text;
  // Where each insert stands in the composed text (they come in text order).
  std::vector<std::size_t> insert_at;
  std::size_t shift = 0;
  for (const auto& insert : composed.inserts) {
    // Buffer offsets move right by the bytes of the inserts before them: inserts at 2 (3 bytes)
    // and 5 (4 bytes) stand at 2 and 8.
    insert_at.push_back(insert.offset + shift);
    shift += insert.byte_length;
  }
  std::size_t next_insert = 0;
  for (std::size_t at = 0; at < line_text.size();) {
    // An insert goes in before the char at its offset and is copied as it is, so spaces inside it
    // get no mark. One at the end of the line is left out, which moves nothing, as no mark follows
    // it.
    for (; next_insert < composed.inserts.size() && composed.inserts[next_insert].offset <= at; ++next_insert)
      out.text.append(text.substr(insert_at[next_insert], composed.inserts[next_insert].byte_length));
    auto c = chars::char_at(line_text, at);
    std::string_view mark = c.code == U' ' ? "·" : c.code == U'\t' ? "→" : "";
    if (!mark.empty()) {
      // Ranges count bytes of the output text, where a mark is longer than the one-byte char it
      // replaces.
      out.marks.push_back({out.text.size(), out.text.size() + mark.size()});
      out.text.append(mark);
    } else {
      out.text.append(line_text.substr(at, c.length));
    }
    at += c.length;
  }
  return out;
}

ulvo_gui::Text highlighted_text(std::string_view text, const std::vector<layout::StyleRun>& runs) {
  std::vector<ulvo_gui::StyledRun> styled;
  std::size_t at = 0;
  // Splitting first makes the runs ordered and free of overlap, which the length arithmetic here
  // depends on.
  for (const auto& run : layout::split_style_runs(runs)) {
    // An empty refinement fills a gap, leaving that stretch in the style the text element
    // inherits.
    if (run.start > at) styled.push_back({static_cast<std::uint32_t>(run.start - at), {}});
    ulvo_gui::TextStyleRefinement refinement;
    refinement.color = run.style.color;
    refinement.background = run.style.background;
    refinement.weight = run.style.weight;
    refinement.italic = run.style.italic;
    refinement.underline = run.style.underline;
    refinement.strikethrough = run.style.strikethrough;
    styled.push_back({static_cast<std::uint32_t>(run.end - run.start), std::move(refinement)});
    at = run.end;
  }
  if (text.size() > at) styled.push_back({static_cast<std::uint32_t>(text.size() - at), {}});
  return ulvo_gui::styled_text(std::string(text), std::move(styled)).no_wrap();
}

ulvo_gui::Div render_code_line(ulvo_gui::Div row, const CodeEditor& editor, const EditorFrame& frame,
                               std::size_t row_index, std::size_t line, ulvo_gui::Window& window, ulvo_gui::App& app) {
  if (line >= editor.text.line_count()) ulvo_base::fatal("a code line row stands for a line of the text");
  const auto& palette = frame.palette;
  std::string_view visible = layout::line_visible_text(editor, line);
  std::size_t line_start = editor.text.line_start(line);
  layout::ComposedLine composed = layout::compose_line(visible, layout::line_inserts(editor, line, app),
                                                       layout::line_styles(editor, line, app));

  // Shared ownership, because both canvas callbacks run after this function has returned.
  auto paint = std::make_shared<LinePaint>();
  LinePaint& p = *paint;
  p.char_advance = editor.char_advance;
  p.row_height = editor.row_height;
  p.laid = shape_composed_line(composed, frame.code_font, frame.font_size, editor.char_advance, window, app);
  ulvo_gui::TextStyle base = code_style(frame.code_font, frame.font_size);
  // The colour of text that no style run colours.
  base.color = palette.syntax.variable;
  p.runs = styled_runs(p.laid.composed, base);
  p.painted = changes_shape(p.laid.composed)
                  ? ulvo_gui::text_system(app).shape_line(*p.laid.composed.text, p.runs, window.rem_size())
                  : p.laid.shaped;

  const auto& newest = state::newest(editor);
  // A selection in the newest cursor turns off the current line tint.
  bool current = newest.is_empty() && frame.newest_line == line;
  if (frame.focused && current) p.background = palette.hover;
  for (const auto& block : editor.blocks) {
    if (line >= block.line && line < block.line + block.count) {
      p.background = ulvo_gui::fade(palette.success, 0.08f);
      break;
    }
  }
  p.selection_color = frame.focused ? palette.selection : ulvo_gui::fade(palette.selection, 0.5f);
  for (const auto& cursor : editor.cursors)
    if (auto span = selection_columns(editor, p.laid.composed, line, cursor)) p.selections.push_back(*span);
  if (editor.show_indent_guides) p.guides = guide_columns(editor, line);
  p.active_guide = frame.active_guide;
  p.guide_color = ulvo_gui::fade(palette.border, 0.6f);
  p.active_guide_color = palette.border_strong;
  p.ruler_color = ulvo_gui::fade(palette.border, 0.6f);
  p.rulers = editor.rulers;
  if (editor.show_whitespace) {
    p.marks = whitespace_marks(visible, p.laid.composed);
    ulvo_gui::TextStyle hidden = base;
    // Zero alpha: the other chars still take up their width in the shaping, but do not draw over
    // the real text a second time.
    hidden.color = Hsla{0, 0, 0, 0};
    ulvo_gui::TextStyle shown = base;
    shown.color = ulvo_gui::fade(palette.fg_subtle, 0.6f);
    std::size_t at = 0;
    // Tiles the marks text as `styled_runs` does. "a b" becomes "a·b", 4 bytes in UTF-8, with runs
    // of 1 hidden, 2 shown and 1 hidden.
    for (const auto& mark : p.marks->marks) {
      if (mark.start > at) p.marks_runs.push_back({static_cast<std::uint32_t>(mark.start - at), hidden});
      p.marks_runs.push_back({static_cast<std::uint32_t>(mark.end - mark.start), shown});
      at = mark.end;
    }
    if (p.marks->text.size() > at) p.marks_runs.push_back({static_cast<std::uint32_t>(p.marks->text.size() - at), hidden});
    if (p.marks_runs.empty()) p.marks_runs.push_back({0, hidden});
    p.marks_shaped = ulvo_gui::text_system(app).shape_line(p.marks->text, p.marks_runs, window.rem_size());
  }
  if (frame.focused && editor.caret_visible) {
    // Stroke thickness follows the window's rem size: 1.5 px at a rem of 16.
    float t = window.rem_size() * 0.09375f;
    for (const auto& cursor : editor.cursors) {
      // The second test skips a head beyond a ghost text's cut; its offset would lie outside
      // `visible`.
      if (editor.text.line_of(cursor.head) != line || cursor.head > line_start + visible.size()) continue;
      std::size_t d = text_to_display_column(visible, p.laid.composed,
                                             chars::char_count(visible.substr(0, cursor.head - line_start)));
      float x = x_at(p, d);
      // The width of the char under the caret, or one advance at the line's end.
      float width = x_at(p, d + 1) - x;
      switch (editor.caret_shape) {
        case state::CaretShape::Bar: p.carets.push_back({{{x, 0}, {t, p.row_height}}, palette.focus}); break;
        case state::CaretShape::Block:
          p.carets.push_back({{{x, 0}, {width, p.row_height}}, ulvo_gui::fade(palette.focus, 0.35f)});
          break;
        case state::CaretShape::Underline:
          p.carets.push_back({{{x, p.row_height - 1.5f * t}, {width, 1.5f * t}}, palette.focus});
          break;
      }
    }
  }

  auto under = ulvo_gui::canvas([](Bounds b, ulvo_gui::Window&, ulvo_gui::App&) { return b; },
                                [paint](Bounds, Bounds& b, ulvo_gui::Window& w, ulvo_gui::App&) { paint_under(b, *paint, w); })
                   .absolute()
                   .top(px(0))
                   .left(px(0))
                   .size_full();
  // Over everything: the carets, and where column 0 of the text stands for the pointer's hit test.
  auto over = ulvo_gui::canvas([](Bounds b, ulvo_gui::Window&, ulvo_gui::App&) { return b; },
                               [paint, weak = frame.editor](Bounds, Bounds& b, ulvo_gui::Window& w, ulvo_gui::App& a) {
                                 for (const auto& caret : paint->carets)
                                   fill(w, Bounds{{b.origin.x + caret.box.origin.x, b.origin.y + caret.box.origin.y},
                                                  caret.box.size},
                                        caret.color);
                                 // In the coordinates of the paint bounds, so it follows scrolling
                                 // and layout; it is known only once the area has been placed.
                                 float origin = b.origin.x + x_at(*paint, 0);
                                 auto editor = weak.upgrade();
                                 // Rows repeat this at each paint, so the editor is updated only
                                 // when the value differs. A failed upgrade means the editor is
                                 // gone and nothing is written.
                                 if (editor && editor.read(a).text_origin_x != origin)
                                   editor.update(a, [origin](CodeEditor& e, state::Context<CodeEditor>&) {
                                     e.text_origin_x = origin;
                                   });
                               })
                  .absolute()
                  .top(px(0))
                  .left(px(0))
                  .size_full();

  auto area = ulvo_gui::div()
                  .id(ulvo_gui::ElementId("code", static_cast<std::int64_t>(row_index)))
                  .relative()
                  .flex_1()
                  .h_full()
                  .overflow_hidden()
                  .cursor_text();
  if (p.background) area = std::move(area).bg(*p.background);
  // Child order is the stacking order: text layers first, then the fold box, then the carets.
  area = std::move(area).child(std::move(under));
  if (editor.folds.contains(line)) {
    // Counts the composed text, inserts included, so the box stands one column after whatever the
    // line shows.
    std::size_t k = chars::char_count(*p.laid.composed.text);
    auto weak = frame.editor;
    auto box = ulvo_gui::div()
                   .padding_x(ulvo_gui::rems(0.25f))
                   .rounded(ulvo_gui::rems(0.25f * frame.radius_scale))
                   .bg(palette.hover)
                   .text_color(palette.fg_muted)
                   .line_height(px(0.8f * editor.row_height))
                   .child("⋯");
    area = std::move(area).child(
        ulvo_gui::div()
            .id(ulvo_gui::ElementId("unfold", static_cast<std::int64_t>(line)))
            .absolute()
            .top(px(0))
            .left(px(x_at(p, k + 1)))
            .h(px(editor.row_height))
            .flex()
            .flex_row()
            .items_center()
            .cursor_pointer()
            .on_mouse_down(ulvo_gui::MouseButton::Left,
                           [weak, line](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& cx,
                                        ulvo_gui::Window&, ulvo_gui::App& app) {
                             // A press on the box is not a press on the text under it.
                             cx.stop_propagation();
                             // Goes through the weak handle, so the listener does not keep the
                             // editor alive.
                             weak.update(app, [line](CodeEditor& e, state::Context<CodeEditor>& ecx) {
                               moves::toggle_fold(e, line, ecx);
                             });
                           })
            .child(std::move(box)));
  }
  area = std::move(area).child(std::move(over));
  // The listeners belong to the whole area, including the empty space after the text, which is why
  // the fold box has to stop its own presses.
  area = view::attach_text_pointer(std::move(area), frame.editor, line);
  return std::move(row)
      .child(gutter::render_gutter(editor, frame, gutter::GutterKind::Line, line, row_index, window, app))
      .child(std::move(area));
}

}  // namespace ulvo_components::editor::lines
