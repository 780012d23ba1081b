#pragma once
// The code editor entity: a text with its cursors, undo history, folds and breakpoints, the
// decorations its owner fills (diagnostics, highlights, inlay hints, lenses, blocks, markers), the
// caret blink, focus tracking and the state the view records while it lays the editor out. Every
// change of the text goes through `apply_edits` (edit.h); every change of the cursors ends in
// `set_cursors` here.
//
//   Entity<CodeEditor> editor = code_editor_new("fn main() {}", window, app);
//   editor.update(app, [](CodeEditor& e, Context<CodeEditor>& cx) { code_editor_set_text(e, "", cx); });

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/editor/buffer.h"
#include "components/src/editor/cursor.h"
#include "components/src/editor/layout.h"
#include "components/src/editor/prose.h"
#include "components/src/editor/syntax.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_gui {
class Window;
}

namespace ulvo_components::editor::derived {
struct DerivedCache;
}

namespace ulvo_components::editor::state {

using buffer::ByteRange;
using buffer::TextBuffer;
using cursor::EditorCursor;
using layout::DisplayRow;
using layout::StyleRun;
using prose::EditHistory;
using prose::EditorSnapshot;
using ulvo_gui::Context;

enum class DiagnosticSeverity : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

struct Diagnostic {
  std::string message;
  ByteRange range;
  DiagnosticSeverity severity = DiagnosticSeverity::Info;
};

struct Highlight {
  ByteRange range;
  ulvo_gui::Hsla color;
};

struct InlayHint {
  std::string label;
  std::size_t offset = 0;
};

// A row of lens items above `line`.
struct CodeLens {
  std::vector<std::string> items;
  std::size_t line = 0;
};

// Rows of text above `line`, whose lines line .. line + count are drawn as added.
struct ChangeBlock {
  std::vector<std::string> texts;
  std::size_t line = 0;
  std::size_t count = 0;
};

enum class LineMarkerKind : std::uint8_t { Added = 0, Modified = 1, Removed = 2 };

struct LineMarker {
  std::size_t line = 0;
  LineMarkerKind kind = LineMarkerKind::Added;
};

enum class CaretShape : std::uint8_t { Bar = 0, Block = 1, Underline = 2 };
enum class LineNumbers : std::uint8_t { Absolute = 0, Relative = 1, Hidden = 2 };

// An inline suggestion drawn at `offset` and taken with Tab.
struct GhostText {
  std::string text;
  std::size_t offset = 0;
};

// The open inline chat, drawn under `line`.
struct EditorChat {
  std::size_t line = 0;
};

// What the view derives from the text on each layout, tagged with the revision it belongs to;
// the style layers skip it while the tag differs from the buffer's revision.
struct BracketCache {
  std::vector<syntax::BracketMark> marks;
  std::optional<std::pair<std::size_t, std::size_t>> pair;  // the bracket pair at the newest cursor
  std::vector<ByteRange> occurrences;
  std::uint64_t revision = 0;  // 0: belongs to no text
};

// Recorded by the view when it lays out and paints.
struct PaintMetrics {
  float text_origin_y = 0;  // top of the rows area, window coordinates
  float rows_height = 0;
  float font_size = 0;  // code font, pixels
  std::size_t rows_above = 0;  // rows above the first text row
};

// The situation the centred cursor row last scrolled for.
struct Centring {
  std::size_t row = 0;
  float viewport_height = 0;
  float row_height = 0;

  bool operator==(const Centring&) const = default;
};

// Line text and app in, style runs out: an owner's syntax colouring in place of the built-in one.
using LineHighlighter = std::function<std::vector<StyleRun>(std::string_view line, ulvo_gui::App& app)>;

struct CodeEditorEvent {
  enum class Kind : std::uint8_t { ChatAsked, Changed, LensClicked, ChatClosed, MadeEditable };
  Kind kind = Kind::Changed;
  std::string prompt;  // ChatAsked
  std::size_t line = 0;  // LensClicked
  std::size_t item = 0;  // LensClicked

  bool operator==(const CodeEditorEvent&) const = default;
};

struct CodeEditor {
  TextBuffer text;
  std::vector<EditorCursor> cursors{EditorCursor{}};  // never empty; the last is the newest
  EditHistory history;
  std::uint64_t history_limit = 64ull * 1024 * 1024;
  std::optional<ByteRange> marked_range;  // the open input-method composition
  std::optional<EditorSnapshot> composition_snapshot;  // the state before it
  std::optional<GhostText> ghost_text;
  bool read_only = false;
  std::set<std::size_t> folds;
  std::set<std::size_t> breakpoints;
  std::string language_label = "Plain text";
  std::size_t indent_width = 4;  // above 0
  // The indent unit is one tab instead of `indent_width` spaces (Tab, a new line's added indent).
  bool indent_with_tabs = false;
  // The line break the text's lines end with, typed by Return and given to pasted text ("\n" or
  // "\r\n"); none: Return types "\n" and a paste goes in as it is.
  std::optional<std::string> line_break;
  std::optional<LineHighlighter> line_highlighter;
  float font_scale = 1.0f;
  std::optional<EditorChat> chat;
  ulvo_gui::Entity<forms::text::TextInput> chat_input;  // the inline chat's prompt field
  ulvo_gui::FocusHandle focus_handle;
  ulvo_gui::UniformListScrollHandle scroll_handle;
  std::vector<ulvo_gui::Subscription> subscriptions;
  bool focused = false;
  bool selecting = false;  // a mouse drag selection is in progress
  bool caret_visible = true;
  std::uint64_t blink_epoch = 0;
  std::optional<ulvo_gui::Task<void>> blink_task;

  // Filled by the owner; shifted through edits where said.
  std::vector<Diagnostic> diagnostics;  // shifted
  std::vector<Highlight> highlights;  // shifted
  std::vector<InlayHint> inlay_hints;  // shifted
  std::vector<CodeLens> lenses;
  std::vector<ChangeBlock> blocks;
  std::vector<LineMarker> line_markers;
  std::vector<std::size_t> rulers;  // char columns
  std::vector<std::optional<std::size_t>> stored_offsets;  // shifted

  // Recorded by the view.
  std::vector<DisplayRow> display_rows;
  std::vector<buffer::FoldRange> fold_ranges;
  BracketCache bracket_cache;
  std::shared_ptr<derived::DerivedCache> derived_cache;  // what the view keeps to redo the above per edit
  float text_origin_x = 0;
  float char_advance = 0;
  float row_height = 0;
  PaintMetrics paint_metrics;

  bool show_whitespace = false;
  bool show_indent_guides = true;
  bool rainbow_brackets = false;
  bool dim_other_lines = false;
  CaretShape caret_shape = CaretShape::Bar;
  LineNumbers line_numbers = LineNumbers::Absolute;

  // Display features an owner may switch on (none does in this program).
  bool show_minimap = false;
  bool sticky_header = false;
  bool centre_cursor_row = false;
  ulvo_gui::Bounds minimap_bounds;  // window coordinates, stored by the minimap's prepaint
  std::optional<Centring> last_centring;

  // The view: the editor renders itself (view.cpp).
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, Context<CodeEditor>& cx);
};

// Makes the editor entity over `text` for `window`: its focus listeners and a fresh revision, no
// undo step and no event.
ulvo_gui::Entity<CodeEditor> code_editor_new(std::string text, ulvo_gui::Window& window, ulvo_gui::App& app);

// Replaces the whole text: one undo step when it differs, the cursor at 0, folds cleared.
void code_editor_set_text(CodeEditor& editor, std::string text, Context<CodeEditor>& cx);

// Normalizes and stores the cursors, drops folds that vanished or hide a cursor, restarts the
// caret blink.
void set_cursors(CodeEditor& editor, std::vector<EditorCursor> cursors, Context<CodeEditor>& cx);

// Shows the caret and, while focused and motion is not reduced, blinks it every 530 ms.
void restart_caret_blink(CodeEditor& editor, Context<CodeEditor>& cx);

// On a submit of the chat input: its trimmed text, when not empty, is logged, taken out of the
// input and sent to the owner as `ChatAsked`.
void submit_chat_prompt(CodeEditor& editor, forms::text::TextInputEvent event, Context<CodeEditor>& cx);

// Turns read-only off (the read-only banner's control).
void make_editable(CodeEditor& editor, Context<CodeEditor>& cx);

// The owner's colouring of one line, else the built-in rules in the theme's syntax colours.
std::vector<StyleRun> line_syntax_runs(const CodeEditor& editor, std::string_view line, ulvo_gui::App& app);

// Drops what an edit cannot carry over (decorations, ghost text, stored offsets): after a
// whole-text replacement and a restored snapshot.
void clear_layout_caches(CodeEditor& editor);

// An applied edit for bookkeeping: bytes start..end became new_length bytes.
struct EditRange {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t new_length = 0;

  bool operator==(const EditRange&) const = default;
};

// Moves the decorations, the ghost text and the stored offsets through applied edits (ascending).
void shift_stored_positions(CodeEditor& editor, const std::vector<EditRange>& edits);

// The newest cursor; an empty set stops the program.
const EditorCursor& newest(const CodeEditor& editor);

}  // namespace ulvo_components::editor::state
