/*
 * Turns actions on branches, tags, remotes, stashes, worktrees and interrupted operations into git
 * jobs. Plain commands go through `run_ref_job`, which queues them on the current repository;
 * rebases and removals first pass a confirmation. A forced branch delete takes a longer way: a
 * background read lists the commits it would drop, and `confirm_force_delete` shows them before it
 * offers the job. `choose_item` ends a chooser on the repository the chooser was opened for, which
 * need not be the current one.
 */
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/dialogs/ask_previews.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/git/network_commands.h"
#include "apps/ulvo-tree/src/git/operation_commands.h"
#include "apps/ulvo-tree/src/git/ref_commands.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/git/worktree_commands.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/committing/operation_message.h"
#include "apps/ulvo-tree/src/workspace/network/network_push.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::moves {

using tree::commit_lines_text;
using tree::current_repo;
using tree::find_repo;
using tree::git_program;
using tree::kMovesLogTarget;
using tree::OpenRepo;
using tree::ReadFailed;
using tree::Reading;
using tree::ReadState;
using tree::Ruvo;
using tree::TreeContext;

using ulvo_ui::i18n::tr;

namespace {

std::string_view stash_word(StashVerb verb) {
  switch (verb) {
    case StashVerb::Apply:
      return "apply";
    case StashVerb::Pop:
      return "pop";
    case StashVerb::Drop:
      return "drop";
  }
  // Reached only by a value outside the enum; "apply" is the verb that leaves the stash in place.
  return "apply";
}

// A git job of the current repository, logged by its command word.
void run_ref_job(Ruvo& tree, job::GitJob job, TreeContext& cx) {
  if (!tree.current) return;
  // A reference into `job`, so the log line has to come before the job is moved into the queue.
  // Only the first word is logged, which keeps names and other arguments out of this line, and an
  // empty list logs an empty word because `front()` on it would be undefined.
  const auto& argv = job.args;
  ulvo_base::log::info(kMovesLogTarget, "tree: git {}", argv.empty() ? std::string() : argv.front());
  work::enqueue_job(tree, *tree.current, std::move(job), cx);
}

}  // namespace

void run_ref_command(Ruvo& tree, std::vector<std::string> argv, TreeContext& cx) {
  run_ref_job(tree, asks::git_job(std::move(argv)), cx);
}

void switch_branch(Ruvo& tree, std::string name, bool remote, TreeContext& cx) {
  if (remote) {
    run_ref_command(tree, ref_commands::switch_remote_branch(name), cx);
  } else {
    run_ref_command(tree, ref_commands::switch_branch(name), cx);
  }
}

void merge_ref(Ruvo& tree, std::string name, TreeContext& cx) {
  job::GitJob job = asks::git_job(ref_commands::merge(name));
  // The flag lives on the job, not in its arguments, so it is set before queueing, and
  // `run_ref_command`, which takes arguments alone, cannot be used here.
  job.merge_as_typed = true;
  run_ref_job(tree, std::move(job), cx);
}

void confirm_rebase(Ruvo& tree, std::string target, std::string display_name, TreeContext& cx) {
  // `target` is what git gets and `display_name` is what the dialog reads; both are strings, so
  // swapping them would compile and rebase onto the wrong name.
  asks::confirm_then_run(tree, "tree.rebase", display_name, ref_commands::rebase(target), cx);
}

void delete_branch(Ruvo& tree, std::string name, bool force, TreeContext& cx) {
  ulvo_base::log::info(kMovesLogTarget, "tree: delete of {} asked, force {}", name, force);
  if (!force) {
    asks::confirm_then_run(tree, "tree.delete_branch", name, ref_commands::delete_branch(name, false), cx);
    return;
  }
  // A forced delete asks only once it can show what it drops.
  const git::GitProgram* git = git_program(tree);
  const OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  // The read runs in the background while the repository may be closed, so it owns copies of the
  // program, the folder and the name and no pointer into the tree. The answer finds its repository
  // again by id.
  auto read = [git = *git, folder = repo->paths.work_tree, name] { return recover::commits_dropped(git, folder, name); };
  read_in_background(read,
                     [id = repo->id](Ruvo& state, ulvo_base::Result<recover::DropPreview> read, TreeContext& tcx) {
                       confirm_force_delete(state, id, std::move(read), tcx);
                     },
                     cx);
}

void confirm_force_delete(Ruvo& tree, RepoId id, ulvo_base::Result<recover::DropPreview> read, TreeContext& cx) {
  // The user may have moved to another repository, or closed this one, while the read ran. Its
  // answer is then dropped, so that no delete dialog appears over a repository it does not belong
  // to. An empty `current` also differs from any id.
  if (tree.current != id || !find_repo(tree, id)) return;
  ulvo_gui::App& app = cx.app();
  // When the losses cannot be read, the error is shown and no delete is offered.
  if (!read) {
    asks::show_ask(tree, asks::Failed{tr(app, "tree.op.failed"), read.error().chain()}, cx);
    return;
  }
  const recover::DropPreview& drop = *read;
  const std::string lost = commit_lines_text("tree.force_delete.lost", "tree.force_delete.nothing", drop.commits, app);
  // The question, a blank line, then the commits that would be lost or the text saying that there
  // are none.
  const std::string message =
      fmt::format("{}\n\n{}", tr(app, "tree.force_delete.message", {{"name", drop.branch}}), lost);
  // The job deletes the branch only while it still names the commit whose losses were shown.
  job::GitJob job{ref_commands::delete_branch(drop.branch, true), job::RefAt{"refs/heads/" + drop.branch, drop.oid}};
  // The id goes along with the ask, which ties the job to the repository whose commits were read.
  // For a branch "topic" the job expects "refs/heads/topic" at the oid of the preview.
  asks::show_ask(tree,
           asks::Confirm{std::move(job), tr(app, "tree.force_delete.title", {{"name", drop.branch}}), message,
                         tr(app, "tree.force_delete.go"), id},
           cx);
}

void confirm_delete_tag(Ruvo& tree, std::string name, TreeContext& cx) {
  asks::confirm_then_run(tree, "tree.delete_tag", name, ref_commands::delete_tag(name), cx);
}

void confirm_remove_remote(Ruvo& tree, std::string name, TreeContext& cx) {
  asks::confirm_then_run(tree, "tree.remote.remove", name, network_commands::remove_remote(name), cx);
}

void unset_upstream(Ruvo& tree, std::string branch, TreeContext& cx) {
  run_ref_command(tree, ref_commands::unset_upstream(branch), cx);
}

void cherry_pick_commit(Ruvo& tree, std::string oid, std::size_t parent_count, TreeContext& cx) {
  // Git needs a mainline parent to pick a merge commit, so the number of parents goes to the
  // command builder; reverting below has the same need.
  run_ref_command(tree, operation_commands::cherry_pick(oid, parent_count), cx);
}

void revert_commit(Ruvo& tree, std::string oid, std::size_t parent_count, TreeContext& cx) {
  run_ref_command(tree, operation_commands::revert(oid, parent_count), cx);
}

namespace {

// The commit a rebase replays now, when its resolution leaves nothing staged: git drops such a
// step as it continues, and says so nowhere the user reads. None while the status is unknown.
std::optional<std::string> emptied_rebase_step(const OpenRepo& repo) {
  const auto* read = std::get_if<std::optional<ops::OperationState>>(&repo.operation);
  const auto* listed = std::get_if<status::WorkStatus>(&repo.status);
  // The order matters: the pointer is tested first, then the optional inside it, and only then its
  // fields. A read that has not arrived, no operation, another kind than a rebase, or an unnamed
  // commit all mean no notice.
  if (!read || !*read || (*read)->kind != ops::OperationKind::Rebase || (*read)->incoming.empty() || !listed) return std::nullopt;
  // A '.' in `index` means that the staged side is unchanged. An entry with 'M' there counts as
  // staged, while one changed only in the work tree does not. A conflicted path counts too, since
  // its step is not resolved yet. With no entries at all nothing is staged, and the step is
  // reported as emptied.
  const bool staged = std::ranges::any_of(listed->entries, [](const status::StatusEntry& entry) {
    const auto* changed = std::get_if<status::Changed>(&entry.kind);
    return std::holds_alternative<status::Conflicted>(entry.kind) || (changed && changed->index != '.');
  });
  if (staged) return std::nullopt;
  return (*read)->incoming;
}

}  // namespace

void continue_operation(Ruvo& tree, ops::OperationKind kind, TreeContext& cx) {
  // The notice is judged from the status as it stands before the job is queued, because continuing
  // moves on to other commits. It only informs: the operation goes on with or without it.
  if (const OpenRepo* repo = current_repo(tree)) {
    if (auto emptied = emptied_rebase_step(*repo)) {
      tree::report_error(tree, tr(cx.app(), "tree.op.dropped", {{"commit", *emptied}}), tree::kNotice, cx);
    }
  }
  job::GitJob job = asks::git_job(operation_commands::continue_operation(kind));
  // The message travels in its own field of the job, beside the arguments, and so has to be filled
  // in before the job is queued.
  job.message = continued_message(tree, kind, cx.app());
  run_ref_job(tree, std::move(job), cx);
}

void prune_worktrees(Ruvo& tree, TreeContext& cx) { run_ref_command(tree, worktree_commands::prune_worktrees(), cx); }

void stash_action(Ruvo& tree, std::size_t index, StashVerb verb, TreeContext& cx) {
  OpenRepo* repo = current_repo(tree);
  // The places may not have been read yet; then there is no list to look the stash up in, and
  // nothing happens.
  if (!repo || !repo->places_state->places) return;
  const auto* stashes = std::get_if<std::vector<recover::StashEntry>>(&repo->places_state->places->stashes);
  // The index comes from a drawn list and the stashes may have become fewer since, so it is
  // checked against the list held now.
  if (!stashes || index >= stashes->size()) return;
  // Git renumbers stashes: once stash@{0} is dropped, the former stash@{1} takes its number. The
  // oid of the entry goes with the index so that the job still says which stash was meant.
  job::StashJob job{index, std::string(stash_word(verb)), (*stashes)[index].oid};
  // Apply and pop bring the changes back into the work tree and are queued at once; a drop
  // discards them, so it asks first.
  if (verb != StashVerb::Drop) {
    work::enqueue_job(tree, repo->id, std::move(job), cx);
    return;
  }
  ulvo_gui::App& app = cx.app();
  // Doubled braces print as single ones, so index 2 gives "stash@{2}".
  const std::string name = fmt::format("stash@{{{}}}", index);
  asks::confirm_job(tree, std::move(job), tr(app, "tree.stash.drop.title", {{"name", name}}),
              tr(app, "tree.stash.drop.message", {{"name", name}}), tr(app, "tree.stash.drop.go"), cx);
}

void choose_item(Ruvo& tree, asks::ChoosePurpose purpose, std::string branch, RepoId repo, std::string picked,
                 TreeContext& cx) {
  // The slot is emptied before the work starts, so a dialog opened by that work would not be wiped
  // afterwards. `branch` and `picked` are taken by value because the ask destroyed here may be
  // where they came from.
  tree.ask.reset();
  switch (purpose) {
    case asks::ChoosePurpose::SetUpstream:
      set_upstream(tree, repo, branch, picked, cx);
      break;
    case asks::ChoosePurpose::PushTarget:
      network::push_set_upstream(tree, repo, branch, picked, cx);
      break;
  }
  cx.notify();
}

void set_upstream(Ruvo& tree, RepoId repo, const std::string& branch, const std::string& remote_branch,
                  TreeContext& cx) {
  // Queued on the repository passed in, not through `run_ref_command`, which would use whichever
  // repository is current now.
  work::enqueue_job(tree, repo, asks::git_job(ref_commands::set_upstream(branch, remote_branch)), cx);
}

}  // namespace ulvo_tree::moves
