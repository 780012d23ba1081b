// Focus, keys, actions, the pointer, drag and drop and scrolling through real windows on the
// offscreen platform, driven by simulated input.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/deferred.h"
#include "libs/ulvo-gui/input_method.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/test_actions.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

namespace actions = test_actions;
using Log = std::vector<std::string>;
using testing::FnView;
using testing::SimulatedInput;
using testing::WindowHarness;

// The build functions read the tests' local variables by reference, and changing those does not
// draw. Notifying the root view makes it build again, and running until idle finishes that frame
// before anything is checked.
void redraw(WindowHarness& harness, Entity<FnView>& root) {
  root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
}

// Tab has to be asked for: a handle made without this call can take focus, but the tab key passes
// it by, as it does the root and dialog handles below.
FocusHandle tab_stop() {
  FocusHandle handle;
  handle.tab_stop(true);
  return handle;
}

// Moves focus as the component library's focus scopes do: a trap walks the tab stops until
// focus rests on one inside it, and gives up after a full round.
void move_focus(Window& window, const FocusHandle& scope, bool trap, bool forward, Log& log) {
  auto step = [&] { forward ? focus_next(window) : focus_previous(window); };
  // Outside a trap one step is enough, and it may leave the scope.
  if (!trap) return step();
  // Two marks end the walk. `start` is where focus was; `first` is the first stop reached, needed
  // when nothing was focused at the start or focus sat on a handle that tab passes by, as the walk
  // would then not come back to `start`.
  auto start = focused_handle(window);
  std::optional<FocusHandle> first;
  for (;;) {
    step();
    auto now = focused_handle(window);
    // Tested before the round is checked for its end, so a trap with a single tab stop succeeds
    // when the step comes back to that same stop. Focus on the scope's own handle does not count
    // as a stop inside it.
    if (scope.contains_focused(window) && now && *now != scope) return;
    if (!now || (start && *now == *start)) break;
    if (!first) first = now;
    else if (*now == *first) break;
  }
  log.push_back("trap holds no tab stop");
  // The steps have moved focus to stops outside the trap, so it is put back where it was.
  if (start) start->focus(window);
}

Div scope(const FocusHandle& handle, bool trap, Log& log) {
  // The key context is what lets the tab bindings match inside this element. With one scope inside
  // another, the inner one's listener runs first and ends the action, so a single key press moves
  // focus once. The log is held by reference and must outlive the element.
  return div()
      .key_context("UlvoFocus")
      .track_focus(handle)
      .on_action<actions::focus::FocusNext>([handle, trap, &log](const auto&, Window& w, App&) {
        move_focus(w, handle, trap, true, log);
      })
      .on_action<actions::focus::FocusPrev>([handle, trap, &log](const auto&, Window& w, App&) {
        move_focus(w, handle, trap, false, log);
      });
}

TEST(InteractionTest, TabWrapsATrapHoldsFocusAndLostFocusIsRepaired) {
  WindowHarness harness;
  harness.app().bind_keys({
      KeyBinding("tab", actions::focus::FocusNext{}, "UlvoFocus"),
      KeyBinding("shift-tab", actions::focus::FocusPrev{}, "UlvoFocus"),
      KeyBinding("escape", actions::input::Submit{}, "UlvoFocus"),
  });
  // Neither this handle nor the dialog's is a tab stop, so tab goes round the fields alone.
  FocusHandle root;
  auto first = tab_stop(), second = tab_stop(), dialog = FocusHandle(), inside_a = tab_stop(), inside_b = tab_stop();
  bool dialog_open = false;
  Log log;
  Entity<FnView> view;
  auto field = [](ElementId id, const FocusHandle& handle) { return div().id(id).track_focus(handle).size(px(20)); };
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    // Runs for each build of the view and reads `dialog_open` as it is then, which is how the
    // dialog comes and goes.
    auto content = scope(root, false, log)
                       .size_full()
                       .on_action<actions::input::Submit>([&](const auto&, Window&, App& app) {
                         dialog_open = false;
                         view.update(app, [](FnView&, Context<FnView>& cx) { cx.notify(); });
                       })
                       .child(field("first", first))
                       .child(field("second", second));
    // The dialog is raised (drawn after everything) but stays inside the root scope for keys.
    if (dialog_open)
      return AnyElement(std::move(content).child(deferred(scope(dialog, true, log).child(field("inside-a", inside_a))
                                                              .child(field("inside-b", inside_b)))));
    return AnyElement(std::move(content));
  }, {200, 200}, &view);
  // Held until the end of the test, because the repair is needed late, when the dialog closes.
  auto repair = on_focus_lost(window, [&](Window& w, App&) { root.focus(w); });
  SimulatedInput input(harness);

  input.keystrokes("tab");
  EXPECT_EQ(input.focused(), first);
  // There are two stops, so two steps from the first go through the second and back.
  input.keystrokes("tab tab");
  EXPECT_EQ(input.focused(), first);  // wrapped
  input.keystrokes("shift-tab");
  EXPECT_EQ(input.focused(), second);

  dialog_open = true;
  redraw(harness, view);
  // A click inside the dialog is what brings focus into the trap; opening it did not move focus
  // here.
  input.click("inside-b");
  EXPECT_EQ(input.focused(), inside_b);
  input.keystrokes("tab");
  EXPECT_EQ(input.focused(), inside_a);  // round inside the trap, the fields outside skipped
  // Backwards from inside-a the walk first rests on inside-b, and the second press returns to
  // inside-a.
  input.keystrokes("shift-tab shift-tab");
  EXPECT_EQ(input.focused(), inside_a);
  // An entry here would mean that the trap had gone a full round without finding a stop of its
  // own.
  EXPECT_TRUE(log.empty());

  // Closing the dialog removes the focused field: the root takes focus, and tab goes on.
  input.keystrokes("escape");
  // The dialog's scope has no listener for the action bound to escape, so it bubbles to the root
  // scope, which clears the flag and notifies the view. The next frame has no inside-a, and the
  // focus-lost listener focuses the root.
  EXPECT_EQ(input.focused(), root);
  input.keystrokes("tab");
  EXPECT_EQ(input.focused(), first);
  // Four tab presses before the dialog, three inside it, the escape and the last tab make nine;
  // the click adds no action.
  EXPECT_EQ(input.dispatched_actions().size(), 9u);
  EXPECT_TRUE((*input.dispatched_actions().back()).equals(actions::focus::FocusNext{}));
}

// Three nested boxes, each logging its capture and bubble listeners for an action and for the
// left press; `answer` says what the listener named by it does.
struct Nested {
  Log log;
  std::string stop;         // "<phase> <name>" that stops propagation
  std::string not_handled;  // "<phase> <name>" that leaves the action to its ancestors
  FocusHandle inner_focus;

  // The listeners reach `stop`, `not_handled` and the log through `this` when they run, so a test
  // can change them without drawing again. The object must therefore stay in place while its
  // elements are in use.
  Div level(const char* name, float size) {
    auto note = [this, name](const char* phase, auto& p) {
      std::string entry = std::string(phase) + " " + name;
      log.push_back(entry);
      if (entry == stop) p.stop_propagation();
      // The same lambda serves actions and presses, whose second arguments are of different types.
      // The call is compiled only for a type that has it, so `not_handled` matters for actions.
      if constexpr (requires { p.propagate(); }) {
        if (entry == not_handled) p.propagate();
      }
    };
    return div()
        .id(name)
        .size(px(size))
        .capture_action<actions::editor::Indent>([note](const auto&, Propagation& p, Window&, App&) { note("capture", p); })
        .on_action<actions::editor::Indent>([note](const auto&, Propagation& p, Window&, App&) { note("bubble", p); })
        .capture_mouse_down(MouseButton::Left, [note](const MouseDownEvent&, PointerDispatch& cx, Window&, App&) {
          note("capture", cx);
        })
        .on_mouse_down(MouseButton::Left, [note](const MouseDownEvent&, PointerDispatch& cx, Window&, App&) {
          note("bubble", cx);
        });
  }
};

TEST(InteractionTest, CaptureThenBubbleWithStopAndNotHandledForActionsAndPresses) {
  WindowHarness harness;
  Nested n;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(n.level("outer", 150).child(n.level("middle", 100).child(n.level("inner", 50).track_focus(n.inner_focus))));
  });
  SimulatedInput input(harness);
  n.inner_focus.focus(window);
  harness.run_until_idle();

  struct Case {
    std::string stop, not_handled;
    Log actions, presses;
  };
  // An action ends at its first bubble listener unless that one calls `propagate`, while a press
  // bubbles on until it is stopped. So in the first case the action stops at inner but the press
  // reaches outer. In the second, inner passes the action on and middle ends it. A stop while
  // capturing, as in the third, leaves no bubbling at all.
  const std::vector<Case> cases = {
      {"", "",
       {"capture outer", "capture middle", "capture inner", "bubble inner"},
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle", "bubble outer"}},
      {"", "bubble inner",
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle"},
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle", "bubble outer"}},
      {"capture middle", "",
       {"capture outer", "capture middle"},
       {"capture outer", "capture middle"}},
      {"bubble middle", "bubble inner",
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle"},
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop + "/" + c.not_handled);
    n.stop = c.stop;
    n.not_handled = c.not_handled;
    n.log.clear();
    // The result is true for every case, also where a capture listener stops the action before it
    // reaches the focused box.
    EXPECT_TRUE(dispatch_action(window, actions::editor::Indent{}));
    EXPECT_EQ(n.log, c.actions);
    // Cleared so that the press is compared on its own.
    n.log.clear();
    input.mouse_down(input.center("inner"));
    // The release ends the press before the next case begins.
    input.mouse_up(input.center("inner"));
    EXPECT_EQ(n.log, c.presses);
  }
  // Over the middle box only the two outer ones hear the press.
  n.stop.clear();
  n.log.clear();
  // The boxes share their top left corner: inner ends at 50 and middle at 100, so this point is in
  // middle and outer.
  input.mouse_down({75, 75});
  EXPECT_EQ(n.log, (Log{"capture outer", "capture middle", "bubble middle", "bubble outer"}));
}

TEST(InteractionTest, ARaisedMenuGetsKeysThroughTheMenuBarThatOpenedIt) {
  WindowHarness harness;
  // The same key is bound in two contexts, so the result depends on which context encloses the
  // focused menu.
  harness.app().bind_keys({
      KeyBinding("right", actions::editor::Indent{}, "MenuBar"),
      KeyBinding("right", actions::editor::Paste{}, "Workspace"),
  });
  Log log;
  FocusHandle item;
  // The menu is drawn late but stays a child of the bar, and keys follow that parentage. The bar's
  // context therefore matches, while the workspace, only a sibling, has no part in it.
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    auto menu = div().id("menu").key_context("Menu").track_focus(item).size(px(40));
    return AnyElement(div()
                          .child(div().id("bar").key_context("MenuBar").h(px(20))
                                     .on_action<actions::editor::Indent>([&](const auto&, Window&, App&) {
                                       log.push_back("bar: next menu");
                                     })
                                     .child(deferred(std::move(menu))))
                          .child(div().id("workspace").key_context("Workspace").size(px(100))
                                     .on_action<actions::editor::Paste>([&](const auto&, Window&, App&) {
                                       log.push_back("workspace");
                                     })));
  });
  SimulatedInput input(harness);
  item.focus(window);
  harness.run_until_idle();
  input.keystrokes("right");
  EXPECT_TRUE(input.last_key_handled());
  EXPECT_EQ(log, (Log{"bar: next menu"}));
}

TEST(InteractionTest, HoverFollowsLayoutUnderAStillPointerAndOverlaysOcclude) {
  WindowHarness harness;
  float shift = 0;
  bool overlay = false, occluding = true;
  int clicks = 0;
  Log hover;
  Entity<FnView> view;
  // The first child is an empty spacer: its width pushes the box to the right without the pointer
  // moving.
  testing::open_fn(harness, [&](Window&, App&) {
    auto root = div().flex_row()
                    .child(div().w(px(shift)).h(px(10)))
                    .child(div().id("box").size(px(50))
                               .on_hover([&](bool on, Window&, App&) { hover.push_back(on ? "enter" : "leave"); })
                               .on_click([&](const ClickEvent&, Window&, App&) { ++clicks; }));
    if (!overlay) return AnyElement(std::move(root));
    // A function and not a single element, since each element is used up by the tree it is put
    // into. Both forms cover the box and differ only in whether they occlude.
    auto cover = [&] { return div().id("cover").absolute().top(px(0)).left(px(0)).size(px(200)); };
    return AnyElement(std::move(root).child(deferred(occluding ? cover().occlude() : cover())));
  }, {300, 200}, &view);
  SimulatedInput input(harness);
  input.mouse_move({25, 25});
  EXPECT_EQ(hover, (Log{"enter"}));
  shift = 100;  // the box moves away from the pointer, which does not move
  // The box now spans x 100 to 150 while the pointer is still at 25. Drawing the new layout is
  // enough to produce the leave, and moving the box back produces the enter.
  redraw(harness, view);
  EXPECT_EQ(hover, (Log{"enter", "leave"}));
  shift = 0;
  redraw(harness, view);
  EXPECT_EQ(hover, (Log{"enter", "leave", "enter"}));

  input.click({25, 25});
  EXPECT_EQ(clicks, 1);
  overlay = true;
  redraw(harness, view);
  EXPECT_EQ(hover.back(), "leave");  // under the overlay now
  // The occluding cover takes the click, so the count stays where it was.
  input.click({25, 25});
  EXPECT_EQ(clicks, 1);
  occluding = false;
  redraw(harness, view);
  // Without occlusion the cover is still drawn on top, but the click reaches the box below it.
  input.click({25, 25});
  EXPECT_EQ(clicks, 2);
}

TEST(InteractionTest, ClicksCountFocusTheTrackingAncestorAndComeFromSpaceAndEnter) {
  WindowHarness harness;
  FocusHandle row, button;
  button.tab_stop(true);
  std::vector<std::string> clicks;
  bool inner_prevents = false;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("row").track_focus(row).size(px(200))
                          .child(div().id("label").size(px(40))
                                     .on_mouse_down(MouseButton::Left, [&](const MouseDownEvent&, PointerDispatch& cx, Window&, App&) {
                                       // Preventing the default keeps the press from giving focus
                                       // to the row, which is what the second click on the label
                                       // checks.
                                       if (inner_prevents) cx.prevent_default();
                                     }))
                          .child(div().id("button").track_focus(button).size(px(40))
                                     .on_click([&](const ClickEvent& e, Window&, App&) {
                                       clicks.push_back((e.keyboard ? "key " : "mouse ") + std::to_string(e.click_count()));
                                     })));
  });
  SimulatedInput input(harness);
  input.click("label");
  EXPECT_EQ(input.focused(), row);  // the label tracks nothing: its nearest tracking ancestor
  // Focus is cleared first, otherwise the row would still hold it from the first click and the
  // check below could not tell the difference.
  blur(harness.window());
  inner_prevents = true;
  harness.window().refresh();
  harness.run_until_idle();
  input.click("label");
  EXPECT_FALSE(input.focused());

  // A double click arrives as two click events, counted 1 and 2.
  input.double_click("button");
  EXPECT_EQ(input.focused(), button);
  harness.advance_ms(1000);
  // Space and enter each click the focused button with a count of 1, and shift-enter adds none, so
  // there are four entries in all.
  input.keystrokes("space enter shift-enter");
  EXPECT_EQ(clicks, (std::vector<std::string>{"mouse 1", "mouse 2", "key 1", "key 1"}));
  // A press on the button and a release elsewhere is no click.
  harness.advance_ms(1000);
  input.mouse_down(input.center("button"));
  // This point is still inside the row but off the button, so press and release do not meet on the
  // same element and the count stays at four.
  input.mouse_up({190, 190});
  EXPECT_EQ(clicks.size(), 4u);
}

// The payload's C++ type pairs a drag with its targets; this one and the next exist to be two
// different types.
struct TabPayload {
  int tab;
};
struct FilePayload {
  std::string path;
};

TEST(InteractionTest, ADraggedPayloadIsTakenOnlyByATargetOfItsType) {
  WindowHarness harness;
  Log drops;
  const Hsla white{0, 0, 1, 1}, red{0, 1, 0.5f, 1};
  // Made ahead of the window and captured by reference, so the drag below returns a view that
  // already exists.
  auto ghost = harness.app().new_entity<FnView>(FnView{[](Window&, App&) { return AnyElement(div().id("ghost").size(px(10))); }});
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().flex_row()
                          .child(div().id("tab").size(px(40)).on_drag<TabPayload>(TabPayload{3}, [&](const TabPayload&, Window&, App&) {
                            return AnyView(ghost);
                          }))
                          .child(div().id("files").size(px(40)).bg(white)
                                     .drag_over<FilePayload>([&](StyleRefinement s) { return std::move(s).bg(red); })
                                     .on_drop<FilePayload>([&](const FilePayload& f, Window&, App&) { drops.push_back("files: " + f.path); }))
                          .child(div().id("bar").size(px(40)).bg(white)
                                     .drag_over<TabPayload>([&](StyleRefinement s) { return std::move(s).bg(red); })
                                     .on_drop<TabPayload>([&](const TabPayload& t, Window&, App&) {
                                       drops.push_back("bar: tab " + std::to_string(t.tab));
                                     })));
  }, {200, 100});
  SimulatedInput input(harness);
  auto colour_at = [&](Point p) { return harness.render().pixelColor(static_cast<int>(p.x), static_cast<int>(p.y)); };

  // The files target listens for the other payload type. The release over it drops nothing, yet
  // still ends the drag.
  input.drag("tab", "files");
  EXPECT_TRUE(drops.empty());
  EXPECT_FALSE(active_drag(harness.app()));

  // Midway: the ghost follows the pointer where it took the tab, and only the bar lights up.
  input.mouse_move({10, 10});
  // The press is 10 pixels into the tab both ways, and the ghost keeps that distance: with the
  // pointer at (100, 20) its corner is at (90, 10).
  input.mouse_down({10, 10});
  input.mouse_move({100, 20});
  ASSERT_TRUE(active_drag(harness.app()));
  EXPECT_EQ(harness.bounds("ghost"), (Bounds{{90, 10}, {10, 10}}));
  // The bar spans x 80 to 120. The point sampled is in its corner, clear of the ghost, which would
  // otherwise be the colour read.
  EXPECT_EQ(colour_at({115, 35}), QColor(255, 0, 0));
  // Now over the files box, which spans x 40 to 80. Its drag-over style is for the other type, so
  // it stays white, and the bar loses its own style as the pointer leaves it.
  input.mouse_move({60, 20});
  EXPECT_EQ(colour_at({75, 35}), QColor(255, 255, 255));
  EXPECT_EQ(colour_at({115, 35}), QColor(255, 255, 255));
  input.mouse_move({100, 20});
  EXPECT_EQ(colour_at({115, 35}), QColor(255, 0, 0));
  // The release delivers the payload given when the tab was built, number 3, and takes the ghost
  // away.
  input.mouse_up({100, 20});
  EXPECT_EQ(drops, (Log{"bar: tab 3"}));
  EXPECT_FALSE(harness.bounds("ghost"));
}

TEST(InteractionTest, DragMovesReachTheirListenerWhereverThePointerIs) {
  WindowHarness harness;
  Log moves;
  testing::open_fn(harness, [&](Window&, App&) {
    auto follow = [&](const TabPayload& t, const MouseMoveEvent& move, Window&, App&) {
      moves.push_back("tab " + std::to_string(t.tab) + " at " + std::to_string(static_cast<int>(move.position.x)));
    };
    // The tab passes null where a function for the drag's view could go: the drag starts and
    // reports its moves all the same. The second listener is for another payload type and must
    // stay silent.
    return AnyElement(div().flex_row()
                          .child(div().id("strip").w(px(40)).h(px(40)).on_drag_move<TabPayload>(follow)
                                     .child(div().id("tab").size(px(20)).on_drag<TabPayload>(TabPayload{3}, nullptr)))
                          .child(div().id("files").size(px(40)).on_drag_move<FilePayload>(
                              [&](const FilePayload&, const MouseMoveEvent&, Window&, App&) { moves.push_back("file"); })));
  }, {200, 100});
  SimulatedInput input(harness);
  input.mouse_move({150, 10});
  EXPECT_TRUE(moves.empty());  // no drag, no call
  input.mouse_down({10, 10});
  input.mouse_move({11, 10});  // under the threshold: no drag yet
  EXPECT_TRUE(moves.empty());
  // Ten pixels from the press, where one was not enough. The move that starts the drag is also
  // delivered to the listener, hence the first entry, at 20.
  input.mouse_move({20, 10});  // starts the drag, and is seen
  input.mouse_move({150, 60});  // far outside the strip
  input.mouse_up({150, 60});
  // The drag ended with the release, so this move adds nothing to the log.
  input.mouse_move({160, 60});
  EXPECT_EQ(moves, (Log{"tab 3 at 20", "tab 3 at 150"}));
}

TEST(InteractionTest, ADragOverStyleWithATestShowsOnlyForPayloadsThatPassIt) {
  WindowHarness harness;
  const Hsla white{0, 0, 1, 1}, red{0, 1, 0.5f, 1};
  testing::open_fn(harness, [&](Window&, App&) {
    // Both sources carry the same type and differ in value alone, so the type cannot decide the
    // style and the test on the payload has to.
    auto source = [](const char* id, int tab) {
      return div().id(id).size(px(40)).on_drag<TabPayload>(TabPayload{tab}, {});
    };
    return AnyElement(div().flex_row().child(source("near", 1)).child(source("far", 2))
                          .child(div().id("bar").size(px(40)).bg(white)
                                     .drag_over_when<TabPayload>([](const TabPayload& t) { return t.tab == 1; },
                                                                 [&](StyleRefinement s) { return std::move(s).bg(red); })));
  }, {200, 100});
  SimulatedInput input(harness);
  // The bar spans x 80 to 120, so this is its centre, right under the pointer. The sources give no
  // view for the drag, so nothing is drawn over the colour.
  auto bar_colour = [&] { return harness.render().pixelColor(100, 20); };
  for (auto [from, lit] : {std::pair{Point{10, 10}, true}, std::pair{Point{50, 10}, false}}) {
    input.mouse_move(from);
    input.mouse_down(from);
    input.mouse_move({100, 20});
    ASSERT_TRUE(active_drag(harness.app()));
    EXPECT_EQ(bar_colour(), lit ? QColor(255, 0, 0) : QColor(255, 255, 255)) << from.x;
    // Ends this drag, so that the second round starts with none under way.
    input.mouse_up({100, 20});
  }
}

TEST(InteractionTest, GroupHoverAndActiveStylesPaintWhileTheyHold) {
  WindowHarness harness;
  // Hue is a fraction of the full circle, so blue is 2/3. Full saturation at half lightness gives
  // the pure colours, and lightness 1 gives white.
  const Hsla white{0, 0, 1, 1}, red{0, 1, 0.5f, 1}, blue{2.0f / 3, 1, 0.5f, 1};
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().flex_row()
                          .child(div().id("row").group("row").size(px(60)).bg(white)
                                     .child(div().id("icon").size(px(20)).bg(white)
                                                .group_hover("row", [&](StyleRefinement s) { return std::move(s).bg(red); })))
                          .child(div().id("button").size(px(40)).bg(white)
                                     .active([&](StyleRefinement s) { return std::move(s).bg(blue); })));
  }, {200, 100});
  SimulatedInput input(harness);
  auto colour_at = [&](int x, int y) { return harness.render().pixelColor(x, y); };
  input.mouse_move({50, 50});  // in the row, beside the icon
  // The icon's style follows the hover of the group it names: the pointer at (50, 50) is in the
  // row, and the icon ends at 20.
  EXPECT_EQ(colour_at(10, 10), QColor(255, 0, 0));
  input.mouse_move({150, 50});
  EXPECT_EQ(colour_at(10, 10), QColor(255, 255, 255));

  input.mouse_down({80, 20});
  EXPECT_EQ(colour_at(80, 20), QColor(0, 0, 255));
  // The button spans x 60 to 100, so the pointer has left it. The active style goes with the
  // press, not with the position, and lasts until the release.
  input.mouse_move({150, 80});  // still pressed
  EXPECT_EQ(colour_at(80, 20), QColor(0, 0, 255));
  input.mouse_up({150, 80});
  EXPECT_EQ(colour_at(80, 20), QColor(255, 255, 255));
}

TEST(InteractionTest, WheelScrollsAndAChildIsScrolledIntoView) {
  WindowHarness harness;
  ScrollHandle handle;
  testing::open_fn(harness, [&](Window&, App&) {
    std::vector<AnyElement> items;
    // Ten items of 30 make 300, which leaves 200 to scroll in a list 100 high. Without the ban on
    // shrinking, the flex column could squeeze the items to fit and leave nothing to scroll.
    for (int i = 0; i < 10; ++i) items.push_back(AnyElement(div().id(ElementId("item", i)).h(px(30)).flex_shrink_0()));
    return AnyElement(div().id("list").flex_col().h(px(100)).w(px(100)).overflow_y_scroll().track_scroll(handle)
                          .children(std::move(items)));
  }, {200, 200});
  SimulatedInput input(harness);
  EXPECT_EQ(handle.max_scroll().height, 200);
  // A positive wheel distance scrolls down and makes the offset negative. Item 2 sits at 60 in the
  // content, so it is now at 60 - 50 = 10.
  input.wheel("list", {0, 50});
  EXPECT_EQ(handle.offset(), (Point{0, -50}));
  EXPECT_EQ(harness.bounds(ElementId("item", 2))->top(), 10);
  // At 16 pixels to the rem a line is 20 pixels, so two lines take the offset from -50 to -90.
  input.wheel("list", {0, 2}, true);  // two lines of 1.25 rem
  EXPECT_EQ(handle.offset(), (Point{0, -90}));
  // Far more than is left: the offset stops at the maximum of 200.
  input.wheel("list", {0, 1000});
  EXPECT_EQ(handle.offset(), (Point{0, -200}));
  // The request is carried out when the list is next laid out, so a frame has to be drawn before
  // the offset is read. Child 1 lies above the visible part, and scrolling back until its top
  // meets the list's top gives -30.
  handle.scroll_to_child(1);
  harness.window().refresh();
  harness.run_until_idle();
  EXPECT_EQ(handle.offset(), (Point{0, -30}));
  EXPECT_EQ(harness.bounds(ElementId("item", 1))->top(), 0);
  // The child's bounds leave out the scroll offset: 3 × 30 = 90, although the item is drawn at 60.
  EXPECT_EQ(handle.child_bounds(3), (Bounds{{0, 90}, {100, 30}}));
}

TEST(InteractionTest, AScrollContainerWithoutAHandleKeepsItsPositionUnderItsId) {
  WindowHarness harness;
  Entity<FnView> view;
  testing::open_fn(harness, [&](Window&, App&) {
    std::vector<AnyElement> items;
    for (int i = 0; i < 10; ++i) items.push_back(AnyElement(div().id(ElementId("item", i)).h(px(30)).flex_shrink_0()));
    // No scroll handle is given, so between frames the position is kept for the id "list"; the
    // elements themselves are made anew by each build.
    return AnyElement(div().id("list").flex_col().size(px(100)).overflow_y_scroll().children(std::move(items)));
  }, {200, 200}, &view);
  SimulatedInput input(harness);
  input.wheel("list", {0, 45});
  EXPECT_EQ(harness.bounds(ElementId("item", 0))->top(), -45);
  // Forces a second build. A position kept in the element alone would be lost here and the item
  // would return to 0.
  redraw(harness, view);
  EXPECT_EQ(harness.bounds(ElementId("item", 0))->top(), -45);
}

TEST(InteractionTest, TooltipsShowAfterTheDelayAndCursorsFollowThePointer) {
  WindowHarness harness;
  auto tip = harness.app().new_entity<FnView>(FnView{[](Window&, App&) { return AnyElement(div().id("tip").size(px(30))); }});
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().flex_row()
                          .child(div().id("help").size(px(40)).cursor_pointer().tooltip([&](Window&, App&) { return AnyView(tip); }))
                          .child(div().id("text").size(px(40)).cursor_text()));
  }, {200, 200});
  SimulatedInput input(harness);
  input.mouse_move({20, 20});
  EXPECT_EQ(cursor_style(harness.window()), CursorStyle::PointingHand);
  // The two steps bracket the delay: nothing after 400 ms, the tooltip after 600 in all, with the
  // pointer still.
  harness.advance_ms(400);
  EXPECT_FALSE(harness.bounds("tip"));
  harness.advance_ms(200);
  EXPECT_EQ(harness.bounds("tip"), (Bounds{{20, 40}, {30, 30}}));
  // Leaving the help box takes the tooltip away at once, with no time passing, and the cursor
  // changes with the same move.
  input.mouse_move({60, 20});
  EXPECT_FALSE(harness.bounds("tip"));
  EXPECT_EQ(cursor_style(harness.window()), CursorStyle::IBeam);
  // The text box has no tooltip, so a long wait over it shows none and the old one does not come
  // back.
  harness.advance_ms(1000);
  EXPECT_FALSE(harness.bounds("tip"));
  // Both boxes end at x 80, so the pointer is over neither and the default cursor returns.
  input.mouse_move({150, 150});
  EXPECT_EQ(cursor_style(harness.window()), CursorStyle::Arrow);
}

TEST(InteractionTest, WindowWideMoveListenersLastOneFrameAndMouseUpOutsideIsSeen) {
  WindowHarness harness;
  bool listening = true;
  Log log;
  Entity<FnView> view;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("box").size(px(40))
                          .on_prepaint([&](Bounds, Window& w, App&) {
                            // The listener is registered anew while each frame is prepared. A
                            // frame built with `listening` false registers none, and the one from
                            // the frame before is gone.
                            if (listening) on_window_mouse_move(w, [&](const MouseMoveEvent& e, Window&, App&) {
                              log.push_back("move " + std::to_string(static_cast<int>(e.position.x)));
                            });
                          })
                          .on_mouse_up_out(MouseButton::Left, [&](const MouseUpEvent&, PointerDispatch&, Window&, App&) {
                            log.push_back("up outside");
                          }));
  }, {200, 100}, &view);
  SimulatedInput input(harness);
  input.mouse_move({150, 50});  // over no element
  input.mouse_down({20, 20});
  // The press was inside the box and the release is outside it, which is what the listener on the
  // box waits for.
  input.mouse_up({150, 50});
  listening = false;
  // The flag is read only during a frame, so without this redraw the old listener would still log
  // the move to 160.
  redraw(harness, view);
  input.mouse_move({160, 50});
  EXPECT_EQ(log, (Log{"move 150", "up outside"}));
}

// An input handler that only logs what is committed to it.
struct LoggingInput final : InputHandler {
  // The log is held by reference and must outlive the handler. The questions about text, selection
  // and position are answered with nothing, and a commit is logged whatever range it names.
  explicit LoggingInput(Log& log) : log(log) {}
  InputKind input_kind(App&) override { return {}; }
  std::optional<Utf16Selection> selected_text_range(App&) override { return std::nullopt; }
  std::optional<Utf16Range> marked_text_range(App&) override { return std::nullopt; }
  std::optional<TextForRange> text_for_range(Utf16Range, App&) override { return std::nullopt; }
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view text, App&) override {
    log.push_back("text " + std::string(text));
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view, std::optional<Utf16Range>,
                                      App&) override {}
  void unmark_text(App&) override {}
  std::optional<Bounds> bounds_for_range(Utf16Range, App&) override { return std::nullopt; }
  std::optional<std::size_t> character_index_for_point(Point, App&) override { return std::nullopt; }
  Log& log;
};

TEST(InteractionTest, UnboundKeysReachKeyListenersAndTypedTextTheInputHandler) {
  WindowHarness harness;
  // A binding of two chords: after the first one the window waits to see whether the second
  // follows.
  harness.app().bind_keys({KeyBinding("ctrl-k ctrl-c", actions::editor::ToggleComment{}, "Editor")});
  FocusHandle editor;
  Log log;
  auto text_input = std::make_shared<LoggingInput>(log);
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    // The canvas is there for its paint step, which sets the input handler for the editor's focus
    // handle in each frame. The handler gets text while that handle has focus.
    return AnyElement(div().id("editor").key_context("Editor").track_focus(editor).size_full()
                          .child(canvas([](Bounds, Window&, App&) { return 0; },
                                        [&](Bounds, int&, Window& w, App&) { set_input_handler(w, editor, text_input); }))
                          .on_action<actions::editor::ToggleComment>([&](const auto&, Window&, App&) { log.push_back("comment"); })
                          .on_key_down([&](const KeyDownEvent& e, Propagation& p, Window&, App&) {
                            // This logs the keystroke with its modifiers, so a typed "B" appears
                            // as "shift-b", while the input handler gets the character itself.
                            log.push_back("down " + e.keystroke.text());
                            if (e.keystroke.key == "escape") p.stop_propagation();
                          })
                          .on_key_up([&](const KeyUpEvent& e, Propagation&, Window&, App&) {
                            if (e.keystroke.key == "escape") log.push_back("up escape");
                          }));
  });
  SimulatedInput input(harness);
  editor.focus(window);
  harness.run_until_idle();
  input.type_text("aB");
  input.keystrokes("escape ctrl-k ctrl-c");
  // For each letter the key listener runs before the text is committed. The two chords complete a
  // binding, so they appear as the action and not as key presses.
  EXPECT_EQ(log, (Log{"down a", "text a", "down shift-b", "text B", "down escape", "up escape", "comment"}));

  // A chord left waiting runs out; the next key is taken on its own.
  log.clear();
  input.keystrokes("ctrl-k");
  // Long enough for the waiting chord to lapse. It runs no action and is not reported to the key
  // listener afterwards either.
  harness.advance_ms(1500);
  input.keystrokes("x");
  EXPECT_EQ(log, (Log{"down x", "text x"}));
}


// A press or a click that closes its window (a Close button): the input handling that follows
// the listeners must not touch the window that is gone.
TEST(InteractionTest, AListenerThatClosesItsWindowEndsThePointerHandling) {
  WindowHarness harness;
  for (bool on_press : {false, true}) {
    WindowOptions options;
    options.bounds = WindowBounds::centered({200, 100});
    // The input below goes straight to the window and not through the simulated pointer, so that
    // the test controls which call is the last one to use it.
    Window& window = open_window(harness.app(), options, [on_press](Window&, App& app) {
      auto build = [on_press](Window&, App&) {
        auto close = div().id("close").size_full();
        if (on_press)
          return AnyElement(std::move(close).on_mouse_down(
              MouseButton::Left, [](const MouseDownEvent&, PointerDispatch&, Window& w, App&) { w.close(); }));
        return AnyElement(std::move(close).on_click([](const ClickEvent&, Window& w, App&) { w.close(); }));
      };
      return AnyView(app.new_entity<FnView>(FnView{build}));
    });
    // Taken while the window exists: after the close the reference may not be used, and the id is
    // what remains to look it up by.
    WindowId id = window.id();
    harness.run_until_idle();
    WindowInput::mouse_move(window, {50, 50}, std::nullopt, {});
    WindowInput::mouse_down(window, MouseButton::Left, {50, 50}, {});
    // When the press has already closed the window there is nothing left to send the release to.
    // In the other round the click comes with this release, so the close happens inside it.
    if (!on_press) WindowInput::mouse_up(window, MouseButton::Left, {50, 50}, {});
    harness.run_until_idle();
    EXPECT_EQ(find_window(harness.app(), id), nullptr) << on_press;
  }
}

}  // namespace
}  // namespace ulvo_gui

namespace ulvo_gui {
namespace {

// An entity that keeps a focus handle and records its focus edges, as a text input does.
struct FocusKeeper {
  FocusHandle handle;
  std::vector<std::string> log;
  // Kept in the entity, so the listeners last as long as the entity they report to.
  Subscription in, out;
};

TEST(InteractionTest, FocusInAndOutListenersRunAfterTheUpdateThatMovedFocus) {
  WindowHarness harness;
  Entity<FnView> root;
  FocusHandle other = tab_stop();
  std::optional<Entity<FocusKeeper>> keeper;
  auto& window = testing::open_fn(harness, [&](Window&, App&) -> AnyElement { return div(); }, {200, 100}, &root);
  keeper = harness.app().new_entity<FocusKeeper>([&](Context<FocusKeeper>& cx) {
    FocusKeeper k;
    // The listeners are stored in the entity itself. A strong handle inside them would make it
    // keep itself alive.
    auto weak = cx.weak_entity();
    k.in = on_focus_in(window, k.handle, [weak](Window&, App& app) {
      weak.update(app, [](FocusKeeper& self, auto&) { self.log.push_back("in"); });
    });
    k.out = on_focus_out(window, k.handle, [weak](Window&, App& app) {
      weak.update(app, [](FocusKeeper& self, auto&) { self.log.push_back("out"); });
    });
    return k;
  });
  // Focusing from inside the keeper's own update: the listener waits until that update ends.
  keeper->update(harness.app(), [&](FocusKeeper& k, auto&) {
    // Running the listener right here would update the entity while it is already being updated,
    // so the log must still be empty on the next line.
    k.handle.focus(window);
    EXPECT_TRUE(k.log.empty());
  });
  EXPECT_EQ(keeper->read(harness.app()).log, (std::vector<std::string>{"in"}));
  keeper->read(harness.app()).handle.focus(window);  // focused already: no edge
  // Moving to the other handle is an out for the keeper. The blur that follows takes focus from
  // the other handle, so it adds nothing; the focus and blur after it give the second pair.
  other.focus(window);
  blur(window);
  keeper->read(harness.app()).handle.focus(window);
  blur(window);
  EXPECT_EQ(keeper->read(harness.app()).log, (std::vector<std::string>{"in", "out", "in", "out"}));

  // Closing the window is leaving what has focus there: a field's edit counts as done.
  keeper->read(harness.app()).handle.focus(window);
  harness.run_until_idle();
  window.close();
  harness.run_until_idle();
  EXPECT_EQ(keeper->read(harness.app()).log, (std::vector<std::string>{"in", "out", "in", "out", "in", "out"}));
}


}  // namespace
}  // namespace ulvo_gui

namespace ulvo_gui {
namespace {

// A window with a frame interval draws a change at the next frame: at once after a pause (a read
// that lands while the window is idle), else one animation interval after the last frame. A frame
// asked for by a click or a key draws as soon as the input is handled, so typing never lags.
// A small window with the main window's frame interval, drawing what `render` gives.
template <typename Render>
Window& open_with_frame_interval(testing::WindowHarness& harness, Render render) {
  WindowOptions options;
  // Much longer than the animation interval, so a frame drawn early can be told from one that
  // waited for this interval.
  options.frame_interval = std::chrono::milliseconds(250);
  options.bounds = WindowBounds::centered({200, 100});
  return harness.open(options, [render](Window&, App& app) {
    return AnyView(app.new_entity<testing::FnView>(testing::FnView{render}));
  });
}

TEST(FrameIntervalTest, AChangeDrawsAtTheNextFrameAndInputAtOnce) {
  testing::WindowHarness harness;
  auto& window = open_with_frame_interval(harness, [](Window&, App&) {
    // The listener itself asks for the frame, so that the request comes from within the handling
    // of input.
    return AnyElement(div().id("target").size(px(100)).on_click([](const ClickEvent&, Window& w, App&) { w.refresh(); }));
  });
  // The first frame does not wait.
  harness.run_until_idle();
  EXPECT_EQ(window.frame_count(), 1u);

  // A change that lands between two ticks of an idle window is drawn without the clock moving.
  harness.advance_ms(100);
  window.refresh();
  harness.run_until_idle();
  EXPECT_EQ(window.frame_count(), 2u);

  // One right after that frame waits for the next display frame, not for the interval.
  window.refresh();
  harness.run_until_idle();
  EXPECT_EQ(window.frame_count(), 2u);
  // Moves the clock by just the animation interval; a change that waited for the 250 ms would
  // still be undrawn.
  harness.advance_ms(animation_frame_interval.count());
  EXPECT_EQ(window.frame_count(), 3u);

  testing::SimulatedInput input(harness);
  input.click(ElementId("target"));
  harness.run_until_idle();  // the clock stands still
  // A lower bound, as the test asks only that the click is drawn with the clock still, not in how
  // many frames.
  EXPECT_GT(window.frame_count(), 3u);
}

// Changes that keep coming (a stream of notifications from background work) are drawn at the
// display's pace, never at the frame interval's.
TEST(FrameIntervalTest, ABurstOfChangesIsDrawnAtTheDisplaysPace) {
  testing::WindowHarness harness;
  auto& window = open_with_frame_interval(harness, [](Window&, App&) { return AnyElement(div().size(px(100))); });
  harness.run_until_idle();
  // Longer than the frame interval, so the burst starts from an idle window with its first frames
  // already counted.
  harness.advance_ms(300);
  const auto before = window.frame_count();
  // A change every millisecond for 400 ms: a frame every 16 ms.
  for (int ms = 0; ms < 400; ++ms) {
    window.refresh();
    harness.advance_ms(1);
  }
  const auto drawn = window.frame_count() - before;
  // 400 / 16 = 25, with one frame to spare on either side for where the burst begins and ends. At
  // the 250 ms interval there would be only one or two.
  EXPECT_GE(drawn, 24u);
  EXPECT_LE(drawn, 26u);
}

}  // namespace
}  // namespace ulvo_gui
