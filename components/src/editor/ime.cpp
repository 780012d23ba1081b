/*
 * Connects the platform's input method to the editor. EditorInputHandler holds a weak handle to
 * the editor and a reference to the window; it answers queries through the free functions below
 * and passes edits on to edit.h and prose.h. Offsets cross this border as UTF-16 units, while the
 * editor counts bytes, so each answer is converted on its way out and each incoming range on its
 * way in. The two geometry queries are inverses of each other and use the same row list, text
 * origin and scroll offset.
 */
#include "components/src/editor/ime.h"

#include <cmath>

#include "components/src/editor/chars.h"
#include "components/src/editor/edit.h"
#include "components/src/editor/measure.h"
#include "components/src/editor/prose.h"

namespace ulvo_components::editor::ime {

namespace {

// Converts a byte offset counted from the start of the whole text. In "aé😀" byte 3 becomes unit 2
// and byte 7 becomes unit 4, since é takes two bytes but one unit and the emoji four bytes and two
// units.
std::size_t utf16(const CodeEditor& editor, std::size_t offset) {
  return ulvo_gui::byte_to_utf16_offset(editor.text.text(), offset);
}

// The row-list index of the line's code row, none when the line has no row.
std::optional<std::size_t> line_row(const CodeEditor& editor, std::size_t line) {
  // The kind has to be tested along with a, because in other rows a holds the index of a lens or
  // block or a running number, which may equal the line by chance. The rows above the text are
  // added since paint positions count them too.
  for (std::size_t i = 0; i < editor.display_rows.size(); ++i) {
    const auto& row = editor.display_rows[i];
    if (row.kind == layout::DisplayRowKind::Line && row.a == line) return i + editor.paint_metrics.rows_above;
  }
  return std::nullopt;
}

// The x of a buffer byte of the line in the laid-out (composed) line: inserts at or before it
// stand in front of it.
float x_of(const measure::LaidOutLine& laid, std::size_t local) {
  // Adds the bytes of the inserts in front of the position, with the same rule compose_line uses
  // for the start of a run. With a 4-byte insert at offset 3, local 2 stays 2 and local 3 becomes
  // 7.
  std::size_t composed = local;
  for (const auto& insert : laid.composed.inserts)
    if (insert.offset <= local) composed += insert.byte_length;
  return laid.shaped->x_for_index(static_cast<std::uint32_t>(composed));
}

// The weak handle does not keep the editor alive, so a query made after the editor is gone returns
// nothing. The window is held by plain reference and must outlive the handler.
class EditorInputHandler final : public ulvo_gui::InputHandler {
 public:
  EditorInputHandler(ulvo_gui::WeakEntity<CodeEditor> editor, ulvo_gui::Window& window)
      : editor_(std::move(editor)), window_(window) {}

  // An editor holds lines, and nothing it shows is secret.
  ulvo_gui::InputKind input_kind(ulvo_gui::App&) override { return {.multi_line = true}; }

  std::optional<ulvo_gui::Utf16Selection> selected_text_range(ulvo_gui::App& app) override {
    return read<ulvo_gui::Utf16Selection>(app, [](const CodeEditor& e) { return input_selected_range(e); });
  }
  std::optional<ulvo_gui::Utf16Range> marked_text_range(ulvo_gui::App& app) override {
    auto editor = editor_.upgrade();
    return editor ? input_marked_range(editor.read(app)) : std::nullopt;
  }
  std::optional<TextForRange> text_for_range(ulvo_gui::Utf16Range range, ulvo_gui::App& app) override {
    return read<TextForRange>(app, [&](const CodeEditor& e) { return input_text_for_range(e, range); });
  }
  void replace_text_in_range(std::optional<ulvo_gui::Utf16Range> range, std::string_view text,
                             ulvo_gui::App& app) override {
    editor_.update(app, [&](CodeEditor& e, state::Context<CodeEditor>& cx) { edit::input_replace_text(e, range, text, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<ulvo_gui::Utf16Range> range, std::string_view text,
                                      std::optional<ulvo_gui::Utf16Range> selected, ulvo_gui::App& app) override {
    editor_.update(app, [&](CodeEditor& e, state::Context<CodeEditor>& cx) {
      edit::input_replace_and_mark(e, range, text, selected, cx);
    });
  }
  void unmark_text(ulvo_gui::App& app) override {
    editor_.update(app, [](CodeEditor& e, state::Context<CodeEditor>& cx) { prose::commit_composition(e, cx); });
  }
  std::optional<ulvo_gui::Bounds> bounds_for_range(ulvo_gui::Utf16Range range, ulvo_gui::App& app) override {
    auto editor = editor_.upgrade();
    return editor ? input_bounds_for_range(editor.read(app), range.start, range.end, window_, app) : std::nullopt;
  }
  std::optional<std::size_t> character_index_for_point(ulvo_gui::Point point, ulvo_gui::App& app) override {
    auto editor = editor_.upgrade();
    return editor ? input_index_for_point(editor.read(app), point, window_, app) : std::nullopt;
  }

 private:
  // Runs a query on the editor if it still exists. R is named by the caller, as it cannot be
  // deduced from the arguments.
  template <class R, class F>
  std::optional<R> read(ulvo_gui::App& app, F&& fn) {
    auto editor = editor_.upgrade();
    if (!editor) return std::nullopt;
    return fn(editor.read(app));
  }

  ulvo_gui::WeakEntity<CodeEditor> editor_;
  ulvo_gui::Window& window_;
};

}  // namespace

std::shared_ptr<ulvo_gui::InputHandler> editor_input_handler(ulvo_gui::WeakEntity<CodeEditor> editor,
                                                             ulvo_gui::Window& window) {
  return std::make_shared<EditorInputHandler>(std::move(editor), window);
}

ulvo_gui::Utf16Selection input_selected_range(const CodeEditor& editor) {
  const auto& c = state::newest(editor);
  // The range is in text order whichever way the selection was made, so the direction travels in
  // the flag. An empty selection is not reversed.
  return {{utf16(editor, c.start()), utf16(editor, c.end())}, c.head < c.anchor};
}

std::optional<ulvo_gui::Utf16Range> input_marked_range(const CodeEditor& editor) {
  if (!editor.marked_range) return std::nullopt;
  return ulvo_gui::Utf16Range{utf16(editor, editor.marked_range->start), utf16(editor, editor.marked_range->end)};
}

ulvo_gui::InputHandler::TextForRange input_text_for_range(const CodeEditor& editor, ulvo_gui::Utf16Range range) {
  const std::string& text = editor.text.text();
  if (text.empty()) return {"", {0, 0}};
  auto bytes = ulvo_gui::utf16_range_to_bytes(text, range);
  // The range is converted back from the bytes and not echoed, so the caller learns which units
  // the returned text covers if the conversion had to adjust its request.
  return {text.substr(bytes.start, bytes.end - bytes.start), ulvo_gui::bytes_to_utf16_range(text, bytes)};
}

std::optional<ulvo_gui::Bounds> input_bounds_for_range(const CodeEditor& editor, std::size_t start, std::size_t,
                                                       ulvo_gui::Window& window, ulvo_gui::App& app) {
  const std::string& text = editor.text.text();
  std::size_t offset = ulvo_gui::utf16_to_byte_offset(text, start);
  std::size_t line = editor.text.line_of(offset);
  auto row = line_row(editor, line);
  // A line hidden by a fold has no code row, and so no place on screen.
  if (!row) return std::nullopt;
  measure::LaidOutLine laid = measure::layout_code_line(editor, line, window, app);
  std::size_t local = offset - editor.text.line_start(line);
  std::string_view visible = layout::line_visible_text(editor, line);
  // At or past the end of the visible text there is no char to measure, so next equals local and
  // the box has no width, like a caret. That also covers an offset in the part of a line cut off
  // by multi-line ghost text.
  std::size_t next = local < visible.size() ? local + chars::char_at(visible, local).length : local;
  float x = x_of(laid, local);
  // With the origin at 40, rows 20 high, row 5 and a scroll offset of -60, y is 40 + 100 - 60 =
  // 80. input_index_for_point undoes the same sum, so the two must change together.
  float y = editor.paint_metrics.text_origin_y + static_cast<float>(*row) * editor.row_height +
            editor.scroll_handle.scroll().offset().y;
  return ulvo_gui::Bounds{{editor.text_origin_x + x, y}, {x_of(laid, next) - x, editor.row_height}};
}

std::optional<std::size_t> input_index_for_point(const CodeEditor& editor, ulvo_gui::Point point,
                                                 ulvo_gui::Window& window, ulvo_gui::App& app) {
  // Before the first paint there is nothing to measure against.
  if (editor.row_height <= 0 || editor.char_advance <= 0) return std::nullopt;
  float scroll = editor.scroll_handle.scroll().offset().y;
  float row = std::floor((point.y - editor.paint_metrics.text_origin_y - scroll) / editor.row_height);
  // A negative row must be caught before the cast, which is undefined for negative values. A point
  // above the rows then counts as row 0: a hit on the first row if rows_above is 0, else none.
  std::size_t index = row < 0 ? 0 : static_cast<std::size_t>(row);
  std::size_t above = editor.paint_metrics.rows_above;
  // The first test guards the second, where the unsigned subtraction would wrap for an index below
  // above.
  if (index < above || index - above >= editor.display_rows.size()) return std::nullopt;
  const auto& display_row = editor.display_rows[index - above];
  // Lens, block, ghost and chat rows hold no buffer text, so a point on them has no offset.
  if (display_row.kind != layout::DisplayRowKind::Line) return std::nullopt;
  auto offset = measure::row_hit_test(editor, display_row.a, point.x, window, app);
  if (!offset) return std::nullopt;
  return utf16(editor, *offset);
}

}  // namespace ulvo_components::editor::ime
