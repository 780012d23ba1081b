#include "components/src/git/viewer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/paint.h"

namespace ulvo_components::git::viewer {
namespace {

using testing::painted;
using testing::WidgetWindow;
using theme::palette::with_opacity;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

// A C++ file of 30 lines whose lines 5 and 25 are rewritten: blocks are a gap (line 1), a hunk,
// a gap (lines 9 to 21), a hunk and a gap (lines 29 and 30).
std::string source(bool changed) {
  std::string out;
  for (int i = 1; i <= 30; ++i) {
    if (i == 5) {
      out += changed ? "  int total = count + 2;\n" : "  int total = count + 1;\n";
    } else if (i == 25) {
      out += changed ? "  return total; // done\n" : "  return total;\n";
    } else {
      out += "  call(" + std::to_string(i) + ");\n";
    }
  }
  return out;
}

struct Clicked {
  std::size_t block, line;
  bool extend;
  bool operator==(const Clicked&) const = default;
};

struct Owner {
  DiffLayout layout = DiffLayout::Unified;
  std::vector<std::size_t> expanded{0};
  std::vector<std::pair<std::size_t, std::size_t>> picked;
  bool clickable = true;
  std::vector<Clicked> clicks;
  std::vector<std::size_t> opened, hunks;
  std::vector<std::string> layouts;
  WidgetWindow w{[this](Window&, App&) {
                   auto viewer = DiffViewer("diff", "counter.cpp", source(false), source(true))
                                     .layout(layout)
                                     .expanded_gaps(expanded)
                                     .picked_lines(std::make_shared<const std::vector<std::pair<std::size_t, std::size_t>>>(picked))
                                     .on_expand_gap([this](std::size_t block, Window&, App&) { opened.push_back(block); })
                                     .on_layout_change([this](const std::string& id, Window&, App&) { layouts.push_back(id); });
                   if (clickable) {
                     viewer = std::move(viewer)
                                  .on_line_click([this](std::size_t block, std::size_t line, bool extend, Window&, App&) {
                                    clicks.push_back({block, line, extend});
                                  })
                                  .hunk_action("Stage Hunk", [this](std::size_t block, Window&, App&) { hunks.push_back(block); });
                   }
                   return AnyElement(std::move(viewer));
                 },
                 ulvo_gui::Size{720, 560}};
};

bool painted_background(WidgetWindow& w, ulvo_gui::Hsla color) {
  for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(w.window()))
    for (const auto& run : glyphs.runs)
      if (run.background == color) return true;
  return false;
}

bool painted_text_color(WidgetWindow& w, ulvo_gui::Hsla color) {
  for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(w.window()))
    for (const auto& run : glyphs.runs)
      if (run.color == color) return true;
  return false;
}

TEST(DiffViewerTest, BothLayoutsDrawEmphasisOverSyntaxColoursWithAnOpenAndAClosedGap) {
  Owner o;
  const auto& p = o.w.palette();
  for (DiffLayout layout : {DiffLayout::Unified, DiffLayout::Split}) {
    o.layout = layout;
    o.w.redraw();
    o.w.save(layout == DiffLayout::Unified ? "diff_viewer_unified" : "diff_viewer_split");
    // "1" became "2": the changed digit carries the emphasis on both sides.
    EXPECT_TRUE(painted_background(o.w, with_opacity(p.success, 0.25f)));
    EXPECT_TRUE(painted_background(o.w, with_opacity(p.danger, 0.25f)));
    EXPECT_TRUE(painted_text_color(o.w, p.syntax.keyword));
    EXPECT_TRUE(painted_text_color(o.w, p.syntax.comment));
    // The first gap is open, the middle one folded.
    EXPECT_FALSE(o.w.harness.bounds(ulvo_gui::element_id("fold-{}", 0)));
    EXPECT_TRUE(o.w.harness.bounds(ulvo_gui::element_id("fold-{}", 2)));
  }
}

// Side by side no sign column parts a line's number from its code: a gap of its width does, so
// that "8" and "int sub" never read as "8int sub".
TEST(DiffViewerTest, SideBySideEachLineNumberStandsApartFromItsCode) {
  Owner o;
  o.layout = DiffLayout::Split;
  o.w.redraw();
  // The runs of each half's rows, the number first and the code next (the two may sit a little
  // apart in height, each in its own font).
  const auto runs = painted<ulvo_gui::GlyphsPrimitive>(o.w.window());
  auto same_row = [](const ulvo_gui::GlyphsPrimitive& a, const ulvo_gui::GlyphsPrimitive& b) {
    return (a.origin.x >= 360) == (b.origin.x >= 360) && std::abs(a.origin.y - b.origin.y) <= 6;
  };
  std::size_t checked = 0;
  for (const auto& number : runs) {
    const ulvo_gui::GlyphsPrimitive* code = nullptr;
    bool first = true;
    for (const auto& other : runs) {
      if (&other == &number || !same_row(number, other)) continue;
      if (other.origin.x < number.origin.x) first = false;
      else if (!code || other.origin.x < code->origin.x) code = &other;
    }
    // Line numbers of a 30-line file have two digits at most, and every code line is longer than
    // that: other pairs (the toolbar's counts) are neither.
    if (!first || !code || number.line->stops.size() > 3 || code->line->stops.size() <= 4) continue;
    EXPECT_GE(code->origin.x - (number.origin.x + number.line->width), 16 - 1) << "the row at y " << number.origin.y;
    ++checked;
  }
  EXPECT_GE(checked, 10u);
}

TEST(DiffViewerTest, OnlyChangedLinesAreClickableAndShiftExtends) {
  Owner o;
  // Hunk 1 holds context lines 2 to 4, the removed and the added line 5, context lines 6 to 8.
  EXPECT_FALSE(o.w.harness.bounds(ulvo_gui::element_id("line-{}-{}", 1, 0)));
  EXPECT_FALSE(o.w.harness.bounds(ulvo_gui::element_id("line-{}-{}", 1, 5)));
  o.w.input.click(ulvo_gui::element_id("line-{}-{}", 1, 3));
  o.w.input.click(ulvo_gui::element_id("line-{}-{}", 1, 4), ulvo_gui::MouseButton::Left, ulvo_gui::Modifiers{.shift = true});
  EXPECT_EQ(o.clicks, (std::vector<Clicked>{{1, 3, false}, {1, 4, true}}));
  const auto* label = o.w.accessible_named("5 + " + std::string("  int total = count + 2;"));
  EXPECT_NE(label, nullptr);

  o.clickable = false;
  o.w.redraw();
  EXPECT_FALSE(o.w.harness.bounds(ulvo_gui::element_id("line-{}-{}", 1, 3)));
  EXPECT_FALSE(o.w.harness.bounds(ulvo_gui::element_id("hunk-{}", 1)));
}

TEST(DiffViewerTest, APickedLineTakesTheSelectionColourInPlaceOfItsTint) {
  Owner o;
  o.picked = {{1, 4}};
  o.w.redraw();
  const auto& p = o.w.palette();
  auto background_at = [&](ElementId id) -> std::optional<ulvo_gui::Hsla> {
    const auto box = o.w.bounds(id);
    for (const auto& quad : painted<ulvo_gui::Quad>(o.w.window()))
      if (quad.bounds == box && quad.background) return quad.background;
    return std::nullopt;
  };
  EXPECT_EQ(background_at(ulvo_gui::element_id("line-{}-{}", 1, 4)), p.selection);
  EXPECT_EQ(background_at(ulvo_gui::element_id("line-{}-{}", 1, 3)), with_opacity(p.danger, 0.08f));
}

TEST(DiffViewerTest, RowsShareOneHeightAndHeadersAndGapsCallTheOwner) {
  Owner o;
  const float row = 1.5f * o.w.window().rem_size();
  EXPECT_FLOAT_EQ(o.w.bounds(ulvo_gui::element_id("line-{}-{}", 1, 3)).size.height, row);
  EXPECT_FLOAT_EQ(o.w.bounds(ulvo_gui::element_id("fold-{}", 2)).size.height, row);
  o.w.input.click(ulvo_gui::element_id("hunk-{}", 3));
  o.w.input.click(ulvo_gui::element_id("fold-{}", 2));
  EXPECT_EQ(o.hunks, std::vector<std::size_t>{3});
  EXPECT_EQ(o.opened, std::vector<std::size_t>{2});
  // The viewer changes nothing of its own: the gap stays folded until the owner opens it.
  EXPECT_TRUE(o.w.harness.bounds(ulvo_gui::element_id("fold-{}", 2)));
}

TEST(DiffViewerTest, TheToolbarCountsTheBlocksAndHandsTheChosenLayoutToTheOwner) {
  Owner o;
  o.w.input.click(ElementId("segment", 1));
  EXPECT_EQ(o.layouts, std::vector<std::string>{"split"});
  EXPECT_TRUE(o.w.harness.bounds(ulvo_gui::element_id("fold-{}", 2)));  // still unified: nothing changed itself

  auto none = DiffViewer("empty", "notes.txt", "", "");
  EXPECT_EQ(none.added(), 0u);
  EXPECT_EQ(none.removed(), 0u);
  auto counted = DiffViewer("counted", "a.txt", "", "").blocks(
      std::make_shared<const std::vector<diff::DiffBlock>>(diff::build_text_diff("a\nb\nc\n", "a\nB\nC\nd\n", 3)));
  EXPECT_EQ(counted.added(), 3u);
  EXPECT_EQ(counted.removed(), 2u);
}

// Rows prepared with the read are drawn as they are while they fit the viewer's layout and closed
// gaps, and nothing is counted: prepared rows cut to the first two and made-up counts show. An
// opened gap, or a layout without prepared rows, has its rows built.
TEST(DiffViewerTest, PreparedRowsAreDrawnAsTheyAreWhileTheyFit) {
  const auto blocks = std::make_shared<const std::vector<diff::DiffBlock>>(diff::build_text_diff(source(false), source(true), 3));
  auto cut = std::make_shared<rows::PreparedRows>(*rows::prepare_rows(blocks, DiffLayout::Unified, {}));
  cut->rows.resize(2);  // the first gap and the first hunk's header
  cut->counts = {7, 9};
  const rows::PreparedLayouts prepared{cut, nullptr};
  EXPECT_EQ(DiffViewer("counted", "counter.cpp", "", "").prepared(prepared).added(), 7u);
  EXPECT_EQ(DiffViewer("counted", "counter.cpp", "", "").prepared(prepared).removed(), 9u);

  DiffLayout layout = DiffLayout::Unified;
  std::vector<std::size_t> expanded;
  WidgetWindow w{[&](Window&, App&) {
                   // Headers and changed lines carry their ids with a hunk button and a line click.
                   return AnyElement(DiffViewer("diff", "counter.cpp", "", "")
                                         .prepared(prepared)
                                         .layout(layout)
                                         .expanded_gaps(expanded)
                                         .on_line_click([](std::size_t, std::size_t, bool, Window&, App&) {})
                                         .hunk_action("Stage Hunk", [](std::size_t, Window&, App&) {}));
                 },
                 ulvo_gui::Size{720, 560}};
  const auto shown = [&](ElementId id) { return w.harness.bounds(id).has_value(); };
  EXPECT_TRUE(shown(ulvo_gui::element_id("hunk-{}", 1)));
  EXPECT_FALSE(shown(ulvo_gui::element_id("line-{}-{}", 1, 3)));

  expanded = {0};
  w.redraw();
  EXPECT_TRUE(shown(ulvo_gui::element_id("line-{}-{}", 1, 3)));

  expanded.clear();
  layout = DiffLayout::Split;
  w.redraw();
  EXPECT_TRUE(shown(ulvo_gui::element_id("hunk-{}", 3)));
}

TEST(DiffViewerTest, APlainTextFileDrawsNoSyntaxColoursButKeepsItsEmphasis) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(DiffViewer("plain", "notes.txt", "let x = 1;\n", "let y = 2;\n").hide_toolbar());
  });
  const auto& p = w.palette();
  EXPECT_TRUE(painted_background(w, with_opacity(p.success, 0.25f)));
  EXPECT_FALSE(painted_text_color(w, p.syntax.keyword));
}

}  // namespace
}  // namespace ulvo_components::git::viewer
