/*
 * Works out cursor sets for motions, edits and mouse presses; the functions return new cursors,
 * and only `apply_text_edits` changes the buffer. The newest cursor is the last of a set:
 * `normalize_cursors` restores that position after sorting, and `newest_cursor` and the shift
 * press rely on it. Moves and presses can leave cursors overlapping or out of order, so their
 * results need normalizing before they are kept. Broken preconditions that are checked here stop
 * the program instead of returning an error.
 */
#include "components/src/editor/cursor.h"

#include <algorithm>
#include <numeric>

#include "libs/ulvo-base/panic.h"

namespace ulvo_components::editor::cursor {
namespace {

using buffer::TextBuffer;
using buffer::TextEdit;

bool is_vertical(CursorMotion motion) {
  return motion == CursorMotion::Up || motion == CursorMotion::Down || motion == CursorMotion::Lines;
}

EditorCursor move_vertically(const TextBuffer& buffer, const EditorCursor& cursor, CursorMotion motion,
                             std::int64_t count, bool extend) {
  buffer::LineCol at = buffer::line_col_at(buffer, cursor.head);
  // The goal outlives short lines: starting at column 10 and passing a line of 3 chars, it stays
  // 10, so the next line is again asked for column 10.
  std::size_t column = cursor.goal.value_or(at.column);
  std::int64_t step = motion == CursorMotion::Up ? -1 : motion == CursorMotion::Down ? 1 : count;
  std::int64_t line = static_cast<std::int64_t>(at.line);
  std::size_t head;
  if (step < -line) {
    head = 0;
  } else if (step >= static_cast<std::int64_t>(buffer.line_count()) - line) {
    head = buffer.text().size();
  } else {
    head = buffer::offset_at(buffer, static_cast<std::size_t>(line + step), column);
  }
  // The goal is stored even when the move was stopped at either end of the text, so moving back
  // aims at the old column.
  return {column, extend ? cursor.anchor : head, head};
}

std::size_t line_start_target(const TextBuffer& buffer, std::size_t head) {
  std::size_t line = buffer.line_of(head);
  std::size_t start = buffer.line_start(line);
  std::size_t first_non_blank = start + buffer::line_indent(buffer, line);
  // Toggles between the indentation and the line's start: with an indent of 4, a head at column 10
  // goes to 4, then to 0, then to 4 again.
  return head == first_non_blank ? start : first_non_blank;
}

std::size_t horizontal_target(const TextBuffer& buffer, std::size_t head, CursorMotion motion) {
  switch (motion) {
    case CursorMotion::Left:
      return buffer::prev_char_boundary(buffer, head);
    case CursorMotion::Right:
      return buffer::next_char_boundary(buffer, head);
    case CursorMotion::WordLeft:
      return buffer::word_left(buffer, head);
    case CursorMotion::WordRight:
      return buffer::word_right(buffer, head);
    case CursorMotion::LineStart:
      return line_start_target(buffer, head);
    case CursorMotion::LineEnd:
      return buffer.line_end(buffer.line_of(head));
    case CursorMotion::DocumentStart:
      return 0;
    case CursorMotion::DocumentEnd:
      return buffer.text().size();
    case CursorMotion::Up:
    case CursorMotion::Down:
    case CursorMotion::Lines:
      break;
  }
  ulvo_base::fatal("a vertical motion has no horizontal target");
}

// Grows `into` to cover `other` too, keeping the direction of `into`.
void merge_into(EditorCursor& into, const EditorCursor& other) {
  // `into` already has the smaller start because `normalize_cursors` visits cursors by ascending
  // start, so only the ends are compared. A backward selection with anchor 8 and head 2, merged
  // with 5 to 12, becomes anchor 12 and head 2.
  std::size_t start = into.start();
  std::size_t end = std::max(into.end(), other.end());
  bool backward = into.head < into.anchor;
  into.goal.reset();
  into.anchor = backward ? end : start;
  into.head = backward ? start : end;
}

}  // namespace

EditorCursor cursor_at(std::size_t offset) { return {std::nullopt, offset, offset}; }

EditorCursor move_cursor(const TextBuffer& buffer, const EditorCursor& cursor, CursorMotion motion,
                         std::int64_t count, bool extend) {
  if (is_vertical(motion)) return move_vertically(buffer, cursor, motion, count, extend);
  // Without extending, Left and Right collapse a selection to its near side and go no further. The
  // other horizontal motions start from the head even when there is a selection.
  if (!extend && !cursor.is_empty()) {
    if (motion == CursorMotion::Left) return cursor_at(cursor.start());
    if (motion == CursorMotion::Right) return cursor_at(cursor.end());
  }
  std::size_t head = horizontal_target(buffer, cursor.head, motion);
  return {std::nullopt, extend ? cursor.anchor : head, head};
}

std::vector<EditorCursor> move_cursors(const TextBuffer& buffer, const std::vector<EditorCursor>& cursors,
                                       CursorMotion motion, std::int64_t count, bool extend, bool skip_hidden,
                                       std::span<const bool> hidden) {
  std::vector<EditorCursor> moved;
  moved.reserve(cursors.size());
  for (const EditorCursor& cursor : cursors) {
    EditorCursor next = move_cursor(buffer, cursor, motion, count, extend);
    while (skip_hidden) {
      std::size_t line = buffer.line_of(next.head);
      if (line >= hidden.size()) ulvo_base::fatal("hidden line flags have one entry per line");
      if (!hidden[line]) break;
      // The whole motion is repeated, count included: a move by 20 lines that lands on a hidden
      // line goes 20 further, not to the nearest visible line.
      EditorCursor again = move_cursor(buffer, next, motion, count, extend);
      // The head can move no further, for example at the end of the text, so the cursor stays on
      // the hidden line.
      if (again.head == next.head) break;
      next = again;
    }
    moved.push_back(next);
  }
  return moved;
}

std::vector<EditorCursor> normalize_cursors(std::vector<EditorCursor> cursors) {
  if (cursors.empty()) ulvo_base::fatal("an editor keeps at least one cursor");
  std::size_t newest = cursors.size() - 1;
  // Sorts indices instead of the cursors themselves, so that the last given one can still be
  // recognised afterwards.
  std::vector<std::size_t> order(cursors.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return cursors[a].start() < cursors[b].start(); });
  std::vector<EditorCursor> merged;
  merged.reserve(cursors.size());
  std::size_t newest_at = 0;
  for (std::size_t index : order) {
    const EditorCursor& cursor = cursors[index];
    bool overlaps = false;
    if (!merged.empty()) {
      const EditorCursor& last = merged.back();
      // Touching selections such as 2 to 5 and 5 to 8 stay apart. The second test is for identical
      // empty cursors, which the strict comparison would miss.
      overlaps = cursor.start() < last.end() || (cursor.start() == last.start() && cursor.end() == last.end());
    }
    if (overlaps) {
      merge_into(merged.back(), cursor);
    } else {
      merged.push_back(cursor);
    }
    // Recorded after the merge, so a newest cursor that was absorbed is represented by the one
    // that absorbed it.
    if (index == newest) newest_at = merged.size() - 1;
  }
  // Moves one element to the end and keeps the order of the others: A, N, B, C becomes A, B, C, N.
  // The result is therefore sorted except for its last cursor.
  std::rotate(merged.begin() + static_cast<std::ptrdiff_t>(newest_at),
              merged.begin() + static_cast<std::ptrdiff_t>(newest_at) + 1, merged.end());
  return merged;
}

const EditorCursor& newest_cursor(const std::vector<EditorCursor>& cursors) {
  if (cursors.empty()) ulvo_base::fatal("an editor keeps a cursor");
  return cursors.back();
}

std::vector<EditorCursor> apply_text_edits(TextBuffer& buffer, std::vector<TextEdit> edits) {
  std::vector<std::size_t> order(edits.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return edits[a].start < edits[b].start; });
  // Once sorted by start, comparing neighbours is enough to find an overlap. An edit may start
  // exactly where the previous one ends.
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (edits[order[i]].start < edits[order[i - 1]].end) ulvo_base::fatal("edits do not overlap");
  }
  std::vector<EditorCursor> cursors(edits.size());
  // Signed on purpose: deletions before an edit shift it left.
  std::int64_t shift = 0;
  for (std::size_t index : order) {
    const TextEdit& edit = edits[index];
    std::int64_t inserted = static_cast<std::int64_t>(edit.text.size());
    std::int64_t removed = static_cast<std::int64_t>(edit.end) - static_cast<std::int64_t>(edit.start);
    // Positions are worked out in final coordinates before the buffer changes. Replacing 2 to 4
    // with "abc" puts a cursor at 5 and leaves a shift of 1, so inserting "x" at 6 puts the next
    // one at 6 + 1 + 1 = 8.
    cursors[index] = cursor_at(static_cast<std::size_t>(static_cast<std::int64_t>(edit.start) + inserted + shift));
    shift += inserted - removed;
  }
  // Goes from the last edit to the first, so that the offsets of the edits still to come remain
  // valid in the changed buffer.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const TextEdit& edit = edits[*it];
    buffer::replace_range(buffer, edit.start, edit.end, edit.text);
  }
  return cursors;
}

std::vector<std::size_t> cursor_lines(const TextBuffer& buffer, const std::vector<EditorCursor>& cursors) {
  std::vector<std::size_t> lines;
  for (const EditorCursor& cursor : cursors) {
    std::size_t first = buffer.line_of(cursor.start());
    buffer::LineCol end = buffer::line_col_at(buffer, cursor.end());
    std::size_t last = end.line;
    if (!cursor.is_empty() && end.column == 0 && last > first) --last;
    for (std::size_t line = first; line <= last; ++line) lines.push_back(line);
  }
  return lines;
}

TextPressResult cursors_after_text_press(const TextBuffer& buffer, const std::vector<EditorCursor>& cursors,
                                         const TextPress& press) {
  // Click counts are tested before the modifiers, so double and triple clicks replace the whole
  // set even with shift or alt held.
  if (press.click_count == 2) {
    buffer::ByteRange word = buffer::word_range_at(buffer, press.offset);
    return {{{std::nullopt, word.start, word.end}}, false};
  }
  if (press.click_count >= 3) {
    std::size_t line = buffer.line_of(press.offset);
    // One char beyond the line's end takes in the line break.
    std::size_t end = buffer::next_char_boundary(buffer, buffer.line_end(line));
    return {{{std::nullopt, buffer.line_start(line), end}}, false};
  }
  if (press.shift) {
    std::vector<EditorCursor> extended = cursors;
    EditorCursor newest = newest_cursor(extended);
    // Only the newest head moves; its anchor and the other cursors stay, and the goal is dropped
    // because the press sets a new column.
    extended.back() = {std::nullopt, newest.anchor, press.offset};
    return {extended, false};
  }
  if (press.alt) {
    std::vector<EditorCursor> added = cursors;
    added.push_back(cursor_at(press.offset));
    return {added, false};
  }
  return {{cursor_at(press.offset)}, true};
}

}  // namespace ulvo_components::editor::cursor
