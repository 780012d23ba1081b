#include "apps/ulvo-tree/src/workspace/network/network_runs.h"

#include <utility>

#include "apps/ulvo-tree/src/git/network_commands.h"
#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::network {

using tree::current_repo;
using tree::find_repo;
using tree::git_program;
using tree::OpenRepo;
using tree::Ruvo;
using tree::TreeContext;
using tree::value_or_text;

using job::Job;
using ulvo_ui::i18n::tr;

void start_fetch_all(Ruvo& tree, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = current_repo(tree);
  if (!git || !repo) return;
  // `fetch --all` hands every remote's name to a fetch of its own where an option may stand, so a
  // remote named "--upload-pack=..." would run a program. The names are read first and each is
  // fetched after "--".
  auto read = [git = *git, folder = repo->paths.work_tree] { return value_or_text(network::read_remotes(git, folder)); };
  read_in_background(read,
                     [id = repo->id](Ruvo& state, ReadResult<std::vector<network::Remote>> remotes, TreeContext& tcx) {
                       fetch_each_remote(state, id, std::move(remotes), tcx);
                     },
                     cx);
}

void fetch_each_remote(Ruvo& tree, RepoId id, ReadResult<std::vector<network::Remote>> read, TreeContext& cx) {
  if (!find_repo(tree, id)) return;
  if (const auto* failure = std::get_if<std::string>(&read)) {
    asks::show_ask(tree, asks::Failed{tr(cx.app(), "tree.remotes.unread"), *failure}, cx);
    return;
  }
  const auto& remotes = std::get<std::vector<network::Remote>>(read);
  if (remotes.empty()) ulvo_base::log::info(kNetworkLogTarget, "tree: no remote to fetch");
  for (const auto& remote : remotes) work::enqueue_job(tree, id, remote_job(network_commands::fetch_remote(remote.name)), cx);
}

void start_pull(Ruvo& tree, TreeContext& cx) {
  queue_remote(tree, network_commands::pull(), cx);
}

void fetch_remote(Ruvo& tree, const std::string& name, TreeContext& cx) {
  queue_remote(tree, network_commands::fetch_remote(name), cx);
}

void update_submodule(Ruvo& tree, const std::string& path, TreeContext& cx) {
  queue_remote(tree, network_commands::update_submodule(path), cx);
}

void queue_remote(Ruvo& tree, std::vector<std::string> argv, TreeContext& cx) {
  // A second run asked while one runs waits behind it in the queue.
  if (OpenRepo* repo = current_repo(tree)) work::enqueue_job(tree, repo->id, remote_job(std::move(argv)), cx);
}

}  // namespace ulvo_tree::network
