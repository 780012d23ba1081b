/*
 * Changes cursors, folds and breakpoints while leaving the text as it is. Most cursor operations
 * build a new cursor list, hand it to state::set_cursors and then reveal the newest cursor; that
 * order matters, because the reveal works out its row from the cursors already stored. Folding is
 * tied to the cursors too: toggle_fold moves them out of the lines it hides, and newest_cursor_row
 * counts display rows rather than text lines.
 */
#include "components/src/editor/moves.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/src/editor/chars.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::moves {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::moves";

using cursor::EditorCursor;

std::string line_set(const std::set<std::size_t>& lines) { return fmt::format("{{{}}}", fmt::join(lines, ", ")); }

// Motions towards the start of the text reveal at the top edge, the others at the bottom. For
// Lines the sign of the count decides, and a count of 0 goes to the bottom.
bool reveals_at_top(CursorMotion motion, std::int64_t count) {
  switch (motion) {
    case CursorMotion::Left:
    case CursorMotion::Up:
    case CursorMotion::WordLeft:
    case CursorMotion::LineStart:
    case CursorMotion::DocumentStart: return true;
    case CursorMotion::Lines: return count < 0;
    default: return false;
  }
}

}  // namespace

void run_cursor_motion(CodeEditor& editor, CursorMotion motion, std::int64_t count, bool extend,
                       Context<CodeEditor>& cx) {
  std::vector<bool> hidden = layout::editor_hidden_lines(editor);
  // The cursor motions read the flags as a plain bool array, which a vector<bool> is not.
  std::unique_ptr<bool[]> flags(new bool[hidden.size()]);
  std::copy(hidden.begin(), hidden.end(), flags.get());
  bool vertical = motion == CursorMotion::Up || motion == CursorMotion::Down || motion == CursorMotion::Lines;
  state::set_cursors(editor,
                     cursor::move_cursors(editor.text, editor.cursors, motion, count, extend, vertical,
                                          std::span<const bool>(flags.get(), hidden.size())),
                     cx);
  reveal_newest_cursor(editor, reveals_at_top(motion, count) ? ScrollStrategy::Top : ScrollStrategy::Bottom);
  cx.notify();
}

void add_cursor_vertically(CodeEditor& editor, bool below, Context<CodeEditor>& cx) {
  std::size_t head = state::newest(editor).head;
  // The move starts from a fresh empty cursor at the head, so a selection on the newest cursor is
  // not carried to the new one.
  EditorCursor moved = cursor::move_cursor(editor.text, cursor::cursor_at(head),
                                           below ? CursorMotion::Down : CursorMotion::Up, 0, false);
  // On the first or last line the move only reaches the text's end: there is no line to add on.
  if (editor.text.line_of(moved.head) == editor.text.line_of(head)) return;
  std::vector<EditorCursor> cursors = editor.cursors;
  // The end of the list is the newest cursor's place, so a repeated call goes on from the line
  // just added.
  cursors.push_back(cursor::cursor_at(moved.head));
  state::set_cursors(editor, std::move(cursors), cx);
  reveal_newest_cursor(editor, below ? ScrollStrategy::Bottom : ScrollStrategy::Top);
  cx.notify();
}

// Works in two stages: with an empty newest cursor the first call only selects the word, and the
// next call searches for it.
void select_next_occurrence(CodeEditor& editor, Context<CodeEditor>& cx) {
  const EditorCursor& last = state::newest(editor);
  if (last.is_empty()) {
    buffer::ByteRange word = buffer::word_range_at(editor.text, last.head);
    std::vector<EditorCursor> cursors = editor.cursors;
    cursors.back() = EditorCursor{std::nullopt, word.start, word.end};
    state::set_cursors(editor, std::move(cursors), cx);
    return;
  }
  const std::string& text = editor.text.text();
  std::string_view needle = std::string_view(text).substr(last.start(), last.end() - last.start());
  // Searching from the selection's end skips overlapping matches, then the search wraps. In "ab ab
  // ab" with 0..2 selected, successive calls add 3..5 and 6..8; the next wraps to 0..2, finds it
  // already selected and stops.
  std::size_t found = text.find(needle, last.end());
  if (found == std::string::npos) found = text.find(needle);
  if (found == std::string::npos) return;
  std::size_t end = found + needle.size();
  for (const auto& c : editor.cursors)
    if (c.start() == found && c.end() == end) return;
  std::vector<EditorCursor> cursors = editor.cursors;
  cursors.push_back(EditorCursor{std::nullopt, found, end});
  state::set_cursors(editor, std::move(cursors), cx);
  reveal_newest_cursor(editor, ScrollStrategy::Bottom);
  cx.notify();
}

void select_range(CodeEditor& editor, std::size_t start, std::size_t end, Context<CodeEditor>& cx) {
  const std::string& text = editor.text.text();
  // The text's end counts as valid, which lets a caret stand after the last char. An offset inside
  // a multi-byte char does not.
  auto valid = [&](std::size_t at) { return at <= text.size() && chars::is_char_boundary(text, at); };
  if (!valid(start) || !valid(end)) {
    ulvo_base::log::error(kLogTarget, "code editor: no selection {}..{} in {} bytes", start, end, text.size());
    return;
  }
  std::vector<EditorCursor> candidate{EditorCursor{std::nullopt, start, end}};
  // Asking for the selection already in place returns before the reveal, so it does not scroll the
  // view.
  if (cursor::normalize_cursors(candidate) == editor.cursors) return;
  state::set_cursors(editor, std::move(candidate), cx);
  reveal_newest_cursor(editor, ScrollStrategy::Center);
}

void select_all(CodeEditor& editor, Context<CodeEditor>& cx) { select_range(editor, 0, editor.text.text().size(), cx); }

void collapse_cursors(CodeEditor& editor, Context<CodeEditor>& cx) {
  // The head is copied out first because set_cursors replaces the list it is read from.
  std::size_t head = state::newest(editor).head;
  editor.ghost_text.reset();
  state::set_cursors(editor, {cursor::cursor_at(head)}, cx);
}

// One call does one thing: with the chat open the cursors and the ghost text stay, and a second
// call collapses them.
void single_cursor(CodeEditor& editor, ulvo_gui::Window& window, Context<CodeEditor>& cx) {
  if (!editor.chat) {
    collapse_cursors(editor, cx);
    return;
  }
  editor.chat.reset();
  editor.focus_handle.focus(window);
  cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::ChatClosed});
  cx.notify();
}

void go_to_line(CodeEditor& editor, std::size_t line, Context<CodeEditor>& cx) {
  if (line >= editor.text.line_count()) return;
  std::size_t at = editor.text.line_start(line) + buffer::line_indent(editor.text, line);
  select_range(editor, at, at, cx);
  // select_range centres the row, or does nothing when the caret is already there. This second
  // reveal puts the line at the top in both cases.
  reveal_newest_cursor(editor, ScrollStrategy::Top);
  cx.notify();
}

std::size_t newest_cursor_row(const CodeEditor& editor) {
  std::size_t line = editor.text.line_of(state::newest(editor).head);
  std::size_t above = editor.paint_metrics.rows_above;
  // Typing in a large file asks for this at every key: skip building the rows when they are
  // exactly the lines.
  if (layout::rows_are_lines(editor)) return line + above;
  std::vector<layout::DisplayRow> rows = layout::build_display_rows(editor.text, layout::editor_hidden_lines(editor), editor);
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (rows[i].kind == layout::DisplayRowKind::Line && rows[i].a <= line) return i + above;
  }
  return above;
}

void reveal_newest_cursor(const CodeEditor& editor, ScrollStrategy strategy) {
  editor.scroll_handle.scroll_to_item(newest_cursor_row(editor), strategy);
}

void toggle_fold(CodeEditor& editor, std::size_t line, Context<CodeEditor>& cx) {
  // Unfolding comes before the ranges are computed, so a fold can still be opened when edits have
  // left its line without a foldable range.
  if (editor.folds.contains(line)) {
    editor.folds.erase(line);
  } else {
    std::vector<buffer::FoldRange> ranges = buffer::indent_fold_ranges(editor.text);
    auto range = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.start_line == line; });
    if (range == ranges.end()) return;
    // A cursor in the body would be hidden: it waits at the end of the header line instead.
    std::size_t header_end = editor.text.line_end(line);
    std::vector<EditorCursor> cursors = editor.cursors;
    for (auto& c : cursors) {
      std::size_t head_line = editor.text.line_of(c.head);
      if (head_line > range->start_line && head_line <= range->last_line) c = cursor::cursor_at(header_end);
    }
    // Several cursors may have landed on the same header end, so the list is normalized again
    // before it is stored.
    editor.cursors = cursor::normalize_cursors(std::move(cursors));
    editor.folds.insert(line);
  }
  ulvo_base::log::info(kLogTarget, "code editor: folded {}", line_set(editor.folds));
  cx.notify();
}

void fold_at_cursor(CodeEditor& editor, Context<CodeEditor>& cx) {
  std::size_t line = editor.text.line_of(state::newest(editor).head);
  std::vector<buffer::FoldRange> ranges = buffer::indent_fold_ranges(editor.text);
  // The search runs from the back and relies on inner ranges being listed after the outer ones
  // that contain them. When the innermost range is already folded nothing happens; the fold does
  // not spread to the outer range.
  auto inner = std::find_if(ranges.rbegin(), ranges.rend(),
                            [&](const auto& r) { return r.start_line <= line && line <= r.last_line; });
  if (inner == ranges.rend() || editor.folds.contains(inner->start_line)) return;
  toggle_fold(editor, inner->start_line, cx);
}

void unfold_at_cursor(CodeEditor& editor, Context<CodeEditor>& cx) {
  std::size_t line = editor.text.line_of(state::newest(editor).head);
  // Only a cursor on the header line itself unfolds, which is where toggle_fold leaves the cursors
  // it moves.
  if (editor.folds.contains(line)) toggle_fold(editor, line, cx);
}

void toggle_breakpoint(CodeEditor& editor, std::size_t line, Context<CodeEditor>& cx) {
  // erase answers 0 when the line had no breakpoint, and only then is one inserted.
  if (!editor.breakpoints.erase(line)) editor.breakpoints.insert(line);
  ulvo_base::log::info(kLogTarget, "code editor: breakpoints {}", line_set(editor.breakpoints));
  cx.notify();
}

}  // namespace ulvo_components::editor::moves
