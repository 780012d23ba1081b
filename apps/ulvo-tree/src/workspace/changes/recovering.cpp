/*
 * Runs the reads behind the clean and move-branch dialogs and decides whether an answer still
 * counts when it arrives. Each read takes a number from a counter in the tree, and its finish
 * function drops the answer unless that number is still the newest. The clean dialog opens first
 * and is filled in place, so its state in `tree.ask` is shared by the functions here; the move
 * dialog is shown only once its answer is in.
 */
#include "apps/ulvo-tree/src/workspace/changes/recovering.h"

#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::recovering {

using tree::current_repo;
using tree::find_repo;
using tree::git_program;
using tree::kFailure;
using tree::OpenRepo;
using tree::report_error;
using tree::Ruvo;
using tree::TreeContext;

using ulvo_ui::i18n::tr;

namespace {

// Null when no dialog is open or another kind stands. The pointer goes into `tree.ask`, so it is
// dead once that is reset or replaced.
asks::Clean* standing_clean(Ruvo& tree) { return tree.ask ? std::get_if<asks::Clean>(&*tree.ask) : nullptr; }

}  // namespace

void open_clean(Ruvo& tree, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  // Without git no read could ever answer: a dialog would wait on "Asking Git…" for good.
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    report_error(tree, tr(cx.app(), "tree.error.no_git", {{"error", *missing}}), kFailure, cx);
    return;
  }
  // The dialog has to stand before `preview_clean` runs, which takes the repository and
  // `include_ignored` from it.
  tree.ask = asks::Ask(asks::Clean{asks::CleanReading{}, repo->id, false});
  preview_clean(tree, cx);
}

void preview_clean(Ruvo& tree, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  const asks::Clean* clean = standing_clean(tree);
  if (!git || !clean) return;
  const OpenRepo* repo = find_repo(tree, clean->repo);
  if (!repo) return;
  // Copied out of the dialog so that the read and its answer both carry the value asked for, even
  // if the check changes meanwhile.
  const bool include_ignored = clean->include_ignored;
  read_in_background(
      [git = *git, work_tree = repo->paths.work_tree, include_ignored]() -> asks::CleanState {
        auto preview = recover::clean_preview(git, work_tree, include_ignored);
        if (!preview) return asks::CleanFailed{preview.error().chain()};
        return std::move(*preview);
      },
      [id = repo->id, include_ignored, request = ++tree.clean_request](Ruvo& ruvo, asks::CleanState state,
                                                                        TreeContext& tcx) {
        finish_clean_preview(ruvo, id, include_ignored, request, std::move(state), tcx);
      },
      cx);
  cx.notify();
}

void finish_clean_preview(Ruvo& tree, RepoId repo, bool include_ignored, std::uint64_t request, asks::CleanState read,
                          TreeContext& cx) {
  if (request != tree.clean_request) return;  // a newer read is on its way
  asks::Clean* clean = standing_clean(tree);
  // The number alone is not enough: closing the dialog does not change it, so an answer can be the
  // newest and still have no dialog to fill.
  if (!clean || clean->repo != repo || clean->include_ignored != include_ignored) return;
  clean->state = std::move(read);
  cx.notify();
}

void set_clean_ignored(Ruvo& tree, bool include_ignored, TreeContext& cx) {
  asks::Clean* clean = standing_clean(tree);
  if (!clean) return;
  clean->include_ignored = include_ignored;
  // Going back to reading also disarms `delete_cleaned`, which acts only on a loaded preview.
  // Otherwise the old list could be deleted under the new setting.
  clean->state = asks::CleanReading{};
  preview_clean(tree, cx);
  cx.notify();
}

void delete_cleaned(Ruvo& tree, TreeContext& cx) {
  asks::Clean* clean = standing_clean(tree);
  if (!clean) return;
  auto* preview = std::get_if<recover::CleanPreview>(&clean->state);
  if (!preview) return;
  // The lists are moved out of the dialog, so everything needed from it, the repository id
  // included, is taken before `tree.ask` is reset; after that `clean` and `preview` dangle.
  job::CleanJob job{std::move(preview->files), std::move(preview->folders), std::move(preview->seen),
                    clean->include_ignored};
  const RepoId repo = clean->repo;
  // Counted before the job is moved into the queue, for the log line below.
  const std::size_t files = job.files.size();
  tree.ask.reset();
  cx.notify();
  ulvo_base::log::info(kRecoveringLogTarget, "tree: cleaning {} files", files);
  work::enqueue_job(tree, repo, std::move(job), cx);
}

// Opens no dialog while reading. Asking again raises `move_request`, so of two quick requests, say
// 3 and 4, only the answer to 4 is shown.
void preview_move_branch(Ruvo& tree, std::string target, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  const OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  read_in_background(
      [git = *git, work_tree = repo->paths.work_tree, target = std::move(target)] {
        return recover::commits_leaving(git, work_tree, target);
      },
      [id = repo->id, request = ++tree.move_request](Ruvo& ruvo, ulvo_base::Result<recover::MovePreview> preview,
                                                     TreeContext& tcx) {
        finish_move_preview(ruvo, id, request, std::move(preview), tcx);
      },
      cx);
}

void finish_move_preview(Ruvo& tree, RepoId repo, std::uint64_t request, ulvo_base::Result<recover::MovePreview> read,
                         TreeContext& cx) {
  if (tree.current != repo || request != tree.move_request) return;
  if (!read) {
    // Staged changes that the move would lose are the program's own refusal, not git's failure.
    const bool refused = git::is_refusal(read.error());
    if (refused) ulvo_base::log::info(kRecoveringLogTarget, "tree: refused, nothing was run: {}", read.error().chain());
    asks::show_ask(tree, asks::Ask(asks::Failed{tr(cx.app(), refused ? "tree.op.refused" : "tree.op.failed"),
                                               read.error().chain()}),
                   cx);
    return;
  }
  asks::show_ask(tree, asks::Ask(asks::MoveBranch{std::move(*read), repo}), cx);
}

}  // namespace ulvo_tree::recovering
