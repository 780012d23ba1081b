/*
 * Reads a repository's status in the background, stores the outcome and then starts the reads that
 * depend on it. Control goes from refresh_repo through the background read to finish_refresh,
 * which may start refresh_repo again for requests that came in meanwhile. The `reading` and
 * `read_again` flags on the repository record carry that between the two. Background results come
 * back with a repository id, not a pointer, and look the record up again, because it may have been
 * closed while git ran.
 */
#include "apps/ulvo-tree/src/workspace/refresh.h"

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/committing/operation_message.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_state.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;
using ulvo_ui::i18n::tr;

namespace {

using OperationRead = ulvo_base::Result<std::optional<ops::OperationState>>;

// The parameters are taken by value because the coroutine runs on after its caller has returned;
// references would dangle at the first co_await.
ulvo_gui::Task<void> await_operation(git::GitProgram git, repo::RepoPaths paths, RepoId id, std::uint64_t generation,
                                     ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp cx) {
  auto job = [git, paths] { return ops::read_operation(git, paths.work_tree, paths.git_dir); };
  OperationRead read = co_await cx.background().spawn(job);
  if (!read) ulvo_base::log::error(kMovesLogTarget, "tree: what Git is doing did not read: {}", read.error().chain());
  auto tree = weak.upgrade();
  if (!tree) co_return;
  tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
    OpenRepo* repo = find_repo(state, id);
    // Only the newest read may store its answer: if read 1 ends after read 2 was started, the
    // record's number is 2 and the answer of read 1 is dropped.
    if (!repo || repo->operation_generation != generation) return;
    if (read) {
      repo->operation = std::move(*read);
    } else {
      repo->operation = ReadFailed{read.error().chain()};
    }
    follow_operation_message(state, *repo, tcx);
    tcx.notify();
  });
}

// A refresh that failed or was stopped, told beside the state that stays, with a way to read again.
void tell_read_failed(Ruvo& tree, const OpenRepo& repo, const std::string& failure, TreeContext& cx) {
  if (!tree.root.upgrade()) return;
  auto weak = cx.weak_entity();
  // The button may be pressed long after this call, when `repo` may no longer exist, so it keeps
  // the id and refresh_repo looks the repository up again.
  const RepoId id = repo.id;
  ulvo_components::feedback::toast::ToastAction again{
      tr(cx.app(), "tree.read.refresh"),
      ulvo_components::feedback::toast::callback([weak, id](ulvo_gui::Window&, ulvo_gui::App& app) {
        with_tree(weak, app, [&](Ruvo& state, TreeContext& tcx) { refresh_repo(state, id, tcx); });
      })};
  const std::string text =
      tr(cx.app(), "tree.read.failed", {{"path", repo.paths.work_tree.string()}, {"error", failure}});
  ulvo_ui::shell::root::push_root_toast(tree.root, text, kFailure, cx.app(), std::move(again));
}

}  // namespace

// Redraws the workspace once a second while a read is still running, so that what is drawn for a
// long wait can change. The reader shares `done` and sets it at its end; it is looked at only
// after the first delay, so a quick read causes no redraw here.
ulvo_gui::Task<void> follow_waiting_read(std::shared_ptr<const bool> done, ulvo_gui::WeakEntity<Ruvo> weak,
                                         ulvo_gui::AsyncApp cx) {
  co_await cx.foreground().timer(kReadShownAfter);
  while (!*done) {
    if (!weak.update(cx.app(), [](Ruvo&, TreeContext& tcx) { tcx.notify(); })) co_return;
    co_await cx.foreground().timer(std::chrono::seconds(1));
  }
}

void refresh_repo(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  if (!git || tree.stopped_all) return;
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  // However many requests arrive during a read, they set one flag: three of them still lead to a
  // single further read.
  if (repo->reading) {
    repo->read_again = true;
    return;
  }
  repo->reading = true;
  // Changes seen until now are this read's: a settle made only of them asks for no second read.
  if (repo->watcher) repo->watcher->note_read_start();
  read_in_background(
      [git = *git, work_tree = repo->paths.work_tree]() -> std::pair<ReadResult<status::WorkStatus>, bool> {
        auto read = status::read_status(git, work_tree);
        if (read) return {std::move(*read), false};
        std::error_code unknown;
        // The folder is looked at only after git failed. The error_code overload does not throw,
        // and a path that cannot be examined counts as gone too.
        return {read.error().chain(), !fs::is_directory(work_tree, unknown)};
      },
      [id](Ruvo& state, std::pair<ReadResult<status::WorkStatus>, bool> read, TreeContext& tcx) {
        auto& [result, gone] = read;
        // Set before finish_refresh, which decides by `folder_gone` whether the earlier status may
        // stay.
        if (OpenRepo* repo = find_repo(state, id)) repo->folder_gone = gone;
        finish_refresh(state, id, std::move(result), tcx);
      },
      cx);
}

void finish_refresh(Ruvo& tree, RepoId id, ReadResult<status::WorkStatus> result, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  if (const auto* failure = std::get_if<std::string>(&result)) {
    ulvo_base::log::warn(kLogTarget, "tree: reading {} failed: {}", repo->paths.work_tree.string(), *failure);
    if (!repo->folder_gone && std::holds_alternative<status::WorkStatus>(repo->status)) {
      // The state read before stays with its sidebar and commit box: the failure is a notice.
      tell_read_failed(tree, *repo, *failure, cx);
    } else {
      // Reached when the folder is gone or no status was stored before, so there is nothing valid
      // to keep showing.
      repo->status = ReadFailed{*failure};
    }
  } else {
    repo->status = std::get<status::WorkStatus>(std::move(result));
    ulvo_base::log::debug(kLogTarget, "tree: status of {} read", repo->paths.work_tree.string());
    // The oid comes from the stored status, since `result` has been moved from by now.
    committing::follow_head_for_amend(tree, *repo, std::get<status::WorkStatus>(repo->status).oid, cx);
  }
  ++repo->status_reads;
  // Copied and cleared before the next refresh starts. With `reading` still set, refresh_repo
  // would only mark another repeat and return, and no read would ever run again.
  const bool again = repo->read_again;
  repo->reading = false;
  repo->read_again = false;
  if (again) refresh_repo(tree, id, cx);
  // A read stopped by the quit asks for nothing more.
  if (tree.stopped_all) return cx.notify();
  forget_settled_merges(tree, id);
  work::offer_kept_stash_drop(tree, id, cx);
  // The change view is loaded again only when the selected change belongs to this repository; a
  // refresh of another one leaves it alone.
  if (tree.shown->selected_change && tree.shown->selected_change->repo == id) load_change_view(tree, cx);
  hist::check_refs_changed(tree, id, cx);
  committing::load_identity(tree, id, cx);
  if (git_program(tree)) load_operation(tree, id, cx);
  // The calls above may have changed the list of repositories; look the record up again.
  repo = find_repo(tree, id);
  // A listing nobody asked for stays unread until its tab needs it. One that failed counts as
  // requested, so each refresh tries it again.
  if (repo && requested(repo->refs_state->refs)) moves::load_refs(tree, id, cx);
  repo = find_repo(tree, id);
  if (repo && requested(repo->places_state->places)) places::load_places(tree, id, cx);
  cx.notify();
}

// Each tab's data is read on first need. A ref listing that failed counts as requested, so
// choosing Branches again does not retry it; the next status refresh does. Changes needs nothing
// here, as its status comes from refresh_repo.
void start_first_read(Ruvo& tree, RepoId id, TreeContext& cx) {
  const OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  switch (tree.side_tab) {
    case SideTab::History:
      if (!repo->history->history_loading && !repo->history->history_read) hist::load_history(tree, id, true, cx);
      break;
    case SideTab::Branches:
      if (!requested(repo->refs_state->refs)) moves::load_refs(tree, id, cx);
      break;
    case SideTab::Places:
      if (!requested(repo->places_state->places)) places::load_places(tree, id, cx);
      break;
    case SideTab::Changes: break;
  }
}

void load_operation(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  // Taking a new number makes the answer of any earlier read still running stale. `operation` is
  // not reset, so the last known state stays until this read lands.
  const std::uint64_t generation = ++repo->operation_generation;
  cx.spawn([git = *git, paths = repo->paths, id, generation](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return await_operation(git, paths, id, generation, weak, async);
    })
      .detach();
}

}  // namespace ulvo_tree::tree
