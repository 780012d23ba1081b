#pragma once
// The dialogs drawn from the workspace's one slot (workspace/dialog_slot.h fills it): how a
// dialog goes out, the frame pieces every form shares, and the confirmations that hold one git
// job until the user says Go. What each dialog shows is drawn from the slot on every frame
// (`render_ask`, ask_contents.h); `dismiss_ask` is every dialog's close.
//
//   confirm_then_run(tree, "tree.delete_tag", "v1", ref_commands::delete_tag("v1"), cx);   // Ask::Confirm

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/data_display/records.h"
#include "components/src/overlays/dialog.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::asks {

// Asks before `argv` runs on the current repository: the dialog reads "{prefix}.title" and
// "{prefix}.message" with {name}, and "{prefix}.go" on its button. Nothing without a current
// repository.
void confirm_then_run(tree::Ruvo& tree, std::string_view prefix, const std::string& name, std::vector<std::string> argv,
                      tree::TreeContext& cx);

// The dialog frame's close, for a dialog drawn from the slot of `tree`: `dismiss_ask`.
ulvo_components::overlays::dialog::Callback dismiss_callback(ulvo_gui::WeakEntity<tree::Ruvo> tree);
// What a confirmation's Go runs once its dialog closed: `job` (with what follows it) queued on
// repository `repo`, which drops it when that repository is gone.
ulvo_components::overlays::dialog::Callback enqueue_callback(ulvo_gui::WeakEntity<tree::Ruvo> tree, RepoId repo,
                                                             tree::QueuedJob job, std::vector<tree::QueuedJob> then = {});

// A footer's Cancel: closes the dialog, which empties the slot, and nothing else.
ulvo_components::overlays::dialog::ActionBuilder cancel_action(ulvo_gui::ElementId id, std::string label);

// A form's label and field row: the field fills the value's width.
ulvo_components::data_display::records::DescriptionList form_row(
    ulvo_components::data_display::records::DescriptionList rows, std::string label, const asks::Input& field);

// Writes a form's flag into the standing dialog; it changes nothing unless that dialog is of
// the setter's own variant.
using AskSetter = std::function<void(asks::Ask&, bool)>;

// The frame of every form: `body` then `extra`, with Cancel (`tree-form-cancel`) and Go
// (`tree-form-go`, running `submit_ask_form`) below them; the focus starts in `first`.
ulvo_gui::AnyElement form_dialog(ulvo_gui::ElementId id, std::string title, std::string go,
                                 ulvo_components::data_display::records::DescriptionList body,
                                 std::vector<ulvo_gui::AnyElement> extra, const asks::Input& first, tree::TreeContext& cx);
// A form's labelled check box, writing through `setter`.
ulvo_gui::AnyElement check_row(ulvo_gui::ElementId id, std::string_view label_key, bool ticked, AskSetter setter,
                               tree::TreeContext& cx);

// The dialog slot's confirmations the panes' buttons open, and its close.
void confirm_remove_worktree(std::filesystem::path path, tree::Ruvo& tree, tree::TreeContext& cx);
void confirm_skip(ops::OperationKind kind, tree::Ruvo& tree, tree::TreeContext& cx);
void confirm_abort(ops::OperationKind kind, tree::Ruvo& tree, tree::TreeContext& cx);
void dismiss_ask(tree::Ruvo& tree, tree::TreeContext& cx);

}  // namespace ulvo_tree::asks
