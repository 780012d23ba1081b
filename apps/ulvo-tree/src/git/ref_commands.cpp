#include "apps/ulvo-tree/src/git/ref_commands.h"

#include "apps/ulvo-tree/src/git/git.h"

namespace ulvo_tree::ref_commands {

namespace {

// The options are in `argv` already; the names follow them, after the end of the options.
Argv with_names(Argv argv, const std::string& name, const std::optional<std::string>& after) {
  argv.emplace_back(git::kEndOfOptions);
  argv.push_back(name);
  if (after) argv.push_back(*after);
  return argv;
}

}  // namespace

Argv new_branch(const std::string& name, const std::optional<std::string>& start, bool switch_to) {
  if (!switch_to) return with_names({"branch"}, name, start);
  // `switch -c` takes the name as its option's value.
  Argv argv{"switch", "-c", name};
  if (start) argv.insert(argv.end(), {git::kEndOfOptions, *start});
  return argv;
}

Argv new_tag(const std::string& name, const std::string& message, const std::optional<std::string>& target) {
  return with_names(message.empty() ? Argv{"tag"} : Argv{"tag", "-a", "-m", message}, name, target);
}

Argv rename_branch(const std::string& old_name, const std::string& new_name) {
  return with_names({"branch", "-m"}, old_name, new_name);
}

Argv switch_branch(const std::string& name) { return {"switch", git::kEndOfOptions, name}; }

// The full ref never starts with "-", whatever the remote branch is called.
Argv switch_remote_branch(const std::string& name) { return {"switch", "--track", "refs/remotes/" + name}; }

Argv merge(const std::string& name) { return {"merge", git::kEndOfOptions, name}; }

Argv rebase(const std::string& target) { return {"rebase", git::kEndOfOptions, target}; }

Argv delete_branch(const std::string& name, bool force) {
  return {"branch", force ? "-D" : "-d", git::kEndOfOptions, name};
}

Argv delete_tag(const std::string& name) { return {"tag", "-d", git::kEndOfOptions, name}; }

Argv set_upstream(const std::string& branch, const std::string& remote_branch) {
  return {"branch", "--set-upstream-to=refs/remotes/" + remote_branch, "--", branch};
}

Argv unset_upstream(const std::string& branch) { return {"branch", "--unset-upstream", "--", branch}; }

}  // namespace ulvo_tree::ref_commands
