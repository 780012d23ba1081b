#pragma once
// The workspace's one dialog slot: how a dialog gets in (a dialog the user asked for replaces the
// one that stands; one that comes from background work never does) and how it goes out, the
// frame pieces every form shares, and the confirmations that hold one git job until the user
// says Go. What each dialog shows is drawn from the slot on every frame (`render_ask`, declared
// with the panes' entry points); `dismiss_ask` is every dialog's close.
//
//   confirm_then_run(tree, "tree.delete_tag", "v1", ref_commands::delete_tag("v1"), cx);   // Ask::Confirm
//   show_ask(tree, asks::Ask(asks::Failed{title, text}), cx);   // a toast when a dialog stands

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/data_display/records.h"
#include "components/src/overlays/dialog.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_tree::tree {

inline constexpr std::string_view kAsksLogTarget = "ulvo_tree::asks";

// Plain git work: the argument list as it is.
inline job::GitJob git_job(std::vector<std::string> argv) { return job::GitJob{std::move(argv)}; }

// Opens `ask` when no dialog stands. Otherwise a failure becomes an error toast "{title}:
// {message}" and any other dialog is dropped with a log line.
void show_ask(Ruvo& tree, asks::Ask ask, TreeContext& cx);

// Puts a dialog the user asked for into the slot, dropping the one that stands.
void open_ask(Ruvo& tree, asks::Ask ask, TreeContext& cx);

// Asks before `argv` runs on the current repository: the dialog reads "{prefix}.title" and
// "{prefix}.message" with {name}, and "{prefix}.go" on its button. Nothing without a current
// repository.
void confirm_then_run(Ruvo& tree, std::string_view prefix, const std::string& name, std::vector<std::string> argv,
                      TreeContext& cx);

// The dialog that holds `job` for the current repository behind three translated texts; nothing
// without a current repository.
void confirm_job(Ruvo& tree, job::Job job, std::string title, std::string message, std::string go, TreeContext& cx);

// The dialog frame's close, for a dialog drawn from the slot of `tree`: `dismiss_ask`.
ulvo_components::overlays::dialog::Callback dismiss_callback(ulvo_gui::WeakEntity<Ruvo> tree);
// What a confirmation's Go runs once its dialog closed: `job` queued on repository `repo`, which
// drops it when that repository is gone.
ulvo_components::overlays::dialog::Callback enqueue_callback(ulvo_gui::WeakEntity<Ruvo> tree, RepoId repo, job::Job job,
                                                             std::vector<job::Job> then = {});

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
                                 std::vector<ulvo_gui::AnyElement> extra, const asks::Input& first, TreeContext& cx);
// A form's labelled check box, writing through `setter`.
ulvo_gui::AnyElement check_row(ulvo_gui::ElementId id, std::string_view label_key, bool ticked, AskSetter setter,
                               TreeContext& cx);

}  // namespace ulvo_tree::tree
