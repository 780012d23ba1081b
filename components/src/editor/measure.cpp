/*
 * Finds the buffer offset under a point of a code row by laying that line out afresh and looking
 * for the nearest caret stop. row_hit_test leads the way: layout_code_line composes and shapes the
 * line, column_for_x picks a column of the composed text, and that column is then mapped back to
 * the buffer's own text, because inserts take up columns the buffer does not have.
 */
#include "components/src/editor/measure.h"

#include <cmath>

#include "components/src/editor/chars.h"
#include "components/src/editor/lines.h"
#include "components/src/editor/state.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::measure {

float code_font_size(const state::CodeEditor& editor, ulvo_gui::Window& window, ulvo_gui::App& app) {
  float text_scale = app.global<theme::Theme>().text_scale;
  // A rem of 16 px with both scales at 1 gives 12 px; an editor scale of 1.5 makes it 18 px.
  return window.rem_size() * text_scale * 12.0f / 16.0f * editor.font_scale;
}

LaidOutLine layout_code_line(const state::CodeEditor& editor, std::size_t line, ulvo_gui::Window& window,
                             ulvo_gui::App& app) {
  layout::ComposedLine composed = layout::compose_line(
      layout::line_visible_text(editor, line), layout::line_inserts(editor, line, app), layout::line_styles(editor, line, app));
  // Shaped exactly as the line is drawn, so that a press finds the char it was made on.
  return lines::shape_composed_line(std::move(composed), app.global<theme::Theme>().mono_font,
                                    code_font_size(editor, window, app), editor.char_advance, window, app);
}

std::size_t column_for_x(const LaidOutLine& line, float x) {
  const auto& stops = line.shaped->stops;
  std::size_t text_length = line.composed.text->size();
  // A line without stops keeps this start value and so answers its end.
  std::size_t best = text_length;
  float best_distance = INFINITY;
  for (const auto& stop : stops) {
    float distance = std::fabs(stop.x - x);
    if (distance < best_distance) {
      best_distance = distance;
      best = stop.byte;
    }
  }
  best = std::min(best, text_length);
  // Stops are byte positions but the answer counts chars, so the text before the stop is counted:
  // after one two-byte char, byte 2 is column 1.
  return chars::char_count(std::string_view(*line.composed.text).substr(0, best));
}

std::optional<std::size_t> row_hit_test(const state::CodeEditor& editor, std::size_t line, float x,
                                        ulvo_gui::Window& window, ulvo_gui::App& app) {
  if (line >= editor.text.line_count()) return std::nullopt;
  LaidOutLine laid = layout_code_line(editor, line, window, app);
  std::size_t display_column = column_for_x(laid, x - editor.text_origin_x);
  std::size_t column = layout::display_to_text_column(layout::line_visible_text(editor, line), laid.composed,
                                                      display_column);
  return buffer::offset_at(editor.text, line, column);
}

}  // namespace ulvo_components::editor::measure
