#pragma once
// Network jobs: fetch, pull, push and submodule update queued on the current repository, where
// the queue runs each as a long git run (remote_run.h).

#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/network/remote_run.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::network {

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

}  // namespace ulvo_tree::network
