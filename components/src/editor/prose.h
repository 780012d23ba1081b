#pragma once
// Undo by whole-text snapshots: before a change the editor keeps a copy of its text and cursors,
// and undo swaps the current state for the stored one. Typed characters less than 0.9 s apart
// join one step; the history holds at most `history_limit` bytes of text over both lists and
// drops its furthest steps to stay under it. An input-method composition is one step.
//
//   finish_edit(editor, std::move(before), /*coalescing=*/true, cx);  // after every applied edit
//   editor_undo(editor, cx);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct EditorSnapshot {
  std::string text;
  std::vector<cursor::EditorCursor> cursors;  // newest last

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
// The snapshot to restore (the current one goes onto the other list), or none.
std::optional<EditorSnapshot> history_undo(EditHistory& history, EditorSnapshot current);
std::optional<EditorSnapshot> history_redo(EditHistory& history, EditorSnapshot current);
// Drops undo's oldest, then redo's furthest snapshots while both lists hold more than `limit`
// bytes of text; answers how many went.
std::size_t history_trim(EditHistory& history, std::uint64_t limit);

using Editor = state::CodeEditor;
using EditorContext = ulvo_gui::Context<state::CodeEditor>;

EditorSnapshot take_snapshot(const Editor& editor);
// The bookkeeping after an applied edit: the undo step (none while a composition is open), the
// ghost text, folds past the end, `Changed` and the caret.
void finish_edit(Editor& editor, EditorSnapshot before, bool coalescing, EditorContext& cx);
void restore_snapshot(Editor& editor, EditorSnapshot snapshot, EditorContext& cx);
void editor_undo(Editor& editor, EditorContext& cx);
void editor_redo(Editor& editor, EditorContext& cx);
// Ends an open composition as one undo step back to the state before it began.
void commit_composition(Editor& editor, EditorContext& cx);

}  // namespace ulvo_components::editor::prose
