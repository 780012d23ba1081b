#pragma once
// The commit box's state: amend fills the two inputs with the last commit's message and gives
// their earlier texts back when it is turned off; and the commit identity of each repository is
// read in the background. Overtaken reads are dropped by their generation numbers. Committing
// and the identity dialog are commit_commands.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::committing {

inline constexpr std::string_view kCommittingLogTarget = "ulvo_tree::committing";

// The amend check: on reads the last commit's message into the inputs, off gives them back
// what they held before.
void set_amend(tree::Ruvo& tree, bool on, tree::TreeContext& cx);
// The last commit's message came back for the amend read number `generation`.
void finish_amend_read(tree::Ruvo& tree, std::uint64_t generation, RepoId id, ulvo_base::Result<committing::LastCommit> read,
                       tree::TreeContext& cx);
// A read of the repository found HEAD at `head` (none before the first commit): amend filled from
// another commit is turned off, and the inputs (or the repository's stored draft) get back what
// they held before amend.
void follow_head_for_amend(tree::Ruvo& tree, tree::OpenRepo& repo, const std::optional<std::string>& head, tree::TreeContext& cx);

// Stores an identity read unless a later read of that repository was started.
void store_identity(tree::Ruvo& tree, RepoId id, std::uint64_t generation, ReadResult<committing::Identity> read,
                    tree::TreeContext& cx);
// A single-line input with the text of `placeholder_key` and `initial` as its text.
asks::Input identity_input(std::string_view placeholder_key, const std::optional<std::string>& initial,
                           ulvo_gui::Window& window, tree::TreeContext& cx);

// The commit identity, into the repository's `identity`; one read at a time per repository.
void load_identity(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);
// As load_identity, unless a status read of the repository is on its way: it ends with an
// identity read, which answers this ask too.
void ask_identity(tree::Ruvo& tree, RepoId id, tree::TreeContext& cx);

}  // namespace ulvo_tree::committing
