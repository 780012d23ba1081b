#pragma once
// The command lines of the network jobs (fetch, pull, push, submodule update) and of the remotes'
// settings (add, rename, new URL, remove). Pure: each builds the argument list of one git job, and
// every remote name, URL and path reaches git after "--", never where an option may stand.
//
//   queue_remote(tree, network_commands::fetch_remote("origin"), cx);
//   // fetch --progress -- origin

#include <string>
#include <vector>

namespace ulvo_tree::network_commands {

using Argv = std::vector<std::string>;

Argv fetch_remote(const std::string& remote);
// The current branch's upstream, merged into it.
Argv pull();
// The current branch to its upstream.
Argv push();
// The local `branch` to the same name on `remote`, which becomes its upstream.
Argv push_set_upstream(const std::string& remote, const std::string& branch);
// Checks out the commit recorded for the submodule at `path`, cloning it first when needed.
Argv update_submodule(const std::string& path);

Argv add_remote(const std::string& name, const std::string& url);
// The remote `old_name` at `old_url` named `name` at `url`: a rename, a URL change, both or
// neither, in the order they run.
std::vector<Argv> edit_remote(const std::string& old_name, const std::string& old_url, const std::string& name,
                              const std::string& url);
Argv remove_remote(const std::string& name);

}  // namespace ulvo_tree::network_commands
