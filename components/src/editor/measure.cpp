#include "components/src/editor/measure.h"

#include <cmath>

#include "components/src/editor/chars.h"
#include "components/src/editor/state.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::measure {

float code_font_size(const state::CodeEditor& editor, ulvo_gui::Window& window, ulvo_gui::App& app) {
  float text_scale = app.global<theme::Theme>().text_scale;
  return window.rem_size() * text_scale * 12.0f / 16.0f * editor.font_scale;
}

LaidOutLine layout_code_line(const state::CodeEditor& editor, std::size_t line, ulvo_gui::Window& window,
                             ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  LaidOutLine out;
  out.composed = layout::compose_line(layout::line_visible_text(editor, line), layout::line_inserts(editor, line, app),
                                      layout::line_styles(editor, line, app));
  ulvo_gui::TextStyle base;
  base.font = ulvo_gui::Font{theme.mono_font, ulvo_gui::weight_normal, false};
  base.font_size = ulvo_gui::px(code_font_size(editor, window, app));
  base.color = theme.palette.fg;
  // Runs must cover the text from its start: gaps between styled runs take the base style.
  std::vector<ulvo_gui::TextRun> runs;
  std::size_t at = 0;
  auto plain_until = [&](std::size_t end) {
    if (end > at) runs.push_back({static_cast<std::uint32_t>(end - at), base});
    at = std::max(at, end);
  };
  for (const auto& run : out.composed.runs) {
    plain_until(run.start);
    ulvo_gui::TextStyle style = base;
    run.style.apply_to(style);
    runs.push_back({static_cast<std::uint32_t>(run.end - run.start), std::move(style)});
    at = run.end;
  }
  plain_until(out.composed.text->size());
  if (runs.empty()) runs.push_back({0, base});
  out.shaped = ulvo_gui::text_system(app).shape_line(*out.composed.text, runs, window.rem_size());
  return out;
}

std::size_t column_for_x(const LaidOutLine& line, float x) {
  const auto& stops = line.shaped->stops;
  std::size_t text_length = line.composed.text->size();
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
