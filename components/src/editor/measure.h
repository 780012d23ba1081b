#pragma once
// Measuring a code line as the editor shows it: the composed line (inserts placed, styles
// resolved) shaped in the theme's code font, the char column nearest to an x position, and the
// buffer offset under a point of a line's row.
//
//   LaidOutLine laid = layout_code_line(editor, line, window, app);
//   std::size_t column = column_for_x(laid, x - editor.text_origin_x);

#include <cstddef>
#include <memory>
#include <optional>

#include "components/src/editor/layout.h"
#include "libs/ulvo-gui/text_system.h"

namespace ulvo_gui {
class App;
class Window;
}  // namespace ulvo_gui

namespace ulvo_components::editor::measure {

// A composed line shaped in the code font, with the advance it was measured with.
struct LaidOutLine {
  layout::ComposedLine composed;
  std::shared_ptr<const ulvo_gui::ShapedLine> shaped;
  float char_advance = 0;
};

// The code font's size in pixels: the theme's text scale × 12/16 rem × the editor's font scale.
float code_font_size(const state::CodeEditor& editor, ulvo_gui::Window& window, ulvo_gui::App& app);

LaidOutLine layout_code_line(const state::CodeEditor& editor, std::size_t line, ulvo_gui::Window& window,
                             ulvo_gui::App& app);

// The char column of the composed text whose caret stop lies nearest to x (the first on a tie).
std::size_t column_for_x(const LaidOutLine& line, float x);

// The buffer offset under window x on the row of `line`, clamped to the line's end; none for a
// line that no longer exists.
std::optional<std::size_t> row_hit_test(const state::CodeEditor& editor, std::size_t line, float x,
                                        ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::editor::measure
