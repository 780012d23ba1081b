#include "components/src/git/diff.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_components::git::diff {
namespace {

using differ::ChangeTag;
using differ::Clock;

constexpr auto kPassDeadline = std::chrono::milliseconds(500);

// Cutting a line into words and numbering them takes time in proportion to its length before the
// differ's deadline can cut in, and the cuts take several times the line's bytes; a pair with a
// side longer than this (a minified file, a data dump on one line) gets no word emphasis.
constexpr std::size_t kLongestEmphasizedLine = std::size_t{1} << 20;

std::string_view without_line_ending(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// An ASCII byte that is not white space: whatever surrounds it, the text holding it is content.
bool is_ascii_content(char c) {
  return static_cast<unsigned char>(c) < 0x80 && c != ' ' && (c < '\t' || c > '\r');
}

// Blank: nothing but Unicode white space. Text that is not valid UTF-8 counts as content. Most
// words hold an ASCII letter or sign, which settles them without decoding.
bool is_blank(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), is_ascii_content)) return false;
  return ulvo_base::is_valid_utf8(text) && ulvo_base::trim_unicode_whitespace(text).empty();
}

DiffLineKind kind_of(ChangeTag tag) {
  switch (tag) {
    case ChangeTag::Equal: return DiffLineKind::Context;
    case ChangeTag::Delete: return DiffLineKind::Removed;
    case ChangeTag::Insert: return DiffLineKind::Added;
  }
  return DiffLineKind::Context;
}

// One displayed line from one line of an operation. The line ending is cut from the whole line,
// not from each piece, so a carriage return inside the line stays part of its text.
DiffLine line_of_change(const differ::InlineChange& change) {
  std::string text;
  std::vector<ByteRange> emphasis;
  for (const differ::Segment& segment : change.segments) {
    const std::uint64_t start = text.size();
    text += segment.text;
    if (segment.emphasized && change.tag != ChangeTag::Equal) emphasis.push_back({start, text.size()});
  }
  const std::uint64_t kept = without_line_ending(text).size();
  text.resize(kept);
  std::vector<ByteRange> clipped;
  for (ByteRange range : emphasis) {
    range.end = std::min(range.end, kept);
    if (range.start < range.end) clipped.push_back(range);
  }
  DiffLine line;
  if (change.old_index) line.old_number = *change.old_index + 1;
  if (change.new_index) line.new_number = *change.new_index + 1;
  line.emphasis = std::move(clipped);
  line.text = SharedText(std::move(text));
  line.kind = kind_of(change.tag);
  return line;
}

}  // namespace

SharedText::SharedText(std::string text)
    : buffer_(std::make_shared<const std::string>(std::move(text))), part_(*buffer_) {}

void SharedText::slice_outside_buffer() { ulvo_base::fatal("a shared text's slice lies within its buffer"); }

std::vector<DiffBlock> build_text_diff(std::string_view old_text, std::string_view new_text, std::size_t context) {
  const differ::LineDiff diff = differ::diff_lines(old_text, new_text);
  std::vector<DiffBlock> blocks;
  std::size_t old_end = 0;
  std::size_t new_end = 0;
  auto gap_up_to = [&](std::size_t old_to, std::size_t new_to) {
    const std::size_t count = std::min(new_to > new_end ? new_to - new_end : 0, old_to - old_end);
    if (count > 0) blocks.push_back(UnchangedGap{collect_gap_lines(diff.old_lines, old_end, new_end, count)});
  };
  for (const std::vector<differ::DiffOp>& group : differ::group_ops(diff.ops, context)) {
    if (group.empty()) ulvo_base::fatal("a group holds ops");
    const differ::DiffOp& first = group.front();
    if (first.old_start > old_end) gap_up_to(first.old_start, first.new_start);
    DiffHunk hunk;
    for (const differ::DiffOp& op : group) {
      // Each operation gets its own budget, taken when its pass starts.
      for (const differ::InlineChange& change : differ::inline_changes(diff, op, Clock::now() + kPassDeadline)) {
        hunk.lines.push_back(line_of_change(change));
      }
    }
    hunk.header = SharedText(differ::group_header(group));
    blocks.push_back(std::move(hunk));
    old_end = group.back().old_end;
    new_end = group.back().new_end;
  }
  if (old_end < diff.old_lines.size()) gap_up_to(diff.old_lines.size(), diff.new_lines.size());
  return blocks;
}

ChangedLineCounts count_changed_lines(std::string_view old_text, std::string_view new_text) {
  ChangedLineCounts counts;
  for (const differ::DiffOp& op : differ::diff_lines(old_text, new_text).ops) {
    if (op.tag == differ::OpTag::Equal) continue;
    counts.removed += op.old_end - op.old_start;
    counts.added += op.new_end - op.new_start;
  }
  return counts;
}

std::vector<LinePair> pair_changed_lines(const std::vector<DiffLine>& lines) {
  std::vector<LinePair> pairs;
  pairs.reserve(lines.size());
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].kind == DiffLineKind::Context) {
      pairs.push_back({i, i});
      ++i;
      continue;
    }
    std::size_t removed = 0;
    while (i + removed < lines.size() && lines[i + removed].kind == DiffLineKind::Removed) ++removed;
    std::size_t added = 0;
    while (i + removed + added < lines.size() && lines[i + removed + added].kind == DiffLineKind::Added) ++added;
    for (std::size_t k = 0; k < std::max(removed, added); ++k) {
      LinePair pair;
      if (k < removed) pair.left = i + k;
      if (k < added) pair.right = i + removed + k;
      pairs.push_back(pair);
    }
    i += removed + added;
  }
  return pairs;
}

void emphasize_paired_lines(std::vector<DiffLine>& lines) {
  emphasize_paired_lines(lines, Clock::now() + kPassDeadline);
}

void emphasize_paired_lines(std::vector<DiffLine>& lines, Clock::time_point deadline) {
  for (const LinePair& pair : pair_changed_lines(lines)) {
    if (!pair.left || !pair.right || *pair.left == *pair.right) continue;
    DiffLine& removed = lines[*pair.left];
    DiffLine& added = lines[*pair.right];
    if (removed.text.view().size() > kLongestEmphasizedLine || added.text.view().size() > kLongestEmphasizedLine) {
      continue;
    }
    std::vector<ByteRange> removed_emphasis;
    std::vector<ByteRange> added_emphasis;
    bool shared = false;
    std::uint64_t o = 0;
    std::uint64_t n = 0;
    for (const differ::WordChange& change : differ::diff_words(removed.text.view(), added.text.view(), deadline)) {
      const std::uint64_t m = change.text.size();
      const bool content = !is_blank(change.text);
      switch (change.tag) {
        case ChangeTag::Equal:
          shared = shared || content;
          o += m;
          n += m;
          break;
        case ChangeTag::Delete:
          if (content) removed_emphasis.push_back({o, o + m});
          o += m;
          break;
        case ChangeTag::Insert:
          if (content) added_emphasis.push_back({n, n + m});
          n += m;
          break;
      }
    }
    // Lines with nothing but white space in common are a rewrite, not an edit: no emphasis.
    if (shared) {
      removed.emphasis = std::move(removed_emphasis);
      added.emphasis = std::move(added_emphasis);
    }
  }
}

DiffLine diff_line_text(std::string_view text, std::size_t old_index, std::size_t new_index) {
  DiffLine line;
  line.old_number = old_index + 1;
  line.new_number = new_index + 1;
  line.text = SharedText(without_line_ending(text));
  line.kind = DiffLineKind::Context;
  return line;
}

std::vector<DiffLine> collect_gap_lines(const std::vector<std::string_view>& old_lines, std::size_t old_start,
                                        std::size_t new_start, std::size_t count) {
  std::vector<DiffLine> lines;
  lines.reserve(count);
  for (std::size_t k = 0; k < count; ++k) lines.push_back(diff_line_text(old_lines[old_start + k], old_start + k, new_start + k));
  return lines;
}

std::string format_byte_size(std::uint64_t bytes, bool binary_units) {
  static constexpr const char* kDecimal[] = {"KB", "MB", "GB", "TB", "PB"};
  static constexpr const char* kBinary[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  const char* const* units = binary_units ? kBinary : kDecimal;
  constexpr std::size_t kLast = 4;
  const std::uint64_t base = binary_units ? 1024 : 1000;
  if (bytes < base) return fmt::format("{} B", bytes);
  double value = static_cast<double>(bytes) / static_cast<double>(base);
  std::size_t unit = 0;
  while (value >= static_cast<double>(base) && unit < kLast) {
    value /= static_cast<double>(base);
    ++unit;
  }
  const std::string written = value < 10.0 ? fmt::format("{:.1f}", value) : fmt::format("{:.0f}", value);
  // Rounding can carry the number up to the base ("1000 KB"): that is the next unit's 1.0.
  double read_back = 0;
  std::from_chars(written.data(), written.data() + written.size(), read_back);
  if (read_back >= static_cast<double>(base) && unit < kLast) return fmt::format("1.0 {}", units[unit + 1]);
  return fmt::format("{} {}", written, units[unit]);
}

}  // namespace ulvo_components::git::diff
