#pragma once
// Network jobs: fetch, pull, push and submodule update queued on the current repository and run
// as long git runs. While git runs, the repository's `remote_run` holds its name, its last
// progress line and a handle for the stop; every progress line comes back to the UI thread as it
// arrives, and the end of the run goes to the queue's `finish_job`, or, after a stop the user
// asked for, ends quietly with the toast "Stopped".

#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/running.h"
#include "apps/ulvo-tree/src/workspace/network_push.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::network {

inline constexpr std::string_view kNetworkLogTarget = "ulvo_tree::network";

// `tree::Fetch`: every remote of the current repository, read off the UI thread, then one
// `fetch_remote` job each.
void start_fetch_all(tree::Ruvo& tree, tree::TreeContext& cx);
// The remotes of repository `id` read for a fetch of all: one fetch job each, in their order; a
// failed read is the dialog "tree.remotes.unread".
void fetch_each_remote(tree::Ruvo& tree, RepoId id, ReadResult<std::vector<network::Remote>> read, tree::TreeContext& cx);
// `tree::Pull`.
void start_pull(tree::Ruvo& tree, tree::TreeContext& cx);
// One remote; the name is taken after "--", so a name that looks like an option is a name.
void fetch_remote(tree::Ruvo& tree, const std::string& name, tree::TreeContext& cx);
// Checks out the commit recorded for the submodule at `path`.
void update_submodule(tree::Ruvo& tree, const std::string& path, tree::TreeContext& cx);
// Queues a network job with these arguments on the current repository; nothing without one.
void queue_remote(tree::Ruvo& tree, std::vector<std::string> argv, tree::TreeContext& cx);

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
