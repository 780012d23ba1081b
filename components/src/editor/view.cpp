/*
 * Builds the editor's element tree on each draw and turns pointer events on the code text into
 * cursor changes. A draw measures the code font, refreshes the derived state and display rows,
 * stores the new metrics in the editor, and then builds the row list, the optional parts around it
 * and two invisible probes. One probe writes the height of the rows area back for the next draw,
 * the other connects the input method. The pointer handlers share the selecting flag: a press on
 * the text sets it, moves over the rows read it, and a left release inside or outside the root
 * clears it.
 */
#include "components/src/editor/view.h"

#include <cmath>

#include "components/src/editor/actions.h"
#include "components/src/editor/centring.h"
#include "components/src/editor/decorations.h"
#include "components/src/editor/derived.h"
#include "components/src/editor/ime.h"
#include "components/src/editor/measure.h"
#include "components/src/editor/minimap.h"
#include "components/src/editor/rows.h"
#include "components/src/editor/sticky.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/input_method.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor {

ulvo_gui::AnyElement state::CodeEditor::render(ulvo_gui::Window& window, Context<CodeEditor>& cx) {
  return view::render_code_editor(*this, window, cx);
}

namespace view {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::view";

using ulvo_gui::Bounds;
using ulvo_gui::px;
using ulvo_gui::WeakEntity;

// Ends a drag without touching the cursors, so the selection stays as the last move left it.
void stop_selecting(const WeakEntity<CodeEditor>& weak, ulvo_gui::App& app) {
  weak.update(app, [](CodeEditor& e, Context<CodeEditor>&) { e.selecting = false; });
}

// Fills the rows area and paints nothing: records where the rows stand, for the input method and
// centring, and draws again when their height changed.
ulvo_gui::AnyElement metrics_probe(WeakEntity<CodeEditor> weak) {
  return ulvo_gui::AnyElement(
      ulvo_gui::canvas(
          [weak](Bounds bounds, ulvo_gui::Window& window, ulvo_gui::App& app) {
            weak.update(app, [&](CodeEditor& e, Context<CodeEditor>&) {
              // Compared before the new height is stored, as afterwards the two would always be
              // equal. The refresh depends on the result because an unconditional one would ask
              // for another draw in every draw.
              bool changed = e.paint_metrics.rows_height != bounds.size.height;
              e.paint_metrics.text_origin_y = bounds.origin.y;
              e.paint_metrics.rows_height = bounds.size.height;
              if (changed) window.refresh();
            });
            return 0;
          },
          [](Bounds, int&, ulvo_gui::Window&, ulvo_gui::App&) {})
          .absolute()
          .top(px(0))
          .left(px(0))
          .size_full());
}

// Fills the root and paints nothing: while the editor has focus it is the window's input handler.
ulvo_gui::AnyElement input_probe(WeakEntity<CodeEditor> weak, ulvo_gui::FocusHandle focus) {
  return ulvo_gui::AnyElement(
      ulvo_gui::canvas([](Bounds, ulvo_gui::Window&, ulvo_gui::App&) { return 0; },
                       [weak, focus](Bounds bounds, int&, ulvo_gui::Window& window, ulvo_gui::App&) {
                         // Repeated on every paint with the current bounds, so the area follows
                         // the editor when it is resized. An unfocused editor leaves the window's
                         // handler alone.
                         if (focus.is_focused(window))
                           ulvo_gui::set_input_handler(window, focus, ime::editor_input_handler(weak, window), bounds);
                       })
          .absolute()
          .top(px(0))
          .left(px(0))
          .size_full());
}

}  // namespace

// Rounds to whole pixels: 12 * 1.6 is 19.2 and becomes 19.
float row_height_for(float font_size) { return std::round(font_size * 1.6f); }

FontMeasure measure_code_font(const CodeEditor& editor, ulvo_gui::Window& window, ulvo_gui::App& app) {
  FontMeasure out;
  out.font_size = measure::code_font_size(editor, window, app);
  ulvo_gui::Font font{app.global<theme::Theme>().mono_font, ulvo_gui::weight_normal, false, false};
  // One letter stands for all columns, which relies on the code font being monospaced.
  auto advance = ulvo_gui::text_system(app).advance(font, out.font_size, U'm');
  if (advance.ok()) {
    out.char_advance = advance.value();
  } else {
    ulvo_base::log::error(kLogTarget, "code editor: no advance for the code font: {}", advance.error().chain());
    // A missing advance is logged and replaced, so the columns keep a usable width: 9 px at a font
    // size of 15.
    out.char_advance = 0.6f * out.font_size;
  }
  out.row_height = row_height_for(out.font_size);
  return out;
}

ulvo_gui::AnyElement render_code_editor(CodeEditor& editor, ulvo_gui::Window& window, Context<CodeEditor>& cx) {
  ulvo_gui::App& app = cx.app();
  const auto& theme = app.global<theme::Theme>();
  auto weak = cx.weak_entity();

  // The editor still holds the last draw's metrics here. Later steps that need the new row height
  // before it is stored get it from this local.
  FontMeasure font = measure_code_font(editor, window, app);
  derived::refresh_derived(editor, editor.focus_handle.is_focused(window));
  derived::refresh_display_rows(editor);
  // Reset on every draw, so that no padding is counted once centring is turned off.
  editor.paint_metrics.rows_above = 0;
  // Comes after refresh_display_rows, because the padding is added to the rows that call produces.
  if (editor.centre_cursor_row) centring::pad_rows(editor, font.row_height);
  editor.char_advance = font.char_advance;
  editor.row_height = font.row_height;
  editor.paint_metrics.font_size = font.font_size;
  // Waits until the new row height is stored, since the place of a row depends on it.
  if (editor.centre_cursor_row) centring::keep_centred(editor);

  lines::EditorFrame frame = lines::editor_frame(editor, weak, window, app);
  // The text is painted at this size while the columns use the advance measured above, so both
  // must follow the same scales. With text_scale 1 and font_scale 1.5 this is 1.125 rem, 18 px at
  // 16 px per rem.
  float size_rems = theme.text_scale * 12.0f / 16.0f * editor.font_scale;

  // The callback runs after this function has returned, so it holds a weak handle and its own copy
  // of the frame, and gives no rows if the editor is gone.
  auto list = ulvo_gui::uniform_list("editor-rows", rows::editor_row_count(editor),
                                     [weak, frame](ulvo_gui::RowRange range, ulvo_gui::Window& w, ulvo_gui::App& a) {
                                       auto entity = weak.upgrade();
                                       if (!entity) return std::vector<ulvo_gui::AnyElement>{};
                                       return rows::render_editor_rows(entity.read(a), frame, range, w, a);
                                     })
                  .track_scroll(editor.scroll_handle)
                  .size_full();
  // The minimum height of 0 lets the area shrink below its content, so the list scrolls instead of
  // pushing the layout taller.
  auto rows_area = ulvo_gui::div().relative().flex_1().h_full().min_h(px(0)).child(std::move(list));
  if (editor.sticky_header) {
    // Added after the list so that it is drawn over the rows; there may be no header for the
    // current scroll position.
    if (auto header = sticky::sticky_header(editor, frame, app)) rows_area = std::move(rows_area).child(std::move(*header));
  }
  rows_area = std::move(rows_area).child(metrics_probe(weak));

  auto body = ulvo_gui::div().flex().flex_row().flex_1().min_h(px(0)).child(std::move(rows_area));
  if (editor.show_minimap) body = std::move(body).child(minimap::minimap_column(editor, frame, app));

  // Listens for the left release both inside and outside the root, because a drag may end anywhere
  // in the window.
  auto root = ulvo_gui::div()
                  .id(ulvo_gui::ElementId("code-editor", static_cast<std::int64_t>(cx.entity_id())))
                  .key_context("UlvoEditor")
                  .track_focus(editor.focus_handle)
                  .flex()
                  .flex_col()
                  .size_full()
                  .overflow_hidden()
                  .bg(theme.palette.surface)
                  .font_family(theme.mono_font)
                  .no_ligatures()
                  .text_size(ulvo_gui::rems(size_rems))
                  .text_color(theme.palette.fg)
                  .on_mouse_up(ulvo_gui::MouseButton::Left,
                               [weak](const ulvo_gui::MouseUpEvent&, ulvo_gui::PointerDispatch&, ulvo_gui::Window&,
                                      ulvo_gui::App& a) { stop_selecting(weak, a); })
                  .on_mouse_up_out(ulvo_gui::MouseButton::Left,
                                   [weak](const ulvo_gui::MouseUpEvent&, ulvo_gui::PointerDispatch&, ulvo_gui::Window&,
                                          ulvo_gui::App& a) { stop_selecting(weak, a); });
  if (editor.read_only) {
    root = std::move(root).child(
        decorations::ReadOnlyBanner(ulvo_gui::ElementId("read-only", static_cast<std::int64_t>(cx.entity_id())),
                                    "This file is read-only.")
            .action("Make editable", [weak](ulvo_gui::Window&, ulvo_gui::App& a) {
              weak.update(a, [](CodeEditor& e, Context<CodeEditor>& ecx) { state::make_editable(e, ecx); });
            }));
  }
  // The banner, if there is one, was added first and stands above the body. The probe is
  // positioned absolutely and takes no room in the column.
  root = std::move(root).child(std::move(body)).child(input_probe(weak, editor.focus_handle));
  return ulvo_gui::AnyElement(actions::register_editor_actions(std::move(root), weak));
}

void handle_text_mouse_down(CodeEditor& editor, std::size_t line, const ulvo_gui::MouseDownEvent& event,
                            ulvo_gui::Window& window, Context<CodeEditor>& cx) {
  editor.focus_handle.focus(window);
  // Focus has already moved by now, so a press that hits no text offset still focuses the editor
  // but keeps its cursors.
  auto offset = measure::row_hit_test(editor, line, event.position.x, window, cx.app());
  if (!offset) return;
  // A negative click count is raised to 0, as the cast to an unsigned type would make it huge.
  cursor::TextPress press{*offset, static_cast<std::size_t>(std::max(event.click_count, 0)), event.modifiers.shift,
                          event.modifiers.alt};
  auto result = cursor::cursors_after_text_press(editor.text, editor.cursors, press);
  state::set_cursors(editor, std::move(result.cursors), cx);
  if (result.starts_drag_selection) editor.selecting = true;
  cx.notify();
}

void handle_text_right_press(CodeEditor& editor, std::size_t line, float x, ulvo_gui::Window& window,
                             Context<CodeEditor>& cx) {
  editor.focus_handle.focus(window);
  auto offset = measure::row_hit_test(editor, line, x, window, cx.app());
  if (!offset) return;
  // Both ends count as inside: a selection from 4 to 7 is kept for presses at 4 and at 7. Plain
  // carets are passed over, so a press on one still reduces the cursors to a single caret.
  for (const auto& c : editor.cursors)
    if (!c.is_empty() && c.start() <= *offset && *offset <= c.end()) return;
  state::set_cursors(editor, {cursor::cursor_at(*offset)}, cx);
  cx.notify();
}

void handle_text_drag(CodeEditor& editor, std::size_t line, const ulvo_gui::MouseMoveEvent& event,
                      ulvo_gui::Window& window, Context<CodeEditor>& cx) {
  // The button is checked as well as the flag, so a move with no button held cannot extend the
  // selection even if the flag is still set.
  if (!editor.selecting || event.pressed_button != ulvo_gui::MouseButton::Left) return;
  auto offset = measure::row_hit_test(editor, line, event.position.x, window, cx.app());
  // Many moves stay within one character; they end here without a redraw.
  if (!offset || state::newest(editor).head == *offset) return;
  std::vector<state::EditorCursor> cursors = editor.cursors;
  // Just the newest cursor, last in the list, follows the pointer. Its anchor and the other
  // cursors stay.
  cursors.back().head = *offset;
  cursors.back().goal.reset();
  state::set_cursors(editor, std::move(cursors), cx);
  cx.notify();
}

// Each row's area gets its own handlers with its line bound in, so a drag across rows is reported
// by the row under the pointer.
ulvo_gui::Div attach_text_pointer(ulvo_gui::Div area, WeakEntity<CodeEditor> editor, std::size_t line) {
  return std::move(area)
      .on_mouse_down(ulvo_gui::MouseButton::Left,
                     [editor, line](const ulvo_gui::MouseDownEvent& event, ulvo_gui::PointerDispatch& cx,
                                    ulvo_gui::Window& window, ulvo_gui::App& app) {
                       // An element on the row that has dealt with the press can prevent the
                       // default, and the cursors then stay put.
                       if (cx.default_prevented()) return;
                       editor.update(app, [&](CodeEditor& e, Context<CodeEditor>& ecx) {
                         handle_text_mouse_down(e, line, event, window, ecx);
                       });
                     })
      .on_mouse_down(ulvo_gui::MouseButton::Right,
                     [editor, line](const ulvo_gui::MouseDownEvent& event, ulvo_gui::PointerDispatch&,
                                    ulvo_gui::Window& window, ulvo_gui::App& app) {
                       editor.update(app, [&](CodeEditor& e, Context<CodeEditor>& ecx) {
                         handle_text_right_press(e, line, event.position.x, window, ecx);
                       });
                     })
      .on_mouse_move([editor, line](const ulvo_gui::MouseMoveEvent& event, ulvo_gui::PointerDispatch&,
                                    ulvo_gui::Window& window, ulvo_gui::App& app) {
        editor.update(app, [&](CodeEditor& e, Context<CodeEditor>& ecx) { handle_text_drag(e, line, event, window, ecx); });
      });
}

}  // namespace view
}  // namespace ulvo_components::editor
