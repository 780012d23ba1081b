/*
 * Keeps undo and redo as chains of inverse edits, in which each step holds the way back from the
 * state after it. finish_edit and commit_composition feed the undo list, and step moves a state
 * from one list to the other while building the opposite way back. The top step of each list is
 * relative to the current text, so any edit that opens no step of its own must still be added to
 * the tops that remain. The lists are trimmed to the byte limit after each recorded change, undo
 * or redo.
 */
#include "components/src/editor/prose.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "components/src/editor/state.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_components::editor::prose {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::prose";

// Applies a step's batches to `text`, newest first, and answers the batches of the way back: in
// the same newest-first order they turn the new text into the old one again.
std::vector<EditBatch> apply_back(buffer::TextBuffer& text, const std::vector<EditBatch>& back) {
  std::vector<EditBatch> forth;
  forth.reserve(back.size());
  for (auto batch = back.rbegin(); batch != back.rend(); ++batch) {
    // The inverse must be taken before the batch is applied, as it needs the text the batch is
    // about to replace. For batches A, B this applies B then A and collects their inverses in that
    // order, so going back undoes A first.
    forth.push_back(buffer::inverse_edits(text, *batch));
    buffer::apply_sorted_edits(text, *batch);
  }
  return forth;
}

// Edits newer than a step's own go after its batches, so that they are undone first.
void append_batches(EditorSnapshot& step, std::vector<EditBatch> newer) {
  step.back.insert(step.back.end(), std::make_move_iterator(newer.begin()), std::make_move_iterator(newer.end()));
}

// Undo and redo share this with the lists swapped: the top of `from` is restored, and the state
// left behind goes on `to`.
std::optional<std::vector<cursor::EditorCursor>> step(std::vector<EditorSnapshot>& from,
                                                      std::vector<EditorSnapshot>& to,
                                                      std::optional<ulvo_gui::Instant>& last_record,
                                                      buffer::TextBuffer& text,
                                                      std::vector<cursor::EditorCursor> current) {
  if (from.empty()) return std::nullopt;
  EditorSnapshot target = std::move(from.back());
  from.pop_back();
  // The size belongs to the state being left, so it is read before apply_back changes the text.
  EditorSnapshot left{.back = {}, .cursors = std::move(current), .text_bytes = text.text().size()};
  left.back = apply_back(text, target.back);
  to.push_back(std::move(left));
  // Typing after an undo or redo opens a new step instead of joining the old burst.
  last_record.reset();
  return std::move(target.cursors);
}

void trim_and_log(Editor& editor) {
  std::size_t dropped = history_trim(editor.history, editor.history_limit);
  if (dropped > 0) ulvo_base::log::info(kLogTarget, "code editor: {} far undo steps dropped", dropped);
}

}  // namespace

void end_composition_unrecorded(Editor& editor) {
  auto composition = std::exchange(editor.composition_snapshot, std::nullopt);
  if (!composition) return;
  // Redo gets a copy because undo takes the batches by move afterwards.
  if (!editor.history.redo.empty()) append_batches(editor.history.redo.back(), composition->back);
  if (!editor.history.undo.empty()) append_batches(editor.history.undo.back(), std::move(composition->back));
}

namespace {

void undo_or_redo(Editor& editor, EditorContext& cx, bool undo) {
  if (editor.read_only) return;
  EditHistory& history = editor.history;
  // An empty list returns before the composition is touched, and also guarantees that the cursors
  // dereferenced below exist.
  if ((undo ? history.undo : history.redo).empty()) return;
  // This has to come before the step: the batches on top of the list lead back from the current
  // text only once the composition's edits are among them.
  end_composition_unrecorded(editor);
  auto cursors = undo ? history_undo(history, editor.text, editor.cursors)
                      : history_redo(history, editor.text, editor.cursors);
  editor.cursors = std::move(*cursors);
  editor.marked_range.reset();
  state::clear_layout_caches(editor);
  cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::Changed});
  state::restart_caret_blink(editor, cx);
  // A step can raise the total, since undoing a large paste swaps a small text on undo for a large
  // one on redo.
  trim_and_log(editor);
}

}  // namespace

bool joins_burst(const EditHistory& history, bool coalescing, ulvo_gui::Instant now) {
  // The window is strict: a record exactly 900 ms after the last one opens a new step.
  return coalescing && history.last_record && now - *history.last_record < kCoalescingWindow;
}

void history_record(EditHistory& history, EditorSnapshot snapshot, bool coalescing, ulvo_gui::Instant now) {
  // A snapshot that joins the burst gives only its batches; its cursors and size are dropped, as
  // the step restores the state before the first keystroke.
  if (!joins_burst(history, coalescing, now)) history.undo.push_back(std::move(snapshot));
  else if (!history.undo.empty()) append_batches(history.undo.back(), std::move(snapshot.back));
  if (coalescing) history.last_record = now;
  else history.last_record.reset();
  history.redo.clear();
}

std::optional<std::vector<cursor::EditorCursor>> history_undo(EditHistory& history, buffer::TextBuffer& text,
                                                              std::vector<cursor::EditorCursor> current) {
  return step(history.undo, history.redo, history.last_record, text, std::move(current));
}

std::optional<std::vector<cursor::EditorCursor>> history_redo(EditHistory& history, buffer::TextBuffer& text,
                                                              std::vector<cursor::EditorCursor> current) {
  return step(history.redo, history.undo, history.last_record, text, std::move(current));
}

std::size_t history_trim(EditHistory& history, std::uint64_t limit) {
  std::uint64_t size = 0;
  for (const auto& s : history.undo) size += s.text_bytes;
  for (const auto& s : history.redo) size += s.text_bytes;
  // `size` is shared by both passes, so redo loses steps only if dropping undo's was not enough.
  // With a limit of 100, undo sizes 60 and 50 and redo 40 make 150; dropping the 60 leaves 90 and
  // redo stays whole. Taking steps from the bottom breaks no chain, because no remaining step is
  // rebuilt from them.
  auto count_from_bottom = [&](const std::vector<EditorSnapshot>& list) {
    std::size_t n = 0;
    while (n < list.size() && size > limit) size -= list[n++].text_bytes;
    return n;
  };
  std::size_t from_undo = count_from_bottom(history.undo);
  std::size_t from_redo = count_from_bottom(history.redo);
  history.undo.erase(history.undo.begin(), history.undo.begin() + static_cast<std::ptrdiff_t>(from_undo));
  history.redo.erase(history.redo.begin(), history.redo.begin() + static_cast<std::ptrdiff_t>(from_redo));
  return from_undo + from_redo;
}

std::string snapshot_text(const buffer::TextBuffer& current, const EditorSnapshot& snapshot) {
  if (snapshot.back.empty()) return current.text();
  // apply_back edits in place, so it works on a copy.
  buffer::TextBuffer text = current;
  apply_back(text, snapshot.back);
  return text.text();
}

EditorSnapshot take_snapshot(const Editor& editor) {
  return EditorSnapshot{.back = {}, .cursors = editor.cursors, .text_bytes = editor.text.text().size()};
}

void finish_edit(Editor& editor, std::optional<EditorSnapshot> before, EditBatch inverse, bool changed, bool coalescing,
                 EditorContext& cx) {
  // An edit that changed nothing opens no step and keeps redo.
  if (!changed) {
    state::restart_caret_blink(editor, cx);
    return;
  }
  // While a composition is open its edits gather in its own snapshot, and the history stays
  // untouched until the composition ends.
  if (editor.composition_snapshot) {
    editor.composition_snapshot->back.push_back(std::move(inverse));
  } else {
    ulvo_gui::Instant now = cx.app().now();
    if (before) {
      before->back.push_back(std::move(inverse));
      history_record(editor.history, std::move(*before), coalescing, now);
    } else {
      // A keystroke inside the burst: the step stays the one its first keystroke made.
      if (!editor.history.undo.empty()) editor.history.undo.back().back.push_back(std::move(inverse));
      // Each keystroke moves the window on, so a burst may last far longer than 900 ms as long as
      // no pause reaches that.
      editor.history.last_record = now;
      editor.history.redo.clear();
    }
    trim_and_log(editor);
  }
  editor.ghost_text.reset();
  std::size_t lines = editor.text.line_count();
  // Line indices end at lines - 1: with 10 lines left, folds at 10 and beyond go.
  editor.folds.erase(editor.folds.lower_bound(lines), editor.folds.end());
  cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::Changed});
  state::restart_caret_blink(editor, cx);
}

void editor_undo(Editor& editor, EditorContext& cx) { undo_or_redo(editor, cx, true); }
void editor_redo(Editor& editor, EditorContext& cx) { undo_or_redo(editor, cx, false); }

void commit_composition(Editor& editor, EditorContext& cx) {
  auto snapshot = std::exchange(editor.composition_snapshot, std::nullopt);
  if (!snapshot) return;
  // Comparing sizes first avoids rebuilding the old text in most cases. A composition that ended
  // where it began leaves no step, and the existing steps still fit the text.
  if (snapshot->text_bytes == editor.text.text().size() && snapshot_text(editor.text, *snapshot) == editor.text.text())
    return;
  // Recording without coalescing also clears the last record time, so the next typed char starts a
  // step of its own.
  history_record(editor.history, std::move(*snapshot), false, cx.app().now());
  trim_and_log(editor);
}

}  // namespace ulvo_components::editor::prose
