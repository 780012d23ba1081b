#pragma once
// The Git client's commands: the ten `tree` actions, the one key the workspace binds, the
// Repository menu of the menu bar and the folder panel that the suite's Open and New commands
// run here. Each operation checks its own preconditions; the menu has no disabled items.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/action.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/menu.h"

namespace ulvo_tree::tree {

inline constexpr std::string_view kMenuLogTarget = "ulvo_tree::menu";

ULVO_GUI_ACTION(Pull, "tree::Pull");
ULVO_GUI_ACTION(Push, "tree::Push");
ULVO_GUI_ACTION(Fetch, "tree::Fetch");
ULVO_GUI_ACTION(Reveal, "tree::Reveal");
ULVO_GUI_ACTION(ForcePush, "tree::ForcePush");
ULVO_GUI_ACTION(ChooseEditor, "tree::ChooseEditor");
ULVO_GUI_ACTION(OpenTerminal, "tree::OpenTerminal");
ULVO_GUI_ACTION(CleanUntracked, "tree::CleanUntracked");
ULVO_GUI_ACTION(CloneRepository, "tree::CloneRepository");
ULVO_GUI_ACTION(CloseRepository, "tree::CloseRepository");

// "secondary-w" closes the current repository while focus is inside the workspace.
void bind_tree_keys(ulvo_gui::App& app);

// The menus this application adds to the suite's menu bar: the Repository menu, its labels in
// the locale active now.
std::vector<ulvo_gui::Menu> repository_menu(ulvo_gui::App& app);

using FolderStep = std::function<void(Ruvo&, std::filesystem::path, TreeContext&)>;

// Asks the desktop's panel for folders (several when `multiple`) and runs `each` for every
// chosen one, in the panel's order. A failed panel is a toast; a cancelled one is only logged.
void pick_folder(bool multiple, FolderStep each, TreeContext& cx);

// `tree::CloseRepository`: closes the current repository; nothing when none is current.
void close_current(Ruvo& tree, TreeContext& cx);

}  // namespace ulvo_tree::tree
