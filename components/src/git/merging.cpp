/*
 * Finds conflict blocks by scanning lines, cuts a text into chunks around them and replaces one
 * block by a chosen side. `regions_of` does the scanning for all three public functions, so block
 * numbers agree between them for the same text and marker size. The split lines are views into the
 * caller's text, and `resolve_conflict` uses their addresses to get byte offsets. Nothing is kept
 * between calls: a number belongs to the text it was counted in, and once the first of two plain
 * blocks is resolved, the second is found as number 0.
 */
#include "components/src/git/merging.h"

#include "components/src/git/differ.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_components::git::merging {
namespace {

constexpr std::string_view kTarget = "ulvo_components::git::merging";

std::string_view without_line_ending(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool is_separator(std::string_view line, std::size_t size) {
  line = without_line_ending(line);
  return line.size() == size && line.find_first_not_of('=') == std::string_view::npos;
}

// Walks the lines once with two flags. '|' and '=' markers count only between an opening marker
// and its first separator, so a row of equals signs further down is plain text of theirs. For the
// lines '<', a, '=', b, '>' the region is start 0, no base, separator 2, end 4.
std::vector<ConflictRegion> regions_of(const std::vector<std::string_view>& lines, std::size_t size) {
  std::vector<ConflictRegion> regions;
  bool inside = false;
  bool separator_seen = false;
  ConflictRegion open;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (marker_line_matches(line, '<', size)) {
      // A new opening marker drops any unfinished block before it.
      inside = true;
      separator_seen = false;
      open = ConflictRegion{};
      open.start = i;
    } else if (inside && !separator_seen && marker_line_matches(line, '|', size)) {
      open.base = i;
    } else if (inside && !separator_seen && is_separator(line, size)) {
      open.separator = i;
      separator_seen = true;
    } else if (marker_line_matches(line, '>', size)) {
      // A closing marker completes a block only after an opening and a separator; otherwise
      // nothing is recorded. Either way the state is reset, so the search starts afresh.
      if (inside && separator_seen) {
        open.end = i;
        regions.push_back(open);
      }
      inside = false;
      separator_seen = false;
    }
  }
  return regions;
}

// Copies the half-open range [from, to) into owned strings, so the chunks can outlive the text.
// The range must satisfy from <= to <= lines.size().
std::vector<std::string> copies(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
  return {lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to)};
}

std::string joined(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += lines[i];
  return out;
}

}  // namespace

std::string_view choice_text(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::Ours: return "Ours";
    case ConflictChoice::Theirs: return "Theirs";
    case ConflictChoice::Both: return "Both";
  }
  return "Ours";
}

bool marker_line_matches(std::string_view line, char marker, std::size_t size) {
  line = without_line_ending(line);
  std::size_t count = 0;
  while (count < line.size() && line[count] == marker) ++count;
  // The run must have exactly `size` characters: with a size of 7, eight '<' do not match.
  // "<<<<<<< HEAD" does, but "<<<<<<<HEAD" fails the test for a space below.
  if (count != size) return false;
  if (marker == '=') return count == line.size();
  return count == line.size() || line[count] == ' ';
}

std::vector<ConflictRegion> find_conflicts(std::string_view text, std::size_t marker_size) {
  return regions_of(differ::split_lines(text), marker_size);
}

std::vector<MergeChunk> parse_merge_chunks(std::string_view text, std::size_t marker_size) {
  const std::vector<std::string_view> lines = differ::split_lines(text);
  std::vector<MergeChunk> chunks;
  // The first line not yet placed in a chunk. For the lines x, '<', a, '=', b, '>', y it goes from
  // 0 to 6, giving unchanged x, a conflict of a and b, and unchanged y.
  std::size_t cursor = 0;
  auto unchanged_up_to = [&](std::size_t to) {
    // No chunk is made for an empty gap, as between two conflicts that touch.
    if (cursor >= to) return;
    std::vector<std::string> run = copies(lines, cursor, to);
    chunks.push_back({MergeChunkKind::Unchanged, run, run, run});
  };
  for (const ConflictRegion& region : regions_of(lines, marker_size)) {
    unchanged_up_to(region.start);
    // Ours ends at the base marker if there is one, else at the separator.
    const std::size_t ours_end = region.base.value_or(region.separator);
    MergeChunk chunk;
    chunk.kind = MergeChunkKind::Conflict;
    chunk.ours = copies(lines, region.start + 1, ours_end);
    if (region.base) chunk.base = copies(lines, *region.base + 1, region.separator);
    chunk.theirs = copies(lines, region.separator + 1, region.end);
    chunks.push_back(std::move(chunk));
    cursor = region.end + 1;
  }
  unchanged_up_to(lines.size());
  return chunks;
}

std::optional<std::string> resolve_conflict(std::string_view text, std::size_t marker_size, std::size_t index,
                                            ConflictChoice choice) {
  const std::vector<std::string_view> lines = differ::split_lines(text);
  const std::vector<ConflictRegion> regions = regions_of(lines, marker_size);
  if (index >= regions.size()) {
    ulvo_base::log::error(kTarget, "no conflict {} to resolve in this text", index);
    return std::nullopt;
  }
  const ConflictRegion& region = regions[index];
  const std::size_t ours_end = region.base.value_or(region.separator);
  std::string replacement;
  // `Both` passes this test and the next, so ours comes first and theirs follows. The base section
  // is never put in.
  if (choice != ConflictChoice::Theirs) replacement += joined(lines, region.start + 1, ours_end);
  if (choice != ConflictChoice::Ours) replacement += joined(lines, region.separator + 1, region.end);
  ulvo_base::log::info(kTarget, "conflict {} took {}", index, choice_text(choice));
  // Everything outside the block stays byte for byte, line endings included.
  const std::size_t before = static_cast<std::size_t>(lines[region.start].data() - text.data());
  // The end of the closing marker's line, its terminator included, so the text after the block
  // follows the replacement directly.
  const std::size_t after = static_cast<std::size_t>(lines[region.end].data() + lines[region.end].size() - text.data());
  std::string result;
  result.reserve(before + replacement.size() + (text.size() - after));
  result.append(text.substr(0, before));
  result += replacement;
  result.append(text.substr(after));
  return result;
}

}  // namespace ulvo_components::git::merging
