#include "components/src/editor/buffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>

#include "components/src/editor/chars.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_components::editor::buffer {
namespace {

std::atomic<std::uint64_t> revision_counter{1};

// Brings the table of the text before an edit to exactly the table of the text after it: starts up
// to the edit's start stay, starts that follow a removed '\n' go, the replacement's own line feeds
// come in, and every later start moves by the change in length. Rescanning the whole text instead
// costs over a millisecond per keystroke on a file of 10 MB.
void update_line_starts(std::vector<std::size_t>& starts, std::size_t start, std::size_t end,
                        std::string_view replacement) {
  auto first_removed = std::upper_bound(starts.begin(), starts.end(), start);
  auto after_removed = std::upper_bound(first_removed, starts.end(), end);
  for (auto it = after_removed; it != starts.end(); ++it) *it = *it - (end - start) + replacement.size();
  std::vector<std::size_t> inserted;
  for (std::size_t at = replacement.find('\n'); at != std::string_view::npos; at = replacement.find('\n', at + 1)) {
    inserted.push_back(start + at + 1);
  }
  std::size_t removed = static_cast<std::size_t>(after_removed - first_removed);
  if (removed == inserted.size()) {
    std::copy(inserted.begin(), inserted.end(), first_removed);
  } else {
    auto at = starts.erase(first_removed, after_removed);
    starts.insert(at, inserted.begin(), inserted.end());
  }
}

void check_offset(const TextBuffer& buffer, std::size_t offset) {
  if (!chars::is_char_boundary(buffer.text(), offset)) {
    ulvo_base::fatal(
        fmt::format("offset {} is not a char boundary of a text of {} bytes", offset, buffer.text().size()));
  }
}

void check_line(const TextBuffer& buffer, std::size_t line) {
  if (line >= buffer.line_count()) {
    ulvo_base::fatal(fmt::format("line {} is out of range of a text of {} lines", line, buffer.line_count()));
  }
}

CharClass class_before(std::string_view text, std::size_t offset) {
  return char_class(chars::char_before(text, offset).code);
}

CharClass class_at(std::string_view text, std::size_t offset) { return char_class(chars::char_at(text, offset).code); }

std::size_t step_left(std::string_view text, std::size_t offset) {
  return offset - chars::char_before(text, offset).length;
}

std::size_t step_right(std::string_view text, std::size_t offset) {
  return offset + chars::char_at(text, offset).length;
}

bool is_word_char_before(std::string_view line, std::size_t offset) {
  return offset > 0 && class_before(line, offset) == CharClass::Word;
}

bool is_word_char_at(std::string_view line, std::size_t offset) {
  return offset < line.size() && class_at(line, offset) == CharClass::Word;
}

bool is_blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    auto decoded = chars::char_at(line, at);
    if (!chars::is_white_space(decoded.code)) return false;
    at += decoded.length;
  }
  return true;
}

std::size_t leading_blanks(std::string_view line) {
  std::size_t count = 0;
  while (count < line.size() && (line[count] == ' ' || line[count] == '\t')) ++count;
  return count;
}

}  // namespace

std::uint64_t take_revision() { return revision_counter.fetch_add(1, std::memory_order_seq_cst); }

TextBuffer::TextBuffer(std::string text)
    : text_(ulvo_base::is_valid_utf8(text) ? std::move(text) : ulvo_base::utf8_lossy(text)),
      line_starts_(compute_line_starts(text_)),
      revision_(take_revision()) {}

std::size_t TextBuffer::line_of(std::size_t offset) const {
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return static_cast<std::size_t>(after - line_starts_.begin()) - 1;
}

std::size_t TextBuffer::line_start(std::size_t line) const {
  check_line(*this, line);
  return line_starts_[line];
}

std::size_t TextBuffer::line_end(std::size_t line) const {
  check_line(*this, line);
  return line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : text_.size();
}

std::string_view TextBuffer::line_text(std::size_t line) const {
  std::size_t start = line_start(line);
  return std::string_view(text_).substr(start, line_end(line) - start);
}

std::vector<std::size_t> compute_line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* at = begin; at < end;) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    at = static_cast<const char*>(found) + 1;
    starts.push_back(static_cast<std::size_t>(at - begin));
  }
  return starts;
}

void replace_range(TextBuffer& buffer, std::size_t start, std::size_t end, std::string_view replacement) {
  std::string& text = buffer.text_;
  if (start > end || end > text.size() || !chars::is_char_boundary(text, start) ||
      !chars::is_char_boundary(text, end)) {
    ulvo_base::fatal(
        fmt::format("an edit covers whole characters inside the text: {}..{} of {}", start, end, text.size()));
  }
  // The buffer only ever holds well-formed text; edits are built from text the editor already holds
  // or took in through its own checks.
  if (!ulvo_base::is_valid_utf8(replacement)) ulvo_base::fatal("an edit inserts valid utf-8");
  text.replace(start, end - start, replacement);
  update_line_starts(buffer.line_starts_, start, end, replacement);
  std::uint64_t before = std::exchange(buffer.revision_, take_revision());
  buffer.changes_.push_back({before, buffer.revision_, {start, text.size() - (start + replacement.size())}});
  // A full journal folds its two oldest changes into one, so that an edit at many cursors still
  // reads as one span and not as a lost history.
  constexpr std::size_t kKeptChanges = 64;
  if (buffer.changes_.size() > kKeptChanges) {
    const auto& first = buffer.changes_[0];
    auto& second = buffer.changes_[1];
    second.before = first.before;
    second.span = {std::min(first.span.start, second.span.start), std::min(first.span.kept_suffix, second.span.kept_suffix)};
    buffer.changes_.erase(buffer.changes_.begin());
  }
}

std::optional<ChangedSpan> TextBuffer::changes_since(std::uint64_t revision) const {
  if (revision == revision_) return ChangedSpan{text_.size(), 0};
  auto first = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) { return c.before == revision; });
  if (first == changes_.end()) return std::nullopt;
  // A byte survives every change when it lies before each one's start, or within each one's kept
  // suffix (its distance from the end does not change while it survives).
  ChangedSpan merged = first->span;
  for (auto it = first + 1; it != changes_.end(); ++it) {
    merged.start = std::min(merged.start, it->span.start);
    merged.kept_suffix = std::min(merged.kept_suffix, it->span.kept_suffix);
  }
  merged.kept_suffix = std::min(merged.kept_suffix, text_.size() - merged.start);
  return merged;
}

std::vector<TextEdit> inverse_edits(const TextBuffer& buffer, const std::vector<TextEdit>& edits) {
  std::vector<TextEdit> inverse;
  inverse.reserve(edits.size());
  // Signed on purpose: deletions before an edit shift it left.
  std::int64_t shift = 0;
  for (const TextEdit& edit : edits) {
    auto start = static_cast<std::size_t>(static_cast<std::int64_t>(edit.start) + shift);
    inverse.push_back({start, start + edit.text.size(), buffer.text().substr(edit.start, edit.end - edit.start)});
    shift += static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(edit.end - edit.start);
  }
  return inverse;
}

void apply_sorted_edits(TextBuffer& buffer, const std::vector<TextEdit>& edits) {
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) replace_range(buffer, it->start, it->end, it->text);
}

std::size_t line_start_at(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  return buffer.line_starts()[buffer.line_of(offset)];
}

LineCol line_col_at(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  std::size_t line = buffer.line_of(offset);
  std::string_view text = buffer.text();
  std::size_t column = 0;
  for (std::size_t at = buffer.line_starts()[line]; at < offset; at = step_right(text, at)) ++column;
  return {line, column};
}

std::size_t offset_at(const TextBuffer& buffer, std::size_t line, std::size_t column) {
  line = std::min(line, buffer.line_count() - 1);
  std::string_view text = buffer.text();
  std::size_t at = buffer.line_start(line);
  std::size_t end = buffer.line_end(line);
  for (; column > 0 && at < end; --column) at = step_right(text, at);
  return at;
}

std::size_t line_indent(const TextBuffer& buffer, std::size_t line) { return leading_blanks(buffer.line_text(line)); }

std::size_t prev_char_boundary(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  return offset == 0 ? 0 : step_left(buffer.text(), offset);
}

std::size_t next_char_boundary(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  return offset == buffer.text().size() ? offset : step_right(buffer.text(), offset);
}

CharClass char_class(char32_t c) {
  if (chars::is_white_space(c)) return CharClass::Space;
  if (c < 0x80) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return word ? CharClass::Word : CharClass::Punct;
  }
  if (c > 0xA9 && (chars::is_alphabetic(c) || chars::is_numeric(c))) return CharClass::Word;
  return CharClass::Punct;
}

std::size_t word_left(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  std::string_view text = buffer.text();
  std::size_t line_start = buffer.line_starts()[buffer.line_of(offset)];
  if (offset == line_start) return offset == 0 ? 0 : step_left(text, offset);
  std::size_t at = offset;
  while (at > line_start && class_before(text, at) == CharClass::Space) at = step_left(text, at);
  if (at == line_start) return at;
  CharClass run = class_before(text, at);
  while (at > line_start && class_before(text, at) == run) at = step_left(text, at);
  return at;
}

std::size_t word_right(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  std::string_view text = buffer.text();
  std::size_t line_end = buffer.line_end(buffer.line_of(offset));
  if (offset == line_end) return offset == text.size() ? offset : step_right(text, offset);
  std::size_t at = offset;
  while (at < line_end && class_at(text, at) == CharClass::Space) at = step_right(text, at);
  if (at == line_end) return at;
  CharClass run = class_at(text, at);
  while (at < line_end && class_at(text, at) == run) at = step_right(text, at);
  return at;
}

ByteRange word_range_at(const TextBuffer& buffer, std::size_t offset) {
  check_offset(buffer, offset);
  std::string_view text = buffer.text();
  std::size_t line = buffer.line_of(offset);
  std::size_t line_start = buffer.line_starts()[line];
  std::size_t line_end = buffer.line_end(line);
  if (offset == line_end) {
    if (line_start == line_end) return {offset, offset};
    CharClass run = class_before(text, offset);
    std::size_t start = offset;
    while (start > line_start && class_before(text, start) == run) start = step_left(text, start);
    return {start, offset};
  }
  CharClass run = class_at(text, offset);
  std::size_t start = offset;
  while (start > line_start && class_before(text, start) == run) start = step_left(text, start);
  std::size_t end = offset;
  while (end < line_end && class_at(text, end) == run) end = step_right(text, end);
  return {start, end};
}

namespace {

bool is_whole_word_needle(std::string_view needle) {
  for (std::size_t at = 0; at < needle.size(); at = step_right(needle, at))
    if (class_at(needle, at) != CharClass::Word) return false;
  return true;
}

// The matches of `needle` in `text` (which starts at byte `from` of the buffer), appended to
// `found`. A needle without a line break never spans two lines, and a line break is no word char,
// so the whole-word test at a line's ends is the same as within it.
void scan_occurrences(std::string_view text, std::size_t from, std::string_view needle, bool whole_words,
                      std::vector<ByteRange>& found) {
  for (std::size_t at = 0; at + needle.size() <= text.size();) {
    const void* hit = memmem(text.data() + at, text.size() - at, needle.data(), needle.size());
    if (hit == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    std::size_t end = at + needle.size();
    if (!whole_words || (!is_word_char_before(text, at) && !is_word_char_at(text, end)))
      found.push_back({from + at, from + end});
    at = end;
  }
}

constexpr std::size_t FILTER_BLOCK = 64;

// The bits of `word` that each of `count` filters lacks (0: the line can hold the word); whether
// any can. Built for AVX2 too, picked at load time where the processor has it: a file of 100,000
// lines is scanned at every keystroke that changes the word under the caret.
[[gnu::target_clones("avx2", "default")]] bool missing_bits(const WordFilter* filters, std::size_t count,
                                                            WordFilter word, std::uint64_t* missing) {
  // (m - 1) & ~m has its top bit set exactly when m is 0.
  std::uint64_t held = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t m = (word.bits[0] & ~filters[k].bits[0]) | (word.bits[1] & ~filters[k].bits[1]);
    missing[k] = m;
    held |= (m - 1) & ~m;
  }
  return (held >> 63) != 0;
}

bool searchable_needle(std::string_view needle) {
  return !needle.empty() && needle.find('\n') == std::string_view::npos;
}

}  // namespace

std::vector<ByteRange> find_occurrences(const TextBuffer& buffer, std::string_view needle, std::size_t first_line,
                                        std::size_t end_line) {
  std::vector<ByteRange> found;
  if (!searchable_needle(needle)) return found;
  std::size_t bound = std::min(end_line, buffer.line_count());
  if (first_line >= bound) return found;
  std::size_t from = buffer.line_starts()[first_line];
  std::string_view text = std::string_view(buffer.text()).substr(from, buffer.line_end(bound - 1) - from);
  scan_occurrences(text, from, needle, is_whole_word_needle(needle), found);
  return found;
}

namespace {

constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ull;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ull;

// Sets the bits of a word whose bytes hashed (FNV-1a) to `hash`.
void add_word(WordFilter& filter, std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  // Three of 128 bits per word keep false hits rare on lines of a few dozen words.
  for (int k = 0; k < 3; ++k) {
    unsigned bit = static_cast<unsigned>(hash >> (k * 7)) & 127;
    filter.bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

bool is_ascii_word(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

WordFilter word_filter_of(std::string_view word) {
  std::uint64_t hash = FNV_OFFSET;
  for (char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * FNV_PRIME;
  WordFilter filter;
  add_word(filter, hash);
  return filter;
}

WordFilter line_word_filter(std::string_view line) {
  // One pass that hashes each word's bytes as it goes; the filter is rebuilt for every line of a
  // file that is opened.
  WordFilter filter;
  std::uint64_t hash = FNV_OFFSET;
  bool in_word = false;
  for (std::size_t at = 0; at < line.size();) {
    // ASCII needs no decoding nor property lookups, and is almost all of source code.
    auto c = static_cast<unsigned char>(line[at]);
    bool word = false;
    std::size_t length = 1;
    if (c < 0x80) {
      word = is_ascii_word(c);
    } else {
      auto decoded = chars::char_at(line, at);
      word = char_class(decoded.code) == CharClass::Word;
      length = decoded.length;
    }
    if (word) {
      if (!in_word) hash = FNV_OFFSET;
      for (std::size_t k = 0; k < length; ++k) hash = (hash ^ static_cast<unsigned char>(line[at + k])) * FNV_PRIME;
    } else if (in_word) {
      add_word(filter, hash);
    }
    in_word = word;
    at += length;
  }
  if (in_word) add_word(filter, hash);
  return filter;
}

std::vector<ByteRange> find_occurrences_filtered(const TextBuffer& buffer, std::string_view needle,
                                                 const std::vector<WordFilter>& line_filters) {
  if (line_filters.size() != buffer.line_count())
    ulvo_base::fatal(fmt::format("{} line filters for a text of {} lines", line_filters.size(), buffer.line_count()));
  if (!searchable_needle(needle) || !is_whole_word_needle(needle))
    return find_occurrences(buffer, needle, 0, buffer.line_count());
  // A whole-word match is a maximal run of word chars equal to the needle, so it lies on a line
  // whose filter has the needle's bits.
  std::vector<ByteRange> found;
  WordFilter word = word_filter_of(needle);
  // The filters are tested a block of lines at a time in a loop without branches, which the
  // compiler vectorises; only a block with a line that can hold the word is looked at line by line.
  std::array<std::uint64_t, FILTER_BLOCK> missing;
  for (std::size_t base = 0; base < line_filters.size(); base += FILTER_BLOCK) {
    std::size_t count = std::min(FILTER_BLOCK, line_filters.size() - base);
    if (!missing_bits(line_filters.data() + base, count, word, missing.data())) continue;
    for (std::size_t k = 0; k < count; ++k) {
      if (missing[k] != 0) continue;
      std::size_t line = base + k;
      scan_occurrences(buffer.line_text(line), buffer.line_starts()[line], needle, true, found);
    }
  }
  return found;
}

std::vector<FoldRange> indent_fold_ranges(const TextBuffer& buffer) {
  // Blankness and indentation of each line once, so the nested scans below only compare numbers.
  std::vector<LineShape> lines;
  lines.reserve(buffer.line_count());
  for (std::size_t line = 0; line < buffer.line_count(); ++line) lines.push_back(line_shape(buffer.line_text(line)));
  return fold_ranges_of(lines);
}

LineShape line_shape(std::string_view line) { return {is_blank(line), leading_blanks(line)}; }

std::vector<FoldRange> fold_ranges_of(const std::vector<LineShape>& lines) {
  std::size_t count = lines.size();
  std::vector<FoldRange> ranges;
  for (std::size_t line = 0; line < count; ++line) {
    if (lines[line].blank) continue;
    std::size_t last = line;
    for (std::size_t next = line + 1; next < count; ++next) {
      if (lines[next].blank) continue;
      if (lines[next].indent <= lines[line].indent) break;
      last = next;
    }
    if (last > line) ranges.push_back({line, last});
  }
  return ranges;
}

}  // namespace ulvo_components::editor::buffer
