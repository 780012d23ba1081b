#include "apps/ulvo-tree/src/git/stash_commands.h"

namespace ulvo_tree::stash_commands {

Argv push_stash(const std::string& message, bool include_untracked) {
  Argv argv{"stash", "push"};
  if (include_untracked) {
    // Git removes the stashed untracked files through a pathspec of its own, which the literal
    // pathspecs of every run would turn into a name matching nothing: the files would stay
    // behind, stashed and still there. This push names no path of ours.
    argv = {"--no-literal-pathspecs", "stash", "push", "--include-untracked"};
  }
  if (!message.empty()) {
    argv.emplace_back("-m");
    argv.push_back(message);
  }
  return argv;
}

}  // namespace ulvo_tree::stash_commands
