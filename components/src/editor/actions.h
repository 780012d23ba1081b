#pragma once
// The code editor's 42 `ulvo_editor` actions, each bound to the editor operation it runs. The
// view's render ends by attaching them to the editor's root element; every listener holds the
// editor weakly, runs in the bubble phase (after the inline chat's input inside the editor had
// its chance) and does nothing once the editor is gone.
//
//   return register_editor_actions(std::move(root), cx.weak_entity());

#include "components/src/editor/state.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::editor::actions {

ulvo_gui::Div register_editor_actions(ulvo_gui::Div root, ulvo_gui::WeakEntity<state::CodeEditor> editor);

}  // namespace ulvo_components::editor::actions
