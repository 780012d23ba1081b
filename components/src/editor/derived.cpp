/*
 * Derives fold ranges, bracket marks, the pair at the newest cursor and the occurrences from
 * per-line facts in a DerivedCache that the editor holds. refresh_derived compares the cached
 * revision with the text's: rebuild reads all lines, update rereads the changed ones and splices
 * them in, and both pair brackets through match_from. refresh_display_rows uses the same cache for
 * one flag and reads editor.fold_ranges as they stand, so with folds present refresh_derived has
 * to run first.
 */
#include "components/src/editor/derived.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "components/src/editor/chars.h"

namespace ulvo_components::editor::derived {

// The four per-line vectors are indexed by the same line numbers and have to stay the same length.
// Bracket positions are relative to their line, so an entry stays valid when an edit above moves
// the line.
struct DerivedCache {
  std::uint64_t revision = 0;  // of the text the facts describe; 0 before the first
  std::size_t text_length = 0;
  std::vector<buffer::LineShape> shapes;
  std::vector<std::vector<syntax::LineBracket>> brackets;
  std::vector<buffer::WordFilter> word_filters;  // which whole words a line can hold
  std::vector<std::uint32_t> depth_at_start;  // brackets open at the start of each line
  std::uint64_t occurrence_revision = 0;
  std::optional<std::string> needle;
  bool rows_are_lines = false;  // display_rows are the buffer's lines, one row each
};

namespace {

using buffer::TextBuffer;

struct LineScratch {
  std::vector<forms::code::CodeToken> tokens;
};

// Works from the text of its own line alone, which is what lets update reread a few lines and keep
// the others.
void read_line(const TextBuffer& text, std::size_t line, LineScratch& scratch, buffer::LineShape& shape,
               std::vector<syntax::LineBracket>& brackets, buffer::WordFilter& word_filter) {
  std::string_view line_text = text.line_text(line);
  shape = buffer::line_shape(line_text);
  syntax::line_brackets(line_text, scratch.tokens, brackets);
  word_filter = buffer::line_word_filter(line_text);
}

// Pairs the brackets of lines `first` on, after the marks already in `matcher`.
void match_from(const TextBuffer& text, DerivedCache& cache, std::size_t first, syntax::BracketMatcher matcher,
                std::vector<syntax::BracketMark>& marks) {
  cache.depth_at_start.resize(first);
  for (std::size_t line = first; line < text.line_count(); ++line) {
    // Taken before the line's own brackets are added: for the lines "f(", "x)" and "y" the depths
    // are 0, 1 and 0.
    cache.depth_at_start.push_back(static_cast<std::uint32_t>(matcher.depth()));
    std::size_t start = text.line_starts()[line];
    for (const auto& b : cache.brackets[line]) matcher.add(start + b.at, b.bracket);
  }
  marks = std::move(matcher).take();
}

void rebuild(CodeEditor& editor, DerivedCache& cache) {
  const TextBuffer& text = editor.text;
  std::size_t count = text.line_count();
  cache.shapes.resize(count);
  cache.brackets.resize(count);
  cache.word_filters.resize(count);
  LineScratch scratch;
  for (std::size_t line = 0; line < count; ++line)
    read_line(text, line, scratch, cache.shapes[line], cache.brackets[line], cache.word_filters[line]);
  editor.fold_ranges = buffer::fold_ranges_of(cache.shapes);
  match_from(text, cache, 0, {}, editor.bracket_cache.marks);
}

// Redoes the lines that the change touched and pairs the brackets again from the first of them.
void update(CodeEditor& editor, DerivedCache& cache, buffer::ChangedSpan span) {
  const TextBuffer& text = editor.text;
  std::size_t new_length = text.text().size();
  // The kept tail may not reach back past span.start in the old or the new text. With start 4, old
  // length 10, new length 12 and a suffix of 7 it is min(7, 6, 8) = 6.
  std::size_t kept = std::min({span.kept_suffix, cache.text_length - span.start, new_length - span.start});
  std::size_t first = text.line_of(span.start);
  // Lines after the one holding the first kept byte are the same lines, just moved.
  std::size_t unchanged_tail = text.line_count() - 1 - text.line_of(new_length - kept);
  std::size_t old_end = cache.shapes.size() - unchanged_tail;
  std::size_t new_end = text.line_count() - unchanged_tail;

  std::vector<buffer::LineShape> shapes(new_end - first);
  std::vector<std::vector<syntax::LineBracket>> brackets(new_end - first);
  std::vector<buffer::WordFilter> word_filters(new_end - first);
  LineScratch scratch;
  for (std::size_t line = first; line < new_end; ++line)
    read_line(text, line, scratch, shapes[line - first], brackets[line - first], word_filters[line - first]);
  auto shape_at = [&](std::size_t i) { return cache.shapes.begin() + static_cast<std::ptrdiff_t>(i); };
  // Compared before the splice replaces the old entries. The count test comes first because
  // std::equal reads as many old shapes as there are new ones.
  bool shapes_changed = old_end != new_end || !std::equal(shapes.begin(), shapes.end(), shape_at(first));
  cache.shapes.erase(shape_at(first), shape_at(old_end));
  cache.shapes.insert(shape_at(first), shapes.begin(), shapes.end());
  auto brackets_at = [&](std::size_t i) { return cache.brackets.begin() + static_cast<std::ptrdiff_t>(i); };
  cache.brackets.erase(brackets_at(first), brackets_at(old_end));
  cache.brackets.insert(brackets_at(first), std::make_move_iterator(brackets.begin()),
                        std::make_move_iterator(brackets.end()));
  auto filter_at = [&](std::size_t i) { return cache.word_filters.begin() + static_cast<std::ptrdiff_t>(i); };
  cache.word_filters.erase(filter_at(first), filter_at(old_end));
  cache.word_filters.insert(filter_at(first), word_filters.begin(), word_filters.end());
  if (shapes_changed) editor.fold_ranges = buffer::fold_ranges_of(cache.shapes);

  // The marks before the first changed line stay; of those, the openers still open at its start
  // (unpaired, or paired at or after it) go back on the stack, outermost first.
  auto& marks = editor.bracket_cache.marks;
  std::size_t line_start = text.line_starts()[first];
  auto kept_end = std::lower_bound(marks.begin(), marks.end(), line_start,
                                   [](const syntax::BracketMark& m, std::size_t at) { return m.offset < at; });
  marks.erase(kept_end, marks.end());
  // Still the depth from before the edit; it holds because the text ahead of this line is
  // unchanged.
  std::size_t depth = cache.depth_at_start[first];
  std::vector<std::size_t> open;
  const std::string& all = text.text();
  // Walks back until `depth` open brackets are found. With "{ f(x)" before the changed line the
  // depth is 1: ")" is no opener, "(" has its partner before line_start, and "{" is taken.
  for (std::size_t i = marks.size(); i-- > 0 && open.size() < depth;) {
    char c = all[marks[i].offset];
    bool opener = c == '(' || c == '[' || c == '{';
    if (opener && (!marks[i].partner || *marks[i].partner >= line_start)) {
      marks[i].partner.reset();
      open.push_back(i);
    }
  }
  std::reverse(open.begin(), open.end());
  syntax::BracketMatcher matcher(std::move(marks), open, all);
  match_from(text, cache, first, std::move(matcher), marks);
}

bool is_needle_char(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return chars::is_alphabetic(c) || chars::is_numeric(c);
}

}  // namespace

// Both lookups are binary searches, so `marks` has to be sorted by offset. A mark at head without
// a partner gives none; head - 1 is not tried then. For "(a)" head 0 gives (2, 0) and head 3 gives
// (0, 2).
std::optional<std::pair<std::size_t, std::size_t>> bracket_pair_at(const std::vector<syntax::BracketMark>& marks,
                                                                  std::size_t head) {
  auto at = [&](std::size_t offset) -> const syntax::BracketMark* {
    auto it = std::lower_bound(marks.begin(), marks.end(), offset,
                               [](const syntax::BracketMark& m, std::size_t o) { return m.offset < o; });
    return it != marks.end() && it->offset == offset ? &*it : nullptr;
  };
  const syntax::BracketMark* mark = at(head);
  if (!mark && head > 0) mark = at(head - 1);
  if (!mark || !mark->partner) return std::nullopt;
  return std::pair(*mark->partner, mark->offset);
}

// A selection is returned whatever it contains; only the word under an empty cursor is checked,
// and one character outside the needle set rejects all of it.
std::optional<std::string> occurrence_needle(const CodeEditor& editor) {
  const auto& cursor = state::newest(editor);
  const std::string& text = editor.text.text();
  if (!cursor.is_empty()) return text.substr(cursor.start(), cursor.end() - cursor.start());
  buffer::ByteRange word = buffer::word_range_at(editor.text, cursor.head);
  if (word.start == word.end) return std::nullopt;
  std::string_view run = std::string_view(text).substr(word.start, word.end - word.start);
  for (std::size_t at = 0; at < run.size();) {
    auto c = chars::char_at(run, at);
    if (!is_needle_char(c.code)) return std::nullopt;
    at += c.length;
  }
  return std::string(run);
}

void refresh_display_rows(CodeEditor& editor) {
  if (!editor.derived_cache) editor.derived_cache = std::make_shared<DerivedCache>();
  DerivedCache& cache = *editor.derived_cache;
  std::size_t count = editor.text.line_count();
  bool plain = layout::rows_are_lines(editor);
  if (plain && cache.rows_are_lines) {
    // A file of 100,000 lines would rebuild as many rows at every keystroke.
    std::size_t had = editor.display_rows.size();
    // Rows below `had` already stand for their own line, so going from 100 to 102 lines fills just
    // rows 100 and 101, and a shorter text only loses rows at the end.
    editor.display_rows.resize(count);
    for (std::size_t line = had; line < count; ++line) editor.display_rows[line] = layout::DisplayRow::line(line);
    return;
  }
  std::vector<bool> hidden = editor.folds.empty() ? std::vector<bool>(count, false)
                                                  : layout::hidden_lines(count, editor.fold_ranges, editor.folds);
  layout::rebuild_display_rows(editor.display_rows, editor.text, hidden, editor);
  cache.rows_are_lines = plain;
}

void refresh_derived(CodeEditor& editor, bool focused) {
  if (!editor.derived_cache) editor.derived_cache = std::make_shared<DerivedCache>();
  DerivedCache& cache = *editor.derived_cache;
  const TextBuffer& text = editor.text;
  if (cache.revision != text.revision()) {
    // Revision 0 means nothing is cached yet, and changes_since can also give no span; both lead
    // to a full rebuild.
    auto span = cache.revision != 0 ? text.changes_since(cache.revision) : std::nullopt;
    if (span) update(editor, cache, *span);
    else rebuild(editor, cache);
    // Set only after update, which still reads the old text_length.
    cache.revision = text.revision();
    cache.text_length = text.text().size();
  }
  auto& out = editor.bracket_cache;
  out.pair = bracket_pair_at(out.marks, state::newest(editor).head);
  std::optional<std::string> needle = focused ? occurrence_needle(editor) : std::nullopt;
  // Losing focus empties the needle, which then differs from the cached one and clears the
  // occurrences. Moving within the same word keeps the needle and skips the search.
  if (cache.occurrence_revision != text.revision() || cache.needle != needle) {
    out.occurrences = needle ? buffer::find_occurrences_filtered(text, *needle, cache.word_filters)
                             : std::vector<buffer::ByteRange>{};
    cache.occurrence_revision = text.revision();
    cache.needle = std::move(needle);
  }
  out.revision = text.revision();
}

}  // namespace ulvo_components::editor::derived
