/*
 * Checks how the editor turns its state into what is drawn: flat style runs, lines with inserted
 * text, the list of display rows, and the styles of each line. The tests build a bare CodeEditor
 * value, set the fields that matter, and call the layout functions straight on it. The app is
 * there for the theme, whose palette gives the expected colours. Run offsets are bytes of a line;
 * row_syntax_runs and display_to_text_column are the places where chars are counted instead.
 */
#include "components/src/editor/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "components/src/editor/state.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_components::editor::layout {
namespace {

using state::CodeEditor;
using ulvo_gui::Hsla;

const Hsla red{0, 1, 0.5f, 1};
// Half transparent, so laying it over red gives another colour than laying red over it; that makes
// the order of combining visible.
const Hsla half_blue{2.0f / 3.0f, 1, 0.5f, 0.5f};
const HighlightStyle bold{.weight = ulvo_gui::weight_bold};

class LayoutTest : public ::testing::Test {
 protected:
  // The palette is read from the app's global theme, so the theme has to be in place before a test
  // body runs.
  LayoutTest() { theme::theme_init(app_.app()); }
  const theme::Palette& palette() { return app_->global<theme::Theme>().palette; }
  CodeEditor editor(std::string text) {
    CodeEditor e;
    e.text = buffer::TextBuffer(std::move(text));
    return e;
  }
  ulvo_gui::testing::TestApp app_;
};

TEST_F(LayoutTest, SplitStyleRunsCombinesOverlapsAndDropsGaps) {
  // The bounds 0, 2, 4 and 6 cut the two runs into three pieces, and the middle one, 2..4, carries
  // both styles.
  EXPECT_EQ(split_style_runs({{0, 4, {.color = red}}, {2, 6, bold}}),
            (std::vector<StyleRun>{{0, 2, {.color = red}},
                                   {2, 4, {.color = red, .weight = ulvo_gui::weight_bold}},
                                   {4, 6, bold}}));
  // Nothing covers 2..5, so no run is made for it, not even one with an empty style.
  EXPECT_EQ(split_style_runs({{0, 2, bold}, {5, 7, bold}}), (std::vector<StyleRun>{{0, 2, bold}, {5, 7, bold}}));
  // Two text colours over one range blend; an empty run only adds a boundary.
  auto blended = split_style_runs({{0, 3, {.color = red}}, {0, 3, {.color = half_blue}}, {1, 1, bold}});
  // The bounds are 0, 1 and 3: the empty run at 1 cuts the range in two without styling either
  // side.
  ASSERT_EQ(blended.size(), 2u);
  EXPECT_EQ(blended[0].style.color, ulvo_gui::blend_over(red, half_blue));
  EXPECT_EQ((std::pair{blended[1].start, blended[1].end}), (std::pair<std::size_t, std::size_t>{1, 3}));
}

TEST_F(LayoutTest, SplitStyleRunsCombinesEachSegmentInListOrder) {
  // Held against the plain definition: every segment between two bounds takes, in list order,
  // the styles of all runs that cover it.
  auto by_definition = [](const std::vector<StyleRun>& runs) {
    std::vector<std::size_t> bounds;
    for (const auto& run : runs) bounds.insert(bounds.end(), {run.start, run.end});
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<StyleRun> out;
    // Written as i + 1 < size so that an empty list of bounds ends the loop at once; size() - 1
    // would wrap around at zero.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      // Stays unset when no run covers the segment, which keeps a gap apart from a segment whose
      // style happens to be empty.
      std::optional<HighlightStyle> style;
      for (const auto& run : runs)
        if (run.start <= bounds[i] && run.end >= bounds[i + 1])
          style = style ? ulvo_gui::combine(*style, run.style) : run.style;
      if (style) out.push_back({bounds[i], bounds[i + 1], *style});
    }
    return out;
  };
  const std::vector<HighlightStyle> styles{{.color = red}, {.color = half_blue}, bold, {.italic = true},
                                           {.background = red}, {.underline = ulvo_gui::Underline{}}};
  // A fixed seed gives the same runs each time, so the round number in a failure is enough to find
  // the case again.
  std::mt19937 random(1216);
  for (int round = 0; round < 300; ++round) {
    std::vector<StyleRun> runs;
    // Up to seven runs start at 0 to 11 and are 0 to 5 long, a range small enough that overlaps,
    // shared bounds and empty runs come up often.
    for (std::size_t k = random() % 8; k > 0; --k) {
      std::size_t start = random() % 12;
      runs.push_back({start, start + random() % 6, styles[random() % styles.size()]});
    }
    ASSERT_EQ(split_style_runs(runs), by_definition(runs)) << "round " << round;
  }
}

TEST_F(LayoutTest, ComposeLinePlacesInsertsAndMovesRunsAroundThem) {
  HighlightStyle insert_style{.italic = true};
  HighlightStyle line_style{.color = red};
  // The line's run covers both sides of the insert, so the inserted text takes the run's colour
  // beneath its own italic.
  ComposedLine covered = compose_line("abcd", {{"XY", 2, insert_style}}, {{0, 4, line_style}});
  EXPECT_EQ(*covered.text, "abXYcd");
  EXPECT_EQ(covered.runs, (std::vector<StyleRun>{{0, 2, line_style},
                                                 {2, 4, {.color = red, .italic = true}},
                                                 {4, 6, line_style}}));
  EXPECT_EQ(covered.inserts, (std::vector<ComposedInsert>{{2, 2, 2}}));
  // A run that starts exactly at the insert begins after it: 2..4 moves to 4..6, and the insert
  // keeps its own style alone.
  ComposedLine after = compose_line("abcd", {{"XY", 2, insert_style}}, {{2, 4, line_style}});
  EXPECT_EQ(after.runs, (std::vector<StyleRun>{{2, 4, insert_style}, {4, 6, line_style}}));

  // Displayed columns of 'abXYcd' back to the buffer's: a column inside the insert is its place.
  for (auto [shown, buffer_column] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {2, 2}, {3, 2}, {4, 2}, {6, 4}})
    EXPECT_EQ(display_to_text_column("abcd", covered, shown), buffer_column) << shown;
  // Inserts at the same offset keep their order; a multi-byte insert counts chars.
  ComposedLine two = compose_line("ab", {{"é", 1, {}}, {"Z", 0, {}}, {"Y", 1, {}}}, {});
  EXPECT_EQ(*two.text, "ZaéYb");
  // Three inserted chars stand before 'b', so displayed column 4 is buffer column 1. Counting the
  // two bytes of 'é' would shift this by one.
  EXPECT_EQ(display_to_text_column("ab", two, 4), 1u);
  EXPECT_EQ(display_to_text_column("ab", two, 5), 2u);
}

TEST_F(LayoutTest, FoldsHideTheBodyNotTheHeaderWithTheRowsOfHiddenLines) {
  CodeEditor e = editor("fn a() {\n    x\n    y\n}\nz");
  e.folds = {0};
  e.lenses = {{{"2 refs"}, 1}, {{"main"}, 4}};
  e.blocks = {{{"old one", "old two"}, 3, 1}};
  e.ghost_text = state::GhostText{"g1\ng2\ng3", e.text.line_start(4)};
  e.chat = state::EditorChat{4};
  auto hidden = editor_hidden_lines(e);
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, true, false, false}));
  using K = DisplayRowKind;
  EXPECT_EQ(build_display_rows(e.text, hidden, e),
            (std::vector<DisplayRow>{DisplayRow::line(0), {K::Block, 0, 0}, {K::Block, 0, 1}, DisplayRow::line(3),
                                     {K::Lens, 1, 0}, DisplayRow::line(4), {K::Ghost, 1, 0}, {K::Ghost, 2, 0},
                                     {K::Chat, 0, 0}, {K::Chat, 1, 0}, {K::Chat, 2, 0}}));
  // A ghost text without a line break adds no row and cuts nothing.
  e.ghost_text = state::GhostText{"more", 2};
  e.chat.reset();
  EXPECT_EQ(build_display_rows(e.text, hidden, e).size(), 6u);
  EXPECT_EQ(line_visible_text(e, 0), "fn a() {");
}

TEST_F(LayoutTest, RowSyntaxRunsCountCharsForLineRowsOnly) {
  CodeEditor e = editor("é x\ny");
  e.line_highlighter = [](std::string_view line, ulvo_gui::App&) {
    // In bytes, 'é' is 0..2 and 'x' is 3..4.
    return line.size() > 1 ? std::vector<StyleRun>{{0, 2, bold}, {3, 4, {.color = red}}} : std::vector<StyleRun>{};
  };
  e.lenses = {{{"lens"}, 0}};
  auto rows = build_display_rows(e.text, editor_hidden_lines(e), e);
  // 'x' is at char 2 with length 1. The bold run sets no colour, so it gives no span.
  EXPECT_EQ(row_syntax_runs(rows, e, app_.app()),
            (std::vector<std::vector<SyntaxSpan>>{{}, {{2, 1, red}}, {}}));  // the lens row, line 0, line 1
}

TEST_F(LayoutTest, AGhostTextAndHintsShowInsideTheLineThatHoldsThem) {
  CodeEditor e = editor("hello\nnext");
  e.ghost_text = state::GhostText{"a\nb", 3};
  // A ghost text with a line break cuts the line where it stands, and just its first line "a"
  // becomes an insert here.
  EXPECT_EQ(line_visible_text(e, 0), "hel");
  auto inserts = line_inserts(e, 0, app_.app());
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0], (LineInsert{"a", 3, {.color = palette().fg_subtle, .italic = true}}));

  e.ghost_text.reset();
  e.inlay_hints = {{": u8", 5}, {"start", 6}};  // the first line's end, the second line's start
  HighlightStyle hint{.color = palette().fg_subtle, .background = palette().hover};
  EXPECT_EQ(line_inserts(e, 0, app_.app()), (std::vector<LineInsert>{{": u8", 5, hint}}));
  EXPECT_EQ(line_inserts(e, 1, app_.app()), (std::vector<LineInsert>{{"start", 0, hint}}));
}

TEST_F(LayoutTest, StyleLayersOverTheVisibleTextOfEachLine) {
  CodeEditor e = editor("(a)\n\nbb\ncc");
  e.line_highlighter = [](std::string_view line, ulvo_gui::App&) {
    return std::vector<StyleRun>{{0, line.size(), {.color = Hsla{0.5f, 1, 0.5f, 1}}}};
  };
  // The diagnostic on the empty line leaves no run; the one over three lines is clipped to each.
  e.diagnostics = {{"bad", {4, 4}, state::DiagnosticSeverity::Error}, {"worse", {1, 6}, state::DiagnosticSeverity::Warning}};
  ulvo_gui::Underline warning{palette().warning, 1.0f, true};
  EXPECT_TRUE(line_styles(e, 1, app_.app()).empty());
  auto third = line_styles(e, 2, app_.app());
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(third[0].start, 0u);
  EXPECT_EQ(third[0].end, 1u);
  EXPECT_EQ(third[0].style.underline, warning);
  EXPECT_FALSE(third[1].style.underline);

  // Brackets replace the syntax colour of their char; the bold pair keeps the bracket colour.
  e.diagnostics.clear();
  e.line_highlighter.reset();
  e.rainbow_brackets = true;
  // Each mark holds the partner's offset, its own offset and its depth, and depth 0 picks the
  // first categorical colour. The pair 0 and 2 is what gets the bold weight and the background.
  e.bracket_cache = {{{2, 0, 0}, {0, 2, 0}}, std::pair<std::size_t, std::size_t>{0, 2}, {}, e.text.revision()};
  auto first = line_styles(e, 0, app_.app());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], (StyleRun{0, 1, {.color = palette().categorical[0], .background = palette().active,
                                       .weight = ulvo_gui::weight_bold}}));
  // A cache of an older revision is skipped: the syntax colour of '(' is back.
  e.bracket_cache.revision = e.text.revision() + 1;
  EXPECT_EQ(line_styles(e, 0, app_.app())[0].style, (HighlightStyle{.color = palette().syntax.punctuation}));
}

}  // namespace
}  // namespace ulvo_components::editor::layout
