// One-line text cut with "…" at a grapheme boundary to the width of its box.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <span>

#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/text_boundaries.h"

namespace ulvo_gui {
namespace {

constexpr std::size_t ellipsis_bytes = 3;

class TextTruncationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto families = text_system(harness.app()).register_font(testing::test_font_bytes());
    ASSERT_TRUE(families) << families.error().chain();
    family = families->front();
  }
  std::vector<TextRun> runs(std::string_view text) {
    TextStyle style;
    style.font.family = family;
    style.font_size = px(14);
    return {TextRun{static_cast<std::uint32_t>(text.size()), style}};
  }
  testing::WindowHarness harness;
  std::string family;
};

TEST_F(TextTruncationTest, TheCutFitsEndsInAnEllipsisAndNeverSplitsACluster) {
  auto& system = text_system(harness.app());
  const std::string texts[] = {
      "feature/refactor-the-commit-graph-layout",
      "Cafe\u0301 cre\u0300me bru\u0302le\u0301e a\u0308 la carte",  // combining marks
      "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F468\u200D\U0001F469\u200D\U0001F467 family tree",
      "\u65e5\u672c\u8a9e\u306e\u30d6\u30e9\u30f3\u30c1\u540d\u524d",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto whole = system.shape_line(text, runs(text), 16);
    auto clusters = grapheme_boundaries(text);
    for (float width = 4; width < whole->width; width += 5) {
      auto line = system.truncate_line(text, runs(text), 16, width);
      ASSERT_GE(line->end, ellipsis_bytes);
      std::size_t cut = line->end - ellipsis_bytes;
      EXPECT_TRUE(std::binary_search(clusters.begin(), clusters.end(), cut)) << "cut at " << cut;
      EXPECT_LT(cut, text.size());
      // Only "…" alone may overrun a box narrower than itself.
      if (cut > 0) {
        EXPECT_LE(line->width, width + 0.5f) << "width " << width;
      }
    }
    // In a box wide enough the line is the whole one, as shaped.
    EXPECT_EQ(system.truncate_line(text, runs(text), 16, whole->width + 1), whole);
  }
}

// The runs of a cut text's head and its "…": the runs cut to the head, and the ellipsis in the
// style of the run the cut falls in (of the first character cut away).
std::vector<TextRun> head_runs(std::span<const TextRun> runs, std::uint32_t cut) {
  std::vector<TextRun> out;
  std::uint32_t start = 0;
  for (const TextRun& run : runs) {
    if (start > cut || (start == cut && !out.empty())) break;
    out.push_back({std::min(run.length, cut - start), run.style});
    start += run.length;
  }
  out.back().length += ellipsis_bytes;
  return out;
}

// A cut is made from the glyphs of the whole line rather than shaped again: it must be the line
// that shaping its head and "…" together gives, in caret stops, width and ink.
TEST_F(TextTruncationTest, ACutLineIsItsHeadAndTheEllipsisAsShapedTogether) {
  auto& system = text_system(harness.app());
  TextStyle bold = runs("x").front().style;
  bold.font.weight = weight_bold;
  struct Case {
    std::string text;
    std::vector<TextRun> runs;
  };
  std::vector<Case> cases;
  for (std::string text : {"Merge side work 44999", "Tower of Yoyo: AVATAR WAVE", "Cr\u00e8me br\u00fbl\u00e9e \u00e0 la carte"})
    cases.push_back({text, runs(text)});
  std::vector<TextRun> two = runs("Fix: ");
  two.push_back({16, bold});
  cases.push_back({"Fix: the graph layout", two});
  // Shaped as one line, a line break keeps the glyphs of the first row only: such a line is cut
  // by shaping its head again. Not drawn below, where its head would take two rows.
  const std::string broken = "Fix the graph\nlayout and lanes";
  cases.push_back({broken, runs(broken)});
  const std::size_t drawn = cases.size() - 1;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.text);
    const float whole = system.shape_line(each.text, each.runs, 16)->width;
    // Within half a pixel of the whole width the line is left whole.
    for (float width = 12; width + 0.5f < whole; width += 3) {
      SCOPED_TRACE(width);
      auto cut = system.truncate_line(each.text, each.runs, 16, width);
      ASSERT_GE(cut->end, ellipsis_bytes);
      const std::uint32_t at = cut->end - static_cast<std::uint32_t>(ellipsis_bytes);
      auto shaped = system.shape_line(each.text.substr(0, at) + "\u2026", head_runs(each.runs, at), 16);
      EXPECT_EQ(cut->end, shaped->end);
      EXPECT_NEAR(cut->width, shaped->width, 0.01f);
      ASSERT_EQ(cut->stops.size(), shaped->stops.size());
      for (std::size_t i = 0; i < cut->stops.size(); ++i) {
        EXPECT_EQ(cut->stops[i].byte, shaped->stops[i].byte);
        EXPECT_NEAR(cut->stops[i].x, shaped->stops[i].x, 0.01f) << "stop " << i;
      }
    }
  }
  // Drawn, each cut label is its head and "…" drawn as one text, pixel for pixel.
  std::string family_name = family;
  constexpr float kBox = 70, kRow = 24;
  auto styled = [](std::span<const TextRun> runs) {
    std::vector<StyledRun> out;
    for (const TextRun& run : runs) out.push_back({run.length, {.weight = run.style.font.weight}});
    return out;
  };
  testing::open_fn(harness, [&](Window& window, App&) {
    auto rows = div().size_full().bg(Hsla{0, 0, 1, 1}).font_family(family_name).text_size(px(14)).flex_col();
    for (std::size_t i = 0; i < drawn; ++i) {
      const Case& each = cases[i];
      // Cut as the label's paint cuts it: to its box, widened by what snapping to pixels may take.
      auto cut = system.truncate_line(each.text, each.runs, 16, kBox + 1.0f / window.scale_factor());
      const std::uint32_t at = cut->end - static_cast<std::uint32_t>(ellipsis_bytes);
      auto row = div().flex_row().h(px(kRow));
      row = std::move(row).child(div().w(px(kBox)).flex_row().child(
          styled_text(each.text, styled(each.runs)).truncate().id(ElementId("cut", static_cast<std::int64_t>(i)))));
      // Apart, so that neither's ink reaches into the other's area.
      row = std::move(row).child(div().ml(px(kBox / 2)).w(px(2 * kBox)).flex_row().child(
          styled_text(each.text.substr(0, at) + "\u2026", styled(head_runs(each.runs, at)))
              .id(ElementId("shaped", static_cast<std::int64_t>(i)))));
      rows = std::move(rows).child(std::move(row));
    }
    return AnyElement(std::move(rows));
  }, {4 * kBox, kRow * static_cast<float>(drawn)});
  QImage image = harness.render();
  for (std::size_t i = 0; i < drawn; ++i) {
    SCOPED_TRACE(cases[i].text);
    auto cut = harness.bounds(ElementId("cut", static_cast<std::int64_t>(i)));
    auto shaped = harness.bounds(ElementId("shaped", static_cast<std::int64_t>(i)));
    ASSERT_TRUE(cut && shaped);
    const QRect area(static_cast<int>(cut->left()), static_cast<int>(cut->top()), static_cast<int>(kBox), static_cast<int>(kRow));
    EXPECT_EQ(testing::image_difference(image.copy(area), image.copy(area.translated(static_cast<int>(shaped->left() - cut->left()), 0)), 0), 0);
  }
}

TEST_F(TextTruncationTest, ALongLabelInANarrowBoxIsOneCutLineAndAnUnchangedFrameShapesNothing) {
  Entity<testing::FnView> root;
  std::string family_name = family;
  Hsla white{0, 0, 1, 1}, ink{0, 0, 0, 1};
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().size_full().bg(white).font_family(family_name).text_size(px(14)).text_color(ink).p(px(10))
                          .flex_col().gap(px(10))
                          .child(div().id("narrow").w(px(60)).flex_row()
                                     .child(text("feature/refactor-the-graph").truncate().id("label")))
                          .child(div().id("wide").w(px(300)).flex_row()
                                     .child(text("feature/refactor-the-graph").truncate().id("whole"))));
  }, {320, 80}, &root);
  auto label = harness.bounds("label");
  auto whole = harness.bounds("whole");
  ASSERT_TRUE(label && whole);
  EXPECT_EQ(label->size.width, 60);
  EXPECT_EQ(label->size.height, whole->size.height);  // one line, like the uncut one
  EXPECT_GT(whole->size.width, 60);
  EXPECT_LT(whole->size.width, 300);  // asks for its whole line, no more

  QImage image = harness.render();
  std::string saved = ulvo_gui::testing::render_path("text-truncation");
  ASSERT_TRUE(image.save(QString::fromStdString(saved)));
  // Ink inside the narrow box, none right of it on its line.
  auto inked = [&](float from_x, float to_x, const Bounds& row) {
    for (int y = static_cast<int>(row.top()); y < static_cast<int>(row.bottom()); ++y)
      for (int x = static_cast<int>(from_x); x < static_cast<int>(to_x); ++x)
        if (image.pixelColor(x, y).lightness() < 128) return true;
    return false;
  };
  EXPECT_TRUE(inked(label->left(), label->right(), *label));
  EXPECT_FALSE(inked(label->right(), 320, *label)) << "see " << saved;

  auto& system = text_system(harness.app());
  auto before = system.shaped_count();
  root.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(system.shaped_count(), before);
}

TEST_F(TextTruncationTest, AnUnwrappedTextKeepsOneRowInANarrowBox) {
  std::string family_name = family;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().size_full().font_family(family_name).text_size(px(14)).flex_col()
                          .child(div().w(px(60)).flex_row().child(text("let value = compute(input);").no_wrap().id("code")))
                          .child(div().w(px(60)).flex_row().child(text("let value = compute(input);").id("wrapped"))));
  }, {320, 120});
  auto code = harness.bounds("code");
  auto wrapped = harness.bounds("wrapped");
  ASSERT_TRUE(code && wrapped);
  EXPECT_GT(code->size.width, 60);  // its whole line, past the box
  EXPECT_LT(code->size.height, wrapped->size.height);  // one row where the other wraps
}

// A window that keeps drawn texts says what each line shows: a cut label with its "…", each row
// of a wrapped text, and the clip each was drawn in.
TEST_F(TextTruncationTest, AWindowKeepsTheTextsItsLinesShow) {
  Entity<testing::FnView> root;
  std::string family_name = family;
  Window& window = testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().size_full().font_family(family_name).text_size(px(14)).flex_col()
                          .child(div().w(px(60)).flex_row().child(text("feature/refactor-the-graph").truncate()))
                          .child(div().w(px(300)).flex_row().child(text("main").truncate()))
                          .child(div().w(px(90)).child(text("one two three four"))));
  }, {320, 120}, &root);
  EXPECT_TRUE(window.scene().texts.empty());  // kept only when asked for
  window.keep_drawn_texts(true);
  root.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  std::vector<std::string> shown;
  for (const DrawnText& drawn : window.scene().texts) shown.push_back(drawn.text);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_TRUE(shown[0].starts_with("feat") && shown[0].ends_with("…")) << shown[0];
  EXPECT_EQ(shown[1], "main");
  std::string rows;
  for (std::size_t i = 2; i < shown.size(); ++i) rows += shown[i];
  EXPECT_EQ(rows, "one two three four");
  EXPECT_LE(window.scene().texts[0].clip.right(), 60);  // the cut label's own box
}

}  // namespace
}  // namespace ulvo_gui
