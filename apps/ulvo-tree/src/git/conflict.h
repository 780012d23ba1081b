#pragma once
// What the three-way merge view needs of a conflicted file: its unmerged stages, the working
// file with git's markers cut into chunks, and the base lines of blocks written without a base
// section, found by aligning each block with the stages.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "components/src/git/merging.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::conflict {

using ulvo_components::git::merging::MergeChunk;

// One record of `ls-files -u`; the path is not kept.
struct UnmergedStage {
  std::string mode;       // as git prints it: "100644", "120000", "160000"
  int stage = 0;          // 1 base, 2 ours, 3 theirs
  std::string object_id;
  bool operator==(const UnmergedStage&) const = default;
};

// Text on every side that exists, ours and theirs both present.
struct Mergeable {
  std::string working_text;  // the work-tree file, markers and all
  std::vector<MergeChunk> chunks;
  std::optional<std::string> base;
  std::optional<std::string> ours;
  std::optional<std::string> theirs;
  std::size_t marker_size = 7;
  bool operator==(const Mergeable&) const = default;
};

// Deleted on one side, a link or submodule, content that is not text, or a working file that is
// missing or not UTF-8. The flags say which stages exist.
struct Unmergeable {
  bool base = false;
  bool ours = false;
  bool theirs = false;
  bool operator==(const Unmergeable&) const = default;
};

using ConflictFile = std::variant<Mergeable, Unmergeable>;

// A conflict chunk not yet decided by the user (the view's choices are 0 ours, 1 theirs, 2 both).
inline constexpr std::uint8_t kUndecided = 3;

// The state of a text conflict while it is shown: the choices taken, the result text last put
// into the result editor (the baseline for "unsaved"), and the read it was made from.
struct MergeState {
  std::vector<std::uint8_t> choices;  // one per conflict chunk
  std::string loaded_text;            // starts as the working text
  ConflictFile source;
  std::shared_ptr<const std::vector<MergeChunk>> chunks;
};

// The records of an `ls-files -u -z` run.
ulvo_base::Result<std::vector<UnmergedStage>> parse_stages(std::string_view output);

// Reads the conflict of `path` (relative to `work_tree`). Writes nothing.
ulvo_base::Result<ConflictFile> read_conflict(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                              const std::string& path);

// Nothing for an unmergeable file.
std::optional<MergeState> conflict_display(const ConflictFile& file);

}  // namespace ulvo_tree::conflict
