#pragma once
// Undo by whole states: every step restores the text and cursors the editor had before a change.
// A step keeps its state's cursors and the inverse of the edits made since, not a copy of the
// text, so that opening a step costs what the change touched rather than the size of the file.
// Typed characters less than 0.9 s apart join one step; the history counts the size of every
// text its steps restore, at most `history_limit` bytes over both lists, and drops its furthest
// steps to stay under it. An input-method composition is one step.
//
//   auto before = take_snapshot(editor);                  // before the change
//   auto inverse = buffer::inverse_edits(editor.text, edits);
//   ... apply the edits ...
//   finish_edit(editor, std::move(before), std::move(inverse), changed, /*coalescing=*/true, cx);
//   editor_undo(editor, cx);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/src/editor/buffer.h"
#include "components/src/editor/cursor.h"
#include "libs/ulvo-gui/scheduler.h"

namespace ulvo_gui {
template <class T>
class Context;
}

namespace ulvo_components::editor::state {
struct CodeEditor;
}

namespace ulvo_components::editor::prose {

inline constexpr ulvo_gui::Duration kCoalescingWindow = std::chrono::milliseconds(900);

// Edits sorted by start, not overlapping, all on one text.
using EditBatch = std::vector<buffer::TextEdit>;

// A state the history can go back to.
struct EditorSnapshot {
  // What turns the text of the state after this one (the current text, for the top of a list)
  // into this state's text: the batches are applied newest (last) first.
  std::vector<EditBatch> back;
  std::vector<cursor::EditorCursor> cursors;  // newest last
  std::size_t text_bytes = 0;                 // the size of this state's text

  bool operator==(const EditorSnapshot&) const = default;
};

struct EditHistory {
  std::vector<EditorSnapshot> undo;  // oldest first; the top is the state before the last change
  std::vector<EditorSnapshot> redo;  // the top is the next redo; the bottom the furthest ahead
  std::optional<ulvo_gui::Instant> last_record;  // of the last coalescing record
};

// Pushes `snapshot` as a new step, or folds it into the running burst of typing when coalescing
// within the window of the last record; empties redo either way.
void history_record(EditHistory& history, EditorSnapshot snapshot, bool coalescing, ulvo_gui::Instant now);
// Takes `text` back to the state on top of undo (or redo), which moves to the other list as the
// state left behind; answers that state's cursors, or none when the list is empty.
std::optional<std::vector<cursor::EditorCursor>> history_undo(EditHistory& history, buffer::TextBuffer& text,
                                                              std::vector<cursor::EditorCursor> current);
std::optional<std::vector<cursor::EditorCursor>> history_redo(EditHistory& history, buffer::TextBuffer& text,
                                                              std::vector<cursor::EditorCursor> current);
// Whether a coalescing record made at `now` would join the running burst (its snapshot unused).
bool joins_burst(const EditHistory& history, bool coalescing, ulvo_gui::Instant now);
// Drops undo's oldest, then redo's furthest snapshots while the texts of both lists come to more
// than `limit` bytes; answers how many went.
std::size_t history_trim(EditHistory& history, std::uint64_t limit);
// The text of `snapshot`, rebuilt from `current` (the text of the state after it).
std::string snapshot_text(const buffer::TextBuffer& current, const EditorSnapshot& snapshot);

using Editor = state::CodeEditor;
using EditorContext = ulvo_gui::Context<state::CodeEditor>;

// The current state as a step to come back to, before a change is applied.
EditorSnapshot take_snapshot(const Editor& editor);
// The bookkeeping after an applied edit whose inverse is `inverse`: the undo step (`before`, when
// the caller took it: not while a composition is open, nor for a keystroke that joins the burst;
// otherwise the inverse goes to the open step), the ghost text, folds past the end, `Changed` and
// the caret.
void finish_edit(Editor& editor, std::optional<EditorSnapshot> before, EditBatch inverse, bool changed, bool coalescing,
                 EditorContext& cx);
void editor_undo(Editor& editor, EditorContext& cx);
void editor_redo(Editor& editor, EditorContext& cx);
// Ends an open composition as one undo step back to the state before it began.
void commit_composition(Editor& editor, EditorContext& cx);
// Ends an open composition without a step of its own (its text stays): the states on top of both
// lists were taken against the text before it, so they take its edits in.
void end_composition_unrecorded(Editor& editor);

}  // namespace ulvo_components::editor::prose
