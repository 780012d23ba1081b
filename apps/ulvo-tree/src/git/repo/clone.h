#pragma once
// Starting a clone and suggesting the folder it goes into. The clone itself is a long run: the
// caller carries it on a thread of its own and can stop it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/running.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::repo::clone {

// Starts cloning `url` into `target`, the full path of a folder that does not exist yet or is
// empty. Git runs in the target's parent folder; the URL is always taken as data, never as an
// option.
ulvo_base::Result<running::RunningGit> start_clone(const git::GitProgram& program, std::string_view url,
                                                   const std::filesystem::path& target);

// The folder name a clone of `url` would usually get: the last piece of its path without
// ".git"; nothing when no usable name is left.
std::optional<std::string> clone_folder_name(std::string_view url);

}  // namespace ulvo_tree::repo::clone
