#pragma once
// A repository's job queue: the jobs waiting their turn, each with what follows it once it went
// in, and the one whose git runs now.
//
//   repo.queue->jobs.push_back(QueuedJob{std::move(job), after});
//   if (!repo.queue->job_running) run_next_job(tree, id, cx);

#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/run_records.h"
#include "libs/ulvo-gui/entity.h"

namespace ulvo_tree::tree {

struct Ruvo;

// What follows a job that went in, handed over with the job by the code that queued it (a
// committed message clears its draft, a chosen side becomes the merge's text, a saved identity is
// read again). Nothing follows a job that failed or was stopped.
using AfterJob = std::function<void(Ruvo&, RepoId, ulvo_gui::Context<Ruvo>&)>;

struct QueuedJob {
  // Not explicit: most jobs are queued with nothing to follow them.
  QueuedJob(job::Job job, AfterJob after = {}) : job(std::move(job)), after(std::move(after)) {}
  job::Job job;
  AfterJob after;
};

// A stash that a pop applied with conflicts, which git kept: once its files are resolved, a
// notice offers to drop it.
struct KeptStash {
  job::StashJob stash;
  std::vector<std::string> files;
};

struct JobQueue {
  std::deque<QueuedJob> jobs;
  AfterJob running_after;  // what follows the job that runs now
  std::optional<KeptStash> kept_stash;
  // The network job whose git runs now, or the other job whose git work runs now.
  std::optional<RemoteRun> remote_run;
  std::optional<RunningJob> running_job;
  bool job_running = false;
};

}  // namespace ulvo_tree::tree
