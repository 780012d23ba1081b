#pragma once
// The number that names one open repository for as long as it is open; never reused in a run.

#include <cstdint>

namespace ulvo_tree {
using RepoId = std::uint64_t;
}  // namespace ulvo_tree
