#pragma once
// Independent git runs of one read started together and joined: a read that needs several runs
// which neither write nor depend on each other costs about its slowest run, not their sum.

#include <functional>
#include <span>

namespace ulvo_tree::git {

// Runs every task at once, the first on the calling thread and each other on a thread of its
// own, and returns when all have ended. Each task keeps its own result; none may throw.
void run_together(std::span<const std::function<void()>> tasks);

}  // namespace ulvo_tree::git
