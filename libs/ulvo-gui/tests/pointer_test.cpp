/*
 * Tests pointer input as plain data, without opening a window. A frame is a list of hitboxes in
 * the order they were registered; a hit test at a point turns it into the ids under the pointer,
 * topmost first. Those ids then decide which listeners an event reaches and which cursor shows, so
 * a hit test must be made from the same frame and point as the event it is used for. The drag in
 * progress is kept by the app and handed to the dispatch, which matches it to drop targets by
 * payload type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/drag.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/hitbox.h"
#include "libs/ulvo-gui/pointer.h"
#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_gui {
namespace {

using Log = std::vector<std::string>;

// Takes a corner and a size, not two corners.
Bounds rect(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

TEST(PointerTest, AnOpaqueOverlayOccludesWhatLiesUnderIt) {
  std::vector<Hitbox> frame = {
      {1, rect(0, 0, 400, 300)},          // the window's content
      {2, rect(10, 10, 100, 30)},         // a button in it
      {3, rect(0, 0, 200, 200)},          // a popover raised above both
      {4, rect(20, 20, 50, 20), false},   // a hover-through highlight in the popover
  };
  // All four boxes contain this point. The search goes from the last registered box back: 4 lets
  // it through, 3 is opaque and ends it, so the button and the content are not hit.
  EXPECT_EQ(HitTest(frame, {25, 25}).ids(), (std::vector<HitboxId>{4, 3}));
  EXPECT_EQ(HitTest(frame, {150, 15}).ids(), (std::vector<HitboxId>{3}));
  EXPECT_EQ(HitTest(frame, {300, 15}).ids(), (std::vector<HitboxId>{1}));
  EXPECT_TRUE(HitTest(frame, {500, 15}).ids().empty());
  // Without the popover the button is hit, and so is the content under it (neither occludes
  // its parent, which was registered first).
  frame.resize(2);
  // Left opaque, the button would end the search and hide the content under it. The content box is
  // still opaque, but nothing lies below it.
  frame[1].opaque = false;
  EXPECT_EQ(HitTest(frame, {25, 25}).ids(), (std::vector<HitboxId>{2, 1}));
}

TEST(PointerTest, HoverFollowsLayoutUnderAStillPointer) {
  Point pointer{50, 50};
  std::vector<Hitbox> before = {{1, rect(0, 0, 100, 100)}};
  std::vector<Hitbox> after = {{1, rect(200, 0, 100, 100)}, {2, rect(0, 0, 100, 100)}};
  EXPECT_TRUE(HitTest(before, pointer).contains(1));
  // Only the frame has changed: box 1 moved from x 0 to x 200 and box 2 took its place. Hover
  // therefore has to be worked out again for each new layout, not only when the mouse moves.
  HitTest moved(after, pointer);
  EXPECT_FALSE(moved.contains(1));
  EXPECT_TRUE(moved.contains(2));
}

TEST(PointerTest, HoverGroupsFindTheInnermostGroupOfAName) {
  HoverGroups groups;
  groups.push("row", 1);
  groups.push("toolbar", 2);
  groups.push("row", 3);
  // The groups form a stack that is searched from the top, so the inner "row" hides the outer one.
  EXPECT_EQ(groups.find("row"), 3u);
  // Removes the last group pushed, which uncovers the outer "row". Pushes and pops must pair up,
  // or later lookups would find a group that has already ended.
  groups.pop();
  EXPECT_EQ(groups.find("row"), 1u);
  EXPECT_EQ(groups.find("toolbar"), 2u);
  // An unknown name gives an empty result rather than some default id.
  EXPECT_FALSE(groups.find("cell"));
}

// Three nested elements, each with a capture and a bubble mouse-down listener on its hitbox.
struct Nested {
  // The listeners append here through a captured this pointer, so a Nested must not be copied or
  // moved once add() has been called.
  Log log;
  PointerListeners listeners;
  // The boxes are not opaque, since an opaque inner one would keep the press from the outer ones.
  // They share a corner: (50, 50) is in all three, (150, 150) only in the first two.
  std::vector<Hitbox> hitboxes = {{1, rect(0, 0, 300, 300), false}, {2, rect(0, 0, 200, 200), false},
                                  {3, rect(0, 0, 100, 100), false}};

  // Registers a listener that first writes its phase and name to the log and only then stops or
  // prevents, so the listener that stops an event still appears in the log.
  void add(HitboxId hitbox, std::string name, DispatchPhase phase, bool stop = false, bool prevent = false) {
    listeners.add(on_mouse_down(hitbox, MouseButton::Left, phase,
                                [this, name, phase, stop, prevent](const MouseDownEvent&, PointerDispatch& cx) {
                                  log.push_back((phase == DispatchPhase::Capture ? "capture " : "bubble ") + name);
                                  if (stop) cx.stop_propagation();
                                  if (prevent) cx.prevent_default();
                                }));
  }
  // Tests the hitboxes at the point of the event itself. The null argument means that no drag is
  // in progress.
  PointerOutcome press(Point at, MouseButton button = MouseButton::Left) {
    HitTest hits(hitboxes, at);
    return listeners.dispatch(MouseDownEvent{button, at, {}, 1}, hits, nullptr);
  }
};

TEST(PointerTest, MouseDownRunsCaptureOuterFirstThenBubbleInnerFirst) {
  struct Case {
    const char* name;
    // Indexes 0 to 2 are the captures from outer to inner, and 3 to 5 the bubbles from inner to
    // outer.
    int stop_at;  // index into the order below, -1 for none
    Log expected;
  };
  const std::vector<Case> cases = {
      {"all run", -1, {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle", "bubble outer"}},
      {"stopped in capture", 1, {"capture outer", "capture middle"}},
      {"stopped at the inner bubble", 3, {"capture outer", "capture middle", "capture inner", "bubble inner"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Nested n;
    const char* names[] = {"outer", "middle", "inner"};
    for (int level = 0; level < 3; ++level) {
      n.add(level + 1, names[level], DispatchPhase::Capture, c.stop_at == level);
      // Bubbling runs backwards, so the index falls as the level rises. The inner element, level
      // 2, has index 5 - 2 = 3, and the outer one, level 0, has index 5.
      n.add(level + 1, names[level], DispatchPhase::Bubble, c.stop_at == 5 - level);
    }
    auto outcome = n.press({50, 50});
    EXPECT_EQ(n.log, c.expected);
    // A stop in either phase shows in the outcome, and -1 stands for a run in which nobody
    // stopped.
    EXPECT_EQ(outcome.stopped, c.stop_at >= 0);
  }
  // Outside the inner element only the outer two hear the press; another button, nobody.
  Nested n;
  // They are registered from the outside in, yet the log expects 2 before 1: bubbling follows the
  // hit order, not the order of registration.
  for (HitboxId id : {1, 2, 3}) n.add(id, std::to_string(id), DispatchPhase::Bubble);
  n.press({150, 150});
  n.press({50, 50}, MouseButton::Right);
  EXPECT_EQ(n.log, (Log{"bubble 2", "bubble 1"}));
}

TEST(PointerTest, APressFocusesTheNearestTrackingElementUnlessPrevented) {
  // The way focusable elements take a press: in the bubble phase the innermost focusable one
  // focuses itself unless an element inside prevented the default, and prevents it for those
  // outside.
  for (bool inner_prevents : {false, true}) {
    SCOPED_TRACE(inner_prevents);
    WindowFocus focus;
    FocusHandle outer, middle;
    Nested n;
    auto track = [&](HitboxId hitbox, FocusHandle handle) {
      n.listeners.add(on_mouse_down(hitbox, MouseButton::Left, DispatchPhase::Bubble,
                                    [&focus, handle](const MouseDownEvent&, PointerDispatch& cx) {
                                      // Preventing the default does not stop propagation, so outer
                                      // listeners still run and have to check the flag themselves.
                                      // Without this check the outer element would take the focus
                                      // after the middle one.
                                      if (cx.default_prevented()) return;
                                      focus.focus(handle);
                                      cx.prevent_default();
                                    }));
    };
    track(1, outer);
    track(2, middle);
    n.add(3, "inner", DispatchPhase::Bubble, false, inner_prevents);
    auto outcome = n.press({50, 50});
    // True in both runs: either the inner listener prevents the default, or the middle element
    // does so after taking the focus.
    EXPECT_TRUE(outcome.default_prevented);
    if (inner_prevents) {
      EXPECT_FALSE(focus.focused());
    } else {
      EXPECT_TRUE(focus.is_focused(middle));
    }
  }
}

TEST(PointerTest, MouseUpOutsideAndWindowWideMoves) {
  Log log;
  std::vector<Hitbox> frame = {{1, rect(0, 0, 100, 100)}};
  PointerListeners listeners;
  // This listener hears a release when its hitbox is not among the hits, the opposite of the plain
  // mouse-up below. The move listener names no hitbox and so hears moves at both points.
  listeners.add(on_mouse_up_out(1, MouseButton::Left, [&](const MouseUpEvent&, PointerDispatch&) { log.push_back("up out"); }));
  listeners.add(on_mouse_up(1, MouseButton::Left, DispatchPhase::Bubble,
                            [&](const MouseUpEvent&, PointerDispatch&) { log.push_back("up in"); }));
  listeners.add(on_mouse_move([&](const MouseMoveEvent& e, PointerDispatch&) {
    log.push_back("move " + std::to_string(static_cast<int>(e.position.x)));
  }));
  for (Point at : {Point{50, 50}, Point{150, 50}}) {
    HitTest hits(frame, at);
    listeners.dispatch(MouseUpEvent{MouseButton::Left, at, {}, 1}, hits, nullptr);
    listeners.dispatch(MouseMoveEvent{at, std::nullopt, {}}, hits, nullptr);
  }
  EXPECT_EQ(log, (Log{"up in", "move 50", "up out", "move 150"}));
}

TEST(PointerTest, ClickCountsGrowForQuickNearbyPressesOfOneButton) {
  using std::chrono::milliseconds;
  ClickCounter counter;
  // The presses carry their own times as offsets from this instant, so the test needs no waiting.
  Instant t0{};
  struct Press {
    MouseButton button;
    Point at;
    milliseconds time;
    int expected;
  };
  // The gap is measured from the previous press, not the first: the fourth press comes 600 ms
  // after the first and still counts, while the fifth comes 600 ms after the fourth and starts
  // again at 1.
  const std::vector<Press> presses = {
      {MouseButton::Left, {10, 10}, milliseconds(0), 1},
      {MouseButton::Left, {11, 12}, milliseconds(200), 2},
      {MouseButton::Left, {10, 10}, milliseconds(400), 3},
      {MouseButton::Left, {10, 10}, milliseconds(600), 4},
      {MouseButton::Left, {10, 10}, milliseconds(1200), 1},   // too late
      {MouseButton::Left, {30, 10}, milliseconds(1300), 1},   // too far
      {MouseButton::Right, {30, 10}, milliseconds(1400), 1},  // another button
      {MouseButton::Right, {30, 10}, milliseconds(1500), 2},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.time.count());
    EXPECT_EQ(counter.press(press.button, press.at, t0 + press.time), press.expected);
  }
}

TEST(PointerTest, TheCursorOfTheLastHoveredRequestWins) {
  std::vector<Hitbox> frame = {{1, rect(0, 0, 100, 100), false}, {2, rect(0, 0, 50, 100), false}};
  CursorRequests cursors;
  cursors.add(1, CursorStyle::IBeam);
  cursors.add(2, CursorStyle::ResizeLeftRight);
  // Both boxes are under the pointer here, and the request added later wins. At x 80 only the
  // first box is hit, and at x 180 neither is, which gives the plain arrow.
  EXPECT_EQ(cursors.resolve(HitTest(frame, {10, 10})), CursorStyle::ResizeLeftRight);
  EXPECT_EQ(cursors.resolve(HitTest(frame, {80, 10})), CursorStyle::IBeam);
  EXPECT_EQ(cursors.resolve(HitTest(frame, {180, 10})), CursorStyle::Arrow);
}

TEST(PointerTest, WheelDeltasInLinesScaleToPixels) {
  ScrollWheelEvent lines{{0, 0}, {0, 3}, true, {}};
  ScrollWheelEvent pixels{{0, 0}, {0, 3}, false, {}};
  // The third field says whether the delta is in lines. If so it is multiplied by the line height,
  // 3 * 20 = 60; if not, it is already in pixels and the line height is ignored.
  EXPECT_EQ(lines.pixel_delta(20), (Point{0, 60}));
  EXPECT_EQ(pixels.pixel_delta(20), (Point{0, 3}));
}

// Drop targets tell payloads apart by their C++ type, so each kind of drag has its own struct.
struct TabPayload {
  int tab;
};
struct FilePayload {
  std::string path;
};

TEST(PointerTest, ADragIsDroppedOnlyOnATargetOfItsPayloadType) {
  testing::TestApp t;
  Log log;
  // A tab bar (takes tabs) inside a pane (takes files): both under the pointer.
  std::vector<Hitbox> frame = {{1, rect(0, 0, 400, 400), false}, {2, rect(0, 0, 400, 40), false}};
  PointerListeners listeners;
  listeners.add(on_drop<FilePayload>(1, [&](const FilePayload& file, PointerDispatch&) { log.push_back("pane: " + file.path); }));
  listeners.add(on_drop<TabPayload>(2, [&](const TabPayload& tab, PointerDispatch&) {
    log.push_back("bar: tab " + std::to_string(tab.tab));
  }));

  // Follows the order of a real release: move the drag, find what is under the pointer, dispatch,
  // then end the drag. Ending it before the dispatch would leave the drop listeners without a
  // payload.
  auto release = [&](Point at) {
    move_drag(t.app(), at);
    HitTest hits(frame, at);
    listeners.dispatch(MouseUpEvent{MouseButton::Left, at, {}, 1}, hits, active_drag(t.app()));
    end_drag(t.app());
  };
  EXPECT_FALSE(active_drag(t.app()));
  start_drag(t.app(), AnyDrag::of(TabPayload{7}));
  EXPECT_TRUE(drag_carries<TabPayload>(active_drag(t.app())));
  EXPECT_FALSE(drag_carries<FilePayload>(active_drag(t.app())));
  release({10, 10});  // over the bar: the bar takes it
  start_drag(t.app(), AnyDrag::of(TabPayload{8}));
  // At y 100 the pointer is below the 40 px bar. Nobody takes tab 8, so it leaves no line in the
  // log, but the drag ends all the same.
  release({10, 100});  // over the pane only: it takes files, not tabs
  start_drag(t.app(), AnyDrag::of(FilePayload{"src/main.cpp"}));
  release({10, 10});  // over the bar, which ignores files: the pane under it takes it
  EXPECT_FALSE(active_drag(t.app()));
  EXPECT_EQ(log, (Log{"bar: tab 7", "pane: src/main.cpp"}));
}

}  // namespace
}  // namespace ulvo_gui
