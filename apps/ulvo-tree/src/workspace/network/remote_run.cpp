/*
 * Takes one network job from the start of git to the end of the job. start_remote_run starts git,
 * records the run in the repository's queue and hands the collecting to a background body; that
 * body's lines come back to show_remote_progress and its outcome to finish_remote_run. What the
 * three share is `queue->remote_run`, and each finds the repository anew by its id, since it may
 * be gone by the time a callback arrives. A run that ends while its repository is still found is
 * reported to `work::finish_job`.
 */
#include "apps/ulvo-tree/src/workspace/network/remote_run.h"

#include <memory>
#include <optional>
#include <utility>

#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/network/long_runs.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::network {

using tree::find_repo;
using tree::git_program;
using tree::kNotice;
using tree::OpenRepo;
using tree::RemoteRun;
using tree::report_error;
using tree::RunSteps;
using tree::Ruvo;
using tree::TreeContext;

using job::Job;
using ulvo_ui::i18n::tr;

void start_remote_run(Ruvo& tree, RepoId id, job::RemoteJob job, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  std::vector<std::string> argv = job.args;
  auto started = running::spawn_git(*git, repo->paths.work_tree, argv);
  if (!started) {
    work::finish_job(tree, id, remote_job(argv), std::move(started).error(), false, cx);
    return;
  }
  // Copied out before `*started` is moved into the body below. The record in the queue and the
  // failure branch further down both need the handle after that move.
  std::shared_ptr<running::RunHandle> handle = started->handle;
  repo->queue->remote_run = RemoteRun{argv.empty() ? std::string() : argv.front(), {}, handle, false};
  auto body = [running = std::move(*started), git = *git, folder = repo->paths.work_tree, argv](
                  running::ProgressSender lines, ulvo_base::OneshotSender<running::RemoteOutcome> outcome) mutable {
    running::remote_run_thread(std::move(running), git, folder, argv, std::move(outcome), std::move(lines));
  };
  RunSteps<running::RemoteOutcome> steps{
      [id](Ruvo& state, std::string line, TreeContext& tcx) { show_remote_progress(state, id, std::move(line), tcx); },
      [id, argv](Ruvo& state, running::RemoteOutcome outcome, TreeContext& tcx) {
        finish_remote_run(state, id, argv, std::move(outcome), tcx);
      },
      running::RemoteOutcome{ulvo_base::Error(ulvo_base::ErrorKind::Other, "the run ended without a word"), false}};
  if (auto followed = follow_long_run(std::move(body), std::move(steps), cx); !followed) {
    // Nothing collects this git any more: it must not go on alone.
    (void)running::stop_git(*handle);
    if (OpenRepo* still = find_repo(tree, id)) still->queue->remote_run.reset();
    work::finish_job(tree, id, remote_job(argv), followed.error(), false, cx);
    return;
  }
  cx.notify();
}

void show_remote_progress(Ruvo& tree, RepoId id, std::string line, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  // A line that arrives after the run was cleared or the repository went away is dropped.
  if (!repo || !repo->queue->remote_run) return;
  repo->queue->remote_run->progress = std::move(line);
  cx.notify();
}

void finish_remote_run(Ruvo& tree, RepoId id, std::vector<std::string> argv, running::RemoteOutcome outcome,
                       TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  std::optional<RemoteRun> run = std::exchange(repo->queue->remote_run, std::nullopt);
  // Both halves count: a run that was asked to stop but succeeded has no error and finishes
  // normally, with its queue intact. The waiting jobs are cleared before finish_job, so that none
  // is left to start when this one ends.
  if (outcome.error && run && run->stop_asked) {
    // The user stopped it: what git said about the signal is no failure to show, and nothing
    // queued behind it runs.
    repo->queue->jobs.clear();
    report_error(tree, tr(cx.app(), "tree.net.stopped"), kNotice, cx);
    work::finish_job(tree, id, remote_job(std::move(argv)), std::nullopt, false, cx);
    return;
  }
  work::finish_job(tree, id, remote_job(std::move(argv)), std::move(outcome.error), outcome.conflicts, cx);
}

}  // namespace ulvo_tree::network
