/*
 * Checks the icon table against the embedded files, and reads back the SVG primitives of the last
 * painted frame to compare path, colour, size and transformation. The drawing tests build a small
 * view and go through svgs(), which returns the icons in the order they were painted. Default and
 * failure colours are compared with the window's own palette, not with fixed values.
 */
#include "components/src/primitives/icon.h"

#include <gtest/gtest.h>

#include <numbers>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::primitives::icon {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::Window;

// Returns copies from the current scene, so call it again after a redraw or a mouse move.
std::vector<ulvo_gui::SvgPrimitive> svgs(Window& window) { return testing::painted<ulvo_gui::SvgPrimitive>(window); }

TEST(Icon, NamesIndexTheEmbeddedTableInOrder) {
  EXPECT_EQ(icon_path(IconName::AArrowDown), "icons/a-arrow-down.svg");
  // The cast numbers pin positions in the table: inserting or removing an icon before them shifts
  // the paths and fails here.
  EXPECT_EQ(icon_path(static_cast<IconName>(62)), "icons/chevron-right.svg");
  EXPECT_EQ(icon_path(static_cast<IconName>(156)), "icons/image.svg");
  EXPECT_EQ(icon_path(static_cast<IconName>(157)), "icons/image-off.svg");
  EXPECT_EQ(icon_path(IconName::ZoomOut), "icons/zoom-out.svg");
  // None comes right after the last icon, so its value equals the count and the loop below stops
  // just short of it.
  EXPECT_EQ(static_cast<std::size_t>(IconName::None), kIconCount);
  EXPECT_EQ(icon_path(IconName::None), "");
  EXPECT_EQ(icon_file_name(IconName::Minus), "minus");
  // Every name has its file among the embedded assets.
  for (std::size_t i = 0; i < kIconCount; ++i)
    EXPECT_NE(assets::asset_get(icon_path(static_cast<IconName>(i))), nullptr) << icon_path(static_cast<IconName>(i));
}

TEST(Icon, AMissingAppIconLogsOnceAndDrawsImageOffInDanger) {
  ulvo_test::LogCapture log;
  WidgetWindow w([](Window&, App&) {
    return AnyElement(div().child(Icon::from_path("icons/app-logo.svg").size(4).rotation(0.5f)));
  });
  // The first pass reads the frame drawn on opening and the next two redraw, so three builds must
  // share a single log line.
  for (int frame = 0; frame < 3; ++frame) {
    if (frame) w.redraw();
    auto drawn = svgs(w.window());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].path, "icons/image-off.svg");
    EXPECT_EQ(drawn[0].color, w.palette().danger);
    EXPECT_FLOAT_EQ(drawn[0].rotation, 0.5f);  // kept
    // size() takes an index, not pixels: index 4 gives 24 px, and the replacement icon keeps the
    // size asked for.
    EXPECT_EQ(drawn[0].bounds.size.width, 24);
  }
  EXPECT_EQ(log.messages("ulvo_components::primitives::icon"),
            (std::vector<std::string>{"ulvo: icon icons/app-logo.svg is not in the app's asset source"}));
}

TEST(Icon, SizeColourAndTransformation) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(div().flex()
                          .child(Icon(IconName::Check))
                          .child(Icon(IconName::ChevronRight).size(3).rotation(std::numbers::pi_v<float> / 2)
                                     .color(ulvo_gui::Hsla{0.6f, 1, 0.5f, 1}))
                          .child(Icon(IconName::Plus).scale(1.5f)));
  });
  auto drawn = svgs(w.window());
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].bounds.size, (ulvo_gui::Size{14, 14}));  // index 1 by default
  EXPECT_EQ(drawn[0].color, w.palette().fg);
  EXPECT_EQ(drawn[0].rotation, 0);
  EXPECT_EQ(drawn[0].scale, 1);
  EXPECT_EQ(drawn[1].bounds.size, (ulvo_gui::Size{20, 20}));
  EXPECT_FLOAT_EQ(drawn[1].rotation, std::numbers::pi_v<float> / 2);  // a quarter turn clockwise
  EXPECT_EQ(drawn[1].color, (ulvo_gui::Hsla{0.6f, 1, 0.5f, 1}));
  EXPECT_FLOAT_EQ(drawn[2].scale, 1.5f);
}

TEST(Icon, TakesItsGroupHoverColourWhileTheGroupIsHovered) {
  ulvo_gui::Hsla hovered{0.3f, 1, 0.4f, 1};
  WidgetWindow w([&](Window&, App&) {
    return AnyElement(div().id("row").group("row").w(px(100)).h(px(40)).child(
        Icon(IconName::Star).group_hover("row", hovered)));
  });
  EXPECT_EQ(svgs(w.window())[0].color, w.palette().fg);
  // The point lies inside the 100 × 40 row but right of the 14 px icon, so it is the group's
  // hover, not the icon's own, that changes the colour. The new colour shows without a call to
  // redraw().
  w.input.mouse_move(ulvo_gui::Point{80, 20});
  EXPECT_EQ(svgs(w.window())[0].color, hovered);
}

}  // namespace
}  // namespace ulvo_components::primitives::icon
