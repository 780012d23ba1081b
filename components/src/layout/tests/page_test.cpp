#include "components/src/layout/page.h"

#include <gtest/gtest.h>

#include "components/src/shell/tests/chrome_fixture.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::layout::page {
namespace {

using namespace ulvo_components::shell::testing;
using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::Hsla;
using ulvo_gui::px;

class AppShellTest : public ::testing::Test {
 protected:
  void SetUp() override { init_library(harness_.app()); }
  void open(std::function<AnyElement()> build) {
    open_view(harness_, sized({400, 300}), [build = std::move(build)](ulvo_gui::Window&, ulvo_gui::App&) { return build(); });
  }
  Bounds bounds(ulvo_gui::ElementId id) { return harness_.bounds(id).value(); }

  ulvo_gui::testing::WindowHarness harness_;
};

TEST_F(AppShellTest, AnEmptyShellFillsTheWindowWithItsContentColumn) {
  open([] { return AnyElement(AppShell().id("shell").child(div().id("main").flex_1())); });
  EXPECT_EQ(bounds("shell"), (Bounds{{0, 0}, {400, 300}}));
  EXPECT_EQ(bounds("main"), (Bounds{{0, 0}, {400, 300}}));
  const auto& palette = harness_.app().global<theme::Theme>().palette;
  EXPECT_TRUE(near(pixel(harness_.render(), 200, 150), rgb(palette.bg)));
}

TEST_F(AppShellTest, BarsSpanTheWidthAndTheSideKeepsItsNaturalWidth) {
  open([] {
    // The side has no width of its own: its content gives it 100 px. The content holds more
    // than the window is wide and must not push the side column narrower.
    return AnyElement(AppShell()
                          .id("shell")
                          .top(div().id("top").h(px(30)))
                          .side(div().id("side").child(div().w(px(100)).h(px(10))))
                          .bottom(div().id("bottom").h(px(20)))
                          .child(div().id("first").h(px(50)).child(div().w(px(1000)).h(px(10))))
                          .child(div().id("second").flex_1()));
  });
  EXPECT_EQ(bounds("top"), (Bounds{{0, 0}, {400, 30}}));
  EXPECT_EQ(bounds("bottom"), (Bounds{{0, 280}, {400, 20}}));
  EXPECT_EQ(bounds("side"), (Bounds{{0, 30}, {100, 250}}));
  EXPECT_EQ(bounds("first"), (Bounds{{100, 30}, {300, 50}}));
  EXPECT_EQ(bounds("second"), (Bounds{{100, 80}, {300, 200}}));
}

TEST_F(AppShellTest, RendersItsRegions) {
  open([] {
    auto box = [](const char* id, Hsla color) { return div().id(id).bg(color); };
    return AnyElement(AppShell()
                          .top(box("top", {0.58f, 0.5f, 0.5f, 1}).h(px(30)))
                          .side(box("side", {0.33f, 0.4f, 0.6f, 1}).w(px(90)))
                          .bottom(box("bottom", {0.08f, 0.6f, 0.6f, 1}).h(px(20)))
                          .child(div().p(px(12)).child("Content column")));
  });
  QImage image = harness_.render();
  save_shot(image, "page-layout");
  const auto& palette = harness_.app().global<theme::Theme>().palette;
  EXPECT_TRUE(near(pixel(image, 300, 200), rgb(palette.bg)));
  EXPECT_TRUE(near(pixel(image, 45, 150), rgb({0.33f, 0.4f, 0.6f, 1})));
}

}  // namespace
}  // namespace ulvo_components::layout::page
