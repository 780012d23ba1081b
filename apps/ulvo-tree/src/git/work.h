#pragma once
// Carrying out queued jobs: each job's git argument list, and the job itself with the re-checks
// that refuse it, changing nothing, when what the user saw has changed since it was shown.
// Everything here blocks; the workspace runs it on the background executor, one job per
// repository at a time.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/job.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::work {

// The file in the repository's git folder that a commit's message is written to and committed
// from with "-F"; it is removed after the run.
inline constexpr std::string_view kCommitMessageFile = "ULVO_COMMIT_MSG";
// The folder of the git folder where a save into the work tree writes its temporary file.
inline constexpr std::string_view kSaveWaitingFolder = "ulvo-saves";

// Removes the temporary files that saves killed before their rename left in the git folder
// `git_dir`; what cannot be removed stays. Called when the repository opens.
void remove_stale_saves(const std::filesystem::path& git_dir);

// Git's argument list for a job, possibly empty (SaveFile runs no git). `born` tells whether
// HEAD names a commit yet: unstaging works differently before the first commit.
std::vector<std::string> job_argv(const job::Job& job, bool born);

// Carries out a job in the work tree `folder` with the list job_argv gave for it.
ulvo_base::Status apply_job(const git::GitProgram& program, const std::filesystem::path& folder,
                            const job::Job& job, const std::vector<std::string>& argv);

// The re-check of one path of a clean: it must still be a file (or, with `is_folder`, a folder)
// reached through real folders only, never through a link.
ulvo_base::Status verify_clean_path(const std::filesystem::path& work_tree, const std::string& text,
                                    bool is_folder);

// What became of a job the queue ran: its failure, if any, and whether a failed plain git job
// left conflicts behind.
struct JobOutcome {
  std::optional<ulvo_base::Error> error;
  bool conflicts = false;
  // A stash pop that stopped on conflicts: git applied the stash and kept it, leaving these files
  // in conflict.
  std::vector<std::string> stash_conflicts;
};

// The queue's task for every job but a network one: asks whether HEAD names a commit (its failure
// fails the job before anything runs), builds the argument list and carries the job out.
JobOutcome run_queued_job(const git::GitProgram& program, const std::filesystem::path& folder,
                          const job::Job& job);

}  // namespace ulvo_tree::work
