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

class ResizeBorderTest : public ::testing::Test {
 protected:
  void SetUp() override { init_library(harness_.app()); }
  void open(bool client_decorations, bool bare = false) {
    open_view(harness_, sized({400, 300}, client_decorations), [bare](ulvo_gui::Window&, ulvo_gui::App&) {
      return AnyElement(ResizeBorder().bare(bare).child(div().id("content").size_full()));
    });
    controls_ = record_window_system(harness_);
  }
  Bounds bounds(ulvo_gui::ElementId id) { return harness_.bounds(id).value(); }
  const theme::Theme& theme() { return harness_.app().global<theme::Theme>(); }

  ulvo_gui::testing::WindowHarness harness_;
  std::shared_ptr<RecordingControls> controls_;
};

TEST_F(ResizeBorderTest, ServerDecorationsGetAPlainFullSizeBox) {
  open(false);
  EXPECT_EQ(bounds("content"), (Bounds{{0, 0}, {400, 300}}));
  EXPECT_FALSE(harness_.bounds("resize-border"));
  EXPECT_EQ(ulvo_gui::client_inset(harness_.window()), 0);
  ulvo_gui::testing::SimulatedInput input(harness_);
  input.mouse_move(Point{2, 150});
  EXPECT_EQ(ulvo_gui::cursor_style(harness_.window()), CursorStyle::Arrow);
  input.click(Point{2, 150});
  EXPECT_TRUE(controls_->asked.empty());
}

TEST_F(ResizeBorderTest, EachEdgeAndCornerOfTheBandResizesOncePerPress) {
  open(true);
  EXPECT_EQ(ulvo_gui::client_inset(harness_.window()), 10);
  EXPECT_EQ(bounds("resize-border"), (Bounds{{0, 0}, {400, 300}}));
  EXPECT_EQ(bounds("content"), (Bounds{{11, 11}, {378, 278}}));  // inside the band and the panel's border

  ulvo_test::LogCapture log;
  ulvo_gui::testing::SimulatedInput input(harness_);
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
    input.mouse_move(c.at);
    EXPECT_EQ(ulvo_gui::cursor_style(harness_.window()), c.cursor) << c.at.x << "," << c.at.y;
    input.click(c.at);
    if (c.edge) {
      expected.push_back(std::string("resize ") + c.edge);
      lines.push_back(std::string("window: resize from ") + c.edge);
    }
    EXPECT_EQ(controls_->asked, expected) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(log.messages(kLog), lines);
}

TEST_F(ResizeBorderTest, ThePanelIsRoundedBorderedAndShadowedAndBareDropsFillAndShadow) {
  open(true);
  QImage image = harness_.render();
  save_shot(image, "resize-border-light");
  const auto& palette = theme().palette;
  EXPECT_TRUE(near(pixel(image, 200, 150), rgb(palette.bg)));
  EXPECT_TRUE(near(pixel(image, 200, 10), rgb(palette.border_strong)));
  // The rounded corner leaves the band's transparency at the panel's very corner.
  EXPECT_LT(image.pixelColor(10, 10).alpha(), 128);
  // The shadow falls into the band below the panel.
  EXPECT_GT(image.pixelColor(200, 293).alpha(), 0);

  theme::set_theme_mode_now(theme::ThemeMode::Dark, harness_.app());
  harness_.app().refresh_windows();
  harness_.run_until_idle();
  save_shot(harness_.render(), "resize-border-dark");

  ulvo_gui::testing::WindowHarness bare_harness;
  init_library(bare_harness.app());
  open_view(bare_harness, sized({400, 300}, true), [](ulvo_gui::Window&, ulvo_gui::App&) {
    return AnyElement(ResizeBorder().bare().child(div().id("content").size_full()));
  });
  QImage bare = bare_harness.render();
  save_shot(bare, "resize-border-bare");
  EXPECT_EQ(bare.pixelColor(200, 150).alpha(), 0);
  EXPECT_EQ(bare.pixelColor(200, 293).alpha(), 0);
  EXPECT_GT(bare.pixelColor(200, 10).alpha(), 0);  // the border stays
}

}  // namespace
}  // namespace ulvo_components::shell::frame
