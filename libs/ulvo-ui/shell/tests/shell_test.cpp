#include "libs/ulvo-ui/shell.h"

#include <gtest/gtest.h>

#include <optional>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/settings/panels.h"

namespace ulvo_ui::shell {
namespace {

using namespace ulvo_components::testing;
using settings::panels::Panels;
using ulvo_gui::AnyElement;
using ulvo_gui::AnyView;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Point;
using ulvo_gui::px;
using ulvo_gui::Window;

// A window showing a shell with the panels the test asks for; the test changes what it asks
// for and calls `redraw`.
struct ShellWindow {
  explicit ShellWindow(ulvo_gui::Size size)
      : w([this](Window& window, App& app) { return build(window, app); }, size) {}

  AnyElement build(Window&, App& app) {
    auto shell = Shell("UlvoTree", focus);
    if (has_left) shell = std::move(shell).left(content(app, left_view, "left-content"));
    if (has_right) shell = std::move(shell).right(content(app, right_view, "right-content"));
    if (page) shell = std::move(shell).page(*page);
    shell = std::move(shell).menu_bar(menu_bar);
    if (with_tabs) {
      using ulvo_components::navigation::editor_tabs::EditorTabs;
      shell = std::move(shell).tabs(EditorTabs("editor-tabs").items({{"a", "main.cpp"}, {"b", "README.md"}}).selected("a"));
    }
    return std::move(shell).child(div().id("page").size_full().bg(page_color).child("The page"));
  }

  // The same view entity on every frame, as a window's view keeps its panes.
  static AnyView content(App& app, AnyView& kept, const char* id) {
    if (!kept)
      kept = AnyView(app.new_entity<ulvo_gui::testing::FnView>(ulvo_gui::testing::FnView{[id](Window&, App&) {
        return AnyElement(div().id(ElementId(std::string_view(id))).size_full().child(id));
      }}));
    return kept;
  }

  float width(ElementId id) {
    auto bounds = w.harness.bounds(id);
    return bounds ? bounds->size.width : 0.0f;
  }
  Point edge(const char* panel) { return w.input.center(ElementId(ElementId(std::string_view(panel)), "edge")); }
  const Panels& panels() { return w.app().default_global<Panels>(); }
  void resize(float width) {
    w.window().resized({width, w.window().viewport_size().height}, 1);
    w.harness.run_until_idle();
  }

  ulvo_gui::FocusHandle focus;
  bool has_left = true, has_right = true, menu_bar = true, with_tabs = false;
  std::optional<ElementId> page;
  ulvo_gui::Hsla page_color{0.6f, 0.8f, 0.5f, 1};
  AnyView left_view, right_view;
  WidgetWindow w;
};

TEST(ShellPanelsTest, PanelsAreFittedToTheViewport) {
  struct Case {
    float viewport;
    bool has_right;
    float left, right;
  };
  for (Case c : {Case{1000, true, 220, 320}, Case{800, true, 160, 280}, Case{700, true, 220, 0},
                 Case{500, false, 0, 0}}) {
    ShellWindow s({c.viewport, 500});
    s.has_right = c.has_right;
    s.w.redraw();
    EXPECT_EQ(s.width("left-panel"), c.left) << "viewport " << c.viewport;
    EXPECT_EQ(s.width("right-panel"), c.right) << "viewport " << c.viewport;
    // The page takes the rest, and the panels fill the height under the header.
    auto page = s.w.bounds("page");
    EXPECT_EQ(page.size.width, c.viewport - c.left - c.right) << "viewport " << c.viewport;
  }
}

TEST(ShellPanelsTest, APanelThatLosesItsRoomSlidesShutAndComesBackWithIt) {
  ShellWindow s({1000, 500});
  EXPECT_EQ(s.width("right-panel"), 320);
  s.resize(700);
  // Shut over the slide, drawn meanwhile, gone at its end.
  s.w.harness.advance_ms(100);
  float midway = s.width("right-panel");
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 315);
  s.w.harness.advance_ms(120);
  EXPECT_FALSE(s.w.harness.bounds("right-panel"));
  EXPECT_FALSE(s.panels().right);  // the stored width was never touched
  s.resize(1000);
  s.w.harness.advance_ms(250);
  EXPECT_EQ(s.width("right-panel"), 320);
}

TEST(ShellPanelsTest, ContentRemovedMidSlideTurnsBackFromWhereThePanelIs) {
  ShellWindow s({1000, 500});
  s.has_left = false;
  s.w.redraw();
  s.w.harness.advance_ms(50);
  float shutting = s.width("left-panel");
  EXPECT_LT(shutting, 220);
  s.has_left = true;
  s.w.redraw();
  // Not back to fully open at once: on from the few pixels it shut since the last frame.
  EXPECT_NEAR(s.width("left-panel"), shutting, 4.0f);
  s.w.harness.advance_ms(250);
  EXPECT_EQ(s.width("left-panel"), 220);
  EXPECT_TRUE(s.w.harness.bounds("left-content"));
}

TEST(ShellPanelsTest, UnderReducedMotionASlideEndsWithinAMillisecond) {
  ShellWindow s({1000, 500});
  s.w.set_theme([](ulvo_components::theme::Theme& theme) { theme.reduced_motion = true; });
  s.has_right = false;
  s.w.redraw();
  // The next animation frame finds it shut, where a normal slide would still be under way.
  s.w.harness.advance_ms(20);
  EXPECT_FALSE(s.w.harness.bounds("right-panel"));
}

// The edge's band reaches to either side of the panel's border and lies above what the panel
// holds there (here a pane that takes presses, as a list's scroll bar does).
TEST(ShellPanelsTest, TheEdgeIsGrabbedOnEitherSideOfTheBorder) {
  ShellWindow s({1000, 500});
  auto presses = std::make_shared<int>(0);
  s.left_view = AnyView(s.w.app().new_entity<ulvo_gui::testing::FnView>(ulvo_gui::testing::FnView{[presses](Window&, App&) {
    return AnyElement(div().id("left-content").size_full().on_mouse_down(
        ulvo_gui::MouseButton::Left,
        [presses](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window&, App&) { ++*presses; }));
  }}));
  s.w.redraw();
  float width = 220;
  for (const float off : {-3.0f, 3.0f}) {
    const Point at{s.w.bounds("left-panel").right() + off, 250};
    s.w.input.drag(at, {at.x + 30, at.y});
    width += 30;
    EXPECT_EQ(s.panels().left, width) << "pressed " << off << " px off the border";
  }
  EXPECT_EQ(*presses, 0);
}

TEST(ShellPanelsTest, DraggingAnEdgeStoresTheWidthWithinItsBounds) {
  ShellWindow s({1000, 500});
  // The press counts: the travel before the drag threshold is part of the new width.
  Point at = s.edge("left-panel");
  s.w.input.mouse_move(at);
  s.w.input.mouse_down(at);
  s.w.input.mouse_move({at.x + 2, at.y});
  s.w.input.mouse_move({at.x + 10, at.y});
  EXPECT_EQ(s.panels().left, 230);
  s.w.input.mouse_move({at.x + 50, at.y});
  s.w.input.mouse_up({at.x + 50, at.y});
  EXPECT_EQ(s.panels().left, 270);
  EXPECT_EQ(s.width("left-panel"), 270);

  at = s.edge("right-panel");
  s.w.input.drag(at, {at.x - 50, at.y});
  EXPECT_EQ(s.panels().right, 370);
  EXPECT_EQ(s.width("right-panel"), 370);

  // Past the minimum and past 45% of the window, each drag starting from the width it found.
  at = s.edge("left-panel");
  s.w.input.drag(at, {at.x - 300, at.y});
  EXPECT_EQ(s.panels().left, 160);
  at = s.edge("left-panel");
  s.w.input.drag(at, {at.x + 400, at.y});
  EXPECT_EQ(s.panels().left, 450);
  at = s.edge("right-panel");
  s.w.input.drag(at, {at.x + 400, at.y});
  EXPECT_EQ(s.panels().right, 280);
  at = s.edge("right-panel");
  s.w.input.drag(at, {at.x - 400, at.y});
  EXPECT_EQ(s.panels().right, 450);
  // Each move of a drag counted as one change.
  EXPECT_GE(s.panels().revision, 6u);
}

TEST(ShellPageTest, ThePageFadesInWhenItsIdChanges) {
  ShellWindow s({1000, 500});
  s.page_color = {0, 0, 0, 1};  // black on the light background: the probe reads the opacity
  s.page = ElementId("tree-changes");
  s.w.redraw();
  auto probe = [&] { return s.w.pixel({500, 300}).redF(); };
  float bg = rgb(s.w.palette().bg).redF();
  EXPECT_NEAR(probe(), bg * 0.6f, 0.02f);  // 40% black
  s.w.harness.advance_ms(100);
  EXPECT_NEAR(probe(), bg * 0.075f, 0.02f);  // 92.5%
  s.w.harness.advance_ms(120);
  EXPECT_NEAR(probe(), 0.0f, 0.01f);
  // Done: no frame is asked for any more.
  auto frames = s.w.window().frame_count();
  s.w.harness.advance_ms(500);
  EXPECT_EQ(s.w.window().frame_count(), frames);
  // The same id on later frames does not fade again; another one does.
  s.w.redraw();
  EXPECT_NEAR(probe(), 0.0f, 0.01f);
  s.page = ElementId("tree-history");
  s.w.redraw();
  EXPECT_NEAR(probe(), bg * 0.6f, 0.02f);
}

TEST(ShellPageTest, WithoutAPageIdThePageNeverFades) {
  ShellWindow s({1000, 500});
  s.page_color = {0, 0, 0, 1};
  s.w.redraw();
  EXPECT_NEAR(s.w.pixel({500, 300}).redF(), 0.0f, 0.01f);
}

TEST(ShellHeaderTest, TheMenuBarShowsTheApplicationsMenusUnlessTurnedOff) {
  ShellWindow s({1000, 500});
  EXPECT_FALSE(s.w.harness.bounds("menu-bar"));  // no menus yet
  s.w.app().set_menus({ulvo_gui::Menu{"File", {ulvo_gui::MenuItem::action("New", ulvo_ui::office::New{})}}});
  s.w.redraw();
  auto title = s.w.bounds("titlebar");
  auto bar = s.w.bounds("menu-bar");
  EXPECT_EQ(bar.origin.y, title.origin.y + title.size.height);
  EXPECT_EQ(bar.size.width, 1000);
  // The tab strip is the header's last row, across the window.
  s.with_tabs = true;
  s.w.redraw();
  auto tabs = s.w.bounds("editor-tabs");
  EXPECT_EQ(tabs.origin.y, bar.origin.y + bar.size.height);
  EXPECT_EQ(tabs.size.width, 1000);
  EXPECT_EQ(s.w.bounds("left-panel").origin.y, tabs.origin.y + tabs.size.height);
  s.w.save("shell-header");
  s.menu_bar = false;
  s.w.redraw();
  EXPECT_FALSE(s.w.harness.bounds("menu-bar"));
}

TEST(ShellRenderTest, RendersTheChromePanelsAndPage) {
  ShellWindow s({1000, 600});
  s.page_color = s.w.palette().surface;
  s.w.redraw();
  // The edge's line lights up under the pointer.
  s.w.input.mouse_move(s.edge("left-panel"));
  QImage image = s.w.save("shell-panels");
  EXPECT_TRUE(near(pixel(image, {217, 300}), rgb(s.w.palette().focus), 40));
  EXPECT_TRUE(near(pixel(image, {100, 300}), rgb(s.w.palette().bg)));
  EXPECT_TRUE(near(pixel(image, {500, 300}), rgb(s.w.palette().surface)));
}

}  // namespace
}  // namespace ulvo_ui::shell
