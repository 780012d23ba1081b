#pragma once
// The code editor's view: `render_code_editor` measures the code font, brings the derived data
// (folds, brackets, occurrences) and the display rows up to the text, and builds the editor's
// element tree: key context and focus, the read-only banner, the scrolling list of rows with the
// sticky header and the minimap, the input-method hook and the editor's actions. Also the mouse
// rules the code lines hand their presses and drags to.
//
//   div().child(ulvo_gui::view(editor))   // the editor renders itself (CodeEditor::render)

#include <cstddef>
#include <optional>
#include <string>

#include "components/src/editor/state.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/pointer.h"

namespace ulvo_components::editor::view {

using state::CodeEditor;
using state::Context;

// The code font's measure: its advance ("m", else 0.6 × the size, logged) and the row height
// (1.6 × the size, rounded).
struct FontMeasure {
  float font_size = 0;
  float char_advance = 0;
  float row_height = 0;
};
FontMeasure measure_code_font(const CodeEditor& editor, ulvo_gui::Window& window, ulvo_gui::App& app);
float row_height_for(float font_size);

ulvo_gui::AnyElement render_code_editor(CodeEditor& editor, ulvo_gui::Window& window, Context<CodeEditor>& cx);

// A left press on a code line: focus, then a caret, a word, a line, an extended selection or one
// more cursor by click count and modifiers.
void handle_text_mouse_down(CodeEditor& editor, std::size_t line, const ulvo_gui::MouseDownEvent& event,
                            ulvo_gui::Window& window, Context<CodeEditor>& cx);
// A right press: focus; a press inside a selection keeps every cursor, elsewhere leaves one caret.
void handle_text_right_press(CodeEditor& editor, std::size_t line, float x, ulvo_gui::Window& window,
                             Context<CodeEditor>& cx);
// A pointer move over a code line while a left drag selects: the newest cursor's head follows.
void handle_text_drag(CodeEditor& editor, std::size_t line, const ulvo_gui::MouseMoveEvent& event,
                      ulvo_gui::Window& window, Context<CodeEditor>& cx);

// The three pointer listeners of a code line's area.
ulvo_gui::Div attach_text_pointer(ulvo_gui::Div area, ulvo_gui::WeakEntity<CodeEditor> editor, std::size_t line);

}  // namespace ulvo_components::editor::view
