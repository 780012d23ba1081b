/*
 * Tests windows that draw their own frame: which edge or control lies under a pointer, and what
 * the window then asks of the window system. Chrome registers its inset and control areas while a
 * frame is laid out, so a frame must be drawn before any press is tried. Presses arrive through
 * WindowInput, through Qt events or by direct calls, and RecordingControls logs the resulting
 * requests in order. A resize is requested on the press itself, whereas a move is first armed and
 * starts with the drag.
 */
#include "libs/ulvo-gui/decorations.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {
namespace {

// With a band of 10 in a 100 by 80 window, x = 9 is still Left and x = 10 is already inside. On
// the far side x = 90 is inside and 95 is Right, so neither limit belongs to the band.
TEST(DecorationsTest, EdgeUnderAPositionFollowsTheBandStrictly) {
  Size size{100, 80};
  struct Case {
    Point at;
    std::optional<ResizeEdge> edge;
  };
  for (auto c : {Case{{0, 0}, ResizeEdge::TopLeft}, Case{{50, 0}, ResizeEdge::Top}, Case{{95, 2}, ResizeEdge::TopRight},
                 Case{{95, 40}, ResizeEdge::Right}, Case{{95, 75}, ResizeEdge::BottomRight},
                 Case{{50, 75}, ResizeEdge::Bottom}, Case{{2, 75}, ResizeEdge::BottomLeft},
                 Case{{2, 40}, ResizeEdge::Left}, Case{{9, 40}, ResizeEdge::Left}, Case{{10, 40}, std::nullopt},
                 Case{{90, 40}, std::nullopt}, Case{{50, 40}, std::nullopt}})
    EXPECT_EQ(resize_edge_at(c.at, size, 10), c.edge) << c.at.x << "," << c.at.y;
  // Zones overlap in a tiny window: the left-hand corner wins.
  EXPECT_EQ(resize_edge_at({8, 8}, {15, 15}, 10), ResizeEdge::TopLeft);
  // In the 15 by 15 window above, the point 8 is less than 10 from both sides of each axis, so all
  // four corners would match.
  EXPECT_EQ(resize_edge_name(ResizeEdge::BottomLeft), "BottomLeft");
}

// Records what the window asked of the window system.
struct RecordingControls final : PlatformWindowControls {
  std::vector<std::string> asked;
  bool is_maximized = false;
  void start_move() override { asked.push_back("move"); }
  // The edge's name becomes part of the entry, so one list shows both the order of the requests
  // and their arguments.
  void start_resize(ResizeEdge edge) override { asked.push_back("resize " + std::string(resize_edge_name(edge))); }
  void minimize() override { asked.push_back("minimize"); }
  // Flips the state as well as logging, so that window_maximized() has something to report after a
  // toggle.
  void toggle_maximize() override {
    is_maximized = !is_maximized;
    asked.push_back("maximize");
  }
  bool maximized() const override { return is_maximized; }
  WindowCapabilities capabilities() const override { return {}; }
  Tiling tiling() const override { return tiled; }
  bool composited() const override { return compositor; }
  // Tests change these two fields directly to play a different window system; the getters above
  // return them as they are at the time of the call.
  Tiling tiled;
  bool compositor = true;
};

// A client-decorated window: a 10-pixel band, a 30-pixel title bar marked as the drag area with
// a close button in it.
struct Chrome {
  AnyElement render(Window&, Context<Chrome>&) {
    // Runs as part of laying out a frame, with the bounds of the full-size canvas. The returned
    // bool is merely the value that the canvas hands on to its paint function.
    auto prepaint = [](Bounds bounds, Window& window, App&) {
      set_client_inset(window, 10);
      // In a 400 pixel wide window the drag area covers x 10 to 390 and y 10 to 40.
      set_window_control_area(window, {{10, 10}, {bounds.size.width - 20, 30}}, WindowControlArea::Drag);
      // Lies wholly within the drag area, x 350 to 390 at that width. A point in both, such as
      // (370, 20), is answered as Close.
      set_window_control_area(window, {{bounds.size.width - 50, 10}, {40, 30}}, WindowControlArea::Close);
      return true;
    };
    // A window button inside the title bar: pressing it must not arm a move.
    auto button = div().id("minimize").absolute().left(px(300)).top(px(10)).w(px(40)).h(px(30))
                      .on_mouse_down(MouseButton::Left, [](const MouseDownEvent&, PointerDispatch& dispatch, Window&,
                                                           App&) { dispatch.prevent_default(); });
    return into_any(div().size_full().relative()
                        .child(canvas(prepaint, [](Bounds, bool&, Window&, App&) {}).size_full())
                        .child(std::move(button)));
  }
};

// Opens a client-decorated 400 by 300 window with recording controls. The harness is declared
// first and so destroyed last, after the destructor has closed the window through it.
struct ChromeWindow {
  testing::WindowHarness harness;
  std::shared_ptr<RecordingControls> controls = std::make_shared<RecordingControls>();
  Window* window = nullptr;
  WindowId id = 0;

  ChromeWindow() {
    WindowOptions options;
    options.bounds = WindowBounds::centered({400, 300});
    options.client_decorations = true;
    window = &open_window(harness.app(), options, [](Window&, App& app) { return AnyView(app.new_entity<Chrome>(Chrome{})); });
    // Kept beside the pointer because the id can still be looked up after the window is gone, when
    // the pointer may no longer be used.
    id = window->id();
    set_platform_window_controls(*window, controls);
    // Draws the first frame; before it, Chrome has registered neither the inset nor the control
    // areas.
    harness.run_until_idle();
  }
  ~ChromeWindow() {
    // A test may have closed the window itself, so it is looked up by id before the pointer is
    // touched.
    if (find_window(harness.app(), id)) window->close();
    harness.run_until_idle();
  }
};

TEST(DecorationsTest, PressesAskForAMoveFromTheDragAreaAndAResizeFromEachEdge) {
  ChromeWindow w;
  EXPECT_EQ(window_decorations(*w.window), (Decorations{Decorations::Kind::Client, Tiling{}}));
  EXPECT_EQ(client_inset(*w.window), 10);

  // Through the window's pointer handling: the press arms the move, moving with the button held
  // starts it, once.
  WindowInput::mouse_down(*w.window, MouseButton::Left, {200, 20}, {});
  // The press alone asks for nothing. The first move below logs "move", and the second adds no
  // further entry.
  EXPECT_TRUE(w.controls->asked.empty());
  WindowInput::mouse_move(*w.window, {205, 22}, MouseButton::Left, {});
  WindowInput::mouse_move(*w.window, {210, 24}, MouseButton::Left, {});
  WindowInput::mouse_up(*w.window, MouseButton::Left, {210, 24}, {});
  EXPECT_EQ(w.controls->asked, std::vector<std::string>{"move"});
  // A press on a window button in the drag area arms nothing.
  WindowInput::mouse_down(*w.window, MouseButton::Left, {320, 20}, {});
  WindowInput::mouse_move(*w.window, {325, 22}, MouseButton::Left, {});
  WindowInput::mouse_up(*w.window, MouseButton::Left, {325, 22}, {});
  // Point (320, 20) is in the drag area as well as on the button, so the unchanged count shows
  // that the button's handler came first.
  EXPECT_EQ(w.controls->asked.size(), 1u);
  // A press released without moving asks for nothing.
  EXPECT_EQ(press_window_chrome(*w.window, {200, 20}).kind, ChromePress::Kind::Move);
  // Releasing disarms the move, so the drag call after it has nothing to start.
  release_window_chrome(*w.window);
  drag_window_chrome(*w.window);
  EXPECT_EQ(w.controls->asked.size(), 1u);
  EXPECT_EQ(window_control_area_at(*w.window, {370, 20}), WindowControlArea::Close);
  // A press on the close area must not arm a move even though the drag area lies beneath it.
  EXPECT_EQ(press_window_chrome(*w.window, {370, 20}).kind, ChromePress::Kind::None);
  EXPECT_EQ(press_window_chrome(*w.window, {200, 200}).kind, ChromePress::Kind::None);

  std::vector<std::pair<Point, ResizeEdge>> edges{
      {{200, 2}, ResizeEdge::Top},        {{397, 2}, ResizeEdge::TopRight},  {{397, 150}, ResizeEdge::Right},
      {{397, 297}, ResizeEdge::BottomRight}, {{200, 297}, ResizeEdge::Bottom}, {{2, 297}, ResizeEdge::BottomLeft},
      {{2, 150}, ResizeEdge::Left},       {{2, 2}, ResizeEdge::TopLeft}};
  // Each of these presses also requests its resize at once, which puts eight entries in the log in
  // the order of the table.
  for (auto [at, edge] : edges) EXPECT_EQ(press_window_chrome(*w.window, at), (ChromePress{ChromePress::Kind::Resize, edge}));
  // The same left edge, now through the window's pointer handling: it adds the second "resize
  // Left" just before "minimize".
  WindowInput::mouse_down(*w.window, MouseButton::Left, {2, 150}, {});
  WindowInput::mouse_up(*w.window, MouseButton::Left, {2, 150}, {});

  minimize_window(*w.window);
  toggle_maximize_window(*w.window);
  EXPECT_TRUE(window_maximized(*w.window));
  EXPECT_EQ(w.controls->asked,
            (std::vector<std::string>{"move", "resize Top", "resize TopRight", "resize Right", "resize BottomRight",
                                      "resize Bottom", "resize BottomLeft", "resize Left", "resize TopLeft",
                                      "resize Left", "minimize", "maximize"}));
}

// The same through Qt's events, as the window system delivers them.
TEST(DecorationsTest, QtPressesOnTheBandAndDragsInTheTitleBarReachTheWindowSystem) {
  ChromeWindow w;
  QWindow* qwindow = w.window->surface().platform_window();
  // Qt reports a move with NoButton as the cause and the held buttons separately, while presses
  // and releases name the button that changed. The helper keeps to that, so the held set is what
  // marks a move as a drag.
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, qwindow->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QCoreApplication::sendEvent(qwindow, &event);
  };
  // In a 400 by 300 window (398, 298) is within 10 pixels of the right and the bottom side, hence
  // the corner.
  send(QEvent::MouseButtonPress, {398, 298}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {398, 298}, Qt::NoButton);
  // Point (150, 25) is in the title bar and clear of both buttons, so this press arms a move that
  // the next event starts.
  send(QEvent::MouseButtonPress, {150, 25}, Qt::LeftButton);
  send(QEvent::MouseMove, {160, 27}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {160, 27}, Qt::NoButton);
  w.harness.run_until_idle();
  EXPECT_EQ(w.controls->asked, (std::vector<std::string>{"resize BottomRight", "move"}));
}

TEST(DecorationsTest, TilingAndCompositingAreWhatThePlatformControlsReport) {
  ChromeWindow w;
  // Changed after the window was opened and with no frame run in between: the decorations are
  // asked from the controls at each call, not remembered.
  w.controls->tiled = {.top = true, .left = true};
  EXPECT_EQ(window_decorations(*w.window), (Decorations{Decorations::Kind::Client, Tiling{.top = true, .left = true}}));
  w.controls->compositor = false;
  EXPECT_EQ(window_decorations(*w.window),
            (Decorations{Decorations::Kind::Client, Tiling{.top = true, .left = true}, false}));
  // Without a compositor the band still resizes the window.
  EXPECT_EQ(press_window_chrome(*w.window, {2, 150}), (ChromePress{ChromePress::Kind::Resize, ResizeEdge::Left}));
}

TEST(DecorationsTest, AServerDecoratedWindowHasNoBand) {
  testing::WindowHarness harness;
  // Opened without client_decorations. Chrome still sets its inset of 10, but the press at x = 2
  // finds no resize edge.
  Window& window = harness.open([](Window&, App& app) { return AnyView(app.new_entity<Chrome>(Chrome{})); });
  auto controls = std::make_shared<RecordingControls>();
  set_platform_window_controls(window, controls);
  EXPECT_EQ(window_decorations(window).kind, Decorations::Kind::Server);
  // The band is not there; the drag area still is.
  EXPECT_EQ(press_window_chrome(window, {2, 150}).kind, ChromePress::Kind::None);
  EXPECT_EQ(press_window_chrome(window, {200, 20}).kind, ChromePress::Kind::Move);
  drag_window_chrome(window);
  EXPECT_EQ(controls->asked, std::vector<std::string>{"move"});
}

TEST(DecorationsTest, TheHarnessOpensAWindowWithTheTestsOwnOptions) {
  testing::WindowHarness harness;
  WindowOptions options;
  options.bounds = WindowBounds::centered({320, 200});
  options.client_decorations = true;
  Window& window = harness.open(options, [](Window&, App& app) { return AnyView(app.new_entity<Chrome>(Chrome{})); });
  EXPECT_EQ(&harness.window(), &window);
  // No title is set in the options above; the harness fills in this one and keeps the size and the
  // decoration choice.
  EXPECT_EQ(window.options().title, "test");
  EXPECT_EQ(window_decorations(window).kind, Decorations::Kind::Client);
  // The offscreen platform has no compositor to ask: the neutral answer.
  EXPECT_TRUE(window_decorations(window).composited);
  EXPECT_EQ(window.viewport_size(), (Size{320, 200}));
  EXPECT_EQ(client_inset(window), 10);  // its first frame is drawn
}

TEST(DecorationsTest, TheShouldCloseHookCanRefuseTheWindowSystemsClose) {
  ChromeWindow w;
  int asked = 0;
  // The returned subscription keeps the hook in place, so it must be held for as long as closing
  // is to be refused.
  auto refuse = on_should_close(*w.window, [&](Window&, App&) {
    ++asked;
    return false;
  });
  QWindow* qwindow = w.window->surface().platform_window();
  QCloseEvent close;
  QCoreApplication::sendEvent(qwindow, &close);
  w.harness.run_until_idle();
  EXPECT_EQ(asked, 1);
  // Qt creates events as accepted, so a false here means that the window explicitly ignored the
  // close.
  EXPECT_FALSE(close.isAccepted());
  ASSERT_NE(find_window(w.harness.app(), w.id), nullptr);

  // Without the hook the next close goes through: it is no longer asked, so the count stays at 1,
  // and the window is gone. The ChromeWindow destructor then finds no window by that id and skips
  // its own close.
  refuse.reset();
  QCloseEvent again;
  QCoreApplication::sendEvent(qwindow, &again);
  w.harness.run_until_idle();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(find_window(w.harness.app(), w.id), nullptr);
}

}  // namespace
}  // namespace ulvo_gui
