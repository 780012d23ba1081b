#pragma once
// The diff model every diff view draws: blocks in file order, each a hunk of numbered lines
// under its header or a gap of unchanged lines shown collapsed. The git layer fills it from git's
// unified diff; `build_text_diff` fills it from two whole texts. Built once, then shared
// read-only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "components/src/git/differ.h"

namespace ulvo_components::git::diff {

// An immutable text shared by reference count, so views copy lines without copying bytes. A
// text either owns its bytes or is a slice of a buffer that many texts share: the lines of one
// file read into one allocation, rather than one per line.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string text);
  explicit SharedText(std::string_view text) : SharedText(std::string(text)) {}
  explicit SharedText(const char* text) : SharedText(std::string(text)) {}
  // The slice `part` of `buffer`; `part` must lie within it. Inline, as a file's worth of lines
  // is sliced from one buffer in one go.
  SharedText(const std::shared_ptr<const std::string>& buffer, std::string_view part)
      : buffer_(buffer), part_(part) {
    if (!part.empty() && !within_buffer(part)) slice_outside_buffer();
  }
  SharedText(const SharedText&) = default;
  SharedText& operator=(const SharedText&) = default;
  // A moved-from text is the empty text, never a view into a buffer it no longer holds.
  SharedText(SharedText&& other) noexcept
      : buffer_(std::move(other.buffer_)), part_(std::exchange(other.part_, std::string_view())) {}
  SharedText& operator=(SharedText&& other) noexcept {
    buffer_ = std::move(other.buffer_);
    part_ = std::exchange(other.part_, std::string_view());
    return *this;
  }

  std::string_view view() const { return part_; }
  // A copy of the text.
  std::string str() const { return std::string(part_); }
  operator std::string_view() const { return part_; }
  bool operator==(const SharedText& other) const { return part_ == other.part_; }
  bool operator==(std::string_view other) const { return part_ == other; }

 private:
  bool within_buffer(std::string_view part) const {
    const std::string_view whole = buffer_ ? std::string_view(*buffer_) : std::string_view();
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
  }
  [[noreturn]] static void slice_outside_buffer();

  std::shared_ptr<const std::string> buffer_;  // none for the empty text
  std::string_view part_;
};

enum class DiffLineKind : std::uint8_t { Context = 0, Added = 1, Removed = 2 };

// A byte range [start, end) into a line's text.
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  bool operator==(const ByteRange&) const = default;
};

struct DiffLine {
  std::optional<std::uint64_t> old_number;  // 1-based; absent on added lines
  std::optional<std::uint64_t> new_number;  // 1-based; absent on removed lines
  std::vector<ByteRange> emphasis;          // ascending, not overlapping; only on changed lines
  SharedText text;                          // without its trailing CR and LF characters
  DiffLineKind kind = DiffLineKind::Context;
};

struct DiffHunk {
  std::vector<DiffLine> lines;
  SharedText header;
};

// Unchanged lines shown collapsed between, before or after hunks.
struct UnchangedGap {
  std::vector<DiffLine> lines;
};

using DiffBlock = std::variant<DiffHunk, UnchangedGap>;

// Indexes into one line list: a removed line facing the added line that replaces it, a context
// line facing itself, or a surplus line facing nothing.
struct LinePair {
  std::optional<std::size_t> left;
  std::optional<std::size_t> right;

  bool operator==(const LinePair&) const = default;
};

struct ChangedLineCounts {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;

  bool operator==(const ChangedLineCounts&) const = default;
};

// The blocks of the line diff of two texts, with `context` lines around each change, the word
// changes of replaced lines emphasised.
std::vector<DiffBlock> build_text_diff(std::string_view old_text, std::string_view new_text, std::size_t context);

ChangedLineCounts count_changed_lines(std::string_view old_text, std::string_view new_text);

// Pairs covering every line of the list once, in order.
std::vector<LinePair> pair_changed_lines(const std::vector<DiffLine>& lines);

// Fills the word emphasis of each removed line and the added line paired with it, in place.
// The word pass of one call stops refining 500 ms after it starts, so a hunk of huge minified
// lines cannot stall its caller; pairs compared after that get coarser emphasis. A pair with a
// line over 1 MiB gets none: cutting it into words alone would outlast that budget.
void emphasize_paired_lines(std::vector<DiffLine>& lines);
// The same with the word pass's deadline given.
void emphasize_paired_lines(std::vector<DiffLine>& lines, differ::Clock::time_point deadline);

// A context line: numbers index + 1, the text without its trailing CR/LF.
DiffLine diff_line_text(std::string_view text, std::size_t old_index, std::size_t new_index);

// `count` context lines taken from the old text's lines from `old_start`, numbered from
// old_start + 1 and new_start + 1.
std::vector<DiffLine> collect_gap_lines(const std::vector<std::string_view>& old_lines, std::size_t old_start,
                                        std::size_t new_start, std::size_t count);

// "999 B", "1.0 KB", "1.5 KiB", "123 MB".
std::string format_byte_size(std::uint64_t bytes, bool binary_units);

}  // namespace ulvo_components::git::diff
