#pragma once
// Cloning a repository from a URL: the Clone command opens the URL dialog, its Choose Folder
// button asks the desktop's new-path panel where the clone goes, git clones there as a long run
// with progress lines and a stop, and the new folder then opens like any folder the user opens.
// One clone runs at a time for the window; whatever a failed or stopped clone left on disk stays.

#include <optional>
#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/desktop.h"

namespace ulvo_tree::cloning {

inline constexpr std::string_view kCloningLogTarget = "ulvo_tree::cloning";

// `tree::CloneRepository`: the URL dialog, replacing any dialog; refused while a clone runs.
void open_clone_dialog(tree::Ruvo& tree, ulvo_gui::Window& window, tree::TreeContext& cx);
// The dialog's Choose Folder, with the URL trimmed: the panel starts in the parent folder of the
// newest recent repository, else in the home folder, and suggests the URL's folder name. The
// dialog's URL field, when given, stands in the dialog again if the panel is cancelled.
void choose_clone_folder(tree::Ruvo& tree, std::string url, tree::TreeContext& cx, std::optional<asks::Input> field = std::nullopt);
// The panel answered: the clone starts in the chosen folder, or the toast says why not; a
// cancelled panel gives the dialog back with what was typed, unless another dialog stands.
void finish_clone_folder(tree::Ruvo& tree, ulvo_gui::NewPathAnswer answer, std::string url, tree::TreeContext& cx,
                         std::optional<asks::Input> field = std::nullopt);
// Keeps the newest progress line of the clone.
void show_clone_progress(tree::Ruvo& tree, std::string line, tree::TreeContext& cx);
// The clone's end: the new repository opens, or the toast tells of the stop or the failure.
void finish_clone(tree::Ruvo& tree, ulvo_base::Result<std::string> outcome, tree::TreeContext& cx);

}  // namespace ulvo_tree::cloning
