#pragma once
// The previews before the two operations that destroy what git alone would not warn about:
// deleting untracked files and moving the current branch back. Git is asked what would be lost
// and the answer fills a dialog (`Ask::Clean`, `Ask::MoveBranch`); only the dialog's button
// queues the job, which checks again that nothing changed since the preview.
//
//   open_clean(tree, cx);                     // Ask::Clean, Reading, then Loaded or Unreadable
//   set_clean_ignored(tree, true, cx);        // the dialog's check: a new read
//   delete_cleaned(tree, cx);                 // the dialog's button: Job::Clean
//   preview_move_branch(tree, oid, cx);       // later Ask::MoveBranch or Ask::Failed

#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::recovering {

inline constexpr std::string_view kRecoveringLogTarget = "ulvo_tree::recovering";

// `tree::CleanUntracked` and the Repository tab's clean button: the clean dialog for the current
// repository, replacing any dialog, and its first read. Without git only the no-git toast shows.
void open_clean(tree::Ruvo& tree, tree::TreeContext& cx);
// (Re)reads the preview of the clean dialog that stands, with its `include_ignored`.
void preview_clean(tree::Ruvo& tree, tree::TreeContext& cx);
// Stores a finished read, number `request`, while it is the newest and the clean dialog still
// stands for `repo` with the same `include_ignored`; drops it otherwise.
void finish_clean_preview(tree::Ruvo& tree, RepoId repo, bool include_ignored, std::uint64_t request, asks::CleanState read,
                          tree::TreeContext& cx);
// The dialog's "Include ignored files" check: the new value, the old answer dropped, a new read.
void set_clean_ignored(tree::Ruvo& tree, bool include_ignored, tree::TreeContext& cx);
// The dialog's delete button: closes the dialog and queues the clean of what the preview listed.
// Nothing while the preview is being read or failed.
void delete_cleaned(tree::Ruvo& tree, tree::TreeContext& cx);
// The dialog's rows: one per path, the files first, then the folders, in preview order. A view
// of the preview, not a copy: the dialog draws only the rows in view of 100,000.
struct CleanRows {
  const recover::CleanPreview* preview = nullptr;
  std::size_t size() const { return preview->files.size() + preview->folders.size(); }
  const std::string& operator[](std::size_t i) const {
    return i < preview->files.size() ? preview->files[i] : preview->folders[i - preview->files.size()];
  }
};
inline CleanRows clean_rows(const recover::CleanPreview& preview) { return CleanRows{&preview}; }

// The commit pane's "Move Current Branch Here…": reads which commits would leave the current
// branch (or detached HEAD) if it moved to `target`.
void preview_move_branch(tree::Ruvo& tree, std::string target, tree::TreeContext& cx);
// The move preview's end for repository `repo`: the move dialog, or the failure dialog with git's
// text, offered through `show_ask`; dropped when another repository became current meanwhile or
// a newer preview (`request` is the read's number) was asked for.
void finish_move_preview(tree::Ruvo& tree, RepoId repo, std::uint64_t request, ulvo_base::Result<recover::MovePreview> read,
                         tree::TreeContext& cx);

}  // namespace ulvo_tree::recovering
