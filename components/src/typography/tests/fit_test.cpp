#include "components/src/typography/fit.h"

#include <cmath>

#include <QImage>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "components/src/init.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_components::typography::fit {
namespace {

// Ten pixels per character, like a monospaced face; counts its calls.
struct CountingMeasure {
  int calls = 0;
  MeasureLine measure() {
    return [this](std::string_view text) {
      ++calls;
      return 10.0f * static_cast<float>(char_starts(text).size() - 1);
    };
  }
};

TEST(FitText, TheCutRule) {
  struct Case {
    std::string_view text;
    float available;
    std::string expected;
  };
  Case cases[] = {
      {"fits exactly", 120, "fits exactly"},
      {"too long by one", 130, "too long by…"},   // the space before the cut goes too
      {"too long by one", 140, "too long by o…"},
      {"word, and more", 70, "word…"},            // a comma and a space at the cut go
      {"a: b; c. d", 60, "a: b…"},
      {"anything", 9, ""},                        // not even "…" fits
      {"anything", 10, "…"},                      // only "…" fits
      {"äöü text", 40, "äöü…"},                    // characters, not bytes
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    CountingMeasure counting;
    EXPECT_EQ(fit_text(c.text, c.available, counting.measure()), c.expected) << c.text;
  }
}

TEST(FitText, LaysOutOnceWhenItFitsAndLogarithmicallyOtherwise) {
  CountingMeasure fits;
  fit_text("short", 100, fits.measure());
  EXPECT_EQ(fits.calls, 1);

  std::string long_text(10000, 'x');
  CountingMeasure cut;
  EXPECT_EQ(fit_text(long_text, 505, cut.measure()), fmt::format("{}…", std::string(49, 'x')));
  // Whole text, the ellipsis alone, then one layout per halving step.
  EXPECT_LE(cut.calls, 2 + static_cast<int>(std::ceil(std::log2(10001.0))));
}

TEST(FitText, AMeasureThatAnswersNaNStillGivesAnAnswer) {
  MeasureLine broken = [](std::string_view) { return std::nanf(""); };
  // A positive NaN is above every width in the total order: nothing fits.
  EXPECT_EQ(fit_text("text", 100, broken), "");
}

TEST(CutWithEllipsis, TrimsWhiteSpaceAndPunctuationAtTheEnd) {
  std::string text = "one, \u00a0two";
  auto starts = char_starts(text);
  EXPECT_EQ(cut_with_ellipsis(text, starts, 6), "one…");  // no-break space is white space too
  EXPECT_EQ(cut_with_ellipsis(text, starts, 0), "…");
  EXPECT_EQ(cut_with_ellipsis(text, starts, 9), "one, \u00a0two…");
}

}  // namespace
}  // namespace ulvo_components::typography::fit

namespace ulvo_components::typography::fit {
namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::px;

TEST(PlaceLine, TheFreeWidthByAlignment) {
  Bounds box{{10, 5}, {100, 20}};
  struct Case {
    float line_width;
    LineAlign align;
    float x;
  };
  Case cases[] = {
      {60, LineAlign::Left, 10},  {60, LineAlign::Center, 30}, {60, LineAlign::Right, 50},
      {140, LineAlign::Right, 10},  // no free width: never left of the box
  };
  for (const auto& c : cases) {
    auto origin = place_line(box, c.line_width, c.align);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->x, c.x) << c.line_width;
    EXPECT_EQ(origin->y, 5);
  }
  auto broken = place_line(box, std::nanf(""), LineAlign::Left);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().chain(), "a line nan px wide has no place in a box 100 px wide at (10, 5)");
}

class EllipsisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ulvo_gui::set_asset_source(harness.app(), std::make_shared<Assets>());
    auto status = components_init(harness.app());
    ASSERT_TRUE(status.ok()) << status.error().chain();
  }
  // The width of `text` as one line in Inter at 16 px.
  float width_of(std::string_view text) {
    ulvo_gui::TextStyle style;
    style.font.family = "Inter";
    style.font_size = px(16);
    std::vector<ulvo_gui::TextRun> runs{{static_cast<std::uint32_t>(text.size()), style}};
    return ulvo_gui::text_system(harness.app()).shape_line(text, runs, 16)->width;
  }
  ulvo_gui::testing::WindowHarness harness;
};

constexpr std::string_view kLong = "feature/rework the history pane, and more";

TEST_F(EllipsisTest, TakesTheWidthItIsGivenAndOneLineOfHeight) {
  std::string text(kLong);
  ulvo_gui::testing::open_fn(harness, [text](ulvo_gui::Window&, ulvo_gui::App&) {
    return AnyElement(div().flex_col().items_start().font_family("Inter").text_size(px(16))
                          .child(div().w(px(120)).flex()
                                     .child(Ellipsis(text).id("cut"))
                                     .child(div().id("tail").w(px(30)).h(px(4)).flex_shrink_0()))
                          .child(div().flex().child(Ellipsis("main").id("whole"))));
  });
  auto cut = *harness.bounds("cut");
  EXPECT_EQ(cut.size.width, 90);  // shrunk below the text's width to make room for its neighbour
  EXPECT_NEAR(cut.size.height, 16 * 1.3f, 1);  // one line: the text never wraps
  EXPECT_EQ(harness.bounds("tail")->left(), 90);
  auto whole = *harness.bounds("whole");
  EXPECT_NEAR(whole.size.width, width_of("main"), 1);
  EXPECT_NEAR(whole.size.height, 16 * 1.3f, 1);
}

// The box shows exactly the cut that `fit_text` gives for its width, drawn where plain text of
// the same line height would be, and not the full text.
TEST_F(EllipsisTest, DrawsTheCutAndNotTheFullText) {
  std::string expected = fit_text(kLong, 150, [&](std::string_view piece) { return width_of(piece); });
  ASSERT_TRUE(expected.ends_with("…"));
  ASSERT_LT(expected.size(), kLong.size());
  std::string text(kLong);
  ulvo_gui::testing::open_fn(harness, [text, expected](ulvo_gui::Window&, ulvo_gui::App&) {
    auto cell = [] { return div().w(px(150)).h(px(30)).flex().items_start(); };
    return AnyElement(div().size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1}).text_color(ulvo_gui::Hsla{0, 0, 0, 1})
                          .font_family("Inter").text_size(px(16)).flex().gap(px(10))
                          .child(cell().id("with-ellipsis").child(Ellipsis(text)))
                          // 16 px × 1.3 is 20.8; the cut line is drawn in the line height rounded
                          .child(cell().id("plain").line_height(px(21)).child(ulvo_gui::text(expected))));
  }, {400, 60});
  QImage image = harness.render();
  auto crop = [&](const char* id) {
    auto b = *harness.bounds(id);
    return image.copy(static_cast<int>(b.left()), static_cast<int>(b.top()), static_cast<int>(b.size.width),
                      static_cast<int>(b.size.height));
  };
  QImage with_ellipsis = crop("with-ellipsis"), plain = crop("plain");
  EXPECT_LT(ulvo_gui::testing::image_difference(with_ellipsis, plain, 16), 0.002);
  QImage blank(with_ellipsis.size(), with_ellipsis.format());
  blank.fill(Qt::white);
  EXPECT_GT(ulvo_gui::testing::image_difference(with_ellipsis, blank, 16), 0.02);
}

// A long text is cut from the start of it that reaches across the box: the cut drawn is the one
// that searching the whole text gives, spaces and punctuation at the cut dropped.
TEST_F(EllipsisTest, CutsALongTextAsItsWholeText) {
  std::string text;
  while (text.size() < 20000) text += "lorem ipsum,   dolor: sit amet; ";
  const float widths[] = {150, 233};
  std::vector<std::string> expected;
  for (float width : widths) {
    expected.push_back(fit_text(text, width, [&](std::string_view piece) { return width_of(piece); }));
    ASSERT_LT(expected.back().size(), 100u);
  }
  ulvo_gui::testing::open_fn(harness, [&](ulvo_gui::Window&, ulvo_gui::App&) {
    auto page = div().size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1}).text_color(ulvo_gui::Hsla{0, 0, 0, 1})
                    .font_family("Inter").text_size(px(16)).flex_col().gap(px(10));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto cell = [&] { return div().w(px(widths[i])).h(px(30)).flex().items_start(); };
      page = std::move(page)
                 .child(cell().id(ulvo_gui::ElementId("cut", static_cast<std::int64_t>(i))).child(Ellipsis(text)))
                 .child(cell().id(ulvo_gui::ElementId("plain", static_cast<std::int64_t>(i))).line_height(px(21)).child(ulvo_gui::text(expected[i])));
    }
    return AnyElement(std::move(page));
  }, {400, 200});
  QImage image = harness.render();
  auto crop = [&](ulvo_gui::ElementId id) {
    auto b = *harness.bounds(id);
    return image.copy(static_cast<int>(b.left()), static_cast<int>(b.top()), static_cast<int>(b.size.width),
                      static_cast<int>(b.size.height));
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_LT(ulvo_gui::testing::image_difference(crop(ulvo_gui::ElementId("cut", static_cast<std::int64_t>(i))), crop(ulvo_gui::ElementId("plain", static_cast<std::int64_t>(i))), 16),
              0.002)
        << expected[i];
}

}  // namespace
}  // namespace ulvo_components::typography::fit
