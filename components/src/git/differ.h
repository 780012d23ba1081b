#pragma once
// The line and word text differ behind every diff view: a linear-space Myers diff of lines
// (compared with their endings), the grouping of its operations for display, the character pass
// that finds the changed parts inside one operation, and a word diff of two lines cut at Unicode
// word boundaries. A deadline never fails a pass: it only leaves a coarser, still correct, result.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ulvo_components::git::differ {

using Clock = std::chrono::steady_clock;

// A run of equal elements: old[old_start + i] == new[new_start + i] for i below len.
struct Match {
  std::size_t old_start = 0;
  std::size_t new_start = 0;
  std::size_t len = 0;
};

// A shortest edit script of two token sequences, as its equal runs in order. Past the deadline
// the parts not yet compared come back as wholly changed, so the result is still a valid (if
// longer) script. Clock::time_point::max() means no deadline.
std::vector<Match> match_sequences(std::span<const std::uint32_t> old_tokens,
                                   std::span<const std::uint32_t> new_tokens,
                                   Clock::time_point deadline = Clock::time_point::max());

enum class OpTag : std::uint8_t { Equal, Delete, Insert, Replace };

// One operation of a line diff over half-open line ranges.
struct DiffOp {
  OpTag tag = OpTag::Equal;
  std::size_t old_start = 0;
  std::size_t old_end = 0;
  std::size_t new_start = 0;
  std::size_t new_end = 0;

  bool operator==(const DiffOp&) const = default;
};

// The text cut after each line feed; a last line without one is kept, an empty text has none.
std::vector<std::string_view> split_lines(std::string_view text);

// The line diff of two texts; the line views point into the texts, which must outlive it.
struct LineDiff {
  std::vector<std::string_view> old_lines;
  std::vector<std::string_view> new_lines;
  std::vector<DiffOp> ops;  // in order, covering both texts; no two neighbours share a tag
};

LineDiff diff_lines(std::string_view old_text, std::string_view new_text);

// The operations cut into display groups with at most `context` unchanged lines before and after
// each change; an unchanged run longer than twice the context between two changes splits them.
// No group is only unchanged lines, and none holds an empty operation.
std::vector<std::vector<DiffOp>> group_ops(const std::vector<DiffOp>& ops, std::size_t context);

// "@@ -{} +{} @@" over the group's first start to its last end on each side.
std::string group_header(const std::vector<DiffOp>& group);

enum class ChangeTag : std::uint8_t { Equal, Delete, Insert };

struct Segment {
  bool emphasized = false;
  std::string_view text;
};

// One line of an operation with the parts that changed inside it.
struct InlineChange {
  ChangeTag tag = ChangeTag::Equal;
  std::optional<std::size_t> old_index;
  std::optional<std::size_t> new_index;
  std::vector<Segment> segments;  // together the whole line, its ending included
};

// Below this share of matched characters, or of line counts, a replaced block gets no emphasis.
inline constexpr double kMinSimilarity = 0.5;

// 2 × matched ÷ (old + new); 1 for two empty sides.
double similarity(std::size_t matched, std::size_t old_size, std::size_t new_size);

// The lines of one operation of `diff`; a replacement is compared character by character
// until `deadline`.
std::vector<InlineChange> inline_changes(const LineDiff& diff, const DiffOp& op,
                                         Clock::time_point deadline);

struct WordChange {
  ChangeTag tag = ChangeTag::Equal;
  std::string_view text;  // points into the line it came from
};

// The word diff of two lines cut at UAX #29 word boundaries: changes in order, deletions of a
// changed stretch before its insertions, each stretch of one tag merged into one change.
std::vector<WordChange> diff_words(std::string_view old_line, std::string_view new_line,
                                   Clock::time_point deadline = Clock::time_point::max());

}  // namespace ulvo_components::git::differ
