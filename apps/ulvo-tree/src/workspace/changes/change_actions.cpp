#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/file_state.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/opening.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;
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
  return diff::ChangeKind::Unstaged;
}

// The discard question of `files` that still says it checks them, or none when it was closed (a
// read's answer then replaces nothing).
asks::DiscardChecking* checking_question(Ruvo& tree, RepoId id, const asks::JobFiles& files) {
  auto* question = tree.ask ? std::get_if<asks::Discard>(&*tree.ask) : nullptr;
  if (!question || question->repo != id || question->files.path != files.path) return nullptr;
  return std::get_if<asks::DiscardChecking>(&question->seen);
}

// The question of a discard, once what it asks about was read: it takes the place of its own
// checking question, and of nothing else (a Cancel meanwhile drops the read).
void finish_discard_read(Ruvo& tree, RepoId id, asks::JobFiles files, ReadResult<asks::DiscardSeen> read,
                         TreeContext& cx) {
  if (!checking_question(tree, id, files)) {
    ulvo_base::log::info(kWorkLogTarget, "tree: the discard question of {} was closed; its read is dropped", files.path);
    return;
  }
  if (const auto* failure = std::get_if<std::string>(&read)) {
    tree.ask = asks::Ask(asks::Failed{tr(cx.app(), "tree.op.failed"), *failure});
  } else {
    tree.ask = asks::Ask(asks::Discard{std::move(files), id, std::move(std::get<asks::DiscardSeen>(read))});
  }
  cx.notify();
}

// The states of every file of an untracked folder's listing, which its question then shows.
void read_folder_states(RepoId id, asks::JobFiles files, fs::path folder, recover::CleanPreview listing, TreeContext& cx) {
  // Shared, as the read is copied into the task that runs it once.
  auto listed = std::make_shared<recover::CleanPreview>(std::move(listing));
  auto read = [folder = std::move(folder), listed]() -> ulvo_base::Result<asks::DiscardSeen> {
    recover::CleanPreview preview = std::move(*listed);
    if (auto recorded = recover::record_clean_states(folder, preview); !recorded) return recorded.error();
    return asks::DiscardSeen(std::move(preview));
  };
  read_in_background(read,
                     [id, files = std::move(files)](Ruvo& state, ulvo_base::Result<asks::DiscardSeen> seen, TreeContext& tcx) {
                       finish_discard_read(state, id, files, value_or_text(std::move(seen)), tcx);
                     },
                     cx);
}

}  // namespace

void ask_discard(Ruvo& tree, RepoId id, asks::JobFiles files, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  const OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  // The user's question replaces a standing dialog at once, saying that it checks what it would
  // discard (a large folder takes seconds); the answer of the read never replaces another.
  asks::open_ask(tree, asks::Discard{files, id, asks::DiscardChecking{}}, cx);
  const fs::path folder = repo->paths.work_tree;
  // An untracked folder is listed with its "/": the discard removes what it holds now. Its listing
  // is quick and tells the question how many files it checks; their states take the time.
  if (files.untracked && files.path.ends_with('/')) {
    auto list = [git = *git, folder, files] { return recover::folder_clean_listing(git, folder, files.path); };
    read_in_background(list,
                       [id, files, folder](Ruvo& state, ulvo_base::Result<recover::CleanPreview> listed, TreeContext& tcx) {
                         if (!listed) {
                           finish_discard_read(state, id, files, listed.error().chain(), tcx);
                           return;
                         }
                         auto* checking = checking_question(state, id, files);
                         if (!checking) {
                           ulvo_base::log::info(kWorkLogTarget, "tree: the discard question of {} was closed; its read is dropped",
                                                files.path);
                           return;
                         }
                         checking->files = listed->files.size();
                         tcx.notify();
                         read_folder_states(id, std::move(files), folder, std::move(listed).value(), tcx);
                       },
                       cx);
    return;
  }
  auto read = [folder, files]() -> ulvo_base::Result<asks::DiscardSeen> {
    auto state = file_state::read_file_state(folder, files.path);
    if (!state) return std::move(state).error();
    return asks::DiscardSeen(std::move(state).value());
  };
  read_in_background(read,
                     [id, files](Ruvo& state, ulvo_base::Result<asks::DiscardSeen> seen, TreeContext& tcx) {
                       finish_discard_read(state, id, files, value_or_text(std::move(seen)), tcx);
                     },
                     cx);
}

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
  switch (action) {
    case ChangeAction::Stage:
      work::enqueue_job(tree, id, job::StageJob{entry->path, entry->old_path}, cx);
      return;
    case ChangeAction::Unstage:
      work::enqueue_job(tree, id, job::UnstageJob{entry->path, entry->old_path}, cx);
      return;
    case ChangeAction::Discard:
      // Nothing is lost before the dialog's own button.
      ask_discard(tree, id, asks::JobFiles{entry->path, std::holds_alternative<status::Untracked>(entry->kind)}, cx);
      return;
    case ChangeAction::Open:
      if (section == ChangeSection::Ignored) {
        open_with_system(tree, entry->path, cx);
      } else {
        tree.file_view->look.reset();
        show_change(tree, id, entry->path, shown_side(section), cx);
      }
      return;
  }
}

void open_with_system(Ruvo& tree, std::string_view path, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  const fs::path file = repo->paths.work_tree / fs::path(std::string(path));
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
  tree.clone->stop_asked = true;
  if (auto stopped = running::stop_git(*tree.clone->run); !stopped) {
    report_error(tree, tr(cx.app(), "tree.error.stop", {{"error", stopped.error().chain()}}), kFailure, cx);
  }
  cx.notify();
}

void stop_remote_run(Ruvo& tree, RepoId id, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || !repo->queue->remote_run) return;
  repo->queue->remote_run->stop_asked = true;
  if (auto stopped = running::stop_git(*repo->queue->remote_run->run); !stopped) {
    report_error(tree, tr(cx.app(), "tree.error.stop_remote", {{"error", stopped.error().chain()}}), kFailure, cx);
  }
  cx.notify();
}

void stop_all_runs(Ruvo& tree, TreeContext& cx) {
  tree.stopped_all = true;
  stop_clone(tree, cx);
  std::vector<RepoId> ids;
  for (const auto& repo : tree.repos) {
    ids.push_back(repo.id);
    git::stop_reads_in(repo.paths.work_tree);
  }
  for (RepoId id : ids) {
    stop_remote_run(tree, id, cx);
    work::stop_job(tree, id, cx);
  }
}

}  // namespace ulvo_tree::tree
