/*
 * Drives a code editor inside a 640 by 400 test window and checks what it paints, how it answers
 * pointer and keys, and what its layout helpers compute. The editor tests share a fixture that
 * holds the window and the editor: a test loads marked text, changes state, sends input, then
 * compares pixels, element bounds, events, log lines or the cursors written back as marks.
 * Loading, focusing and updating each run the harness until it is idle, so the checks that follow
 * see a finished draw. One test outside the fixture covers the actions and a key binding of the
 * MarkdownDocument key context.
 */
#include "components/src/editor/view.h"

#include <gtest/gtest.h>

#include "components/src/editor/centring.h"
#include "components/src/editor/chat.h"
#include "components/src/editor/gutter.h"
#include "components/src/editor/lines.h"
#include "components/src/editor/minimap.h"
#include "components/src/editor/moves.h"
#include "components/src/editor/rows.h"
#include "components/src/editor/sticky.h"
#include "components/src/editor/tests/editor_fixture.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/highlight_style.h"
#include "libs/ulvo-gui/input_method.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/interaction.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::editor::view {
namespace {

using components_testing = ulvo_components::testing::WidgetWindow;
using state::CodeEditorEvent;
using testing::parse_marks;
using testing::show_marks;
using ulvo_gui::ElementId;
using ulvo_gui::Point;

// Names a per-row element: indexed("code", 5) is the text area of row 5. The array parameter
// accepts string literals, and the index is cast because the id takes a signed 64-bit number.
template <std::size_t N>
ElementId indexed(const char (&name)[N], std::size_t index) {
  return ElementId(name, static_cast<std::int64_t>(index));
}

// An editor 300 px tall at the top of a window, with room below it to release a drag outside.
class EditorView : public ::testing::Test {
 protected:
  // Creating an editor takes a window, so the first build of the tree makes it and later builds
  // reuse the same entity. Making one on every build would lose text, cursors and folds between
  // draws.
  EditorView()
      : w([this](ulvo_gui::Window& window, ulvo_gui::App& app) {
            if (!editor) editor = state::code_editor_new("", window, app);
            return ulvo_gui::AnyElement(ulvo_gui::div()
                                            .size_full()
                                            .flex()
                                            .flex_col()
                                            .child(ulvo_gui::div().h(ulvo_gui::px(300)).flex().flex_col().child(
                                                ulvo_gui::view(editor)))
                                            .child(ulvo_gui::div().id("below").flex_1()));
          },
          {640, 400}) {
    w.harness.run_until_idle();
  }

  // In the marked text | is a caret and [ ] a selection; parse_marks strips them. The cursors are
  // offsets into the new text, so the text has to be set before them. Without marks the cursors
  // stay where code_editor_set_text leaves them.
  void open(std::string_view marked) {
    auto parsed = parse_marks(marked);
    update([&](CodeEditor& e, Context<CodeEditor>& cx) {
      state::code_editor_set_text(e, parsed.text, cx);
      if (!parsed.cursors.empty()) state::set_cursors(e, parsed.cursors, cx);
    });
    w.harness.advance_ms(2000);  // no click of an earlier test counts towards a double click
    w.harness.run_until_idle();
  }
  void focus() {
    read().focus_handle.focus(w.window());
    w.harness.run_until_idle();
  }
  const CodeEditor& read() { return editor.read(w.app()); }
  // Tests write the editor's fields directly, so the notify is what asks for a redraw, and running
  // until idle makes sure that redraw is over before the next check reads bounds or pixels.
  template <class F>
  void update(F&& fn) {
    editor.update(w.app(), [&](CodeEditor& e, Context<CodeEditor>& cx) {
      fn(e, cx);
      cx.notify();
    });
    w.harness.run_until_idle();
  }
  std::string shown() { return show_marks(read().text.text(), read().cursors); }

  // A point on row `row` (the line's row while rows are lines) just right of column `column`'s left edge.
  Point at(std::size_t row, std::size_t column) {
    // The code area begins with one empty column, hence column + 1, and the extra pixel lands
    // inside the character, not on its edge. With an advance of 7, column 2 lies at left + 7 * 3 +
    // 1, 22 px in. The y is the middle of the row.
    auto code = w.bounds(indexed("code", row));
    return {code.left() + read().char_advance * static_cast<float>(column + 1) + 1, code.top() + read().row_height / 2};
  }
  // Highlights are blended onto the surface when painted, so a pixel holds the mix and has to be
  // compared with the same blend, not with the bare palette colour.
  QColor over_surface(ulvo_gui::Hsla color) {
    return ulvo_components::testing::to_qcolor(ulvo_gui::blend_over(w.palette().surface, color));
  }

  // Must stay declared before w: members are constructed in declaration order, and the callback
  // handed to w assigns this handle, which therefore has to exist by then.
  ulvo_gui::Entity<CodeEditor> editor;
  components_testing w;
};

constexpr std::string_view kSample =
    "// editor\n"
    "fn main() {\n"
    "    let total = add(1, 2);\n"
    "    if total > 2 {\n"
    "        print(\"big\");\n"
    "        done();\n"
    "    }\n"
    "}\n"
    "fn add(a: i32, b: i32) -> i32 {\n"
    "    a + b\n"
    "}\n";

// The rows of the sample with line 8's block folded, a breakpoint on line 2, a selection on line
// 2, carets on lines 4 and 5, the newest (current line) on 5.
void dress_sample(CodeEditor& e, Context<CodeEditor>& cx) {
  std::size_t l2 = e.text.line_start(2), l4 = e.text.line_start(4), l5 = e.text.line_start(5);
  state::set_cursors(e, {{std::nullopt, l2 + 8, l2 + 13}, cursor::cursor_at(l4 + 8), cursor::cursor_at(l5 + 12)}, cx);
  moves::toggle_fold(e, 8, cx);
  moves::toggle_breakpoint(e, 2, cx);
}

// The positions computed while the editor has focus are sampled again after the blur, so the
// current-line fill, the selection and the caret are each checked in both states at the same
// pixel.
TEST_F(EditorView, RendersAHighlightedFileFocusedAndNotInLightAndDark) {
  open(kSample);
  update(dress_sample);
  focus();
  const auto& palette = w.palette();
  float row_height = read().row_height;
  // Line 5 holds the newest caret: the current-line fill, far right where nothing else paints.
  auto line5 = w.bounds(indexed("code", 5));
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel({line5.right() - 4, line5.top() + 1}), over_surface(palette.hover)));
  // The selection on line 2, full strength while focused.
  Point in_selection = at(2, 10);
  // Column 10 is inside the selected 8 to 13. The y moves from the middle of the row to just under
  // its top, where the ink of the letters does not disturb the fill colour.
  in_selection.y = w.bounds(indexed("code", 2)).top() + 1;
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel(in_selection), over_surface(palette.selection)));
  // A caret at column 8 of line 4.
  Point caret{w.bounds(indexed("code", 4)).left() + read().char_advance * 9 + 0.5f, at(4, 0).y};
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel(caret), ulvo_components::testing::to_qcolor(palette.focus), 40));
  // The folded block's box stands one empty column after its header's 31 chars; its body has no rows.
  auto unfold = w.bounds(indexed("unfold", 8));
  EXPECT_NEAR(unfold.left(), line5.left() + read().char_advance * (1 + 32), 1);
  EXPECT_EQ(rows::editor_row_count(read()), 11u);
  EXPECT_EQ(w.bounds(indexed("editor-row", 3)).size.height, row_height);
  // The breakpoint's dot, in the danger colour.
  auto dot = w.bounds(indexed("breakpoint", 2));
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel({dot.left() + dot.size.width / 2, dot.top() + dot.size.height / 2}),
                                              ulvo_components::testing::rgb(palette.danger), 30));
  // Indent guides: column 0 faint on line 2, column 4 stronger on line 4 (the newest cursor's block).
  auto guide = [&](std::size_t row, std::size_t column) {  // the darkest pixel around the 1 px line
    // The guide's x is a product with the advance, which need not be a whole number, so the line
    // may fall on a neighbouring pixel. The pixels at x - 1, x and x + 1 are read, and taking the
    // darkest finds the line only on a light surface, as here.
    auto code = w.bounds(indexed("code", row));
    float x = code.left() + read().char_advance * static_cast<float>(column + 1);
    QColor darkest = w.pixel({x - 1, code.top() + 1});
    for (float dx : {0.0f, 1.0f})
      if (QColor c = w.pixel({x + dx, code.top() + 1}); c.lightness() < darkest.lightness()) darkest = c;
    return darkest;
  };
  EXPECT_TRUE(ulvo_components::testing::near(guide(2, 0), over_surface(ulvo_gui::fade(palette.border, 0.6f)), 25))
      << guide(2, 0).name().toStdString();
  EXPECT_TRUE(ulvo_components::testing::near(guide(4, 4), over_surface(palette.border_strong), 25))
      << guide(4, 4).name().toStdString();
  w.harness.advance_ms(300);  // the folded chevron has turned
  w.save("code-editor-light-focused");

  // Unfocused: half-alpha selection, no caret, no current-line fill.
  ulvo_gui::blur(w.window());
  w.harness.run_until_idle();
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel({line5.right() - 4, line5.top() + 1}),
                                              ulvo_components::testing::rgb(palette.surface)));
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel(in_selection), over_surface(ulvo_gui::fade(palette.selection, 0.5f))));
  EXPECT_FALSE(ulvo_components::testing::near(w.pixel(caret), ulvo_components::testing::to_qcolor(palette.focus), 40));
  w.harness.advance_ms(300);
  w.save("code-editor-light-unfocused");

  theme::set_theme_mode_now(theme::ThemeMode::Dark, w.app());
  w.set_theme([](theme::Theme&) {});
  w.save("code-editor-dark-unfocused");
  focus();
  w.save("code-editor-dark-focused");
  // The palette is fetched again, since the colours to compare with are now those of the dark
  // theme.
  EXPECT_TRUE(ulvo_components::testing::near(w.pixel({line5.right() - 4, line5.top() + 1}),
                                              over_surface(w.palette().hover)));
}

TEST_F(EditorView, IndentGuidesFollowTheNextLineWithTextAndTheActiveOneIsStronger) {
  open("a {\n    b {\n        c|\n\n        d\n    }\n}\n\n");
  struct Case {
    std::size_t line;
    std::vector<std::size_t> guides;
  };
  for (const auto& c : std::vector<Case>{{0, {}}, {1, {0}}, {2, {0, 4}}, {3, {0, 4}}, {5, {0}}, {7, {}}, {8, {}}})
    EXPECT_EQ(lines::guide_columns(read(), c.line), c.guides) << "line " << c.line;
  // The cursor sits in b's block: the guide at b's indentation (4) is the active one.
  EXPECT_EQ(lines::active_guide_column(read()), 4u);
  update([](CodeEditor& e, Context<CodeEditor>&) { e.indent_width = 4; });
  open("x\n     y");  // indented 5: guides at 0 and 4
  EXPECT_EQ(lines::guide_columns(read(), 1), (std::vector<std::size_t>{0, 4}));
}

TEST_F(EditorView, SelectionsCoverTheLineBreakAsOneColumn) {
  open("ab\n[cd\nef\n]gh");
  auto columns = [&](std::size_t line) {
    auto composed = layout::compose_line(read().text.line_text(line), {}, {});
    return lines::selection_columns(read(), composed, line, state::newest(read()));
  };
  EXPECT_EQ(columns(0), std::nullopt);
  EXPECT_EQ(columns(1), (lines::ColumnSpan{0, 3}));
  EXPECT_EQ(columns(2), (lines::ColumnSpan{0, 3}));
  EXPECT_EQ(columns(3), std::nullopt);  // ends at its column 0
  open("ab[\ncd]");
  EXPECT_EQ(columns(0), (lines::ColumnSpan{2, 3}));  // from the line's end: one column
}

TEST_F(EditorView, TheCodeFontsMeasure) {
  // 14 * 1.6 is 22.4 and rounds to 22; 15 * 1.6 is exactly 24.
  EXPECT_EQ(row_height_for(14), 22);
  EXPECT_EQ(row_height_for(15), 24);
  open("abc");
  float size = read().paint_metrics.font_size;
  EXPECT_FLOAT_EQ(size, 12);  // 12/16 rem at 16 px
  EXPECT_EQ(read().row_height, row_height_for(size));
  EXPECT_GT(read().char_advance, 0);

  ulvo_test::LogCapture log;
  // A font name that cannot be found forces the fallback advance. The theme change also redraws,
  // so the editor has measured again by the next line.
  w.set_theme([](theme::Theme& t) { t.mono_font = "No Such Mono"; });
  EXPECT_FLOAT_EQ(read().char_advance, 0.6f * size);
  auto logged = log.messages("ulvo_components::editor::view");
  ASSERT_FALSE(logged.empty());
  // rfind from position 0 works as a starts-with check: the text after the colon comes from the
  // text system's own error and is left open.
  EXPECT_EQ(logged.front().rfind("code editor: no advance for the code font: ", 0), 0u) << logged.front();
}

TEST_F(EditorView, ClicksPlaceCursorsByCountAndModifiers) {
  open("alpha beta\ngamma delta\nlast");
  w.input.click(at(0, 2));
  EXPECT_EQ(shown(), "al|pha beta\ngamma delta\nlast");
  EXPECT_TRUE(read().focus_handle.is_focused(w.window()));
  w.input.mouse_up(at(0, 2));
  w.harness.advance_ms(2000);
  w.input.double_click(at(1, 7));
  EXPECT_EQ(shown(), "alpha beta\ngamma [delta]\nlast");
  w.input.click(at(1, 7));  // the third click of the row: the whole line with its break
  EXPECT_EQ(shown(), "alpha beta\n[gamma delta\n]last");
  w.harness.advance_ms(2000);
  w.input.click(at(0, 1));
  w.harness.advance_ms(2000);
  w.input.click(at(1, 3), ulvo_gui::MouseButton::Left, {.shift = true});
  EXPECT_EQ(shown(), "a[lpha beta\ngam]ma delta\nlast");
  w.harness.advance_ms(2000);
  w.input.click(at(2, 2), ulvo_gui::MouseButton::Left, {.alt = true});
  EXPECT_EQ(shown(), "a[lpha beta\ngam]ma delta\nla|st");
  // A click ends with a release, so no drag may remain open after the last press.
  EXPECT_FALSE(read().selecting);
}

// While it has focus the editor takes the window's input method, with its whole area as the box
// the candidate window keeps clear of; unfocused it takes none.
TEST_F(EditorView, TheFocusedEditorIsTheInputHandlerOverItsArea) {
  open("alpha");
  EXPECT_EQ(ulvo_gui::input_handler(w.window()), nullptr);
  focus();
  EXPECT_NE(ulvo_gui::input_handler(w.window()), nullptr);
  // The area is the editor's own, the window's 640 px of width by the 300 px the fixture gives it,
  // not the whole 400 px of the window.
  EXPECT_EQ(ulvo_gui::input_handler_area(w.window()), (ulvo_gui::Bounds{{0, 0}, {640, 300}}));
}

TEST_F(EditorView, ADragFromLineOneToLineThreeReleasedOutsideKeepsItsSelection) {
  open("first line\nsecond line\nthird line\nfourth line");
  w.input.mouse_move(at(1, 2));
  w.input.mouse_down(at(1, 2));
  EXPECT_TRUE(read().selecting);
  w.input.mouse_move(at(3, 4));
  auto below = w.bounds("below");
  Point outside{below.left() + 20, below.top() + 20};
  w.input.mouse_move(outside);  // over no code line: the head stays
  EXPECT_EQ(shown(), "first line\nse[cond line\nthird line\nfour]th line");
  // The release lands on the element below the editor, so the editor has to hear of releases
  // outside its own area to end the drag.
  w.input.mouse_up(outside);
  EXPECT_FALSE(read().selecting);
  w.input.mouse_move(at(0, 1));  // no button held
  EXPECT_EQ(shown(), "first line\nse[cond line\nthird line\nfour]th line");
}

TEST_F(EditorView, ARightPressInsideASelectionKeepsItElsewhereLeavesOneCaret) {
  open("one [two] three four");
  // The selection covers columns 4 to 7, so a press at column 5 is inside it, and the later one at
  // column 15 is outside and puts the caret there.
  w.input.click(at(0, 5), ulvo_gui::MouseButton::Right);
  EXPECT_EQ(shown(), "one [two] three four");
  w.input.click(at(0, 15), ulvo_gui::MouseButton::Right);
  EXPECT_EQ(shown(), "one two three f|our");
}

TEST_F(EditorView, TheViewScrollsToRevealTheCaretAfterMovesAndEdits) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  open("|" + text);
  focus();
  auto list = w.bounds("editor-rows");
  auto visible = [&](std::size_t row) {
    // The list builds rows for the range in view, so a row far away may have no bounds at all. A
    // row that has them must also lie fully inside the list, give or take half a pixel.
    auto bounds = w.harness.bounds(indexed("editor-row", row));
    return bounds && bounds->top() >= list.top() - 0.5f && bounds->bottom() <= list.bottom() + 0.5f;
  };
  w.input.keystrokes("ctrl-end");
  EXPECT_TRUE(visible(200));
  w.input.keystrokes("ctrl-home");
  EXPECT_TRUE(visible(0));
  update([](CodeEditor& e, Context<CodeEditor>& cx) {
    state::set_cursors(e, {cursor::cursor_at(e.text.line_start(120))}, cx);
  });
  EXPECT_FALSE(visible(120));
  w.input.type_text("x");
  EXPECT_TRUE(visible(120));
  EXPECT_EQ(read().text.line_text(120), "xline 120");
}

TEST_F(EditorView, TheGutter) {
  struct Width {
    std::size_t lines;
    state::LineNumbers numbers;
    std::size_t columns;
  };
  // The expected widths are six columns plus the digits of the line count, with at least two
  // digits: 99 lines give 6 + 2 = 8, 100 give 9 and 10000 give 11. Hidden numbers leave five
  // columns however long the text is.
  for (const auto& c : std::vector<Width>{{1, state::LineNumbers::Absolute, 8},
                                          {99, state::LineNumbers::Absolute, 8},
                                          {100, state::LineNumbers::Absolute, 9},
                                          {10000, state::LineNumbers::Absolute, 11},
                                          {100, state::LineNumbers::Hidden, 5}}) {
    // One line break fewer than the wanted number of lines, as the text after the last break is a
    // line too.
    open(std::string(c.lines - 1, '\n'));
    update([&](CodeEditor& e, Context<CodeEditor>&) { e.line_numbers = c.numbers; });
    EXPECT_EQ(gutter::gutter_columns(read()), c.columns) << c.lines;
    EXPECT_NEAR(w.bounds(indexed("gutter", 0)).size.width, static_cast<float>(c.columns) * read().char_advance, 1);
  }

  open(std::string(20, '\n'));
  update([](CodeEditor& e, Context<CodeEditor>&) { e.line_numbers = state::LineNumbers::Relative; });
  struct Number {
    std::size_t line;
    std::string text;
  };
  for (const auto& c : std::vector<Number>{{10, "11"}, {9, "1"}, {11, "1"}, {0, "10"}})
    EXPECT_EQ(gutter::line_number_text(read(), c.line, 10), c.text);

  // A breakpoint hides an error's icon; without it the worst diagnostic's icon shows.
  open("a\nb {\n  c\n}\nd");
  auto icons = [&] {
    std::vector<std::string> paths;
    for (const auto& svg : ulvo_components::testing::painted<ulvo_gui::SvgPrimitive>(w.window()))
      if (svg.path.find("chevron") == std::string::npos) paths.push_back(svg.path);  // the fold chevrons
    return paths;
  };
  auto diagnostic = [&](std::size_t start, std::size_t end, state::DiagnosticSeverity severity) {
    return state::Diagnostic{"", {start, end}, severity};
  };
  using S = state::DiagnosticSeverity;
  update([&](CodeEditor& e, Context<CodeEditor>&) {
    e.diagnostics = {diagnostic(0, 1, S::Warning), diagnostic(0, 1, S::Error), diagnostic(4, 5, S::Info),
                     diagnostic(2, 2, S::Success)};  // the last ends at line 1's start: it marks line 1
    e.breakpoints = {0};
  });
  EXPECT_EQ(gutter::line_severity(read(), 0), S::Error);
  EXPECT_EQ(gutter::line_severity(read(), 1), S::Info);
  EXPECT_EQ(icons(), std::vector<std::string>{"icons/info.svg"});  // line 0 shows only its dot
  w.input.click(indexed("breakpoint", 0));
  EXPECT_TRUE(read().breakpoints.empty());
  EXPECT_EQ(icons(), (std::vector<std::string>{"icons/circle-alert.svg", "icons/info.svg"}));
  w.input.click(indexed("breakpoint", 3));
  EXPECT_EQ(read().breakpoints, std::set<std::size_t>{3});

  // The chevron: inert on a line that starts no fold, folding on one that does.
  w.input.click(indexed("chevron", 2));
  EXPECT_TRUE(read().folds.empty());
  w.input.click(indexed("chevron", 1));
  EXPECT_EQ(read().folds, std::set<std::size_t>{1});
  EXPECT_EQ(rows::editor_row_count(read()), 4u);
  w.input.click(indexed("unfold", 1));
  EXPECT_TRUE(read().folds.empty());

  // Change bars: a block's added range wins over a marker.
  update([](CodeEditor& e, Context<CodeEditor>&) {
    e.blocks = {{{"old"}, 1, 2}};
    e.line_markers = {{2, state::LineMarkerKind::Modified}, {4, state::LineMarkerKind::Removed}};
  });
  EXPECT_EQ(gutter::change_bar_color(read(), 2, w.palette()), w.palette().success);
  EXPECT_EQ(gutter::change_bar_color(read(), 4, w.palette()), w.palette().danger);
  EXPECT_EQ(gutter::change_bar_color(read(), 0, w.palette()), std::nullopt);
  w.save("code-editor-gutter-block");
}

TEST_F(EditorView, ALensClickIsLoggedAndToldWithoutMovingCursors) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "    line\n";
  open("|" + text);
  update([](CodeEditor& e, Context<CodeEditor>&) { e.lenses = {{{"run", "debug", "3 references"}, 7}}; });
  std::vector<CodeEditorEvent> events;
  auto subscription = w.app().subscribe<CodeEditorEvent>(
      editor, [&](auto, const CodeEditorEvent& event, ulvo_gui::App&) { events.push_back(event); });
  ulvo_test::LogCapture log;
  w.input.click(ElementId("lens", 1));
  EXPECT_EQ(log.messages("ulvo_components::editor::row"), std::vector<std::string>{"code lens: line 7, item 1"});
  EXPECT_EQ(events, (std::vector<CodeEditorEvent>{{.kind = CodeEditorEvent::Kind::LensClicked, .line = 7, .item = 1}}));
  // The caret is still at offset 0, so the press on the lens did not also count as a press on the
  // text.
  EXPECT_EQ(read().cursors, std::vector<state::EditorCursor>{cursor::cursor_at(0)});
  w.save("code-editor-lens");
}

TEST_F(EditorView, AGhostTextOfTwoLinesAddsTwoRows) {
  open("abcdefghij\nnext");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.ghost_text = state::GhostText{"a\nb\n", 5}; });
  std::vector<layout::DisplayRowKind> kinds;
  for (std::size_t i = 0; i < rows::editor_row_count(read()); ++i) kinds.push_back(rows::row_at(read(), i).kind);
  using K = layout::DisplayRowKind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Line, K::Ghost, K::Ghost, K::Line}));
  EXPECT_EQ(layout::line_visible_text(read(), 0), "abcde");
  w.save("code-editor-ghost");
}

TEST_F(EditorView, TheChatRowSendsTrimmedPromptsAndClosesBackToTheText) {
  open("fn main() {}\n|");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.chat = state::EditorChat{0}; });
  auto input = read().chat_input;
  auto set_prompt = [&](std::string_view text) {
    input.update(w.app(), [&](forms::text::TextInput& in, forms::text::TextInputContext& cx) {
      forms::text::text_input_set_text(in, text, cx);
    });
    w.harness.run_until_idle();
  };
  auto chat = w.bounds(ElementId("inline-chat", 1));
  // The box is measured in text units, 72 columns wide and three rows high, so it follows the code
  // font's size.
  EXPECT_NEAR(chat.size.width, 72 * read().char_advance, 1);
  EXPECT_NEAR(chat.size.height, 3 * read().row_height, 1);
  std::vector<CodeEditorEvent> events;
  auto subscription = w.app().subscribe<CodeEditorEvent>(
      editor, [&](auto, const CodeEditorEvent& event, ulvo_gui::App&) { events.push_back(event); });
  ulvo_test::LogCapture log;
  // A prompt of blanks is empty once trimmed: sending it logs nothing, and the single event
  // counted further down shows that it raised none either.
  set_prompt("   ");
  w.input.click(ElementId(ElementId("chat", 1), "send"));
  EXPECT_TRUE(log.messages("ulvo_components::editor::chat").empty());
  set_prompt("  hi  ");
  w.save("code-editor-chat");
  w.input.click(ElementId(ElementId("chat", 1), "send"));
  EXPECT_EQ(log.messages("ulvo_components::editor::chat"), std::vector<std::string>{"inline chat: asked hi"});
  // A prompt that was sent is cleared from the input, ready for the next one.
  EXPECT_EQ(input.read(w.app()).text, "");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (CodeEditorEvent{.kind = CodeEditorEvent::Kind::ChatAsked, .prompt = "hi"}));
  w.input.click(ElementId(ElementId("chat", 1), "close"));
  EXPECT_FALSE(read().chat);
  // Closing gives the focus back to the text, so typing can go on without a click.
  EXPECT_TRUE(read().focus_handle.is_focused(w.window()));
  EXPECT_EQ(events.back().kind, CodeEditorEvent::Kind::ChatClosed);
}

TEST_F(EditorView, TheReadOnlyBannerMakesTheFileEditable) {
  open("text|");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.read_only = true; });
  focus();
  // The editor has focus at this point, so the unchanged text shows that read_only held the key
  // back, not that the key went elsewhere.
  w.input.type_text("x");
  EXPECT_EQ(read().text.text(), "text");
  w.save("code-editor-read-only");
  w.input.click(ElementId("read-only", static_cast<std::int64_t>(editor.id())));
  EXPECT_FALSE(read().read_only);
  // The banner is gone from the tree, so its id has no bounds any more.
  EXPECT_FALSE(w.harness.bounds(ElementId("read-only", static_cast<std::int64_t>(editor.id()))));
  focus();
  w.input.type_text("x");
  EXPECT_EQ(read().text.text(), "textx");
}

TEST_F(EditorView, TheStickyHeaderShowsTheOuterThreeOfFourBlocks) {
  std::string text = "module m\n  class c\n    fn f\n      if x\n";
  for (int i = 0; i < 40; ++i) text += "        body " + std::to_string(i) + "\n";
  open(text);
  update([](CodeEditor& e, Context<CodeEditor>&) { e.sticky_header = true; });
  // Scrolling down gives a negative offset. Twenty rows down, all four headers have left the view,
  // and the sticky header still keeps to the outer three.
  update([](CodeEditor& e, Context<CodeEditor>&) { e.scroll_handle.scroll().set_offset({0, -20 * e.row_height}); });
  EXPECT_EQ(sticky::sticky_lines(read(), -20 * read().row_height), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(w.harness.bounds(indexed("sticky", 2)));
  EXPECT_FALSE(w.harness.bounds(indexed("sticky", 3)));
  w.save("code-editor-sticky");
  w.input.click(indexed("sticky", 1));
  EXPECT_EQ(shown().substr(0, 20), "module m\n  |class c\n");
  EXPECT_TRUE(sticky::sticky_lines(read(), 0).empty());
}

TEST_F(EditorView, MinimapAndCentring) {
  // Many lines share the height: 600 / 2000 is 0.3 px each. With ten lines the share would be 60
  // px, so the pitch stops at 0.15 of the row height, 3.3 px.
  EXPECT_FLOAT_EQ(minimap::minimap_pitch(600, 2000, 22), 0.3f);
  EXPECT_FLOAT_EQ(minimap::minimap_pitch(600, 10, 22), 0.15f * 22);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "let x = " + std::to_string(i) + ";\n";
  open(text);
  update([](CodeEditor& e, Context<CodeEditor>&) { e.show_minimap = true; });
  auto column = w.bounds("minimap");
  EXPECT_NEAR(column.size.width, 12 * read().char_advance, 1);
  w.input.click(Point{column.left() + 4, column.top() - 0});  // at the top: offset 0
  EXPECT_EQ(read().scroll_handle.scroll().offset().y, 0);
  w.input.click(Point{column.left() + 4, column.top() + 100});
  EXPECT_LT(read().scroll_handle.scroll().offset().y, 0);
  w.save("code-editor-minimap");

  // 300 px hold about 15.8 rows of 19 px, and half of that, 7.9, comes out as 8 rows of padding. A
  // row height of 0 gives no padding, which covers an editor not measured yet.
  EXPECT_EQ(centring::centring_pad(300, 19), 8u);
  EXPECT_EQ(centring::centring_pad(300, 0), 0u);
  open(text);
  update([](CodeEditor& e, Context<CodeEditor>& cx) {
    e.show_minimap = false;
    e.centre_cursor_row = true;
    state::set_cursors(e, {cursor::cursor_at(e.text.line_start(500))}, cx);
  });
  std::size_t pad = read().paint_metrics.rows_above;
  EXPECT_GT(pad, 0u);
  EXPECT_EQ(rows::row_at(read(), 0).kind, layout::DisplayRowKind::Spacer);
  auto centred = read().last_centring;
  ASSERT_TRUE(centred);
  EXPECT_EQ(centred->row, 500 + pad);
  float offset = read().scroll_handle.scroll().offset().y;
  focus();
  w.input.type_text("ab");  // along one line: no new centring
  EXPECT_EQ(read().last_centring, centred);
  EXPECT_EQ(read().scroll_handle.scroll().offset().y, offset);
}

// The actions are looked up by their full names, and building each one accepts an argument object.
// The element has no handler for them, so what the key press leads to is read from the record of
// dispatched actions.
TEST(MarkdownDocument, TheFiveActionsAreBuiltByNameAndNothingHandlesThem) {
  ulvo_gui::FocusHandle handle;
  ulvo_components::testing::WidgetWindow w([&](ulvo_gui::Window&, ulvo_gui::App&) {
    return ulvo_gui::AnyElement(ulvo_gui::div().id("document").key_context("MarkdownDocument").track_focus(handle).size_full());
  });
  for (std::string_view name : {"markdown_document::Undo", "markdown_document::Redo", "markdown_document::Paste",
                                "markdown_document::Indent", "markdown_document::Outdent"}) {
    auto built = w.app().actions().build(name, nlohmann::ordered_json{{"any", 1}});
    ASSERT_TRUE(built.ok()) << name;
    EXPECT_EQ((*built)->name(), name);
  }
  // The binding belongs to the MarkdownDocument key context, so the element with that context must
  // have focus before the keys are sent.
  handle.focus(w.window());
  w.harness.run_until_idle();
  w.input.keystrokes("secondary-z");
  ASSERT_FALSE(w.input.dispatched_actions().empty());
  EXPECT_EQ(w.input.dispatched_actions().back()->name(), "markdown_document::Undo");
}

}  // namespace
}  // namespace ulvo_components::editor::view
