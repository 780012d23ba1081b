#include "apps/ulvo-tree/src/git/network_commands.h"

#include <fmt/format.h>

namespace ulvo_tree::network_commands {

Argv fetch_remote(const std::string& remote) { return {"fetch", "--progress", "--", remote}; }

// A configured fetch.all would make the pull's fetch one of every remote, each handed its name
// where an option may stand: the pull fetches only what it merges.
Argv pull() { return {"pull", "--progress", "--no-all"}; }

Argv push() { return {"push", "--progress"}; }

Argv push_set_upstream(const std::string& remote, const std::string& branch) {
  // The remote branch takes the local branch's whole name, slashes and all.
  const std::string ref = "refs/heads/" + branch;
  return {"push", "--progress", "--set-upstream", "--", remote, fmt::format("{}:{}", ref, ref)};
}

Argv update_submodule(const std::string& path) { return {"submodule", "update", "--init", "--progress", "--", path}; }

Argv add_remote(const std::string& name, const std::string& url) { return {"remote", "add", "--", name, url}; }

std::vector<Argv> edit_remote(const std::string& old_name, const std::string& old_url, const std::string& name,
                              const std::string& url) {
  // The rename goes first, so the URL change names the remote by its new name.
  std::vector<Argv> jobs;
  if (name != old_name) jobs.push_back({"remote", "rename", "--", old_name, name});
  if (url != old_url) jobs.push_back({"remote", "set-url", "--", name, url});
  return jobs;
}

Argv remove_remote(const std::string& name) { return {"remote", "remove", "--", name}; }

}  // namespace ulvo_tree::network_commands
