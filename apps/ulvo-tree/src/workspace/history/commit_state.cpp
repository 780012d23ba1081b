/*
 * Picks commits, stash entries and reflog entries for display and fills their views in two stages:
 * first the details, then the diff of one touched file. Each load function writes a loading state
 * into the view, copies what the job needs out of the repository and starts a background read; its
 * finish counterpart looks the repository up again by id, since it may be gone by then, and
 * compares the view with what was asked for. A file can only be loaded once the details are in,
 * because its parents and path come from them.
 */
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"

#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;

namespace {

// The diff of one touched file as the pane draws it; a failed read is an unreadable view.
ChangeView commit_file_body(const git::GitProgram& git, const fs::path& work_tree, const std::string& oid,
                            const std::vector<std::string>& parents, const look::ChangedFile& file) {
  auto read = look::commit_file_diff(git, work_tree, oid, parents, file);
  if (!read) return Unreadable{read.error().chain()};
  // Either step can fail, and both failures end as an Unreadable value holding the error chain, so
  // the finish step gets one type and needs no error path of its own.
  auto display = diff::diff_display(std::move(*read));
  if (!display) return Unreadable{display.error().chain()};
  return pick::change_view_of(std::move(*display));
}

// Reads the details of `revision` in repository `repo` off the UI thread.
template <class Finish>
void read_details(Ruvo& tree, const OpenRepo& repo, DetailsKind kind, std::string revision, Finish finish, TreeContext& cx) {
  // Callers must have checked that `git_program` is not null, as it is dereferenced here. The job
  // owns copies of the program, path and revision, so it reads nothing from `tree` while it runs.
  auto job = [git = *git_program(tree), work_tree = repo.paths.work_tree, revision = std::move(revision),
              kind]() -> ReadResult<look::CommitDetails> {
    // Only a stash takes `show_stash`; a reflog entry is read like an ordinary commit.
    auto read = kind == DetailsKind::Stash ? look::show_stash(git, work_tree, revision) : look::show_commit(git, work_tree, revision);
    if (!read) return read.error().chain();
    return std::move(*read);
  };
  read_in_background(std::move(job), std::move(finish), cx);
}

}  // namespace

CommitView& commit_view_of(OpenRepo& repo, DetailsKind kind) {
  // Stash and Reflog share `place_view`, so picking one replaces the other, while History's pick
  // is left alone.
  return kind == DetailsKind::Commit ? repo.history->commit_view : repo.places_state->place_view;
}

const CommitView& commit_view_of(const OpenRepo& repo, DetailsKind kind) {
  return kind == DetailsKind::Commit ? repo.history->commit_view : repo.places_state->place_view;
}

void load_commit_details(Ruvo& tree, DetailsKind kind, std::string oid, TreeContext& cx) {
  tree.file_view->look.reset();
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  CommitView& view = commit_view_of(*repo, kind);
  // Empty `details` mean the read is still running. Resetting `file_diff` to NoFile also makes a
  // diff still on its way for the earlier pick fail the test in `finish_commit_file`.
  view = CommitView{.oid = oid, .details = std::nullopt, .file_index = 0, .file_diff = NoFile{}};
  read_details(tree, *repo, kind, oid,
               [id = repo->id, kind, oid](Ruvo& state, ReadResult<look::CommitDetails> read, TreeContext& tcx) {
                 finish_commit_details(state, id, kind, oid, std::move(read), tcx);
               },
               cx);
  cx.notify();
}

void read_details_again(Ruvo& tree, RepoId id, TreeContext& cx) {
  const OpenRepo* repo = find_repo(tree, id);
  // Details that have not arrived yet are not read a second time, since the first read is still to
  // come.
  if (!git_program(tree) || !repo || !repo->history->commit_view.oid || !repo->history->commit_view.details) return;
  const std::string oid = *repo->history->commit_view.oid;
  read_details(tree, *repo, DetailsKind::Commit, oid,
               [id, oid](Ruvo& state, ReadResult<look::CommitDetails> read, TreeContext& tcx) {
                 // A failed read again leaves what was read before.
                 if (std::holds_alternative<look::CommitDetails>(read))
                   finish_commit_details(state, id, DetailsKind::Commit, oid, std::move(read), tcx);
               },
               cx);
}

void follow_amended_commit(Ruvo& tree, RepoId id, const std::string& replaced, TreeContext& cx) {
  const OpenRepo* repo = find_repo(tree, id);
  if (!git_program(tree) || !repo || repo->history->commit_view.oid != replaced) return;
  // The new commit's id is not known here, so HEAD is read and the id taken from the details.
  // `finish_commit_details` would not do, as it expects the view to hold the id asked for already.
  read_details(tree, *repo, DetailsKind::Commit, "HEAD",
               [id, replaced](Ruvo& state, ReadResult<look::CommitDetails> read, TreeContext& tcx) {
                 OpenRepo* shown = find_repo(state, id);
                 auto* details = std::get_if<look::CommitDetails>(&read);
                 // Another pick meanwhile stands; a failed read leaves the replaced commit shown.
                 if (!shown || shown->history->commit_view.oid != replaced || !details) return;
                 // `details` points into `read`; the initializers run in order, so the id is
                 // copied before `read` is moved from.
                 shown->history->commit_view = CommitView{.oid = details->oid, .details = std::move(read), .file_index = 0, .file_diff = NoFile{}};
                 tcx.notify();
               },
               cx);
}

void finish_commit_details(Ruvo& tree, RepoId id, DetailsKind kind, const std::string& oid,
                           ReadResult<look::CommitDetails> read, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  CommitView& view = commit_view_of(*repo, kind);
  // `view.oid` is optional, and an empty one differs from every id, so a view without a pick drops
  // the result too.
  if (view.oid != oid) return;
  view.details = std::move(read);
  cx.notify();
}

void load_commit_file(Ruvo& tree, DetailsKind kind, std::size_t index, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  CommitView& view = commit_view_of(*repo, kind);
  // Null both while the details load and when they hold an error text instead of CommitDetails.
  const auto* details = view.details ? std::get_if<look::CommitDetails>(&*view.details) : nullptr;
  if (!details || index >= details->files.size()) return;
  view.file_index = index;
  view.file_diff = FileLoading{};
  auto job = [git = *git, work_tree = repo->paths.work_tree, oid = details->oid, parents = details->parents,
              file = details->files[index]] { return commit_file_body(git, work_tree, oid, parents, file); };
  read_in_background(std::move(job),
                     [id = repo->id, kind, oid = details->oid, index](Ruvo& state, ChangeView read, TreeContext& tcx) {
                       finish_commit_file(state, id, kind, oid, index, std::move(read), tcx);
                     },
                     cx);
  cx.notify();
}

void finish_commit_file(Ruvo& tree, RepoId id, DetailsKind kind, const std::string& oid, std::size_t index,
                        ChangeView read, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  CommitView& view = commit_view_of(*repo, kind);
  // The NoFile test covers a commit picked again while a diff is read: the id is the same and
  // `file_index` is back at 0, so a late diff of file 0 would otherwise pass the other two tests
  // and open a file nobody picked.
  if (view.oid != oid || std::holds_alternative<NoFile>(view.file_diff) || view.file_index != index) return;
  view.file_diff = std::move(read);
  cx.notify();
}

void select_place(Ruvo& tree, PlaceSelection place, TreeContext& cx) {
  tree.file_view->look.reset();
  if (const auto* stash = std::get_if<StashPlace>(&place)) {
    load_commit_details(tree, DetailsKind::Stash, stash->oid, cx);
  } else if (const auto* entry = std::get_if<recover::ReflogEntry>(&place)) {
    load_commit_details(tree, DetailsKind::Reflog, entry->oid, cx);
  }
  // Moved only now because `stash` and `entry` above point into `place`. Places of the other kinds
  // are just stored, and `place_view` keeps what it had.
  if (OpenRepo* repo = current_repo(tree)) repo->places_state->place_selection = std::move(place);
  cx.notify();
}

bool same_place(const PlaceSelection& stored, const PlaceSelection& row) {
  // Equal indexes guarantee that `row` holds the same alternative as `stored`, so the `std::get`
  // calls below cannot throw on it.
  if (stored.index() != row.index()) return false;
  if (const auto* stash = std::get_if<StashPlace>(&stored)) return stash->oid == std::get<StashPlace>(row).oid;
  if (const auto* remote = std::get_if<RemotePlace>(&stored)) return remote->name == std::get<RemotePlace>(row).name;
  if (const auto* worktree = std::get_if<WorktreePlace>(&stored)) return worktree->path == std::get<WorktreePlace>(row).path;
  if (const auto* submodule = std::get_if<SubmodulePlace>(&stored))
    return submodule->path == std::get<SubmodulePlace>(row).path;
  // Reached when none of the four kinds above matched. `std::get` throws for anything but a
  // ReflogEntry, so a new kind of place needs its own line before this one.
  return recover::places_entry_eq(std::get<recover::ReflogEntry>(stored), std::get<recover::ReflogEntry>(row));
}

}  // namespace ulvo_tree::tree
