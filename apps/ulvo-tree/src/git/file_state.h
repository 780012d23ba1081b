#pragma once
// The states of work-tree files as a question showed them, and whether a file is still so when
// the job it asked for runs. A question over a large folder reads every listed file once, on
// several threads; the job's check reads the file system's record of each file and reads a
// file's bytes again only when that record says it may have changed, as git trusts its index.
//
//   auto seen = file_state::read_file_states(work_tree, files);      // when the question opens
//   auto same = file_state::still_as_seen(work_tree, files[0], (*seen)[0]);  // before the job

#include <filesystem>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/job.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::file_state {

// The work tree's entry at `relative` as it is now (a missing one is Absent), with a digest of a
// file's bytes or a link's target.
ulvo_base::Result<job::FileState> read_file_state(const std::filesystem::path& work_tree, const std::string& relative);

// The states of `files`, in their order, read on as many threads as the machine has processors
// (at most 8), since a large folder's files wait mostly on the disk and the digests; the first
// failure in the order of `files` is the error.
ulvo_base::Result<std::vector<job::FileState>> read_file_states(const std::filesystem::path& work_tree,
                                                                const std::vector<std::string>& files);

// Whether the entry at `relative` is still as `seen`. Without a look at its bytes when its
// inode, size, mode, modification and change times are those of `seen` and `seen` was settled
// (its last change a second or more before it was read, so that no later write can carry the
// same times); otherwise its digest is compared.
ulvo_base::Result<bool> still_as_seen(const std::filesystem::path& work_tree, const std::string& relative,
                                      const job::FileState& seen);

}  // namespace ulvo_tree::file_state
