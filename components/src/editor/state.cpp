/*
 * Holds the operations that keep an editor's state consistent: creating it, replacing its text,
 * moving its cursors, blinking the caret and carrying stored positions through edits. A text
 * replacement takes a snapshot and builds the inverse edit, then hands both to
 * `prose::finish_edit`. Cursor changes and focus gains meet in the caret restart, which raises
 * `blink_epoch`; a blink loop compares that number with its own before it touches the caret.
 * Positions that an edit destroys are dropped, not moved to a guessed place.
 */
#include "components/src/editor/state.h"

#include <algorithm>
#include <chrono>

#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::state {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::state";
// The time between two toggles, so a full cycle of shown and hidden takes 1060 ms.
constexpr ulvo_gui::Duration kBlinkInterval = std::chrono::milliseconds(530);

// Toggles the caret every interval while the epoch it was started for is the editor's newest;
// ends when the editor is gone (or when the editor drops the task).
ulvo_gui::Task<void> blink_loop(ulvo_gui::WeakEntity<CodeEditor> weak, ulvo_gui::AsyncApp cx, std::uint64_t epoch) {
  for (;;) {
    co_await cx.foreground().timer(kBlinkInterval);
    bool alive = weak.update(cx.app(), [epoch](CodeEditor& editor, Context<CodeEditor>& ecx) {
      // This leaves the callback, not the loop: an outdated loop that still runs goes on waiting
      // but no longer changes the caret.
      if (editor.blink_epoch != epoch) return;
      editor.caret_visible = !editor.caret_visible;
      ecx.notify();
    });
    if (!alive) co_return;
  }
}

// `focused` must be set before the restart, which starts a blink loop only for a focused editor.
void focus_in(CodeEditor& editor, Context<CodeEditor>& cx) {
  editor.focused = true;
  restart_caret_blink(editor, cx);
}

// Losing the focus also ends a mouse drag selection. The caret flag keeps its last value; the next
// focus gain sets it again.
void focus_out(CodeEditor& editor, Context<CodeEditor>& cx) {
  editor.focused = false;
  editor.selecting = false;
  editor.blink_task.reset();
  cx.notify();
}

// The focus listener that runs `change` on the editor while it lives.
ulvo_gui::Subscription on_focus_edge(ulvo_gui::Window& window, const ulvo_gui::FocusHandle& handle, bool entering,
                                     ulvo_gui::WeakEntity<CodeEditor> weak,
                                     void (*change)(CodeEditor&, Context<CodeEditor>&)) {
  // The listener holds a weak handle and a plain function pointer, so it does not keep the editor
  // alive.
  auto listener = [weak, change](ulvo_gui::Window&, ulvo_gui::App& app) { weak.update(app, change); };
  return entering ? ulvo_gui::on_focus_in(window, handle, listener) : ulvo_gui::on_focus_out(window, handle, listener);
}

// The offset after the edits, or none when it lies strictly inside one of them.
std::optional<std::size_t> shifted(std::size_t offset, const std::vector<EditRange>& edits) {
  // Each edit is compared with the original offset, so all edits must be given in positions of the
  // text before any of them. For bytes 2..5 replaced by 1 byte, offset 10 becomes 8, 5 becomes 3,
  // 2 stays and 3 is lost. An insertion of 3 bytes at 4 moves offset 4 to 7, because its end is
  // not past the offset.
  std::ptrdiff_t delta = 0;
  for (const auto& edit : edits) {
    if (edit.start < offset && offset < edit.end) return std::nullopt;
    if (edit.end <= offset)
      delta += static_cast<std::ptrdiff_t>(edit.new_length) - static_cast<std::ptrdiff_t>(edit.end - edit.start);
  }
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
}

// Shifts a range in place; false when one of its ends fell inside an edit.
bool shift_range(ByteRange& range, const std::vector<EditRange>& edits) {
  // Both ends are worked out before the range is written, so a failed shift leaves it as it was.
  // An insertion at the start of a range pushes it along, while one at its end makes it longer: 3
  // bytes put in at 8 turn 4..8 into 4..11.
  auto start = shifted(range.start, edits);
  auto end = shifted(range.end, edits);
  if (!start || !end) return false;
  range = {*start, *end};
  return true;
}

}  // namespace

ulvo_gui::Entity<CodeEditor> code_editor_new(std::string text, ulvo_gui::Window& window, ulvo_gui::App& app) {
  return app.new_entity<CodeEditor>([&](Context<CodeEditor>& cx) {
    CodeEditor editor;
    // The listeners get this handle and not the address of `editor`, a local that is returned by
    // value.
    auto weak = cx.weak_entity();
    editor.chat_input = forms::text::text_input_with_placeholder("Ask to change this code", window, app);
    editor.subscriptions.push_back(on_focus_edge(window, editor.focus_handle, true, weak, focus_in));
    editor.subscriptions.push_back(on_focus_edge(window, editor.focus_handle, false, weak, focus_out));
    // Every event of the input arrives here; `submit_chat_prompt` sorts out the submits.
    editor.subscriptions.push_back(cx.template subscribe<forms::text::TextInputEvent>(
        editor.chat_input, [](CodeEditor& self, auto, forms::text::TextInputEvent event, Context<CodeEditor>& ecx) {
          submit_chat_prompt(self, event, ecx);
        }));
    editor.text = TextBuffer(std::move(text));
    return editor;
  });
}

void code_editor_set_text(CodeEditor& editor, std::string text, Context<CodeEditor>& cx) {
  // An open composition has to end before the snapshot is taken and the text it marks is replaced.
  prose::end_composition_unrecorded(editor);
  EditorSnapshot before = prose::take_snapshot(editor);
  std::string old = editor.text.text();
  editor.text = TextBuffer(std::move(text));
  editor.cursors = {EditorCursor{}};
  editor.folds.clear();
  editor.marked_range.reset();
  clear_layout_caches(editor);
  // Compared here because the next statement moves `old` into the inverse edit. That edit replaces
  // the whole new text: going from "abc" to "hello" gives start 0, end 5 and the text "abc".
  bool changed = old != editor.text.text();
  prose::EditBatch inverse{buffer::TextEdit{0, editor.text.text().size(), std::move(old)}};
  prose::finish_edit(editor, std::move(before), std::move(inverse), changed, false, cx);
}

void set_cursors(CodeEditor& editor, std::vector<EditorCursor> cursors, Context<CodeEditor>& cx) {
  editor.cursors = cursor::normalize_cursors(std::move(cursors));
  if (!editor.folds.empty()) {
    // The ranges are computed from the current text, since `editor.fold_ranges` is only as fresh
    // as the last layout.
    std::vector<buffer::FoldRange> ranges = buffer::indent_fold_ranges(editor.text);
    std::vector<std::size_t> head_lines;
    for (const auto& c : editor.cursors) head_lines.push_back(editor.text.line_of(c.head));
    std::erase_if(editor.folds, [&](std::size_t line) {
      auto range = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.start_line == line; });
      if (range == ranges.end()) return true;
      return std::any_of(head_lines.begin(), head_lines.end(),
                         [&](std::size_t h) { return h > range->start_line && h <= range->last_line; });
    });
  }
  restart_caret_blink(editor, cx);
}

void restart_caret_blink(CodeEditor& editor, Context<CodeEditor>& cx) {
  editor.caret_visible = true;
  // Raised even when no new loop starts, so that an earlier loop can no longer hide the caret that
  // was just shown.
  ++editor.blink_epoch;
  bool reduced = cx.app().global<theme::Theme>().reduced_motion;
  if (!reduced && editor.focused) {
    std::uint64_t epoch = editor.blink_epoch;
    editor.blink_task = cx.spawn([epoch](ulvo_gui::WeakEntity<CodeEditor> weak, ulvo_gui::AsyncApp app) {
      return blink_loop(std::move(weak), app, epoch);
    });
  } else {
    editor.blink_task.reset();
  }
  cx.notify();
}

void submit_chat_prompt(CodeEditor& editor, forms::text::TextInputEvent event, Context<CodeEditor>& cx) {
  if (event != forms::text::TextInputEvent::Submitted) return;
  std::string_view prompt = ulvo_base::trim_unicode_whitespace(editor.chat_input.read(cx.app()).text);
  if (prompt.empty()) return;
  // `prompt` is a view into the input's text, so it must be copied before the input is emptied
  // below. A prompt of nothing but whitespace returned earlier and stays in the input.
  std::string asked(prompt);
  ulvo_base::log::info(kLogTarget, "code editor: asked {}", asked);
  editor.chat_input.update(cx.app(), [](forms::text::TextInput& input, forms::text::TextInputContext& icx) {
    forms::text::text_input_set_text(input, "", icx);
  });
  cx.emit(CodeEditorEvent{.kind = CodeEditorEvent::Kind::ChatAsked, .prompt = std::move(asked)});
}

void make_editable(CodeEditor& editor, Context<CodeEditor>& cx) {
  ulvo_base::log::info(kLogTarget, "code editor: read only {}", false);
  editor.read_only = false;
  cx.notify();
  cx.emit(CodeEditorEvent{.kind = CodeEditorEvent::Kind::MadeEditable});
}

// Both ways of colouring see only the text passed in, without its line number or position. That
// lets a ghost row pass just the tail of a line.
std::vector<StyleRun> line_syntax_runs(const CodeEditor& editor, std::string_view line, ulvo_gui::App& app) {
  if (editor.line_highlighter) return (*editor.line_highlighter)(line, app);
  return layout::syntax_style_runs(line, syntax::CODE_RULES, app.global<theme::Theme>().palette.syntax);
}

void clear_layout_caches(CodeEditor& editor) {
  editor.diagnostics.clear();
  editor.highlights.clear();
  editor.inlay_hints.clear();
  editor.ghost_text.reset();
  // The slots are emptied but not removed, so an index into `stored_offsets` stays valid.
  for (auto& offset : editor.stored_offsets) offset.reset();
}

// Ranges and hints with an end inside an edit are erased; the others move. Lenses, blocks, line
// markers, folds and breakpoints are not touched here.
void shift_stored_positions(CodeEditor& editor, const std::vector<EditRange>& edits) {
  if (edits.empty()) return;
  std::erase_if(editor.diagnostics, [&](Diagnostic& d) { return !shift_range(d.range, edits); });
  std::erase_if(editor.highlights, [&](Highlight& h) { return !shift_range(h.range, edits); });
  std::erase_if(editor.inlay_hints, [&](InlayHint& hint) {
    auto offset = shifted(hint.offset, edits);
    if (offset) hint.offset = *offset;
    return !offset;
  });
  if (editor.ghost_text) {
    auto offset = shifted(editor.ghost_text->offset, edits);
    if (offset) editor.ghost_text->offset = *offset;
    else editor.ghost_text.reset();
  }
  for (auto& stored : editor.stored_offsets) {
    if (!stored) continue;
    // A deletion or replacement that starts at the offset removes what it pointed at.
    bool replaced = std::any_of(edits.begin(), edits.end(),
                                [&](const EditRange& e) { return e.start == *stored && e.end > e.start; });
    // `shifted` alone would keep an offset at the start of an edit. Deleting 5..8 therefore clears
    // a stored 5, while inserting 2 bytes at 5 moves it to 7.
    stored = replaced ? std::nullopt : shifted(*stored, edits);
  }
}

// The reference points into `editor.cursors` and must not be kept across a change of the cursors.
const EditorCursor& newest(const CodeEditor& editor) {
  if (editor.cursors.empty()) ulvo_base::fatal("an editor keeps a cursor");
  return editor.cursors.back();
}

}  // namespace ulvo_components::editor::state
