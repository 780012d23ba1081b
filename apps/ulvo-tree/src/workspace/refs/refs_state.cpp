#include "apps/ulvo-tree/src/workspace/refs/refs_state.h"

#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"

namespace ulvo_tree::moves {

using tree::find_repo;
using tree::git_program;
using tree::OpenRepo;
using tree::ReadFailed;
using tree::Reading;
using tree::ReadState;
using tree::Ruvo;
using tree::TreeContext;

void load_refs(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  const std::uint64_t generation = ++repo->refs_state->refs_generation;
  // The first read marks the listing as asked for, so the state reads that end meanwhile read it
  // again; later reads keep the last listing on screen until theirs lands.
  if (!requested(repo->refs_state->refs)) repo->refs_state->refs = Reading{};
  read_in_background(
      [git = *git, work_tree = repo->paths.work_tree] { return hist::read_refs(git, work_tree); },
      [id, generation](Ruvo& state, ulvo_base::Result<std::vector<hist::RefEntry>> read, TreeContext& tcx) {
        if (read) {
          store_refs(state, id, generation, std::move(*read), tcx);
        } else {
          store_refs(state, id, generation, ReadFailed{read.error().chain()}, tcx);
        }
      },
      cx);
}

void store_refs(Ruvo& tree, RepoId id, std::uint64_t generation, ReadState<std::vector<hist::RefEntry>> read,
                TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || repo->refs_state->refs_generation != generation) return;
  repo->refs_state->refs = std::move(read);
  cx.notify();
}

}  // namespace ulvo_tree::moves
