#pragma once
// A repository's job queue: the jobs waiting their turn, and the one whose git runs now.
//
//   repo.queue->jobs.push_back(std::move(job));
//   if (!repo.queue->job_running) run_next_job(tree, id, cx);

#include <deque>
#include <optional>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/workspace/run_records.h"

namespace ulvo_tree::tree {

// A stash that a pop applied with conflicts, which git kept: once its files are resolved, a
// notice offers to drop it.
struct KeptStash {
  job::StashJob stash;
  std::vector<std::string> files;
};

struct JobQueue {
  std::deque<job::Job> jobs;
  std::optional<KeptStash> kept_stash;
  // The network job whose git runs now, or the other job whose git work runs now.
  std::optional<RemoteRun> remote_run;
  std::optional<RunningJob> running_job;
  bool job_running = false;
};

}  // namespace ulvo_tree::tree
