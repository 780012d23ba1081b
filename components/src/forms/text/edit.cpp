/*
 * Turns caret moves, selections, deletions and clipboard commands into changes of a text input.
 * Most commands first compute a target offset from the head, by grapheme, word, line or drawn row,
 * and then collapse the selection to it, extend the selection to it or erase up to it. Vertical
 * moves depend on the layout of the last prepaint; the other targets come from the text alone.
 * Text changes here go through `text_input_replace` without coalescing, so each is its own undo
 * step.
 */
#include "components/src/forms/text/edit.h"

#include <algorithm>
#include <optional>
#include <string>

#include "components/src/forms/text/element.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/text_boundaries.h"

namespace ulvo_components::forms::text::edit {

namespace {

// Segments of nothing but whitespace are passed over by word moves; a segment of punctuation
// counts as a stop.
bool is_word_stop(std::string_view text, const ulvo_gui::WordSegment& segment) {
  return !ulvo_base::trim_unicode_whitespace(text.substr(segment.start, segment.end - segment.start)).empty();
}

// Replaces `range` by nothing as its own undo step.
void erase(TextInput& input, ByteRange range, TextInputContext& cx) { text_input_replace(input, range, "", false, cx); }

std::string selected_text(const TextInput& input) {
  return input.text.substr(input.selection.start, input.selection.end - input.selection.start);
}

}  // namespace

// ---- Positions

std::size_t prev_grapheme_boundary(std::string_view text, std::size_t p) {
  auto boundaries = ulvo_gui::grapheme_boundaries(text);
  // Finds the first boundary at or after `p` and steps back one. With boundaries 0, 1, 4, 5 and
  // `p` 4 the result is 1; a `p` of 2, inside a cluster, also gives 1, and 0 stays 0.
  auto after = std::lower_bound(boundaries.begin(), boundaries.end(), p);
  return after == boundaries.begin() ? 0 : *std::prev(after);
}

std::size_t next_grapheme_boundary(std::string_view text, std::size_t p) {
  auto boundaries = ulvo_gui::grapheme_boundaries(text);
  // Strictly after `p`, so a caret already on a boundary moves on: with boundaries 0, 1, 4, 5, a
  // `p` of 1 gives 4. At the end of the text it stays there.
  auto after = std::upper_bound(boundaries.begin(), boundaries.end(), p);
  return after == boundaries.end() ? text.size() : *after;
}

std::size_t word_start_before(std::string_view text, std::size_t p) {
  std::size_t found = 0;
  for (const auto& segment : ulvo_gui::word_segments(text)) {
    // Segments come in text order, so the last stop seen before the break is the nearest. In "foo
    // bar", 7 and 5 both give 4, and 4 gives 0 because the space between is no stop.
    if (segment.start >= p) break;
    if (is_word_stop(text, segment)) found = segment.start;
  }
  return found;
}

std::size_t word_end_after(std::string_view text, std::size_t p) {
  for (const auto& segment : ulvo_gui::word_segments(text)) {
    // In "foo bar", 3 gives 7: "foo" ends at 3, not past it, and the space is no stop. With only
    // whitespace left, the end of the text is the target.
    if (segment.end > p && is_word_stop(text, segment)) return segment.end;
  }
  return text.size();
}

std::size_t line_start(std::string_view text, std::size_t p) {
  // Without this, `p - 1` would wrap and the search would cover the whole text. In "ab\ncd", 4
  // gives 3, and 2, just before the feed, gives 0.
  if (p == 0) return 0;
  std::size_t feed = text.rfind('\n', p - 1);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

std::size_t line_end(std::string_view text, std::size_t p) {
  // A caret right before a line feed stays put, since the search includes `p`. Lines here run
  // between feeds, so Home and End ignore wrapped rows.
  std::size_t feed = text.find('\n', p);
  return feed == std::string_view::npos ? text.size() : feed;
}

std::size_t vertical_target(const TextInput& input, Vertical direction) {
  std::size_t head = input.head();
  // Before the first layout there are no rows to move between, so the head stays where it is.
  if (!input.last_layout) return head;
  const TextInputLayout& layout = *input.last_layout;
  ulvo_gui::Point caret{0, 0};
  // The lines of a placeholder layout are not the input's text, so the head cannot be looked up in
  // them and the caret is taken to be at the origin.
  if (!layout.placeholder) {
    auto placed = element::place_offset(layout, element::drawn_offset(input, head));
    if (!placed) return head;
    caret = *placed;
  }
  float lh = layout.line_height;
  // Aims at the middle of the neighbouring row, away from its edges. With a line height of 20 and
  // the caret at 40, down looks at 70 and up at 30.
  float target_y = caret.y + lh / 2 + (direction == Vertical::Down ? lh : -lh);
  // Up from the first row goes to the start of the text: with a caret at 0 and a line height of 20
  // the target is -10.
  if (target_y < 0) return 0;
  // The hit is an offset in the drawn text, which has to be mapped back because a masked input
  // draws bullets.
  return element::text_offset(input, element::drawn_index_for_content_point(layout, {caret.x, target_y}));
}

// ---- The selection

void collapse_to(TextInput& input, std::size_t p, TextInputContext& cx) {
  input.selection = {p, p};
  input.selection_reversed = false;
  restart_cursor_blink(input, cx);
}

void extend_to(TextInput& input, std::size_t p, TextInputContext& cx) {
  // Only the head moves; the anchor stays. Extending {3, 7} to 1 first gives {3, 1}, which is
  // swapped to {1, 3} and marked reversed, so the head is 1 and the anchor still 3.
  if (input.selection_reversed) input.selection.start = p;
  else input.selection.end = p;
  if (input.selection.end < input.selection.start) {
    std::swap(input.selection.start, input.selection.end);
    input.selection_reversed = !input.selection_reversed;
  }
  restart_cursor_blink(input, cx);
}

// ---- Moves

void move_left(TextInput& input, TextInputContext& cx) {
  // With a selection, the key only collapses it to its left edge and does not step a further
  // cluster; `move_right` does the same at the right edge.
  std::size_t to = input.selection_empty() ? prev_grapheme_boundary(input.text, input.head()) : input.selection.start;
  collapse_to(input, to, cx);
}

void move_right(TextInput& input, TextInputContext& cx) {
  std::size_t to = input.selection_empty() ? next_grapheme_boundary(input.text, input.head()) : input.selection.end;
  collapse_to(input, to, cx);
}

void move_up(TextInput& input, TextInputContext& cx) { collapse_to(input, vertical_target(input, Vertical::Up), cx); }

void move_down(TextInput& input, TextInputContext& cx) {
  // A single-line input has no row below: down goes to the end, as in native fields.
  std::size_t to = input.multi_line() ? vertical_target(input, Vertical::Down) : input.text.size();
  collapse_to(input, to, cx);
}

void select_left(TextInput& input, TextInputContext& cx) {
  extend_to(input, prev_grapheme_boundary(input.text, input.head()), cx);
}
void select_right(TextInput& input, TextInputContext& cx) {
  extend_to(input, next_grapheme_boundary(input.text, input.head()), cx);
}
void select_up(TextInput& input, TextInputContext& cx) { extend_to(input, vertical_target(input, Vertical::Up), cx); }
void select_down(TextInput& input, TextInputContext& cx) {
  extend_to(input, vertical_target(input, Vertical::Down), cx);
}

// Word moves start from the head even when there is a selection, unlike the plain left and right
// moves.
void word_left(TextInput& input, TextInputContext& cx) { collapse_to(input, word_start_before(input.text, input.head()), cx); }
void word_right(TextInput& input, TextInputContext& cx) { collapse_to(input, word_end_after(input.text, input.head()), cx); }
void select_word_left(TextInput& input, TextInputContext& cx) {
  extend_to(input, word_start_before(input.text, input.head()), cx);
}
void select_word_right(TextInput& input, TextInputContext& cx) {
  extend_to(input, word_end_after(input.text, input.head()), cx);
}

void home(TextInput& input, TextInputContext& cx) { collapse_to(input, line_start(input.text, input.head()), cx); }
void end(TextInput& input, TextInputContext& cx) { collapse_to(input, line_end(input.text, input.head()), cx); }
void select_home(TextInput& input, TextInputContext& cx) { extend_to(input, line_start(input.text, input.head()), cx); }
void select_end(TextInput& input, TextInputContext& cx) { extend_to(input, line_end(input.text, input.head()), cx); }

void select_all(TextInput& input, TextInputContext& cx) {
  input.selection = {0, input.text.size()};
  input.selection_reversed = false;
  cx.notify();
}

// ---- Deletions

void backspace(TextInput& input, TextInputContext& cx) {
  // The range is passed by value, so it stays fixed while the edit rewrites `input.selection`.
  if (!input.selection_empty()) return erase(input, input.selection, cx);
  std::size_t head = input.head();
  // Removes a whole grapheme cluster, which may be several characters. At the start of the text
  // the range is empty and the edit returns without an undo step or event.
  erase(input, {prev_grapheme_boundary(input.text, head), head}, cx);
}

void delete_next(TextInput& input, TextInputContext& cx) {
  if (!input.selection_empty()) return erase(input, input.selection, cx);
  std::size_t head = input.head();
  erase(input, {head, next_grapheme_boundary(input.text, head)}, cx);
}

void delete_word_left(TextInput& input, TextInputContext& cx) {
  if (!input.selection_empty()) return erase(input, input.selection, cx);
  std::size_t head = input.head();
  // Whitespace between the word and the head goes too: in "foo bar " with the head at 8, the range
  // is 4 to 8.
  erase(input, {word_start_before(input.text, head), head}, cx);
}

// ---- Clipboard

void copy(const TextInput& input, ulvo_gui::App& app) {
  // Masked text is kept off the clipboard, where it would be readable.
  if (input.selection_empty() || input.masked) return;
  ulvo_gui::write_clipboard_text(app, selected_text(input));
}

void cut(TextInput& input, TextInputContext& cx) {
  // The same condition as in `copy`, so that nothing is deleted that was not copied. The write has
  // to come before `erase`, which removes the selected text.
  if (input.selection_empty() || input.masked) return;
  ulvo_gui::write_clipboard_text(cx.app(), selected_text(input));
  erase(input, input.selection, cx);
}

void paste(TextInput& input, TextInputContext& cx) {
  if (auto text = ulvo_gui::read_clipboard_text(cx.app())) insert_text(input, *text, cx);
}

void insert_text(TextInput& input, std::string_view text, TextInputContext& cx) {
  text_input_replace(input, input.selection, text, false, cx);
}

void newline(TextInput& input, TextInputContext& cx) {
  // The check is needed here because the line-break rule would otherwise insert a space into a
  // single-line input.
  if (input.multi_line()) text_input_replace(input, input.selection, "\n", false, cx);
}

}  // namespace ulvo_components::forms::text::edit
