#pragma once
// The command lines that settle a conflicted file as a whole: one side checked out, the file
// marked resolved as it stands, or resolved as deleted. Pure: each builds the argument list of
// one git job, the path after "--".
//
//   enqueue_job(tree, id, git_job(conflict_commands::mark_resolved("a.txt")), cx);   // add -- a.txt

#include <string>
#include <vector>

namespace ulvo_tree::conflict_commands {

using Argv = std::vector<std::string>;

// The whole of our side (`ours`) or of theirs, written over the work-tree file at `path`.
Argv check_out_side(bool ours, const std::string& path);
Argv mark_resolved(const std::string& path);
Argv resolve_as_deleted(const std::string& path);

}  // namespace ulvo_tree::conflict_commands
