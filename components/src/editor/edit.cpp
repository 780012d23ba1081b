/*
 * Turns typing, deleting, indenting, commenting and clipboard commands into lists of TextEdit and
 * applies them to the editor's text. A command builds its edits from the cursors, in offsets of
 * the current text, and hands them to apply_edits, which sorts and merges them, changes the text,
 * replaces the cursors and passes the undo data on. Commands that must keep their selections go
 * through apply_edits_keeping_cursors. The input functions pass coalescing as true, so typing can
 * join a burst, and share marked_range and composition_snapshot while a composition runs.
 */
#include "components/src/editor/edit.h"

#include <algorithm>

#include "components/src/editor/chars.h"
#include "components/src/editor/moves.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/desktop.h"

namespace ulvo_components::editor::edit {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::edit";
constexpr std::string_view kIndentTriggers = "{[(:";
constexpr std::string_view kLineClosers = "}])";
constexpr std::string_view kCloserSet = ")]}";
constexpr std::string_view kCommentMarker = "// ";

using state::EditRange;

std::string indent_unit(const CodeEditor& editor) {
  return editor.indent_with_tabs ? std::string("\t") : std::string(editor.indent_width, ' ');
}

// Every line break of pasted text ("\r\n" or "\n") as the editor's own; a lone "\r" stays.
std::string with_line_breaks(std::string_view text, std::string_view line_break) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The "\r" of a pair is skipped and the "\n" after it writes the break, so "a\r\nb\n" with
    // CRLF as the editor's break becomes "a\r\nb\r\n".
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\n') out.append(line_break);
    else out.push_back(text[at]);
  }
  return out;
}

std::optional<char32_t> char_after(const CodeEditor& editor, std::size_t offset) {
  const std::string& text = editor.text.text();
  if (offset >= text.size()) return std::nullopt;
  return chars::char_at(text, offset).code;
}

std::optional<char32_t> char_before(const CodeEditor& editor, std::size_t offset) {
  if (offset == 0) return std::nullopt;
  return chars::char_before(editor.text.text(), offset).code;
}

// The ASCII test keeps the cast to char from matching by the low byte: U+0128 would otherwise turn
// into 0x28, which is "(".
bool is_one_of(std::optional<char32_t> c, std::string_view set) {
  return c && *c < 0x80 && set.find(static_cast<char>(*c)) != std::string_view::npos;
}

// Where an offset lands once the edits (sorted, non-overlapping) are applied, for cursors that
// must keep their selection: only edits that start strictly before it move it.
std::size_t kept_offset(std::size_t offset, const std::vector<TextEdit>& edits) {
  std::ptrdiff_t delta = 0;
  std::size_t base = offset;
  for (const auto& edit : edits) {
    // An insertion exactly at the offset leaves it in place, so a selection that starts at a
    // line's start also covers the new indentation. Stopping here relies on sorted edits.
    if (edit.start >= offset) break;
    // An offset inside a replaced range falls back to its start: with 10..14 deleted, 12 becomes
    // 10, while 20 becomes 20 - 4 = 16.
    if (offset < edit.end) {
      base = edit.start;
      break;
    }
    delta += static_cast<std::ptrdiff_t>(edit.text.size()) - static_cast<std::ptrdiff_t>(edit.end - edit.start);
  }
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(base) + delta));
}

// One edit per cursor replacing its selection.
std::vector<TextEdit> replace_selections(const CodeEditor& editor, std::string_view text) {
  std::vector<TextEdit> edits;
  edits.reserve(editor.cursors.size());
  for (const auto& c : editor.cursors) edits.push_back({c.start(), c.end(), std::string(text)});
  return edits;
}

// Deletes every selection, or the range `around(head)` of every empty cursor.
template <class Range>
void delete_each(CodeEditor& editor, Context<CodeEditor>& cx, Range around) {
  if (editor.read_only) return;
  std::vector<TextEdit> edits;
  for (const auto& c : editor.cursors) {
    // `around` gives the start and the head is the end, so this fits deletions to the left only.
    if (c.is_empty()) edits.push_back({around(c.head), c.head, ""});
    else edits.push_back({c.start(), c.end(), ""});
  }
  apply_edits(editor, std::move(edits), false, cx);
}

std::vector<EditorCursor> by_selection_start(std::vector<EditorCursor> cursors) {
  std::stable_sort(cursors.begin(), cursors.end(), [](const auto& a, const auto& b) { return a.start() < b.start(); });
  return cursors;
}

// Moves every cursor one char right (over a closer or quote that is already there).
void step_over(CodeEditor& editor, Context<CodeEditor>& cx) {
  moves::run_cursor_motion(editor, cursor::CursorMotion::Right, 0, false, cx);
  prose::commit_composition(editor, cx);
}

}  // namespace

// Takes edits in any order, all in offsets of the text before the call. The new cursors come from
// the edits, not from the old selections. A read-only editor or an empty list leaves text and
// cursors alone.
void apply_edits(CodeEditor& editor, std::vector<TextEdit> edits, bool coalescing, Context<CodeEditor>& cx) {
  if (editor.read_only) {
    ulvo_base::log::debug(kLogTarget, "code editor: read only, edit dropped");
    return;
  }
  if (edits.empty()) return;
  // A copy of the whole text is taken only when it becomes an undo step: typing inside a burst
  // (or a composition) would copy the file at every key only to drop it.
  bool kept = !editor.composition_snapshot && !prose::joins_burst(editor.history, coalescing, cx.app().now());
  std::optional<prose::EditorSnapshot> before;
  if (kept) before = prose::take_snapshot(editor);
  std::size_t newest_start = state::newest(editor).start();

  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<TextEdit> merged;
  merged.reserve(edits.size());
  for (auto& edit : edits) {
    // Overlapping edits become one, with the text of the first and the wider range: deleting 0..5
    // and 3..8 deletes 0..8. Edits that only touch, such as 0..3 and 3..6, stay two because the
    // test is strict.
    if (!merged.empty() && edit.start < merged.back().end) {
      merged.back().end = std::max(merged.back().end, edit.end);
      continue;
    }
    merged.push_back(std::move(edit));
  }
  std::vector<EditRange> ranges;
  ranges.reserve(merged.size());
  std::size_t newest_index = 0;
  std::size_t changing = 0;
  std::int64_t growth = 0;
  std::string_view text = editor.text.text();
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const TextEdit& edit = merged[i];
    ranges.push_back({edit.start, edit.end, edit.text.size()});
    // Ends at the last edit that starts at or before the newest cursor's old start; its index
    // picks the newest among the new cursors.
    if (edit.start <= newest_start) newest_index = i;
    if (text.substr(edit.start, edit.end - edit.start) != edit.text) ++changing;
    growth += static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(edit.end - edit.start);
  }
  // Built while the old text is still there, since it has to hold the parts about to be replaced.
  prose::EditBatch inverse = buffer::inverse_edits(editor.text, merged);

  std::vector<EditorCursor> cursors = cursor::apply_text_edits(editor.text, std::move(merged));
  // The rotation puts the newest cursor last and keeps the order of the rest: 0 1 2 3 with index 1
  // becomes 0 2 3 1.
  std::rotate(cursors.begin() + static_cast<std::ptrdiff_t>(newest_index),
              cursors.begin() + static_cast<std::ptrdiff_t>(newest_index) + 1, cursors.end());
  editor.cursors = cursor::normalize_cursors(std::move(cursors));
  editor.marked_range.reset();
  state::shift_stored_positions(editor, ranges);
  // A recorded step compares the whole text, as a later undo would see it. One changing edit, or
  // a change of length, always leaves another text; only several edits that keep the length can
  // cancel out, and only then is the old text rebuilt to compare.
  bool changed = changing > 0;
  // In "aaa", inserting "a" at 0 and deleting 2..3 are two changing edits with growth 0, and the
  // result is "aaa" again.
  if (before && changing > 1 && growth == 0) {
    changed = prose::snapshot_text(editor.text, prose::EditorSnapshot{.back = {inverse}}) != editor.text.text();
  }
  prose::finish_edit(editor, std::move(before), std::move(inverse), changed, coalescing, cx);
  moves::reveal_newest_cursor(editor, ulvo_gui::ScrollStrategy::Bottom);
  cx.notify();
}

// `keep` holds offsets from before the edit; they are shifted here because apply_edits replaces
// the cursors with its own. The caller has to rule out a read-only editor first, or the edits
// would be dropped and the shifted cursors still set.
void apply_edits_keeping_cursors(CodeEditor& editor, std::vector<TextEdit> edits, std::vector<EditorCursor> keep,
                                 Context<CodeEditor>& cx) {
  // Sorted first because kept_offset stops at the first edit that starts at or after the offset.
  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  for (auto& c : keep) c = EditorCursor{std::nullopt, kept_offset(c.anchor, edits), kept_offset(c.head, edits)};
  apply_edits(editor, std::move(edits), false, cx);
  state::set_cursors(editor, std::move(keep), cx);
}

// Writes to the given range, else to the marked range, else to all selections. Only the last case
// handles pairs and closers; the first two make a single edit that leaves a single cursor.
void input_replace_text(CodeEditor& editor, std::optional<ulvo_gui::Utf16Range> range, std::string_view text,
                        Context<CodeEditor>& cx) {
  std::optional<buffer::ByteRange> target;
  if (range) {
    auto bytes = ulvo_gui::utf16_range_to_bytes(editor.text.text(), *range);
    target = buffer::ByteRange{bytes.start, bytes.end};
  } else if (editor.marked_range) {
    target = editor.marked_range;
  }
  if (target) {
    editor.marked_range.reset();
    apply_edits(editor, {TextEdit{target->start, target->end, std::string(text)}}, true, cx);
    prose::commit_composition(editor, cx);
    return;
  }
  if (editor.read_only) {
    prose::commit_composition(editor, cx);
    return;
  }
  bool all_empty = std::all_of(editor.cursors.begin(), editor.cursors.end(), [](const auto& c) { return c.is_empty(); });
  bool one_char = !text.empty() && chars::char_at(text, 0).length == text.size();
  if (one_char && all_empty) {
    char32_t ch = chars::char_at(text, 0).code;
    // A test has to hold at all cursors, since the key then does the same thing at each of them.
    auto every_cursor_before = [&](auto&& test) {
      return std::all_of(editor.cursors.begin(), editor.cursors.end(), [&](const auto& c) { return test(char_after(editor, c.head)); });
    };
    std::optional<char> closer;
    if (ch == '(' || ch == '[' || ch == '{') {
      closer = ch == '(' ? ')' : ch == '[' ? ']' : '}';
    } else if (ch == '"' || ch == '\'' || ch == ')' || ch == ']' || ch == '}') {
      // Typing ")" in front of an existing ")" moves past it and leaves the text alone.
      if (every_cursor_before([&](std::optional<char32_t> after) { return after == ch; })) {
        step_over(editor, cx);
        return;
      }
      if (ch == '"' || ch == '\'') closer = static_cast<char>(ch);
    }
    // A pair is added at the end of the text, before white space or before a closer. Typing "(" in
    // front of "foo" inserts just "(".
    bool room = every_cursor_before([](std::optional<char32_t> after) {
      return !after || chars::is_white_space(*after) || is_one_of(after, kCloserSet);
    });
    if (closer && room) {
      std::string pair = std::string(text) + *closer;
      apply_edits(editor, replace_selections(editor, pair), true, cx);
      std::vector<EditorCursor> inside = editor.cursors;
      // The closer is one byte, so one step back from the end of the pair lands between the two: a
      // pair typed at offset 0 moves the head from 2 to 1.
      for (auto& c : inside) c = cursor::cursor_at(c.head - 1);
      state::set_cursors(editor, std::move(inside), cx);
      prose::commit_composition(editor, cx);
      return;
    }
  }
  apply_edits(editor, replace_selections(editor, text), true, cx);
  prose::commit_composition(editor, cx);
}

void input_replace_and_mark(CodeEditor& editor, std::optional<ulvo_gui::Utf16Range> range, std::string_view text,
                            std::optional<ulvo_gui::Utf16Range> selected, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  buffer::ByteRange target;
  if (range) {
    auto bytes = ulvo_gui::utf16_range_to_bytes(editor.text.text(), *range);
    target = {bytes.start, bytes.end};
  } else if (editor.marked_range) {
    target = *editor.marked_range;
  } else {
    target = {state::newest(editor).start(), state::newest(editor).end()};
  }
  // Taken once per composition, before its first edit. While it is set, apply_edits takes no
  // snapshot of its own for the intermediate texts.
  if (!editor.composition_snapshot) editor.composition_snapshot = prose::take_snapshot(editor);
  apply_edits(editor, {TextEdit{target.start, target.end, std::string(text)}}, true, cx);
  // Set after apply_edits, which resets the mark. Three bytes written at 5 give the mark 5..8.
  if (!text.empty()) editor.marked_range = buffer::ByteRange{target.start, target.start + text.size()};
  // `selected` counts UTF-16 units inside `text`, not in the whole document, and only its end
  // places the caret.
  std::size_t caret = selected ? ulvo_gui::utf16_to_byte_offset(text, selected->end) : text.size();
  if (text.empty()) {
    prose::commit_composition(editor, cx);
    caret = 0;
  }
  state::set_cursors(editor, {cursor::cursor_at(target.start + caret)}, cx);
}

// The tests look just before the selection's start and just after its end, as what lies between is
// replaced. With an indent width of 2, a break inside the brackets of "  f()" gives break, 4
// spaces, break, 2 spaces, which puts ")" on its own line.
TextEdit newline_edits(const CodeEditor& editor, const EditorCursor& cursor) {
  std::size_t s = cursor.start(), e = cursor.end();
  std::size_t line = editor.text.line_of(s);
  std::string indent(editor.text.line_text(line).substr(0, buffer::line_indent(editor.text, line)));
  bool opens = is_one_of(char_before(editor, s), kIndentTriggers);
  const std::string line_break = editor.line_break.value_or("\n");
  std::string text = line_break + indent;
  if (opens) text += indent_unit(editor);
  if (opens && is_one_of(char_after(editor, e), kLineClosers)) text += line_break + indent;
  return {s, e, std::move(text)};
}

void insert_newline(CodeEditor& editor, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  std::vector<TextEdit> edits;
  for (const auto& c : editor.cursors) edits.push_back(newline_edits(editor, c));
  // Same order as apply_edits will use, so that splits[i] belongs to edit i.
  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<bool> splits;
  for (const auto& edit : edits) splits.push_back(std::count(edit.text.begin(), edit.text.end(), '\n') == 2);
  apply_edits(editor, std::move(edits), false, cx);
  // The caret of a break between brackets goes up to the indented middle line. Cursors come
  // back one per edit, in edit order, unless edits merged (then none is moved).
  if (editor.cursors.size() != splits.size() || std::none_of(splits.begin(), splits.end(), [](bool b) { return b; }))
    return;
  std::size_t newest_head = state::newest(editor).head;
  std::vector<EditorCursor> moved;
  std::optional<EditorCursor> newest_moved;
  // The newest cursor was put last by apply_edits; sorting by position restores the edit order
  // that `splits` follows.
  std::vector<EditorCursor> sorted = by_selection_start(editor.cursors);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EditorCursor c = sorted[i];
    if (splits[i]) {
      // The middle line's end, before its carriage return where lines end in CRLF.
      std::size_t end = editor.text.line_end(editor.text.line_of(c.head) - 1);
      if (editor.line_break == "\r\n" && end > 0 && editor.text.text()[end - 1] == '\r') --end;
      c = cursor::cursor_at(end);
    }
    if (sorted[i].head == newest_head) newest_moved = c;
    else moved.push_back(c);
  }
  if (newest_moved) moved.push_back(*newest_moved);  // the newest stays the newest
  state::set_cursors(editor, std::move(moved), cx);
}

// Fills up to the next tab stop: with width 4, column 6 gets 4 - 2 = 2 spaces and column 8 gets 4.
// For spaces the width has to be above 0, as the column is divided by it.
std::vector<TextEdit> tab_stop_edits(const CodeEditor& editor) {
  std::vector<TextEdit> edits;
  for (const auto& c : editor.cursors) {
    std::size_t column = buffer::line_col_at(editor.text, c.start()).column;
    edits.push_back({c.start(), c.end(),
                     editor.indent_with_tabs ? std::string("\t")
                                             : std::string(editor.indent_width - column % editor.indent_width, ' ')});
  }
  return edits;
}

bool line_has_text(const CodeEditor& editor, std::size_t line) {
  std::string_view text = editor.text.line_text(line);
  for (std::size_t at = 0; at < text.size();) {
    auto c = chars::char_at(text, at);
    if (!chars::is_white_space(c.code)) return true;
    at += c.length;
  }
  return false;
}

std::vector<TextEdit> indent_lines_edits(const CodeEditor& editor) {
  std::vector<TextEdit> edits;
  for (std::size_t line : selected_lines(editor)) {
    if (!line_has_text(editor, line)) continue;
    std::size_t at = editor.text.line_start(line);
    edits.push_back({at, at, indent_unit(editor)});
  }
  return edits;
}

void indent_or_accept_ghost(CodeEditor& editor, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  if (editor.ghost_text) {
    state::GhostText ghost = std::move(*editor.ghost_text);
    editor.ghost_text.reset();
    ulvo_base::log::info(kLogTarget, "code editor: ghost text taken");
    state::set_cursors(editor, {cursor::cursor_at(ghost.offset)}, cx);
    apply_edits(editor, {TextEdit{ghost.offset, ghost.offset, std::move(ghost.text)}}, false, cx);
    return;
  }
  // One selection across lines is enough to indent the lines of all cursors and keep the
  // selections. Otherwise a tab or spaces replace what is selected.
  bool spans_lines = std::any_of(editor.cursors.begin(), editor.cursors.end(), [&](const auto& c) {
    return editor.text.line_of(c.start()) != editor.text.line_of(c.end());
  });
  if (spans_lines) apply_edits_keeping_cursors(editor, indent_lines_edits(editor), editor.cursors, cx);
  else apply_edits(editor, tab_stop_edits(editor), false, cx);
}

void outdent_lines(CodeEditor& editor, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  std::vector<TextEdit> edits;
  for (std::size_t line : selected_lines(editor)) {
    // Takes at most one unit and no more than there is: an indentation of 3 with width 4 loses 3.
    // A line without indentation gets no edit.
    std::size_t count = std::min(buffer::line_indent(editor.text, line), editor.indent_with_tabs ? 1 : editor.indent_width);
    std::size_t at = editor.text.line_start(line);
    if (count > 0) edits.push_back({at, at + count, ""});
  }
  apply_edits_keeping_cursors(editor, std::move(edits), editor.cursors, cx);
}

void delete_backward(CodeEditor& editor, Context<CodeEditor>& cx) {
  delete_each(editor, cx, [&](std::size_t h) { return buffer::prev_char_boundary(editor.text, h); });
}

void delete_forward(CodeEditor& editor, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  std::vector<TextEdit> edits;
  for (const auto& c : editor.cursors) {
    if (c.is_empty()) edits.push_back({c.head, buffer::next_char_boundary(editor.text, c.head), ""});
    else edits.push_back({c.start(), c.end(), ""});
  }
  apply_edits(editor, std::move(edits), false, cx);
}

void delete_word_left(CodeEditor& editor, Context<CodeEditor>& cx) {
  delete_each(editor, cx, [&](std::size_t h) { return buffer::word_left(editor.text, h); });
}

void delete_line_left(CodeEditor& editor, Context<CodeEditor>& cx) {
  delete_each(editor, cx, [&](std::size_t h) { return buffer::line_start_at(editor.text, h); });
}

// Markers are removed only if all selected lines with text have one. Otherwise all of them get
// one, also those already commented, so a second call takes off what the first added.
void toggle_line_comment(CodeEditor& editor, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  std::vector<std::size_t> lines;
  for (std::size_t line : selected_lines(editor))
    if (line_has_text(editor, line)) lines.push_back(line);
  auto rest = [&](std::size_t line) {
    return editor.text.line_text(line).substr(buffer::line_indent(editor.text, line));
  };
  bool commented = std::all_of(lines.begin(), lines.end(), [&](std::size_t line) { return rest(line).starts_with("//"); });
  std::vector<TextEdit> edits;
  if (commented) {
    for (std::size_t line : lines) {
      std::size_t at = editor.text.line_start(line) + buffer::line_indent(editor.text, line);
      edits.push_back({at, at + (rest(line).starts_with(kCommentMarker) ? 3 : 2), ""});
    }
  } else {
    // The smallest indentation aligns the markers: lines indented by 2 and 4 both get theirs at
    // column 2. SIZE_MAX does not outlast the loop, since with no lines all_of is true and the
    // other branch runs.
    std::size_t column = SIZE_MAX;
    for (std::size_t line : lines) column = std::min(column, buffer::line_indent(editor.text, line));
    for (std::size_t line : lines) {
      std::size_t at = buffer::offset_at(editor.text, line, column);
      edits.push_back({at, at, std::string(kCommentMarker)});
    }
  }
  apply_edits_keeping_cursors(editor, std::move(edits), editor.cursors, cx);
}

// Ascending and without repeats, so two cursors on one line do not indent or comment it twice.
std::vector<std::size_t> selected_lines(const CodeEditor& editor) {
  std::vector<std::size_t> lines = cursor::cursor_lines(editor.text, editor.cursors);
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

// An empty cursor stands for its whole line with the break after it; the last line has none to
// add. In "ab\ncd" offset 1 gives 0..3 and offset 4 gives 3..5.
CopyTarget copy_targets(const CodeEditor& editor, const EditorCursor& cursor) {
  buffer::ByteRange range{cursor.start(), cursor.end()};
  if (cursor.is_empty()) {
    std::size_t line = editor.text.line_of(cursor.head);
    std::size_t end = editor.text.line_end(line);
    range = {editor.text.line_start(line), end < editor.text.text().size() ? end + 1 : end};
  }
  return {range, editor.text.text().substr(range.start, range.end - range.start)};
}

std::vector<CopyTarget> collect_copy_targets(const CodeEditor& editor) {
  std::vector<CopyTarget> targets;
  for (const auto& c : by_selection_start(editor.cursors)) targets.push_back(copy_targets(editor, c));
  return targets;
}

void copy_selections(CodeEditor& editor, Context<CodeEditor>& cx) {
  std::string joined;
  bool first = true;
  for (const auto& target : collect_copy_targets(editor)) {
    if (!std::exchange(first, false)) joined += '\n';
    joined += target.text;
  }
  ulvo_gui::write_clipboard_text(cx.app(), std::move(joined));
}

// Copies before deleting, from the same targets. Two empty cursors on one line give the same range
// twice, which apply_edits merges into one.
void cut_selections(CodeEditor& editor, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  copy_selections(editor, cx);
  std::vector<TextEdit> edits;
  for (const auto& target : collect_copy_targets(editor)) edits.push_back({target.range.start, target.range.end, ""});
  apply_edits(editor, std::move(edits), false, cx);
}

void paste_text(CodeEditor& editor, std::string_view pasted, Context<CodeEditor>& cx) {
  if (editor.read_only) return;
  // `text` and `parts` are views, so `own` has to live until the edits hold their copies.
  const std::string own = editor.line_break ? with_line_breaks(pasted, *editor.line_break) : std::string();
  const std::string_view text = editor.line_break ? std::string_view(own) : pasted;
  const std::string_view separator = editor.line_break ? std::string_view(*editor.line_break) : std::string_view("\n");
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + separator.size();
  }
  std::vector<TextEdit> edits;
  // With as many parts as cursors they are handed out in text order: "a\nb" at two cursors writes
  // "a" at the upper and "b" at the lower one. With another count the whole text goes to all
  // cursors.
  if (editor.cursors.size() > 1 && parts.size() == editor.cursors.size()) {
    std::vector<EditorCursor> sorted = by_selection_start(editor.cursors);
    for (std::size_t i = 0; i < sorted.size(); ++i)
      edits.push_back({sorted[i].start(), sorted[i].end(), std::string(parts[i])});
  } else {
    edits = replace_selections(editor, text);
  }
  apply_edits(editor, std::move(edits), false, cx);
}

}  // namespace ulvo_components::editor::edit
