/*
 * Drives the update banner in a small test window and checks its text, the buttons of each stage
 * and the handling of fractions outside 0 to 1. The fixture's window asks a stage callback for the
 * current stage as it builds the banner, so a test writes a new stage into a shared object, calls
 * `redraw` and then looks up bounds or clicks by element id. Clicks end up in the fixture's
 * counters. An id without bounds means that the element was not built in that stage.
 */
#include "components/src/shell/update.h"

#include <cmath>

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::shell::update {
namespace {

using namespace ulvo_components::testing;
using ulvo_gui::AnyElement;
using Stage = UpdateBannerStage;

// A banner at the top of a window; `dismiss` counts the dismissals, when given.
struct Banner {
  // The builder keeps `this` and the click handlers keep references to the counters, so a Banner
  // has to stay where it was constructed: a copied or moved one would still count into the old
  // object.
  Banner(std::function<Stage()> stage, bool dismissible = true)
      : w(
            [this, stage, dismissible](ulvo_gui::Window&, ulvo_gui::App&) {
              auto count = [](int& n) { return [&n](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&) { ++n; }; };
              auto banner = UpdateBanner(stage(), "update-banner", "2.4.0")
                                .on_download(count(downloads))
                                .on_restart(count(restarts));
              // When this step is skipped the banner's dismiss callback stays null, which is the
              // case the last test examines.
              if (dismissible) banner = update_banner_handler(std::move(banner), count(dismissals));
              return AnyElement(ulvo_gui::div().size_full().flex().flex_col().child(std::move(banner)));
            },
            WidgetWindow::centered({560, 80})) {}
  // Declared ahead of `w`, because members are initialised in declaration order: the counters are
  // already zero when the window receives a builder that refers to them, and they outlive it on
  // destruction.
  int downloads = 0, restarts = 0, dismissals = 0;
  WidgetWindow w;
};

TEST(UpdateBannerTest, ThePercentIsRoundedToAWholeNumber) {
  WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) { return AnyElement(ulvo_gui::div()); }, WidgetWindow::centered({480, 360}));
  struct Case {
    float fraction;
    const char* text;
  };
  // The fraction is multiplied by 100 before rounding: 0.426 gives 42.6 and so 43, 0.004 gives 0.4
  // and so 0, 0.006 gives 0.6 and so 1.
  for (auto c : {Case{0.426f, "Downloading 2.4.0… 43%"}, Case{0.004f, "Downloading 2.4.0… 0%"},
                 Case{0.006f, "Downloading 2.4.0… 1%"}, Case{1.0f, "Downloading 2.4.0… 100%"},
                 Case{0.0f, "Downloading 2.4.0… 0%"}})
    EXPECT_EQ(update_banner_message(Stage::downloading(c.fraction), "2.4.0", w.app()), c.text) << c.fraction;
  EXPECT_EQ(update_banner_message(Stage::available(), "2.4.0", w.app()), "Version 2.4.0 is available.");
  EXPECT_EQ(update_banner_message(Stage::ready(), "2.4.0", w.app()), "Version 2.4.0 is ready.");
}

TEST(UpdateBannerTest, EachStageOffersItsButtons) {
  // Shared, so that the callback's copy of the pointer sees the stages assigned further down.
  auto stage = std::make_shared<Stage>(Stage::available());
  Banner b([stage] { return *stage; });
  b.w.save("update-banner-available");
  b.w.input.click("update-download");
  b.w.input.click("update-later");
  b.w.input.click("update-dismiss");
  EXPECT_EQ(b.downloads, 1);
  // Later and the close button run the same callback, so one click on each makes two.
  EXPECT_EQ(b.dismissals, 2);
  EXPECT_FALSE(b.w.harness.bounds("update-restart"));

  *stage = Stage::downloading(0.426f);
  b.w.redraw();
  b.w.harness.advance_ms(250);  // the bar's glide
  b.w.save("update-banner-downloading");
  EXPECT_FALSE(b.w.harness.bounds("update-download"));
  EXPECT_FALSE(b.w.harness.bounds("update-restart"));
  EXPECT_TRUE(b.w.harness.bounds("update-later"));
  // The bar runs along the banner's whole bottom edge.
  auto banner = b.w.bounds("update-banner");
  auto bar = b.w.bounds("update-progress");
  EXPECT_EQ(bar.left(), banner.left());
  EXPECT_EQ(bar.right(), banner.right());
  EXPECT_EQ(bar.bottom(), banner.bottom() - 1);  // inside the bottom border

  *stage = Stage::ready();
  b.w.redraw();
  b.w.save("update-banner-ready");
  b.w.input.click("update-restart");
  EXPECT_EQ(b.restarts, 1);
}

TEST(UpdateBannerTest, AFractionOutOfRangeIsClampedAndLogged) {
  // Set up before the banner, so that lines logged while it is first built are caught as well.
  ulvo_test::LogCapture log;
  auto stage = std::make_shared<Stage>(Stage::downloading(1.3f));
  Banner b([stage] { return *stage; });
  EXPECT_EQ(update_banner_message(*stage, "2.4.0", b.w.app()), "Downloading 2.4.0… 100%");
  *stage = Stage::downloading(std::nanf(""));
  b.w.redraw();
  EXPECT_EQ(update_banner_message(*stage, "2.4.0", b.w.app()), "Downloading 2.4.0… 0%");
  EXPECT_TRUE(b.w.harness.bounds("update-progress"));
  // Rendering and the direct message calls can both log, so the count of lines is left open and
  // just the first is compared. It must be about 1.3, since the stage turned to not a number
  // later.
  auto lines = log.messages("ulvo_components::shell::update");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "update banner: download fraction 1.3 shown as 1");
  EXPECT_EQ(update_banner_fraction(-0.2f), 0.0f);
  EXPECT_EQ(update_banner_fraction(0.5f), 0.5f);
}

TEST(UpdateBannerTest, WithoutOnDismissThereIsNoCloseButtonAndLaterIsDimmedAndInert) {
  Banner b([] { return Stage::ready(); }, false);
  EXPECT_FALSE(b.w.harness.bounds("update-dismiss"));
  QImage image = b.w.save("update-banner-not-dismissible");
  // Later is still laid out and can be clicked by id, but it was built without a click handler.
  b.w.input.click("update-later");
  EXPECT_EQ(b.dismissals, 0);
  // Dimmed: the label's ink is lighter than a live Later button's.
  auto later = b.w.bounds("update-later");
  Banner live([] { return Stage::ready(); });
  QImage live_image = live.w.harness.render();
  QRect rect(static_cast<int>(later.left()), static_cast<int>(later.top()), static_cast<int>(later.size.width),
             static_cast<int>(later.size.height));
  EXPECT_GT(ulvo_gui::testing::image_difference(image.copy(rect), live_image.copy(rect), 16), 0.02);
  // Null callbacks do not shorten the list: Available still yields Later and Download, both
  // unavailable.
  auto buttons = update_banner_buttons(Stage::available(), nullptr, nullptr, nullptr, ButtonSize::Small, b.w.app());
  EXPECT_EQ(buttons.size(), 2u);
}

}  // namespace
}  // namespace ulvo_components::shell::update
