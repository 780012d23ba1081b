#include "components/src/editor/prose.h"

#include <algorithm>
#include <utility>

#include "components/src/editor/state.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_components::editor::prose {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::prose";

std::optional<EditorSnapshot> step(std::vector<EditorSnapshot>& from, std::vector<EditorSnapshot>& to,
                                   std::optional<ulvo_gui::Instant>& last_record, EditorSnapshot current) {
  if (from.empty()) return std::nullopt;
  EditorSnapshot target = std::move(from.back());
  from.pop_back();
  to.push_back(std::move(current));
  last_record.reset();
  return target;
}

void trim_and_log(Editor& editor) {
  std::size_t dropped = history_trim(editor.history, editor.history_limit);
  if (dropped > 0) ulvo_base::log::info(kLogTarget, "code editor: {} far undo steps dropped", dropped);
}

void undo_or_redo(Editor& editor, EditorContext& cx, bool undo) {
  if (editor.read_only) return;
  EditorSnapshot current = take_snapshot(editor);
  auto target = undo ? history_undo(editor.history, std::move(current)) : history_redo(editor.history, std::move(current));
  if (!target) return;
  restore_snapshot(editor, std::move(*target), cx);
  trim_and_log(editor);
}

}  // namespace

void history_record(EditHistory& history, EditorSnapshot snapshot, bool coalescing, ulvo_gui::Instant now) {
  bool joins = coalescing && history.last_record && now - *history.last_record < kCoalescingWindow;
  if (!joins) history.undo.push_back(std::move(snapshot));
  if (coalescing) history.last_record = now;
  else history.last_record.reset();
  history.redo.clear();
}

std::optional<EditorSnapshot> history_undo(EditHistory& history, EditorSnapshot current) {
  return step(history.undo, history.redo, history.last_record, std::move(current));
}

std::optional<EditorSnapshot> history_redo(EditHistory& history, EditorSnapshot current) {
  return step(history.redo, history.undo, history.last_record, std::move(current));
}

std::size_t history_trim(EditHistory& history, std::uint64_t limit) {
  std::uint64_t size = 0;
  for (const auto& s : history.undo) size += s.text.size();
  for (const auto& s : history.redo) size += s.text.size();
  auto count_from_bottom = [&](const std::vector<EditorSnapshot>& list) {
    std::size_t n = 0;
    while (n < list.size() && size > limit) size -= list[n++].text.size();
    return n;
  };
  std::size_t from_undo = count_from_bottom(history.undo);
  std::size_t from_redo = count_from_bottom(history.redo);
  history.undo.erase(history.undo.begin(), history.undo.begin() + static_cast<std::ptrdiff_t>(from_undo));
  history.redo.erase(history.redo.begin(), history.redo.begin() + static_cast<std::ptrdiff_t>(from_redo));
  return from_undo + from_redo;
}

EditorSnapshot take_snapshot(const Editor& editor) { return EditorSnapshot{editor.text.text(), editor.cursors}; }

void finish_edit(Editor& editor, EditorSnapshot before, bool coalescing, EditorContext& cx) {
  if (before.text == editor.text.text()) {  // length first, then bytes
    state::restart_caret_blink(editor, cx);
    return;
  }
  if (!editor.composition_snapshot) {
    history_record(editor.history, std::move(before), coalescing, cx.app().now());
    trim_and_log(editor);
  }
  editor.ghost_text.reset();
  std::size_t lines = editor.text.line_count();
  editor.folds.erase(editor.folds.lower_bound(lines), editor.folds.end());
  cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::Changed});
  state::restart_caret_blink(editor, cx);
}

void restore_snapshot(Editor& editor, EditorSnapshot snapshot, EditorContext& cx) {
  editor.text = buffer::TextBuffer(std::move(snapshot.text));
  editor.cursors = std::move(snapshot.cursors);
  editor.marked_range.reset();
  editor.composition_snapshot.reset();
  state::clear_layout_caches(editor);
  cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::Changed});
  state::restart_caret_blink(editor, cx);
}

void editor_undo(Editor& editor, EditorContext& cx) { undo_or_redo(editor, cx, true); }
void editor_redo(Editor& editor, EditorContext& cx) { undo_or_redo(editor, cx, false); }

void commit_composition(Editor& editor, EditorContext& cx) {
  auto snapshot = std::exchange(editor.composition_snapshot, std::nullopt);
  if (!snapshot) return;
  if (snapshot->text == editor.text.text()) return;
  history_record(editor.history, std::move(*snapshot), false, cx.app().now());
  trim_and_log(editor);
}

}  // namespace ulvo_components::editor::prose
