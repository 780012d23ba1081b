/*
 * Turns the editor's recorded display rows into the elements of a uniform list. The list asks for
 * a range of indexes; each index is resolved to a display row or a spacer, and the kind of that
 * row picks the gutter cell and the content put into a shell of fixed height. The meaning of a
 * display row's two numbers depends on its kind: a text line, an index into the lenses or blocks,
 * or a piece of the ghost text. Nothing here changes the editor: a click on a lens leaves as an
 * event for the owner.
 */
#include "components/src/editor/rows.h"

#include <algorithm>

#include "components/src/editor/chat.h"
#include "components/src/editor/gutter.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"

namespace ulvo_components::editor::rows {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::row";

using layout::DisplayRowKind;
using ulvo_gui::AnyElement;
using ulvo_gui::Div;
using ulvo_gui::px;
using ulvo_gui::rems;

// The items start one character further in than the code of the line below them: an indent of 4 at
// a `char_advance` of 8 pads by 40 pixels.
Div lens_row(const CodeEditor& editor, const EditorFrame& frame, std::size_t entry) {
  const auto& lens = editor.lenses.at(entry);
  // Lenses are not shifted through edits, so after a deletion `lens.line` may lie past the end of
  // the text; such a lens is drawn with no indent instead of asking for a line that is gone.
  std::size_t indent = lens.line < editor.text.line_count() ? buffer::line_indent(editor.text, lens.line) : 0;
  return ulvo_gui::div()
      .flex_1()
      .flex()
      .flex_row()
      .items_center()
      .gap(rems(0.375f))
      .pl(px(static_cast<float>(indent + 1) * editor.char_advance))
      .font_family(frame.ui_font)
      .text_size(rems(11.0f / 16.0f * frame.text_scale))
      .text_color(frame.palette.fg_subtle)
      .children(lens_row_items(lens, frame.palette, frame.editor));
}

// `entry` picks the block and `k` one of its texts, so each text is a row of its own. Both are
// read with `at`, so the recorded display rows must match the blocks the editor holds now.
Div block_row(const CodeEditor& editor, const EditorFrame& frame, std::size_t entry, std::size_t k) {
  const auto& block = editor.blocks.at(entry);
  return ulvo_gui::div()
      .flex_1()
      .h_full()
      .pl(px(editor.char_advance))
      .bg(ulvo_gui::fade(frame.palette.danger, 0.08f))
      .line_height(px(editor.row_height))
      .text_color(frame.palette.fg_muted)
      .child(ulvo_gui::text(block.texts.at(k)).no_wrap());
}

Div ghost_row(const CodeEditor& editor, const EditorFrame& frame, std::size_t k, ulvo_gui::App& app) {
  if (!editor.ghost_text) ulvo_base::fatal("a ghost row has its ghost");
  const auto& ghost = *editor.ghost_text;
  // Cuts the ghost text at its line breaks, leaving them out: "a\nb" gives "a" and "b", and a
  // trailing break gives an empty last piece. There is at least one piece, and `k` counts them
  // from 0. The pieces are views into the ghost's text, hence the copy made for the element.
  std::vector<std::string_view> pieces;
  std::string_view rest = ghost.text;
  for (std::size_t cut = rest.find('\n'); cut != std::string_view::npos; cut = rest.find('\n')) {
    pieces.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + 1);
  }
  pieces.push_back(rest);
  auto row = ulvo_gui::div()
                 .flex_1()
                 .flex()
                 .flex_row()
                 .pl(px(editor.char_advance))
                 .line_height(px(editor.row_height))
                 .child(ulvo_gui::div().italic().text_color(frame.palette.fg_subtle).child(
                     ulvo_gui::text(std::string(pieces.at(k))).no_wrap()));
  // The suggestion stands in the middle of a line, so the code behind its offset has to follow its
  // last piece. With a line "foo()" that starts at byte 10 and a ghost at offset 13, the last
  // ghost row shows its piece and then "()", coloured as code.
  if (k + 1 == pieces.size()) {
    std::size_t line = editor.text.line_of(ghost.offset);
    std::string_view after = editor.text.line_text(line).substr(ghost.offset - editor.text.line_start(line));
    row = std::move(row).child(lines::highlighted_text(after, state::line_syntax_runs(editor, after, app)));
  }
  return row;
}

}  // namespace

std::size_t editor_row_count(const CodeEditor& editor) {
  return editor.display_rows.size() + 2 * editor.paint_metrics.rows_above;
}

// Maps a list index to its row. With 5 rows above and 20 display rows, indexes 0 to 4 and 25 to 29
// are spacers, 5 to 24 are display rows 0 to 19, and 30 stops the program.
layout::DisplayRow row_at(const CodeEditor& editor, std::size_t index) {
  std::size_t above = editor.paint_metrics.rows_above;
  // `index < above` has to be tested first: the subtraction is unsigned and would wrap for the
  // leading spacers.
  if (index < above || index - above >= editor.display_rows.size()) {
    if (index >= editor_row_count(editor)) ulvo_base::fatal("an editor row lies inside the row list");
    return {DisplayRowKind::Spacer, 0, 0};
  }
  return editor.display_rows[index - above];
}

std::vector<AnyElement> render_editor_rows(const CodeEditor& editor, const EditorFrame& frame,
                                           ulvo_gui::RowRange range, ulvo_gui::Window& window, ulvo_gui::App& app) {
  std::vector<AnyElement> out;
  out.reserve(range.size());
  // `range.last` is exclusive.
  for (std::size_t index = range.first; index < range.last; ++index)
    out.push_back(render_editor_row(editor, frame, index, window, app));
  return out;
}

AnyElement render_editor_row(const CodeEditor& editor, const EditorFrame& frame, std::size_t index,
                             ulvo_gui::Window& window, ulvo_gui::App& app) {
  state::newest(editor);  // an editor without a cursor stops here
  // The id comes from the list index, not the text line, because several rows may belong to one
  // line.
  auto row = ulvo_gui::div()
                 .id(ulvo_gui::ElementId("editor-row", static_cast<std::int64_t>(index)))
                 .w_full()
                 .h(px(editor.row_height))
                 .flex()
                 .flex_row();
  layout::DisplayRow display = row_at(editor, index);
  auto gutter_cell = [&](gutter::GutterKind kind) {
    return gutter::render_gutter(editor, frame, kind, 0, index, window, app);
  };
  switch (display.kind) {
    case DisplayRowKind::Line:
      // Only code lines are dimmed; lens, block, ghost and chat rows keep their full opacity.
      if (editor.dim_other_lines && display.a != frame.newest_line) row = std::move(row).opacity(0.35f);
      return AnyElement(lines::render_code_line(std::move(row), editor, frame, index, display.a, window, app));
    case DisplayRowKind::Lens:
      return AnyElement(std::move(row).child(gutter_cell(gutter::GutterKind::Blank)).child(lens_row(editor, frame, display.a)));
    case DisplayRowKind::Block:
      return AnyElement(std::move(row)
                            .child(gutter_cell(gutter::GutterKind::Block))
                            .child(block_row(editor, frame, display.a, display.b)));
    case DisplayRowKind::Ghost:
      return AnyElement(
          std::move(row).child(gutter_cell(gutter::GutterKind::Blank)).child(ghost_row(editor, frame, display.a, app)));
    case DisplayRowKind::Chat:
      row = std::move(row).child(gutter_cell(gutter::GutterKind::Blank));
      // The chat is built once, in its first row. The later chat rows hold nothing but the gutter
      // cell and keep the space free.
      if (display.a == 0) row = std::move(row).child(chat::chat_row(editor, frame, index));
      return AnyElement(std::move(row));
    case DisplayRowKind::Spacer: return AnyElement(std::move(row));
  }
  // A kind that no case names ends as an empty row of normal height.
  return AnyElement(std::move(row));
}

std::vector<AnyElement> lens_row_items(const state::CodeLens& lens, const theme::Palette& palette,
                                       ulvo_gui::WeakEntity<CodeEditor> editor) {
  std::vector<AnyElement> out;
  for (std::size_t j = 0; j < lens.items.size(); ++j) {
    if (j > 0) out.push_back(AnyElement(ulvo_gui::text("·")));
    // The click handler outlives this call, so it takes the line and the item index by value and
    // holds no reference to `lens`.
    std::size_t line = lens.line;
    out.push_back(AnyElement(
        ulvo_gui::div()
            .id(ulvo_gui::ElementId("lens", static_cast<std::int64_t>(j)))
            .cursor_pointer()
            .hover([link = palette.link](ulvo_gui::StyleRefinement s) { return std::move(s).text_color(link); })
            // The press is the lens's: the editor's focus taking and text press leave it alone.
            .on_mouse_down(ulvo_gui::MouseButton::Left,
                           [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& cx, ulvo_gui::Window&,
                              ulvo_gui::App&) { cx.prevent_default(); })
            .on_click([editor, line, j](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& app) {
              on_lens_click(line, j, editor, app);
            })
            .child(ulvo_gui::text(lens.items[j]))));
  }
  return out;
}

// The log entry is written first and does not depend on the editor. The event carries the line and
// item the element was built with, even if the lenses have changed since.
void on_lens_click(std::size_t line, std::size_t item, ulvo_gui::WeakEntity<CodeEditor> editor, ulvo_gui::App& app) {
  ulvo_base::log::info(kLogTarget, "code lens: line {}, item {}", line, item);
  editor.update(app, [line, item](CodeEditor&, state::Context<CodeEditor>& cx) {
    cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::LensClicked, .line = line, .item = item});
  });
}

}  // namespace ulvo_components::editor::rows
