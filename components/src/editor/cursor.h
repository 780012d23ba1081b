#pragma once
// The code editor's cursors: each an anchor and a head (a selection when they differ) with an
// optional goal column for vertical moves; the motions, the rule that keeps a set sorted and free
// of overlaps, applying a set of edits with the cursors they leave, and the cursor changes of a
// press on the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "components/src/editor/buffer.h"

namespace ulvo_components::editor::cursor {

struct EditorCursor {
  std::optional<std::size_t> goal;  // column in chars that vertical moves aim at
  std::size_t anchor = 0;  // fixed end of the selection
  std::size_t head = 0;  // moving end, where the caret is drawn

  std::size_t start() const { return anchor < head ? anchor : head; }
  std::size_t end() const { return anchor < head ? head : anchor; }
  bool is_empty() const { return anchor == head; }

  bool operator==(const EditorCursor&) const = default;
};

// An empty cursor at `offset`.
EditorCursor cursor_at(std::size_t offset);

enum class CursorMotion : std::uint8_t {
  Left = 0,
  Right = 1,
  Up = 2,
  Down = 3,
  WordLeft = 4,
  WordRight = 5,
  LineStart = 6,
  LineEnd = 7,
  DocumentStart = 8,
  DocumentEnd = 9,
  Lines = 10,  // by the signed count given beside it
};

EditorCursor move_cursor(const buffer::TextBuffer& buffer, const EditorCursor& cursor, CursorMotion motion,
                         std::int64_t count, bool extend);

// Moves every cursor, in the same order, not normalized. With `skip_hidden`, a head that comes to
// rest on a hidden line moves again by the same motion until it leaves the hidden lines or stops
// moving; `hidden` has one flag per line.
std::vector<EditorCursor> move_cursors(const buffer::TextBuffer& buffer, const std::vector<EditorCursor>& cursors,
                                       CursorMotion motion, std::int64_t count, bool extend, bool skip_hidden,
                                       std::span<const bool> hidden);

// Sorted by selection start, overlapping and identical selections merged, and the cursor holding
// the last given one (the newest) moved to the end. An empty set stops the program.
std::vector<EditorCursor> normalize_cursors(std::vector<EditorCursor> cursors);

// The newest cursor of a set (its last); an empty set stops the program.
const EditorCursor& newest_cursor(const std::vector<EditorCursor>& cursors);

// Applies non-overlapping edits (touching ones are fine) and returns one empty cursor per edit,
// after its inserted text, in the order the edits were given. Overlapping edits stop the program.
std::vector<EditorCursor> apply_text_edits(buffer::TextBuffer& buffer, std::vector<buffer::TextEdit> edits);

// The lines each cursor's selection touches, in cursor order, duplicates kept; a non-empty
// selection ending at column 0 leaves that line out.
std::vector<std::size_t> cursor_lines(const buffer::TextBuffer& buffer, const std::vector<EditorCursor>& cursors);

// A mouse press on the text, already turned into a buffer offset by the view.
struct TextPress {
  std::size_t offset = 0;
  std::size_t click_count = 1;
  bool shift = false;
  bool alt = false;
};

struct TextPressResult {
  std::vector<EditorCursor> cursors;  // for the editor's set-cursors operation, which normalizes
  bool starts_drag_selection = false;  // a plain single press: mouse moves extend the new cursor
};

// The cursor set after a press: a double click selects the word range, a triple click the line
// with its break, shift extends the newest cursor (tested before alt), alt adds a cursor, and a
// plain press puts one cursor there.
TextPressResult cursors_after_text_press(const buffer::TextBuffer& buffer, const std::vector<EditorCursor>& cursors,
                                         const TextPress& press);

}  // namespace ulvo_components::editor::cursor
