#pragma once
// The per-repository job queue: every change the workspace makes to a repository is a job, and a
// repository's jobs run one at a time in the order they were queued, off the UI thread. The end
// of a job turns its outcome into a dialog or a toast, refreshes the repository and starts the
// next job; a failure drops the jobs queued behind it. A job's git work runs under a stop (its
// `running_job`), so that a hook that never ends holds nothing for good.

#include <optional>
#include <string_view>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::tree {

inline constexpr std::string_view kWorkLogTarget = "ulvo_tree::work";

}  // namespace ulvo_tree::tree

namespace ulvo_tree::work {

// Queues the job on that repository and starts it when the repository is idle; dropped without a
// word when no such repository is open. `after` runs once the job went in, before the refresh
// that follows every job.
void enqueue_job(tree::Ruvo& tree, RepoId id, job::Job job, tree::TreeContext& cx, tree::AfterJob after = {});
// Starts the repository's front job unless git is missing, a job runs or none waits.
void run_next_job(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);
// The Stop of a running job's banner: its git and whatever git started end (SIGTERM, then SIGKILL
// after the grace), the job ends with "Stopped" and the jobs behind it run. Also the quit's.
void stop_job(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);
// After a status read: a stash kept by a pop with conflicts, whose files are all resolved now, is
// offered for dropping by a notice.
void offer_kept_stash_drop(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

// The one place a job ends: a failure is told and drops the jobs behind it; a job that went in
// runs what was queued to follow it. Then the repository is read again and its next job starts.
void finish_job(tree::Ruvo& tree, RepoId id, const job::Job& job, std::optional<ulvo_base::Error> error, bool stopped_on_conflicts,
                tree::TreeContext& cx);

// A lock file of another git stands in the way ("File exists" with ".lock" or "could not lock").
bool is_lock_failure(std::string_view text);

}  // namespace ulvo_tree::work
