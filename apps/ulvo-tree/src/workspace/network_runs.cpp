/*
 * Turns requests for remote git work into queued jobs and follows the run of each one from spawn
 * to end. Requests go through `enqueue_job`; `start_remote_run` later spawns git and hands it to a
 * long run, whose callbacks are `show_remote_progress` and `finish_remote_run`. These share the
 * repository's `remote_run`, which is set once git has spawned and emptied at the end. Callbacks
 * carry the repository's id and look it up again, since it may have been closed in between.
 */
#include "apps/ulvo-tree/src/workspace/network_runs.h"

#include <utility>

#include "apps/ulvo-tree/src/git/network_commands.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/long_runs.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::network {

using tree::current_repo;
using tree::find_repo;
using tree::git_program;
using tree::kNotice;
using tree::OpenRepo;
using tree::RemoteRun;
using tree::report_error;
using tree::RunSteps;
using tree::Ruvo;
using tree::TreeContext;
using tree::value_or_text;

using job::Job;
using ulvo_ui::i18n::tr;

namespace {

Job remote_job(std::vector<std::string> argv) { return job::RemoteJob{std::move(argv)}; }

}  // namespace

// Does nothing when there is no usable git or no current repository.
void start_fetch_all(Ruvo& tree, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  // `fetch --all` hands every remote's name to a fetch of its own where an option may stand, so a
  // remote named "--upload-pack=..." would run a program. The names are read first and each is
  // fetched after "--".
  auto read = [git = *git, folder = repo->paths.work_tree] { return value_or_text(network::read_remotes(git, folder)); };
  // The closure holds copies of the program and folder, so the read depends on no pointer into
  // `tree`. The id pins the answer to this repository even if another tab is current by then.
  read_in_background(read,
                     [id = repo->id](Ruvo& state, ReadResult<std::vector<network::Remote>> remotes, TreeContext& tcx) {
                       fetch_each_remote(state, id, std::move(remotes), tcx);
                     },
                     cx);
}

void fetch_each_remote(Ruvo& tree, RepoId id, ReadResult<std::vector<network::Remote>> read, TreeContext& cx) {
  // Closed during the read: neither the dialog nor the jobs have a repository to belong to.
  if (!find_repo(tree, id)) return;
  if (const auto* failure = std::get_if<std::string>(&read)) {
    asks::show_ask(tree, asks::Failed{tr(cx.app(), "tree.remotes.unread"), *failure}, cx);
    return;
  }
  const auto& remotes = std::get<std::vector<network::Remote>>(read);
  if (remotes.empty()) ulvo_base::log::info(kNetworkLogTarget, "tree: no remote to fetch");
  // Remotes "origin" and "backup" give two separate jobs, queued in that order on `id`, not on
  // whichever repository is current now.
  for (const auto& remote : remotes) work::enqueue_job(tree, id, remote_job(network_commands::fetch_remote(remote.name)), cx);
}

void start_pull(Ruvo& tree, TreeContext& cx) {
  queue_remote(tree, network_commands::pull(), cx);
}

void fetch_remote(Ruvo& tree, const std::string& name, TreeContext& cx) {
  queue_remote(tree, network_commands::fetch_remote(name), cx);
}

void update_submodule(Ruvo& tree, const std::string& path, TreeContext& cx) {
  queue_remote(tree, network_commands::update_submodule(path), cx);
}

void queue_remote(Ruvo& tree, std::vector<std::string> argv, TreeContext& cx) {
  // A second run asked while one runs waits behind it in the queue.
  if (OpenRepo* repo = current_repo(tree)) work::enqueue_job(tree, repo->id, remote_job(std::move(argv)), cx);
}

void start_remote_run(Ruvo& tree, RepoId id, job::RemoteJob job, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  // Kept as a copy because the spawn, the collecting thread and the closing `finish_job` each need
  // the arguments.
  std::vector<std::string> argv = job.args;
  auto started = running::spawn_git(*git, repo->paths.work_tree, argv);
  if (!started) {
    work::finish_job(tree, id, remote_job(argv), std::move(started).error(), false, cx);
    return;
  }
  // Must be taken before `started` is moved into `body`; the failure path below still needs it to
  // stop git.
  std::shared_ptr<running::RunHandle> handle = started->handle;
  // The run is named by its first argument, so {"fetch", "origin"} shows as "fetch"; the check
  // keeps `front()` off an empty vector.
  repo->queue->remote_run = RemoteRun{argv.empty() ? std::string() : argv.front(), {}, handle, false};
  auto body = [running = std::move(*started), git = *git, folder = repo->paths.work_tree, argv](
                  running::ProgressSender lines, ulvo_base::OneshotSender<running::RemoteOutcome> outcome) mutable {
    running::remote_run_thread(std::move(running), git, folder, argv, std::move(outcome), std::move(lines));
  };
  // The last member is a ready-made failure without conflicts, for a run that ends without
  // reporting an outcome.
  RunSteps<running::RemoteOutcome> steps{
      [id](Ruvo& state, std::string line, TreeContext& tcx) { show_remote_progress(state, id, std::move(line), tcx); },
      [id, argv](Ruvo& state, running::RemoteOutcome outcome, TreeContext& tcx) {
        finish_remote_run(state, id, argv, std::move(outcome), tcx);
      },
      running::RemoteOutcome{ulvo_base::Error(ulvo_base::ErrorKind::Other, "the run ended without a word"), false}};
  if (auto followed = follow_long_run(std::move(body), std::move(steps), cx); !followed) {
    // Nothing collects this git any more: it must not go on alone.
    (void)running::stop_git(*handle);
    // Emptied before the job is finished, so no record is left pointing at a run that nobody
    // follows.
    if (OpenRepo* still = find_repo(tree, id)) still->queue->remote_run.reset();
    work::finish_job(tree, id, remote_job(argv), followed.error(), false, cx);
    return;
  }
  cx.notify();
}

void show_remote_progress(Ruvo& tree, RepoId id, std::string line, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  // A line can arrive after the run was taken out of the record; it is dropped.
  if (!repo || !repo->queue->remote_run) return;
  repo->queue->remote_run->progress = std::move(line);
  cx.notify();
}

void finish_remote_run(Ruvo& tree, RepoId id, std::vector<std::string> argv, running::RemoteOutcome outcome,
                       TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  // Moves the record out first: the repository no longer shows a run when `finish_job` is called,
  // while `stop_asked` can still be read from the local copy.
  std::optional<RemoteRun> run = std::exchange(repo->queue->remote_run, std::nullopt);
  // Both conditions matter: if git succeeded before the stop reached it, the run ends as a normal
  // success and the waiting jobs stay queued.
  if (outcome.error && run && run->stop_asked) {
    // The user stopped it: what git said about the signal is no failure to show, and nothing
    // queued behind it runs.
    repo->queue->jobs.clear();
    report_error(tree, tr(cx.app(), "tree.net.stopped"), kNotice, cx);
    // Passing no error keeps the stop from being reported as a failure on top of the notice.
    work::finish_job(tree, id, remote_job(std::move(argv)), std::nullopt, false, cx);
    return;
  }
  work::finish_job(tree, id, remote_job(std::move(argv)), std::move(outcome.error), outcome.conflicts, cx);
}

}  // namespace ulvo_tree::network
