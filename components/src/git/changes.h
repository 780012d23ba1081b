#pragma once
// The changes list of the working tree: its sections in display order and what a row's buttons
// ask for. Its owner does the git work a button asks for.

#include <cstdint>

namespace ulvo_components::git::changes {

enum class ChangeSection : std::uint8_t { Conflicted = 0, Staged = 1, Unstaged = 2, Untracked = 3, Ignored = 4 };

enum class ChangeAction : std::uint8_t { Stage = 0, Unstage = 1, Discard = 2, Open = 3 };

}  // namespace ulvo_components::git::changes
