/*
 * Prepares pushes of the current repository and hands them to its job queue or to a dialog; no
 * push runs directly from here. A branch with an upstream is queued at once, one without leads
 * through a background read of the remotes to a dialog that asks for the target. A force push
 * first reads a preview and then shows it in a dialog. Both reads carry the repository's id, and
 * their results are dropped if another repository is current when they arrive.
 */
#include "apps/ulvo-tree/src/workspace/network/network_push.h"

#include <utility>

#include "apps/ulvo-tree/src/git/network_commands.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/network/network_runs.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::network {

using tree::current_repo;
using tree::find_repo;
using tree::git_program;
using tree::kRefusal;
using tree::OpenRepo;
using tree::report_error;
using tree::Ruvo;
using tree::TreeContext;
using tree::value_or_text;

using ulvo_ui::i18n::tr;

namespace {

// A result that comes back after the user switched to another repository no longer applies.
bool still_current(const Ruvo& tree, RepoId id) { return tree.current == id && find_repo(tree, id); }

}  // namespace

void start_push(Ruvo& tree, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  const auto* status = std::get_if<status::WorkStatus>(&repo->status);
  if (!status) return;
  // This check has to come before the read of the remotes, which dereferences head for the branch
  // name.
  if (!status->head) {
    report_error(tree, tr(cx.app(), "tree.push.detached"), kRefusal, cx);
    return;
  }
  if (status->upstream) {
    queue_remote(tree, network_commands::push(), cx);
    return;
  }
  // The program and the folder are copied into the read, so it does not depend on the repository
  // staying open while it runs.
  auto read = [git = *git, folder = repo->paths.work_tree] { return value_or_text(network::read_remotes(git, folder)); };
  read_in_background(read,
                     [id = repo->id, branch = *status->head](
                         Ruvo& state, ReadResult<std::vector<network::Remote>> remotes, TreeContext& tcx) {
                       choose_push_target(state, id, branch, std::move(remotes), tcx);
                     },
                     cx);
}

void choose_push_target(Ruvo& tree, RepoId id, std::string branch, ReadResult<std::vector<network::Remote>> read,
                        TreeContext& cx) {
  if (!still_current(tree, id)) return;
  // A failed read gets a dialog with its text, while a successful read that lists no remotes is
  // refused below.
  if (const auto* failure = std::get_if<std::string>(&read)) {
    asks::show_ask(tree, asks::Failed{tr(cx.app(), "tree.remotes.unread"), *failure}, cx);
    return;
  }
  const auto& remotes = std::get<std::vector<network::Remote>>(read);
  if (remotes.empty()) {
    report_error(tree, tr(cx.app(), "tree.push.no_remote"), kRefusal, cx);
    return;
  }
  // Even a single remote is offered: a branch never goes anywhere the user did not pick.
  std::vector<std::string> names;
  for (const auto& remote : remotes) names.push_back(remote.name);
  // The title is built before the next statement moves branch into the dialog.
  std::string title = tr(cx.app(), "tree.push.where", {{"branch", branch}});
  asks::show_ask(tree, asks::Choose{asks::ChoosePurpose::PushTarget, std::move(branch), std::move(names), std::move(title), id},
           cx);
}

// The job goes to the repository named by id, not to whichever is current when this is called.
void push_set_upstream(Ruvo& tree, RepoId id, const std::string& branch, const std::string& remote, TreeContext& cx) {
  work::enqueue_job(tree, id, job::RemoteJob{network_commands::push_set_upstream(remote, branch)}, cx);
}

// Unlike start_push, this looks at no status first, so whatever keeps the preview from being made
// arrives as text in finish_force_push_check and is shown there.
void check_force_push(Ruvo& tree, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  // The branch and its upstream are the preview's to check.
  auto read = [git = *git, folder = repo->paths.work_tree] { return value_or_text(network::force_push_preview(git, folder)); };
  read_in_background(read,
                     [id = repo->id](Ruvo& state, ReadResult<network::PushPreview> preview, TreeContext& tcx) {
                       finish_force_push_check(state, id, std::move(preview), tcx);
                     },
                     cx);
}

void finish_force_push_check(Ruvo& tree, RepoId id, ReadResult<network::PushPreview> read, TreeContext& cx) {
  if (!still_current(tree, id)) return;
  if (const auto* failure = std::get_if<std::string>(&read)) {
    asks::show_ask(tree, asks::Failed{tr(cx.app(), "tree.force.unready"), *failure}, cx);
    return;
  }
  // The string case has returned above, so std::get finds a preview. The dialog receives it with
  // the id, and no job has been queued at this point.
  asks::show_ask(tree, asks::ForcePush{std::get<network::PushPreview>(std::move(read)), id}, cx);
}

}  // namespace ulvo_tree::network
