#pragma once
// The workspace's one dialog slot: how a dialog gets in (a dialog the user asked for replaces the
// one that stands; one that comes from background work never does), and the confirmation that
// holds one git job until the user says Go. The dialogs draw the slot and own its buttons
// (dialogs/ask_slot.h).
//
//   show_ask(tree, asks::Ask(asks::Failed{title, text}), cx);   // a toast when a dialog stands

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::asks {

inline constexpr std::string_view kAsksLogTarget = "ulvo_tree::asks";

// Plain git work: the argument list as it is.
inline job::GitJob git_job(std::vector<std::string> argv) { return job::GitJob{std::move(argv)}; }

// Opens `ask` when no dialog stands. Otherwise a failure becomes an error toast "{title}:
// {message}" and any other dialog is dropped with a log line.
void show_ask(tree::Ruvo& tree, asks::Ask ask, tree::TreeContext& cx);

// Puts a dialog the user asked for into the slot, dropping the one that stands.
void open_ask(tree::Ruvo& tree, asks::Ask ask, tree::TreeContext& cx);

// The dialog that holds `job` for the current repository behind three translated texts; nothing
// without a current repository.
void confirm_job(tree::Ruvo& tree, job::Job job, std::string title, std::string message, std::string go, tree::TreeContext& cx);

}  // namespace ulvo_tree::asks
