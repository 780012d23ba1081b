#pragma once
// How the queue runs a network job: as a long git run. While git runs, the repository's
// `remote_run` holds its name, its last progress line and a handle for the stop; every progress
// line comes back to the UI thread as it arrives, and the end of the run goes to the queue's
// `finish_job`, or, after a stop the user asked for, ends quietly with the toast "Stopped".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/git/running.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::network {

inline constexpr std::string_view kNetworkLogTarget = "ulvo_tree::network";

// A network job with these arguments.
inline job::Job remote_job(std::vector<std::string> argv) { return job::RemoteJob{std::move(argv)}; }

// The queue's start of a network job taken off the front of that repository's queue: git
// starts in its own session, a thread of its own collects it, and a foreground task brings its
// lines and its end back. A start that fails ends the job at once.
void start_remote_run(tree::Ruvo& tree, RepoId id, job::RemoteJob job, tree::TreeContext& cx);
// Keeps the newest progress line of the repository's run.
void show_remote_progress(tree::Ruvo& tree, RepoId id, std::string line, tree::TreeContext& cx);
// The end of the repository's run.
void finish_remote_run(tree::Ruvo& tree, RepoId id, std::vector<std::string> argv, running::RemoteOutcome outcome,
                       tree::TreeContext& cx);

}  // namespace ulvo_tree::network
