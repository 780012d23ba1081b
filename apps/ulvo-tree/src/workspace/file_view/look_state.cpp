/*
 * Opening a file's history or blame puts a view in `file_view->look`, stamped with the next
 * `look_request` number, and hands the git work to a background task. The task works on copies of
 * its inputs and returns a value or an error text, which a finish function stores once
 * `waiting_view` has matched the number and kind. Picking a history entry keeps the view's number,
 * so its result is matched by index as well. Git and the current repository are checked before a
 * load touches the view, so a refused load leaves the shown one in place.
 */
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "components/src/buttons/button.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::look {

namespace fs = std::filesystem;
namespace gitblame = ulvo_components::git::blame;
namespace gitcommits = ulvo_components::git::commits;
namespace githistory = ulvo_components::git::history;
using tree::FileBlame;
using tree::FileLog;
using tree::FileView;
using tree::Ruvo;
using tree::TreeContext;
using ulvo_components::git::diff::SharedText;
using ulvo_ui::i18n::tr;

namespace {

// The repository a new file view reads, or none: git missing (told with a toast), no current
// repository, or a current id that is no longer open.
struct ViewSource {
  // Held by value, so a background read can take copies that do not depend on the repository
  // staying open.
  git::GitProgram git;
  fs::path work_tree;
  RepoId repo = 0;
};

// `tree.git` holds a text in place of the program when git is missing, and that text goes into the
// toast. True means the caller must stop; both dereferences of `git_program` in this file rely on
// this check having run first.
bool refuse_without_git(Ruvo& tree, TreeContext& cx) {
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    tree::report_error(tree, tr(cx.app(), "tree.error.no_git", {{"error", *missing}}), tree::kFailure, cx);
    return true;
  }
  return false;
}

std::optional<ViewSource> view_source(Ruvo& tree, TreeContext& cx) {
  if (refuse_without_git(tree, cx)) return std::nullopt;
  const tree::OpenRepo* repo = tree::current_repo(tree);
  if (!repo) return std::nullopt;
  return ViewSource{*tree::git_program(tree), repo->paths.work_tree, repo->id};
}

// The view of that kind waiting for read `request`, or nothing.
template <class Shown>
Shown* waiting_view(Ruvo& tree, std::uint64_t request) {
  // Both kinds of view draw from one counter, so a number stands for a single opening. With a
  // history numbered 1 and then a blame numbered 2, the history's late result finds 2 here and
  // gets null. The pointer returned leads into the open view and dies with it.
  if (!tree.file_view->look || tree.file_view->look->request != request) return nullptr;
  return std::get_if<Shown>(&tree.file_view->look->shown);
}

// `all_of` holds for an empty range, so without the first test an empty id would pass as
// uncommitted.
bool is_uncommitted(std::string_view oid) {
  return !oid.empty() && std::all_of(oid.begin(), oid.end(), [](char c) { return c == '0'; });
}

}  // namespace

void load_blame(Ruvo& tree, std::string path, TreeContext& cx) {
  auto source = view_source(tree, cx);
  if (!source) return;
  const std::uint64_t request = ++tree.file_view->look_request;
  // The view must carry the number before the read can end, because the finish looks for it there.
  // A default `FileBlame` starts as `Reading`, the first alternative of its variant.
  tree.file_view->look = FileView{FileBlame{}, source->repo, path, request};
  tree::read_in_background(
      [git = source->git, work_tree = source->work_tree, path] {
        return tree::value_or_text(blame::read_blame(git, work_tree, path));
      },
      [request](Ruvo& state, ReadResult<blame::Blame> result, TreeContext& tcx) {
        finish_blame(state, request, std::move(result), tcx);
      },
      cx);
  cx.notify();
}

void select_file_log_entry(Ruvo& tree, std::size_t index, TreeContext& cx) {
  if (refuse_without_git(tree, cx)) return;
  if (!tree.file_view->look) return;
  auto* log = std::get_if<FileLog>(&tree.file_view->look->shown);
  const auto* entries = log ? std::get_if<std::vector<hist::FileLogEntry>>(&log->log) : nullptr;
  // Entries exist once the log has loaded, so a pick made during the read or after a failed one
  // ends here and changes nothing, as does an index past the end.
  if (!entries || index >= entries->size()) return;
  log->selected = index;
  // Cleared together with the move of the selection; otherwise the previous commit's change would
  // stand beside the new pick until its read ends.
  log->picked.reset();
  cx.notify();
  // If the view's repository is no longer found, the entry stays selected without a change and no
  // read starts.
  const tree::OpenRepo* repo = tree::find_repo(tree, tree.file_view->look->repo);
  if (!repo) return;
  const hist::FileLogEntry& entry = (*entries)[index];
  // `entry` refers into the log's own vector, which another load can destroy while the task runs,
  // so its fields are copied into the task.
  tree::read_in_background(
      [git = *tree::git_program(tree), work_tree = repo->paths.work_tree, oid = entry.entry.oid,
       parents = entry.entry.parents, path = entry.path, old_path = entry.old_path]() -> ReadResult<tree::ChangeView> {
        // Fetching the change and preparing it for display can each fail; either way the error
        // chain becomes the text that the finish stores as `Unreadable`.
        auto change = commit_file_change(git, work_tree, oid, parents, path, old_path);
        if (!change) return change.error().chain();
        auto display = diff::diff_display(std::move(*change));
        if (!display) return display.error().chain();
        return pick::change_view_of(std::move(*display));
      },
      [request = tree.file_view->look->request, index](Ruvo& state, ReadResult<tree::ChangeView> result, TreeContext& tcx) {
        finish_file_commit(state, request, index, std::move(result), tcx);
      },
      cx);
}

void close_file_view(Ruvo& tree, TreeContext& cx) {
  // The counter is left alone: starting again from zero would let a read still running match a
  // view opened later.
  tree.file_view->look.reset();
  cx.notify();
}

void finish_file_log(Ruvo& tree, std::uint64_t request, ReadResult<std::vector<hist::FileLogEntry>> result,
                     TreeContext& cx) {
  FileLog* log = waiting_view<FileLog>(tree, request);
  if (!log) return;
  if (auto* error = std::get_if<std::string>(&result)) {
    log->log = tree::ReadFailed{std::move(*error)};
  } else {
    auto& entries = std::get<std::vector<hist::FileLogEntry>>(result);
    // The rows are built before the next line moves the entries away. After a failed read they
    // remain the shared empty list.
    log->rows = std::make_shared<const std::vector<githistory::FileHistoryEntry>>(file_history_rows(entries));
    log->log = std::move(entries);
  }
  cx.notify();
}

void finish_blame(Ruvo& tree, std::uint64_t request, ReadResult<blame::Blame> result, TreeContext& cx) {
  FileBlame* view = waiting_view<FileBlame>(tree, request);
  if (!view) return;
  if (auto* error = std::get_if<std::string>(&result)) {
    view->blame = tree::ReadFailed{std::move(*error)};
  } else {
    auto& read = std::get<blame::Blame>(result);
    // The owners are passed on unchanged next to the annotations, so `blame_age_range` has to keep
    // one row per commit in the order of `read.commits`.
    std::vector<std::uint32_t> owners(read.line_commits.begin(), read.line_commits.end());
    view->blame = gitblame::blame_view_new(ulvo_gui::ElementId("tree-blame", static_cast<std::int64_t>(tree.file_view->look->repo)),
                                           std::move(read.text), std::move(owners),
                                           blame_age_range(read.commits, tr(cx.app(), "tree.blame.uncommitted")));
  }
  cx.notify();
}

void finish_file_commit(Ruvo& tree, std::uint64_t request, std::size_t index, ReadResult<tree::ChangeView> result,
                        TreeContext& cx) {
  FileLog* log = waiting_view<FileLog>(tree, request);
  // With entry 3 picked and then 5, both results carry the same request; the one for 3 finds 5
  // selected and is dropped.
  if (!log || log->selected != index) return;
  if (auto* error = std::get_if<std::string>(&result)) {
    log->picked = tree::ChangeView(tree::Unreadable{std::move(*error)});
  } else {
    log->picked = std::move(std::get<tree::ChangeView>(result));
  }
  cx.notify();
}

std::vector<githistory::FileHistoryEntry> file_history_rows(const std::vector<hist::FileLogEntry>& entries) {
  std::vector<githistory::FileHistoryEntry> rows;
  rows.reserve(entries.size());
  for (const auto& logged : entries) {
    const hist::HistoryEntry& commit = logged.entry;
    gitcommits::CommitEntry item;
    item.hash = SharedText(commit.oid);
    item.subject = SharedText(commit.subject);
    item.author = SharedText(commit.author);
    item.date = tree::format_commit_date(commit.time);
    std::optional<std::pair<std::uint64_t, std::uint64_t>> stat;
    // Missing counts leave the stat empty, which stays distinct from zero lines added and removed.
    if (logged.counts) stat = *logged.counts;
    rows.push_back({std::move(item), stat});
  }
  return rows;
}

std::vector<gitblame::GitBlameAnnotation> blame_age_range(const std::vector<blame::BlameCommit>& commits,
                                                          std::string_view uncommitted) {
  std::optional<std::int64_t> oldest, newest;
  for (const auto& commit : commits) {
    // The time of uncommitted lines would shift every age: beside commits at 100 and 300, a time
    // of 5000 would give the newest commit about 0.96 instead of 0.
    if (is_uncommitted(commit.oid)) continue;
    oldest = std::min(oldest.value_or(commit.time), commit.time);
    newest = std::max(newest.value_or(commit.time), commit.time);
  }
  const std::int64_t newest_time = newest.value_or(0);
  const std::int64_t difference = newest_time - oldest.value_or(0);
  // Guards the division when all commits share one time. Times 1000 and 1001 differ by 1 and also
  // get a span of 1, so their ages are 1 and 0.
  const double span = difference >= 2 ? static_cast<double>(difference) : 1.0;
  const SharedText uncommitted_text(uncommitted);
  std::vector<gitblame::GitBlameAnnotation> rows;
  rows.reserve(commits.size());
  for (const auto& commit : commits) {
    if (is_uncommitted(commit.oid)) {
      rows.push_back({SharedText(commit.oid), uncommitted_text, SharedText(), SharedText(), 0.0f});
      continue;
    }
    // For times 1000, 1500 and 2000 the span is 1000 and the ages come out as 1, 0.5 and 0.
    const auto age = static_cast<float>(static_cast<double>(newest_time - commit.time) / span);
    rows.push_back({SharedText(commit.oid), SharedText(commit.author), tree::format_commit_date(commit.time),
                    SharedText(commit.summary), age});
  }
  return rows;
}

}  // namespace ulvo_tree::look

namespace ulvo_tree::tree {

using ulvo_ui::i18n::tr;

void load_file_log(Ruvo& tree, std::string path, TreeContext& cx) {
  // `view_source` is in an unnamed namespace inside `look`, so it can be reached from here only
  // because both stand in the same source file.
  auto source = look::view_source(tree, cx);
  if (!source) return;
  ulvo_base::log::info(look::kLogTarget, "tree: file history of {}", path);
  const std::uint64_t request = ++tree.file_view->look_request;
  tree.file_view->look = FileView{FileLog{}, source->repo, path, request};
  read_in_background(
      [git = source->git, work_tree = source->work_tree, path] {
        return value_or_text(hist::read_file_log(git, work_tree, path));
      },
      [request](Ruvo& state, ReadResult<std::vector<hist::FileLogEntry>> result, TreeContext& tcx) {
        look::finish_file_log(state, request, std::move(result), tcx);
      },
      cx);
  cx.notify();
}


}  // namespace ulvo_tree::tree
