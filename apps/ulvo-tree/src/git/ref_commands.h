#pragma once
// The command lines that make, move, rename and delete branches and tags, switch HEAD, merge,
// rebase and set a branch's upstream. Pure: each builds the argument list of one git job from
// names as the user typed or the lists showed them, and every name reaches git as a name.
//
//   enqueue_job(tree, id, git_job(ref_commands::delete_branch("-f", false)), cx);
//   // branch -d --end-of-options -f

#include <optional>
#include <string>
#include <vector>

namespace ulvo_tree::ref_commands {

using Argv = std::vector<std::string>;

// Branch `name` at `start` (HEAD when none); with `switch_to`, HEAD goes onto it as well.
Argv new_branch(const std::string& name, const std::optional<std::string>& start, bool switch_to);
// Tag `name` at `target` (HEAD when none), annotated with `message` unless it is empty.
Argv new_tag(const std::string& name, const std::string& message, const std::optional<std::string>& target);
Argv rename_branch(const std::string& old_name, const std::string& new_name);
// HEAD onto the local branch `name`.
Argv switch_branch(const std::string& name);
// A new local branch that tracks the remote branch `name` ("origin/feature"), with HEAD on it.
Argv switch_remote_branch(const std::string& name);
Argv merge(const std::string& name);
Argv rebase(const std::string& target);
// A delete that `force` lets drop commits no other branch holds.
Argv delete_branch(const std::string& name, bool force);
Argv delete_tag(const std::string& name);
// refs/remotes/{remote_branch} ("origin/main") becomes the upstream of `branch`.
Argv set_upstream(const std::string& branch, const std::string& remote_branch);
Argv unset_upstream(const std::string& branch);

}  // namespace ulvo_tree::ref_commands
