#pragma once
// The code editor's text model: one UTF-8 string with a table of line starts and a revision
// number. Every position is a byte offset on a char boundary; columns count chars. Also the char
// classes and word moves of the cursor motions, the occurrence search that marks the other
// occurrences of the selection, and the indentation folds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulvo_components::editor::buffer {

// A new number from the process-wide revision counter: unique across all buffers, never 0, so
// that derived data can store 0 to mean "belongs to no text state".
std::uint64_t take_revision();

class TextBuffer;

// Where a text differs from one of its earlier revisions: the bytes before `start` and the last
// `kept_suffix` bytes are the same in both.
struct ChangedSpan {
  std::size_t start = 0;
  std::size_t kept_suffix = 0;

  bool operator==(const ChangedSpan&) const = default;
};

// Replaces the bytes start..end (char boundaries, start <= end <= length) by `replacement` (valid
// UTF-8), keeps the line table exact and takes a new revision; anything else stops the program.
void replace_range(TextBuffer& buffer, std::size_t start, std::size_t end, std::string_view replacement);

class TextBuffer {
 public:
  // Invalid UTF-8 in `text` is replaced (one U+FFFD per bad sequence): the offsets, columns and
  // word moves are only defined on well-formed text, and a file with stray bytes must still open.
  explicit TextBuffer(std::string text = {});

  const std::string& text() const { return text_; }
  const std::vector<std::size_t>& line_starts() const { return line_starts_; }
  std::uint64_t revision() const { return revision_; }

  std::size_t line_count() const { return line_starts_.size(); }
  // The line holding `offset` (the last line whose start is at most it).
  std::size_t line_of(std::size_t offset) const;
  std::size_t line_start(std::size_t line) const;
  // The offset of the line's '\n', or the text length for the last line.
  std::size_t line_end(std::size_t line) const;
  // The line's text without its '\n'.
  std::string_view line_text(std::size_t line) const;

  // What changed since `revision`, when it is one this buffer went through since it was made (of
  // the oldest of many edits it keeps only their merged span); none otherwise, and then a reader
  // must start again from the whole text. The view's derived data (brackets, folds) redoes only
  // the lines an edit touched.
  std::optional<ChangedSpan> changes_since(std::uint64_t revision) const;

 private:
  struct Change {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    ChangedSpan span;
  };

  friend void replace_range(TextBuffer&, std::size_t, std::size_t, std::string_view);

  std::string text_;
  std::vector<std::size_t> line_starts_;
  std::uint64_t revision_;
  std::vector<Change> changes_;  // oldest first, at most 64
};

// One change of a buffer: the bytes start..end replaced by `text` (start == end inserts, an
// empty text deletes).
struct TextEdit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;

  bool operator==(const TextEdit&) const = default;
};

enum class CharClass : std::uint8_t { Space = 0, Word = 1, Punct = 2 };

struct LineCol {
  std::size_t line;
  std::size_t column;

  bool operator==(const LineCol&) const = default;
};

// A byte range of the text, end exclusive.
struct ByteRange {
  std::size_t start;
  std::size_t end;

  bool operator==(const ByteRange&) const = default;
};

// Lines start_line..last_line (both included, start_line < last_line) that fold together.
struct FoldRange {
  std::size_t start_line;
  std::size_t last_line;

  bool operator==(const FoldRange&) const = default;
};

// The edits that take the text after `edits` back to `buffer`'s current text: `edits` are sorted
// by start and do not overlap; the answer is in the coordinates of the edited text, in the same
// order. Read it before applying them.
std::vector<TextEdit> inverse_edits(const TextBuffer& buffer, const std::vector<TextEdit>& edits);
// Applies sorted, non-overlapping edits, the last first so that the earlier offsets still hold.
void apply_sorted_edits(TextBuffer& buffer, const std::vector<TextEdit>& edits);

// 0, then the offset after each '\n'.
std::vector<std::size_t> compute_line_starts(std::string_view text);

// The queries below take offsets on char boundaries within the text and line indices below the
// line count (offset_at alone clamps); anything else is a programming error and stops the program.
std::size_t line_start_at(const TextBuffer& buffer, std::size_t offset);
LineCol line_col_at(const TextBuffer& buffer, std::size_t offset);
std::size_t offset_at(const TextBuffer& buffer, std::size_t line, std::size_t column);
std::size_t line_indent(const TextBuffer& buffer, std::size_t line);
std::size_t prev_char_boundary(const TextBuffer& buffer, std::size_t offset);
std::size_t next_char_boundary(const TextBuffer& buffer, std::size_t offset);

CharClass char_class(char32_t c);
std::size_t word_left(const TextBuffer& buffer, std::size_t offset);
std::size_t word_right(const TextBuffer& buffer, std::size_t offset);
// The run of one char class around the offset (the double-click selection).
ByteRange word_range_at(const TextBuffer& buffer, std::size_t offset);

// Non-overlapping matches of `needle` on the lines first_line up to (not including) end_line, in
// text order; a needle made only of word chars matches whole words only.
std::vector<ByteRange> find_occurrences(const TextBuffer& buffer, std::string_view needle, std::size_t first_line,
                                        std::size_t end_line);

// A filter of one line's whole words: every maximal run of word chars sets the bits of
// `word_filter_of` its bytes. A line whose filter lacks a bit of a word's filter holds no whole-word
// match of it, so the occurrence search may skip it.
struct WordFilter {
  std::uint64_t bits[2] = {0, 0};

  bool holds(const WordFilter& word) const {
    return (bits[0] & word.bits[0]) == word.bits[0] && (bits[1] & word.bits[1]) == word.bits[1];
  }
  bool operator==(const WordFilter&) const = default;
};
WordFilter word_filter_of(std::string_view word);
WordFilter line_word_filter(std::string_view line);

// `find_occurrences` over the whole text, reading only the lines whose filter (one per line, from
// `line_word_filter`) can hold a whole-word match when the needle is made only of word chars.
std::vector<ByteRange> find_occurrences_filtered(const TextBuffer& buffer, std::string_view needle,
                                                 const std::vector<WordFilter>& line_filters);

// Every block of lines indented deeper than the line before it, nested blocks included, ordered by
// start line.
std::vector<FoldRange> indent_fold_ranges(const TextBuffer& buffer);

// What the folds see of one line: whether it is only white space, and its leading spaces and tabs.
struct LineShape {
  bool blank = false;
  std::size_t indent = 0;

  bool operator==(const LineShape&) const = default;
};
LineShape line_shape(std::string_view line);
// `indent_fold_ranges` over the shapes of the lines.
std::vector<FoldRange> fold_ranges_of(const std::vector<LineShape>& lines);

}  // namespace ulvo_components::editor::buffer
