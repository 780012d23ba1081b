#pragma once
// The runs of git's log family (log, show, stash list, reflog, blame). A user's configuration
// changes what these print: signatures among the records, full ref names or hidden refs in the
// decorations, another output encoding. Every such run goes through here, so that each gets the
// same overrides and reads as it would with an empty configuration.

#include <filesystem>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::log_runs {

// `command` (its first argument is the git command: "log", "show", "stash", "reflog", "blame")
// with the overrides in front of it; a log or show also gets git's default decoration refs.
std::vector<std::string> log_family_args(std::vector<std::string> command);

// run_git with log_family_args.
ulvo_base::Result<std::string> run_log_family(const git::GitProgram& program, const std::filesystem::path& folder,
                                              std::vector<std::string> command);

}  // namespace ulvo_tree::log_runs
