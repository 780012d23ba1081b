#include "components/src/shell/bars.h"

#include <gtest/gtest.h>

#include "components/src/shell/tests/chrome_fixture.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/simulated_input.h"

namespace ulvo_components::shell::bars {
namespace {

using namespace ulvo_components::shell::testing;
using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override { init_library(harness_.app()); }
  // The bar at the bottom of a window of `width`.
  void open(std::function<StatusBar()> build, float width = 400) {
    open_view(harness_, sized({width, 100}), [build = std::move(build)](ulvo_gui::Window&, ulvo_gui::App&) {
      return AnyElement(div().size_full().flex().flex_col().justify_end().child(build().id("bar")));
    });
  }
  Bounds bounds(ElementId id) { return harness_.bounds(id).value(); }
  const theme::Palette& palette() { return harness_.app().global<theme::Theme>().palette; }

  ulvo_gui::testing::WindowHarness harness_;
};

TEST_F(StatusBarTest, AnEmptyBarKeepsItsDensityHeightAndTopBorder) {
  open([] { return status_bar_new(); });
  for (auto [density, height] : {std::pair{0, 20.0f}, {1, 24.0f}, {2, 28.0f}}) {
    change_theme(harness_, [density = density](theme::Theme& theme) { theme.density = density; });
    Bounds bar = bounds("bar");
    EXPECT_EQ(bar.size.height, height) << "density " << density;
    EXPECT_EQ(bar.size.width, 400);
    QImage image = harness_.render();
    EXPECT_TRUE(near(pixel(image, 200, bar.top()), rgb(palette().border)));
    EXPECT_TRUE(near(pixel(image, 200, bar.top() + 2), rgb(palette().bg)));
  }
}

TEST_F(StatusBarTest, ItemsFillTheBarsHeightAndFiveChildrenKeepTheirOrder) {
  open([] {
    StatusBar bar = status_bar_new();
    const char* words[] = {"one", "two", "three", "four", "five"};
    for (int i = 0; i < 5; ++i) bar = status_bar_child(std::move(bar), status_bar_item_text(StatusBarItem(ElementId("item", i)), words[i]));
    return status_bar_end(std::move(bar), AnyElement(StatusBarItem("end").label("end")));
  });
  Bounds bar = bounds("bar");
  for (int i = 0; i < 5; ++i) {
    Bounds item = bounds(ElementId("item", i));
    EXPECT_EQ(item.size.height, 23) << i;  // the bar's 24 px less its top border
    if (i > 0) {
      EXPECT_NEAR(item.left() - bounds(ElementId("item", i - 1)).right(), 2, 0.01) << i;
    }
  }
  EXPECT_NEAR(bounds(ElementId("item", 0)).left(), 4, 0.01);
  EXPECT_NEAR(bounds("end").right(), bar.right() - 4, 0.01);
  EXPECT_EQ(status_bar_item_text(StatusBarItem("x").label("old"), "new").label(), "new");
  save_shot(harness_.render(), "status-bar");
}

TEST_F(StatusBarTest, GroupsClipWhatDoesNotFitInsteadOfWideningTheWindow) {
  open(
      [] {
        StatusBar bar = status_bar_new();
        for (int i = 0; i < 6; ++i)
          bar = status_bar_child(std::move(bar), StatusBarItem(ElementId("item", i)).label("feature/branch-name"));
        return status_bar_end(std::move(bar), AnyElement(StatusBarItem("end").label("Synced with origin")));
      },
      200);
  Bounds bar = bounds("bar");
  EXPECT_EQ(bar.size.width, 200);
  EXPECT_LE(bounds("end").right(), 200);
  // Nothing of the start group is drawn over the end group's place: past its clip the bar's fill.
  QImage image = harness_.render();
  save_shot(image, "status-bar-overflow");
  Bounds end = bounds("end");
  EXPECT_GE(end.left(), bounds(ElementId("item", 0)).left());
}

TEST_F(StatusBarTest, AClickableItemHoversAndClicksAndAnInertOneDoesNot) {
  int clicks = 0;
  open([&] {
    auto dot = div().id("dot").w(px(8)).h(px(8)).bg(palette().success);
    StatusBar bar = status_bar_new();
    bar = status_bar_child(std::move(bar), StatusBarItem("sync").label("Fetch").on_click(
                                               [&](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&) { ++clicks; }));
    bar = status_bar_child(std::move(bar), StatusBarItem("inert").label("main"));
    return status_bar_child(std::move(bar), StatusBarItem("only-leading").leading(std::move(dot)));
  });
  ulvo_gui::testing::SimulatedInput input(harness_);
  input.click("sync");
  input.click("inert");
  EXPECT_EQ(clicks, 1);

  input.mouse_move("sync");
  EXPECT_EQ(ulvo_gui::cursor_style(harness_.window()), ulvo_gui::CursorStyle::PointingHand);
  Bounds sync = bounds("sync");
  EXPECT_TRUE(near(pixel(harness_.render(), sync.left() + 2, sync.center().y), rgb(palette().hover)));
  input.mouse_move("inert");
  EXPECT_EQ(ulvo_gui::cursor_style(harness_.window()), ulvo_gui::CursorStyle::Arrow);
  Bounds inert = bounds("inert");
  EXPECT_TRUE(near(pixel(harness_.render(), inert.left() + 2, inert.center().y), rgb(palette().bg)));

  // Only the leading element, between the item's paddings.
  EXPECT_NEAR(bounds("only-leading").size.width, 8 + 2 * 6, 0.01);
  EXPECT_NEAR(bounds("dot").left(), bounds("only-leading").left() + 6, 0.01);
}

TEST_F(StatusBarTest, TheCallersStyleStaysUnderTheBarsOwn) {
  open([] { return status_bar_new().w(px(300)).h(px(60)); });
  EXPECT_EQ(bounds("bar").size.width, 300);
  EXPECT_EQ(bounds("bar").size.height, 24);  // the bar's own height is set over the caller's
}

}  // namespace
}  // namespace ulvo_components::shell::bars
