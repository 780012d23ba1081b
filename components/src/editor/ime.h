#pragma once
// The code editor's answers to the platform's input method: the selection and the composition as
// UTF-16 ranges, the text of a range, the box of a range on screen and the text offset under a
// point. They read the metrics the last paint recorded; the edits the input method asks for are
// `input_replace_text` and `input_replace_and_mark` (edit.h) and `commit_composition` (prose.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "components/src/editor/state.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/input_method.h"

namespace ulvo_components::editor::ime {

using state::CodeEditor;

// The newest cursor's selection; `reversed` when its head lies before its anchor.
ulvo_gui::Utf16Selection input_selected_range(const CodeEditor& editor);
std::optional<ulvo_gui::Utf16Range> input_marked_range(const CodeEditor& editor);
// The text of the range (its end not before its start) and the range actually read.
ulvo_gui::InputHandler::TextForRange input_text_for_range(const CodeEditor& editor, ulvo_gui::Utf16Range range);
// The box of the char at `start` on its row in window coordinates; none when its line has no row
// (hidden by a fold) or before the first paint.
std::optional<ulvo_gui::Bounds> input_bounds_for_range(const CodeEditor& editor, std::size_t start, std::size_t end,
                                                       ulvo_gui::Window& window, ulvo_gui::App& app);
// The UTF-16 offset under a window point on a code line's row.
std::optional<std::size_t> input_index_for_point(const CodeEditor& editor, ulvo_gui::Point point,
                                                 ulvo_gui::Window& window, ulvo_gui::App& app);

// The window's input handler while the editor has focus: the queries above, typing and composing
// through edit.h, and the end of a composition through prose.h.
std::shared_ptr<ulvo_gui::InputHandler> editor_input_handler(ulvo_gui::WeakEntity<CodeEditor> editor,
                                                             ulvo_gui::Window& window);

}  // namespace ulvo_components::editor::ime
