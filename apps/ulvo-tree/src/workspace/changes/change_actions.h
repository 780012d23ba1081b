#pragma once
// What a row of the changes list asks for (stage, unstage, discard, open), opening a work-tree
// file with the desktop's program for it, and stopping long git runs: the clone, a repository's
// network job, or all of them when the window closes or the app quits.

#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/changes.h"

namespace ulvo_tree::tree {

using ulvo_components::git::changes::ChangeAction;
using ulvo_components::git::changes::ChangeSection;

// A row button of the current repository's changes list, for the change listed at `path` (work
// tree relative, byte for byte as the status read gave it). A path the last status read no
// longer lists is only logged.
void change_action(Ruvo& tree, std::string_view path, ChangeSection section, ChangeAction action, TreeContext& cx);
// The Discard question about `files` of repository `id`: what it would discard is read off the UI
// thread (the file's state, or what an untracked folder holds), and the dialog, opened then,
// carries it so that the job refuses when the file changed meanwhile and removes only what was
// listed.
void ask_discard(Ruvo& tree, RepoId id, asks::JobFiles files, TreeContext& cx);
// Hands the current work tree's file at `path` (relative) to the desktop's program for it; a
// file that is not on disk is a toast.
void open_with_system(Ruvo& tree, std::string_view path, TreeContext& cx);

// The Stop of the clone row.
void stop_clone(Ruvo& tree, TreeContext& cx);
// The Stop of a repository's network progress.
void stop_remote_run(Ruvo& tree, RepoId id, TreeContext& cx);

// Stops the clone and every repository's network run, running job and reads.
void stop_all_runs(Ruvo& tree, TreeContext& cx);

}  // namespace ulvo_tree::tree
