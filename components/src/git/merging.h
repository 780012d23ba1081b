#pragma once
// Conflict markers in the text of a conflicted file as git's merge-file writes them (with the
// zdiff3 base section or without): finding the blocks, cutting the whole text into chunks for the
// three-way view, and resolving one block by the side the user chose. Conflict number i is the
// same block for all three, since all count through `find_conflicts`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulvo_components::git::merging {

// One complete conflict block, as 0-based line numbers: start < base < separator < end.
struct ConflictRegion {
  std::size_t start = 0;                // the '<' marker
  std::optional<std::size_t> base;      // the '|' marker, when the block has a base section
  std::size_t separator = 0;            // the '=' marker
  std::size_t end = 0;                  // the '>' marker

  bool has_base() const { return base.has_value(); }
  bool operator==(const ConflictRegion&) const = default;
};

enum class ConflictChoice : std::uint8_t { Ours = 0, Theirs = 1, Both = 2 };

// "Ours", "Theirs", "Both".
std::string_view choice_text(ConflictChoice choice);

enum class MergeChunkKind : std::uint8_t { Unchanged = 0, OursChanged = 1, TheirsChanged = 2, BothChanged = 3, Conflict = 4 };

// One chunk of a merged text; every line keeps its terminator.
struct MergeChunk {
  MergeChunkKind kind = MergeChunkKind::Unchanged;
  std::vector<std::string> ours;
  std::vector<std::string> base;  // empty for a conflict without a base section
  std::vector<std::string> theirs;

  bool operator==(const MergeChunk&) const = default;
};

// Whether the line is a marker line of exactly `size` copies of `marker`, alone or followed by a
// space; the separator '=' must stand alone.
bool marker_line_matches(std::string_view line, char marker, std::size_t size);

std::vector<ConflictRegion> find_conflicts(std::string_view text, std::size_t marker_size);

std::vector<MergeChunk> parse_merge_chunks(std::string_view text, std::size_t marker_size);

// The text with conflict `index` replaced by the chosen side; none (and an error log line) when
// the text has no such conflict.
std::optional<std::string> resolve_conflict(std::string_view text, std::size_t marker_size, std::size_t index,
                                            ConflictChoice choice);

}  // namespace ulvo_components::git::merging
