/*
 * Drives focus scopes, overlay takeovers and keyed focus handles through a simulated window, then
 * reads back which handle holds focus and which lines were logged. Two fixtures own the handles
 * and flags that their window's build function reads again on each build, so a test flips a flag
 * and redraws to see its effect. Where log lines are compared as a whole, the capture starts after
 * the setup, so that lines from earlier steps stay out of the comparison.
 */
#include "components/src/primitives/focus.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/interaction.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::primitives::focus {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::FocusHandle;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

constexpr std::string_view kTarget = "ulvo_components::primitives::focus";

// Handles made without this helper, such as root and inner, are not tab stops, so Tab has just the
// fields to land on.
FocusHandle tab_stop() {
  FocusHandle handle;
  handle.tab_stop(true);
  return handle;
}

// Tracks the caller's own handle, so comparing focused() with a fixture member tells which field
// has focus.
ulvo_gui::Div field(const char* id, const FocusHandle& handle) {
  return div().id(id).track_focus(handle).w(px(40)).h(px(20));
}

// A window whose root scope holds fields a and b, then a scope (trapping or not) with c and d.
struct Traversal {
  // Handles and flags must be declared before w: members are initialised in order of declaration,
  // and the constructor of w already runs the build function that reads them. The same handles go
  // to the new elements on each build, so focus can be followed across redraws.
  FocusHandle root, a = tab_stop(), b = tab_stop(), inner, c = tab_stop(), d = tab_stop();
  bool trap = false;
  bool inner_stops = true;
  // The function captures this, so the fixture has to stay where it was constructed; a copy's
  // window would still read the first object.
  WidgetWindow w{[this](Window&, App&) {
    FocusScope scope(inner);
    // The builder calls consume the scope, so each optional step moves it out and assigns the
    // result back.
    if (trap) scope = std::move(scope).trap();
    scope = std::move(scope).id("inner");
    if (inner_stops) scope = std::move(scope).child(field("c", c)).child(field("d", d));
    return AnyElement(FocusScope(root).root().size_full().child(field("a", a)).child(field("b", b)).child(std::move(scope)));
  }};
  std::optional<FocusHandle> focused() { return w.input.focused(); }
};

TEST(FocusScope, TabAndF6WalkTheTabStopsAndWrap) {
  Traversal t;
  t.a.focus(t.w.window());
  t.w.input.keystrokes("tab");
  EXPECT_EQ(t.focused(), t.b);
  // Two steps: F6 goes from b to c and Tab from c to d. A scope that does not trap is walked
  // straight through.
  t.w.input.keystrokes("f6 tab");
  EXPECT_EQ(t.focused(), t.d);
  t.w.input.keystrokes("tab");
  EXPECT_EQ(t.focused(), t.a);  // wrapped
  t.w.input.keystrokes("shift-tab");
  EXPECT_EQ(t.focused(), t.d);
  t.w.input.keystrokes("shift-f6");
  EXPECT_EQ(t.focused(), t.c);
}

TEST(FocusScope, ATrapWrapsInsideItselfAndSkipsTheStopsOutside) {
  Traversal t;
  t.trap = true;
  // The window was first built with trap false, so the flag takes effect only with this redraw.
  t.w.redraw();
  t.d.focus(t.w.window());
  t.w.input.keystrokes("tab");
  EXPECT_EQ(t.focused(), t.c);
  t.w.input.keystrokes("shift-tab");
  EXPECT_EQ(t.focused(), t.d);
  // From d the first Tab wraps to c and the second returns to d; a and b are not visited.
  t.w.input.keystrokes("tab tab");
  EXPECT_EQ(t.focused(), t.d);
}

TEST(FocusScope, ATrapWithoutTabStopsWarnsAndLeavesFocusWhereItWas) {
  Traversal t;
  t.trap = true;
  t.inner_stops = false;
  t.w.redraw();
  ulvo_test::LogCapture log;
  t.inner.focus(t.w.window());  // the trap's own handle, as an overlay holds it
  t.w.harness.run_until_idle();
  t.w.input.keystrokes("tab");
  EXPECT_EQ(t.focused(), t.inner);
  t.w.input.keystrokes("shift-tab");
  EXPECT_EQ(t.focused(), t.inner);
  // One line for each key press, Tab and Shift-Tab. Focusing the trap's handle adds none.
  EXPECT_EQ(log.messages(kTarget), (Lines{"focus scope: trap holds no tab stop; focus stays",
                                          "focus scope: trap holds no tab stop; focus stays"}));
  for (const auto& record : log.records()) {
    if (record.target != kTarget) continue;
    EXPECT_EQ(record.level, ulvo_base::log::Level::Warn);
  }
}

// Overlays drawn over a field; each takes focus while it renders and holds a field of its own.
struct Overlays {
  FocusHandle root, base = tab_stop();
  std::array<FocusHandle, 2> inside{tab_stop(), tab_stop()};
  std::array<bool, 2> open{false, false};
  std::array<bool, 2> inside_shown{true, true};
  // Filled by the build function while an overlay is open and kept after it closes. own() and
  // close() therefore need an overlay that has been drawn at least once.
  std::array<Entity<Takeover>, 2> takeovers;
  WidgetWindow w{[this](Window& window, App& app) {
    auto page = FocusScope(root).root().size_full().child(field("base", base));
    for (int i = 0; i < 2; ++i) {
      if (!open[i]) continue;
      ElementId id("overlay", i);
      // Runs on each build while the overlay is open. The nested id keeps the two overlays'
      // takeovers apart, and the scope below tracks the handle that the takeover holds.
      takeovers[i] = take_focus(ElementId(id, "takeover"), window, app);
      auto overlay = FocusScope(takeovers[i].read(app).focus).trap().id(id);
      if (inside_shown[i]) overlay = std::move(overlay).child(field(i == 0 ? "inside-0" : "inside-1", inside[i]));
      page = std::move(page).child(std::move(overlay));
    }
    return AnyElement(std::move(page));
  }};

  FocusHandle own(int i) { return takeovers[i].read(w.app()).focus; }
  void set_open(int i, bool to) {
    open[i] = to;
    w.redraw();
  }
  // Focus is handed back while the overlay is still in the tree; the redraw without it comes
  // second. Tests of an overlay that vanishes unclosed skip the first step.
  void close(int i) {
    hand_back_focus(takeovers[i], w.window(), w.app());
    set_open(i, false);
  }
  std::optional<FocusHandle> focused() { return w.input.focused(); }
};

TEST(Takeover, OverlaysClosedInReverseOrderHandFocusBackStepByStep) {
  Overlays o;
  o.base.focus(o.w.window());
  o.w.harness.run_until_idle();
  ulvo_test::LogCapture log;
  o.set_open(0, true);
  EXPECT_EQ(o.focused(), o.own(0));
  o.set_open(1, true);
  EXPECT_EQ(o.focused(), o.own(1));
  // Overlay 1 opened while own(0) had focus, so that is what it gives back; overlay 0 then gives
  // back base. Each close logs one line.
  o.close(1);
  EXPECT_EQ(o.focused(), o.own(0));
  o.close(0);
  EXPECT_EQ(o.focused(), o.base);
  EXPECT_EQ(log.messages(kTarget), (Lines{"focus: handed back after an overlay", "focus: handed back after an overlay"}));
}

TEST(Takeover, TakingFocusEveryFrameDoesNotStealItBackFromAnInnerField) {
  Overlays o;
  o.set_open(0, true);
  EXPECT_EQ(o.focused(), o.own(0));
  o.inside[0].focus(o.w.window());
  // Each redraw calls take_focus again for the open overlay, and none of these calls may move
  // focus from the inner field to own(0).
  for (int frame = 0; frame < 3; ++frame) o.w.redraw();
  EXPECT_EQ(o.focused(), o.inside[0]);
  // Nothing was focused before it opened: closing leaves focus alone.
  ulvo_test::LogCapture log;
  o.close(0);
  // Only the first line is compared, because the redraw inside close() takes the focused field out
  // of the tree, which may log a line of its own.
  EXPECT_EQ(log.messages(kTarget).front(), "focus: overlay closed, nothing was focused before");
}

TEST(Takeover, AClosedAndReopenedOverlayTakesFocusAgain) {
  Overlays o;
  o.base.focus(o.w.window());
  o.set_open(0, true);
  EXPECT_EQ(o.focused(), o.own(0));
  // Saved before closing, since reopening overwrites takeovers[0].
  ulvo_gui::EntityId first = o.takeovers[0].id();
  o.close(0);
  EXPECT_EQ(o.focused(), o.base);
  o.set_open(0, true);  // its keyed state was dropped with the frame that did not draw it
  EXPECT_NE(o.takeovers[0].id(), first);
  EXPECT_EQ(o.focused(), o.own(0));
}

TEST(Takeover, OverlaysThatVanishedUnclosedAreRepairedByTheRoot) {
  Overlays o;
  o.base.focus(o.w.window());
  o.set_open(0, true);
  o.set_open(1, true);
  ulvo_test::LogCapture log;
  // Both stop rendering in one frame without handing focus back: the chain leads to the field
  // that had focus before the first.
  o.open = {false, false};
  // A single redraw for both flags matters: calling set_open twice would draw a frame with one
  // overlay still there. Going back from own(1) leads to own(0), which is gone too, and from there
  // to base, with one log line for the whole chain.
  o.w.redraw();
  EXPECT_EQ(o.focused(), o.base);
  EXPECT_EQ(log.messages(kTarget), (Lines{"focus: an overlay left unclosed; focus goes back"}));
}

TEST(Takeover, AnOpenOverlayTakesFocusBackWhenItsFocusedChildGoes) {
  Overlays o;
  o.base.focus(o.w.window());
  o.set_open(0, true);
  o.inside[0].focus(o.w.window());
  o.w.harness.run_until_idle();
  ulvo_test::LogCapture log;
  o.inside_shown[0] = false;
  o.w.redraw();
  EXPECT_EQ(o.focused(), o.own(0));
  // The order counts: the root claims focus first, then the overlay that is still open reclaims
  // it, so own(0) is the final holder.
  EXPECT_EQ(log.messages(kTarget), (Lines{"focus: its element left the tree; the root takes it",
                                          "focus: its element left the tree; the overlay takes it back"}));
}

TEST(FocusRoot, FocusThatLeftTheTreeWithNoOverlayGoesToTheRoot) {
  Overlays o;
  o.set_open(0, true);
  o.inside[0].focus(o.w.window());
  o.w.harness.run_until_idle();
  hand_back_focus(o.takeovers[0], o.w.window(), o.w.app());  // nothing before: focus stays inside
  ulvo_test::LogCapture log;
  // With the takeover already handed back, this frame exercises the root's fallback and not the
  // repair of an unclosed overlay.
  o.set_open(0, false);
  EXPECT_EQ(o.focused(), o.root);
  EXPECT_EQ(log.messages(kTarget), (Lines{"focus: its element left the tree; the root takes it"}));
}

TEST(KeyedFocusHandle, OneHandlePerIdWhileItRendersWithTheTabStopOfEachCall) {
  std::vector<FocusHandle> seen;
  bool stop = true;
  bool shown = true;
  WidgetWindow w([&](Window& window, App& app) {
    if (shown) seen.push_back(keyed_focus_handle("select", stop, window, app));
    return AnyElement(div());
  });
  stop = false;
  w.redraw();
  // One build came from opening the window and one from the redraw.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
  // seen[0] was obtained while stop was true; the second call, with stop false, changed it as
  // well.
  EXPECT_FALSE(seen[0].is_tab_stop());  // copies share the flag
  shown = false;
  w.redraw();
  shown = true;
  w.redraw();
  // The hidden frame added no entry, so back() is the handle from the third call.
  EXPECT_NE(seen.back(), seen[0]);  // dropped with the frame that did not ask for it
}

}  // namespace
}  // namespace ulvo_components::primitives::focus
