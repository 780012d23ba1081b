#pragma once
// Actions of the framework's own tests.

#include "libs/ulvo-gui/action.h"

namespace ulvo_gui::test_actions {
namespace focus {
ULVO_GUI_ACTION(FocusNext, "test_focus::FocusNext");
ULVO_GUI_ACTION(FocusPrev, "test_focus::FocusPrev");
}  // namespace focus
namespace input {
ULVO_GUI_ACTION(Paste, "test_input::Paste");
ULVO_GUI_ACTION(Redo, "test_input::Redo");
ULVO_GUI_ACTION(Submit, "test_input::Submit");
}  // namespace input
namespace editor {
ULVO_GUI_ACTION(Paste, "test_editor::Paste");
ULVO_GUI_ACTION(Indent, "test_editor::Indent");
ULVO_GUI_ACTION(SingleCursor, "test_editor::SingleCursor");
ULVO_GUI_ACTION(ToggleComment, "test_editor::ToggleComment");
}  // namespace editor
namespace document {
ULVO_GUI_ACTION(Indent, "test_document::Indent");
}  // namespace document
}  // namespace ulvo_gui::test_actions
