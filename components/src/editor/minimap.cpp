/*
 * Draws the whole text as thin coloured bars beside the rows and turns presses on them into scroll
 * offsets. minimap_column copies what the painter needs into a shared picture, and its canvas
 * stores the column's bounds in the editor; minimap_scroll_offset later measures a press against
 * those bounds. Painting and pressing both go through minimap_pitch, so a press lands on the row
 * that was drawn there.
 */
#include "components/src/editor/minimap.h"

#include <algorithm>

#include "components/src/editor/rows.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::minimap {

namespace {

using state::CodeEditor;
using ulvo_gui::Bounds;
using ulvo_gui::px;

void scroll_to(const ulvo_gui::WeakEntity<CodeEditor>& weak, float y, ulvo_gui::App& app) {
  weak.update(app, [y](CodeEditor& e, state::Context<CodeEditor>& cx) {
    e.scroll_handle.scroll().set_offset({0, minimap_scroll_offset(e, y)});
    cx.notify();
  });
}

}  // namespace

float minimap_pitch(float height, std::size_t rows, float row_height) {
  // Zero rows count as one, which keeps the division defined. With rows 20 px high in a 600 px
  // column, 100 rows get the cap of 3 px rather than 6, and 1000 rows get 0.6 px.
  return std::min(height / static_cast<float>(std::max<std::size_t>(rows, 1)), 0.15f * row_height);
}

float minimap_scroll_offset(const CodeEditor& editor, float y) {
  const Bounds& bounds = editor.minimap_bounds;
  float pitch = minimap_pitch(bounds.size.height, rows::editor_row_count(editor), editor.row_height);
  // A column without height or rows without height give no pitch to divide by, so the answer is
  // the top.
  if (pitch <= 0) return 0;
  float row = std::max((y - bounds.origin.y) / pitch, 0.0f);
  float viewport = editor.scroll_handle.scroll().bounds().size.height;
  // Offsets go negative as the text scrolls down. At a pitch of 3, a press 150 px down is row 50,
  // or 1000 px into rows of 20 px; a 400 px viewport takes off half its height, giving -800.
  // Presses near the top stop at 0.
  return -std::max(row * editor.row_height - viewport * 0.5f, 0.0f);
}

ulvo_gui::AnyElement minimap_column(const CodeEditor& editor, const lines::EditorFrame& frame, ulvo_gui::App& app) {
  struct Picture {
    std::vector<std::vector<layout::SyntaxSpan>> rows;
    std::size_t rows_above = 0;
    std::size_t row_count = 0;
    float char_advance = 0;
    float row_height = 0;
    ulvo_gui::Hsla hover;
    // Kept as a handle so that the offset and the viewport are read when painting, not when the
    // element is built.
    ulvo_gui::ScrollHandle scroll;
  };
  auto picture = std::make_shared<Picture>(Picture{layout::row_syntax_runs(editor.display_rows, editor, app),
                                                   editor.paint_metrics.rows_above, rows::editor_row_count(editor),
                                                   editor.char_advance, editor.row_height, frame.palette.hover,
                                                   editor.scroll_handle.scroll()});
  auto weak = frame.editor;
  auto painter = ulvo_gui::canvas(
                     [weak](Bounds bounds, ulvo_gui::Window&, ulvo_gui::App& a) {
                       weak.update(a, [bounds](CodeEditor& e, state::Context<CodeEditor>&) { e.minimap_bounds = bounds; });
                       return bounds;
                     },
                     [picture](Bounds, Bounds& b, ulvo_gui::Window& window, ulvo_gui::App&) {
                       const Picture& p = *picture;
                       if (p.row_height <= 0) return;
                       float pitch = minimap_pitch(b.size.height, p.row_count, p.row_height);
                       float offset = p.scroll.offset().y;
                       float viewport = p.scroll.bounds().size.height;
                       // The viewport's place goes down first, so the syntax bars lie over it. An
                       // offset of -800 with 20 px rows is 40 rows, drawn 120 px down at a pitch
                       // of 3; a 400 px viewport covers 20 rows, so 60 px.
                       window.paint_quad(ulvo_gui::Quad{
                           .bounds = {{b.origin.x, b.origin.y - offset / p.row_height * pitch},
                                      {b.size.width, viewport / p.row_height * pitch}},
                           .background = p.hover});
                       // The column is 12 advances wide, which makes 100 of these units; the bars
                       // start two units in as a left margin.
                       float unit = 0.12f * p.char_advance;
                       for (std::size_t t = 0; t < p.rows.size(); ++t) {
                         // The picture's first row is not the list's first: the rows above the
                         // text shift every bar down.
                         float y = b.origin.y + static_cast<float>(t + p.rows_above) * pitch;
                         for (const auto& span : p.rows[t])
                           window.paint_quad(ulvo_gui::Quad{
                               .bounds = {{b.origin.x + static_cast<float>(span.column + 2) * unit, y},
                                          {static_cast<float>(span.count) * unit, 0.7f * pitch}},
                               .background = ulvo_gui::fade(span.color, 0.7f)});
                       }
                     })
                     .size_full();
  return ulvo_gui::AnyElement(
      ulvo_gui::div()
          .id("minimap")
          .flex_none()
          .w(px(12 * editor.char_advance))
          .h_full()
          .border_l(px(1))
          .border_color(frame.palette.border)
          .cursor_pointer()
          .on_mouse_down(ulvo_gui::MouseButton::Left,
                         [weak](const ulvo_gui::MouseDownEvent& event, ulvo_gui::PointerDispatch&, ulvo_gui::Window&,
                                ulvo_gui::App& a) { scroll_to(weak, event.position.y, a); })
          .on_mouse_move([weak](const ulvo_gui::MouseMoveEvent& event, ulvo_gui::PointerDispatch&, ulvo_gui::Window&,
                                ulvo_gui::App& a) {
            // A move scrolls only with the left button held, so a drag repeats the press at each
            // new position and plain hovering does nothing.
            if (event.pressed_button == ulvo_gui::MouseButton::Left) scroll_to(weak, event.position.y, a);
          })
          .child(std::move(painter)));
}

}  // namespace ulvo_components::editor::minimap
