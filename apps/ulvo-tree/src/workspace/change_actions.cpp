/*
 * Carries out what a changes row asks for on the current repository, and stops git runs. A row's
 * request is first checked against the last status read. Stage and unstage then go to the
 * repository's job queue, discard only puts up a question, and open leads to the change pane or to
 * the desktop. The stop functions mark a run as asked to stop before they signal it, and report a
 * failed stop as an error in the workspace.
 */
#include "apps/ulvo-tree/src/workspace/change_actions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/seam.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/opening.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;
using job::Job;
using job::JobKind;
using ulvo_ui::i18n::tr;

namespace {

// The side of the change the change pane reads for a row of this section.
diff::ChangeKind shown_side(ChangeSection section) {
  switch (section) {
    case ChangeSection::Conflicted:
      return diff::ChangeKind::Conflicted;
    case ChangeSection::Staged:
      return diff::ChangeKind::Staged;
    case ChangeSection::Untracked:
      return diff::ChangeKind::Untracked;
    case ChangeSection::Unstaged:
    case ChangeSection::Ignored:
      break;
  }
  // Ignored ends here only to complete the switch: change_action opens ignored files with the
  // desktop and never asks for their side.
  return diff::ChangeKind::Unstaged;
}

}  // namespace

// Does nothing without a current repository or a status that was read. The section matters to Open
// alone; the other actions depend just on the entry found for the path.
void change_action(Ruvo& tree, std::string_view path, ChangeSection section, ChangeAction action, TreeContext& cx) {
  OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  const auto* status = std::get_if<status::WorkStatus>(&repo->status);
  if (!status) return;
  auto entry = std::ranges::find_if(status->entries, [&](const status::StatusEntry& listed) { return listed.path == path; });
  if (entry == status->entries.end()) {
    ulvo_base::log::warn(kWorkLogTarget, "tree: {} is no longer listed", path);
    return;
  }
  const RepoId id = repo->id;
  // Built from the status entry, not from the row, since only the entry knows the old path and
  // whether the file is untracked.
  job::ChangePayload change{entry->path, entry->old_path, std::holds_alternative<status::Untracked>(entry->kind)};
  switch (action) {
    case ChangeAction::Stage:
      enqueue_job(tree, id, Job{JobKind::Stage, false, std::move(change)}, cx);
      return;
    case ChangeAction::Unstage:
      enqueue_job(tree, id, Job{JobKind::Unstage, false, std::move(change)}, cx);
      return;
    case ChangeAction::Discard:
      // Nothing is lost before the dialog's own button.
      tree.ask = asks::Ask(asks::Discard{asks::JobFiles{change.path, change.untracked}, id});
      cx.notify();
      return;
    case ChangeAction::Open:
      if (section == ChangeSection::Ignored) {
        open_with_system(tree, change.path, cx);
      } else {
        // Cleared only when the change pane takes over; handing a file to the desktop leaves the
        // look standing.
        tree.look.reset();
        show_change(tree, id, std::move(change.path), shown_side(section), cx);
      }
      return;
  }
}

void open_with_system(Ruvo& tree, std::string_view path, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  const fs::path file = repo->paths.work_tree / fs::path(std::string(path));
  // With an error code the check does not throw: a path that cannot be examined counts as absent
  // and gets the same message.
  std::error_code unknown;
  if (fs::exists(file, unknown)) {
    // Only the desktop's opener gets the file; nothing here runs it.
    ulvo_gui::open_url(cx.app(), ulvo_ui::opening::file_url(file.native()));
    return;
  }
  report_error(tree, tr(cx.app(), "tree.gone", {{"path", std::string(path)}}), kRefusal, cx);
}

void stop_clone(Ruvo& tree, TreeContext& cx) {
  if (!tree.clone) return;
  // Set before the signal and left set if stopping fails. The clone's record stays in place here.
  tree.clone->stop_asked = true;
  if (auto stopped = running::stop_git(*tree.clone->run); !stopped) {
    report_error(tree, tr(cx.app(), "tree.error.stop", {{"error", stopped.error().chain()}}), kFailure, cx);
  }
  cx.notify();
}

void stop_remote_run(Ruvo& tree, RepoId id, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || !repo->remote_run) return;
  repo->remote_run->stop_asked = true;
  if (auto stopped = running::stop_git(*repo->remote_run->run); !stopped) {
    report_error(tree, tr(cx.app(), "tree.error.stop_remote", {{"error", stopped.error().chain()}}), kFailure, cx);
  }
  cx.notify();
}

void stop_all_runs(Ruvo& tree, TreeContext& cx) {
  stop_clone(tree, cx);
  std::vector<RepoId> ids;
  // The ids are copied first because each stop below gets the whole tree to change, and no
  // iterator into its repositories should be held across that. Each stop looks its repository up
  // again by id.
  for (const auto& repo : tree.repos) ids.push_back(repo.id);
  for (RepoId id : ids) {
    stop_remote_run(tree, id, cx);
    stop_job(tree, id, cx);
  }
}

}  // namespace ulvo_tree::tree
