#include "components/src/shell/frame.h"

#include <gtest/gtest.h>

#include "components/src/shell/tests/chrome_fixture.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::shell::frame {
namespace {

using namespace ulvo_components::shell::testing;
using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::CursorStyle;
using ulvo_gui::div;
using ulvo_gui::Point;
using Asked = std::vector<std::string>;

constexpr std::string_view kLog = "ulvo_components::shell::frame";

// A window of 400 × 300 whose content fills the resize border; nothing under it, so the band
// stays transparent.
struct Framed {
  explicit Framed(bool client_decorations, bool bare = false)
      : w([bare](ulvo_gui::Window&, ulvo_gui::App&) {
              return AnyElement(ResizeBorder().bare(bare).child(div().id("content").size_full()));
            },
            client_decorations ? client_decorated({400, 300}) : WidgetWindow::centered({400, 300}), false),
        controls(record_window_system(w)) {}
  WidgetWindow w;
  std::shared_ptr<RecordingControls> controls;
};

TEST(ResizeBorderTest, ServerDecorationsGetAPlainFullSizeBox) {
  Framed f(false);
  EXPECT_EQ(f.w.bounds("content"), (Bounds{{0, 0}, {400, 300}}));
  EXPECT_FALSE(f.w.harness.bounds("resize-border"));
  EXPECT_EQ(ulvo_gui::client_inset(f.w.window()), 0);
  f.w.input.mouse_move(Point{2, 150});
  EXPECT_EQ(ulvo_gui::cursor_style(f.w.window()), CursorStyle::Arrow);
  f.w.input.click(Point{2, 150});
  EXPECT_TRUE(f.controls->asked.empty());
}

TEST(ResizeBorderTest, EachEdgeAndCornerOfTheBandResizesOncePerPress) {
  Framed f(true);
  EXPECT_EQ(ulvo_gui::client_inset(f.w.window()), 10);
  EXPECT_EQ(f.w.bounds("resize-border"), (Bounds{{0, 0}, {400, 300}}));
  EXPECT_EQ(f.w.bounds("content"), (Bounds{{11, 11}, {378, 278}}));  // inside the band and the panel's border

  ulvo_test::LogCapture log;
  struct Case {
    Point at;
    const char* edge;  // none for the interior
    CursorStyle cursor;
  };
  const Case cases[] = {
      {{200, 2}, "Top", CursorStyle::ResizeUpDown},
      {{397, 2}, "TopRight", CursorStyle::ResizeUpRightDownLeft},
      {{397, 150}, "Right", CursorStyle::ResizeLeftRight},
      {{397, 297}, "BottomRight", CursorStyle::ResizeUpLeftDownRight},
      {{200, 297}, "Bottom", CursorStyle::ResizeUpDown},
      {{2, 297}, "BottomLeft", CursorStyle::ResizeUpRightDownLeft},
      {{2, 150}, "Left", CursorStyle::ResizeLeftRight},
      {{2, 2}, "TopLeft", CursorStyle::ResizeUpLeftDownRight},
      {{9, 150}, "Left", CursorStyle::ResizeLeftRight},  // one pixel inside the band
      {{10, 150}, nullptr, CursorStyle::Arrow},          // exactly the band's width: strictly outside
      {{390, 150}, nullptr, CursorStyle::Arrow},
      {{200, 150}, nullptr, CursorStyle::Arrow},
  };
  Asked expected;
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    f.w.input.mouse_move(c.at);
    EXPECT_EQ(ulvo_gui::cursor_style(f.w.window()), c.cursor) << c.at.x << "," << c.at.y;
    f.w.input.click(c.at);
    if (c.edge) {
      expected.push_back(std::string("resize ") + c.edge);
      lines.push_back(std::string("window: resize from ") + c.edge);
    }
    EXPECT_EQ(f.controls->asked, expected) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(log.messages(kLog), lines);
}

TEST(ResizeBorderTest, ThePanelIsRoundedBorderedAndShadowedAndBareDropsFillAndShadow) {
  Framed f(true);
  QImage image = f.w.save("resize-border-light");
  const auto& palette = f.w.theme().palette;
  EXPECT_TRUE(near(pixel(image, {200, 150}), rgb(palette.bg)));
  EXPECT_TRUE(near(pixel(image, {200, 10}), rgb(palette.border_strong)));
  // The rounded corner leaves the band's transparency at the panel's very corner.
  EXPECT_LT(image.pixelColor(10, 10).alpha(), 128);
  // The shadow falls into the band below the panel.
  EXPECT_GT(image.pixelColor(200, 293).alpha(), 0);

  theme::set_theme_mode_now(theme::ThemeMode::Dark, f.w.app());
  f.w.redraw();
  f.w.save("resize-border-dark");

  Framed bare(true, true);
  QImage plain = bare.w.save("resize-border-bare");
  EXPECT_EQ(plain.pixelColor(200, 150).alpha(), 0);
  EXPECT_EQ(plain.pixelColor(200, 293).alpha(), 0);
  EXPECT_GT(plain.pixelColor(200, 10).alpha(), 0);  // the border stays
}

TEST(ResizeBorderTest, ATiledLeftEdgeLosesItsBandAndThePanelItsCornersBorderAndShadow) {
  Framed f(true);
  f.controls->tiled.left = true;
  f.w.redraw();
  EXPECT_EQ(ulvo_gui::client_inset(f.w.window()), 10);
  // No band on the left; the other edges keep theirs, and the panel draws no border.
  EXPECT_EQ(f.w.bounds("content"), (Bounds{{0, 10}, {390, 280}}));
  QImage image = f.w.save("resize-border-tiled-left");
  const auto& palette = f.w.theme().palette;
  EXPECT_TRUE(near(pixel(image, {0, 150}), rgb(palette.bg)));  // the panel reaches the window's left edge
  EXPECT_TRUE(near(pixel(image, {200, 10}), rgb(palette.bg)));  // no border along the top
  // Square corners: the panel's corners are as opaque as its middle.
  EXPECT_EQ(image.pixelColor(0, 10).alpha(), 255);
  EXPECT_EQ(image.pixelColor(389, 10).alpha(), 255);
  EXPECT_EQ(image.pixelColor(389, 289).alpha(), 255);
  // No shadow in the bands that stay.
  EXPECT_EQ(image.pixelColor(200, 293).alpha(), 0);
  EXPECT_EQ(image.pixelColor(395, 150).alpha(), 0);

  // The tiling is asked again on every frame: untiled, the band and the border come back.
  f.controls->tiled.left = false;
  f.w.redraw();
  EXPECT_EQ(f.w.bounds("content"), (Bounds{{11, 11}, {378, 278}}));
}

TEST(ResizeBorderTest, WithoutACompositorThePanelFillsTheWindowSquareAndTheBandOverItsEdgesResizes) {
  Framed f(true);
  f.controls->compositor = false;
  f.w.redraw();
  EXPECT_EQ(ulvo_gui::client_inset(f.w.window()), 10);
  EXPECT_EQ(f.w.bounds("content"), (Bounds{{1, 1}, {398, 298}}));  // inside the panel's border alone
  QImage image = f.w.save("resize-border-uncomposited");
  const auto& palette = f.w.theme().palette;
  EXPECT_TRUE(near(pixel(image, {200, 150}), rgb(palette.bg)));
  // Nothing transparent is left to show black: square corners in the border's colour.
  for (Point corner : {Point{0, 0}, Point{399, 0}, Point{399, 299}, Point{0, 299}}) {
    EXPECT_EQ(image.pixelColor(static_cast<int>(corner.x), static_cast<int>(corner.y)).alpha(), 255)
        << corner.x << "," << corner.y;
    EXPECT_TRUE(near(pixel(image, corner), rgb(palette.border_strong))) << corner.x << "," << corner.y;
  }

  // The pointer goes from the content onto the band and back: the cursor follows on each move,
  // and a press on the band resizes.
  struct Case {
    Point at;
    const char* edge;  // none for the interior
    CursorStyle cursor;
  };
  const Case cases[] = {
      {{200, 150}, nullptr, CursorStyle::Arrow},
      {{2, 150}, "Left", CursorStyle::ResizeLeftRight},
      {{2, 297}, "BottomLeft", CursorStyle::ResizeUpRightDownLeft},
      {{200, 297}, "Bottom", CursorStyle::ResizeUpDown},
      {{200, 280}, nullptr, CursorStyle::Arrow},
      {{397, 2}, "TopRight", CursorStyle::ResizeUpRightDownLeft},
      {{390, 12}, nullptr, CursorStyle::Arrow},
  };
  Asked expected;
  for (const Case& c : cases) {
    f.w.input.mouse_move(c.at);
    EXPECT_EQ(ulvo_gui::cursor_style(f.w.window()), c.cursor) << c.at.x << "," << c.at.y;
    f.w.input.click(c.at);
    if (c.edge) expected.push_back(std::string("resize ") + c.edge);
    EXPECT_EQ(f.controls->asked, expected) << c.at.x << "," << c.at.y;
  }

  // Tiled as well: still no margin, and no border along the tiled window's edges.
  f.controls->tiled.left = true;
  f.w.redraw();
  EXPECT_EQ(f.w.bounds("content"), (Bounds{{0, 0}, {400, 300}}));
}

}  // namespace
}  // namespace ulvo_components::shell::frame
