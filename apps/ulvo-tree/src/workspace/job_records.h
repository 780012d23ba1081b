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

struct JobQueue {
  std::deque<job::Job> jobs;
  // The network job whose git runs now, or the other job whose git work runs now.
  std::optional<RemoteRun> remote_run;
  std::optional<RunningJob> running_job;
  bool job_running = false;
};

}  // namespace ulvo_tree::tree
