// Interactive elements: keyboard clicks and listeners for presses outside an element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/test_actions.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

using Log = std::vector<std::string>;

// A keyboard click comes from the key press, not the release, and the press that made it is
// consumed. Auto-repeats of the same held key make no further click and are left for ancestors to
// handle.
TEST(InteractiveTest, AHeldEnterClicksAFocusedButtonOnceAndItsRepeatsGoOn) {
  testing::WindowHarness harness;
  FocusHandle button;
  button.tab_stop(true);
  Log log;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    // The listener sits on the button's parent, so it sees just the key presses that the focused
    // button lets through.
    return AnyElement(div().id("outer").size_full()
                          .on_key_down([&](const KeyDownEvent& e, Propagation&, Window&, App&) {
                            log.push_back(std::string(e.repeat ? "repeat " : "down ") + e.keystroke.key);
                          })
                          .child(div().id("commit").track_focus(button).size(px(40))
                                     .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("click"); })));
  });
  testing::SimulatedInput input(harness);
  // Key events go to the focused element, so the focus change has to settle before the first key
  // is sent.
  button.focus(window);
  harness.run_until_idle();

  input.key_down("enter");
  input.key_repeat("enter", 5);
  input.key_up("enter");
  // The press clicked and stopped there; the five repeats clicked nothing and reached the outer
  // listener.
  EXPECT_EQ(log, (Log{"click", "repeat enter", "repeat enter", "repeat enter", "repeat enter", "repeat enter"}));
  log.clear();
  input.keystrokes("space");
  // Space clicks the button as enter does, and no "down space" entry appears because that press is
  // consumed too.
  EXPECT_EQ(log, (Log{"click"}));
}

// Three 40 px squares stand in a row: the button at x 0 to 40, the popup at 40 to 80 and the menu
// at 80 to 120. The coordinates below depend on this layout.
TEST(InteractiveTest, APressOutsideRunsItsListenerAndStillReachesTheElementUnderThePointer) {
  testing::WindowHarness harness;
  Log log;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().size_full().flex_row()
                          .child(div().id("button").size(px(40))
                                     .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("button clicked"); }))
                          .child(div().id("popup").size(px(40))
                                     .on_mouse_down_out(MouseButton::Left, [&](const MouseDownEvent& e, PointerDispatch&,
                                                                               Window&, App&) {
                                       log.push_back("outside at " + std::to_string(static_cast<int>(e.position.x)));
                                     })
                                     .on_mouse_down(MouseButton::Left, [&](const MouseDownEvent&, PointerDispatch& cx,
                                                                           Window&, App&) {
                                       log.push_back("popup pressed");
                                       cx.stop_propagation();
                                     }))
                          .child(div().id("menu").size(px(40))
                                     .on_any_mouse_down_out([&](const MouseDownEvent& e, PointerDispatch&, Window&, App&) {
                                       // This listener runs for every button, so it drops left
                                       // presses itself; otherwise the left clicks on the button
                                       // and the popup would add entries to the log.
                                       if (e.button != MouseButton::Left) log.push_back("menu: another button outside");
                                     })));
  }, {200, 100});
  testing::SimulatedInput input(harness);
  input.click("button");
  // The click lands at the button's centre, x = 20. The popup's outside listener runs first, and
  // since it doesn't stop the event, the button still gets its click.
  EXPECT_EQ(log, (Log{"outside at 20", "button clicked"}));
  log.clear();
  input.click("popup");
  // The point (60, 30) is inside the popup but outside the menu, so just the menu's listener
  // reports it, once for the right button and once for the middle one.
  input.click(Point{60, 30}, MouseButton::Right);  // the popup watches the left button only
  input.click(Point{60, 30}, MouseButton::Middle);
  input.click("menu", MouseButton::Right);  // inside: nothing
  EXPECT_EQ(log, (Log{"popup pressed", "menu: another button outside", "menu: another button outside"}));
}

TEST(InteractiveTest, TheBindingTextOfAnActionFollowsTheFocusedElementsContexts) {
  namespace actions = test_actions;
  testing::WindowHarness harness;
  // "Input > Plain" needs a Plain context nested inside an Input one. The chord has no context, so
  // it applies wherever the focus is.
  harness.app().bind_keys({
      KeyBinding("ctrl-v", actions::input::Paste{}, "Input"),
      KeyBinding("ctrl-shift-v", actions::input::Paste{}, "Input > Plain"),
      KeyBinding("ctrl-k ctrl-c", actions::editor::ToggleComment{}),
  });
  FocusHandle field, plain;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().size_full().key_context("Input").track_focus(field)
                          .child(div().id("plain").key_context("Plain").track_focus(plain).size(px(20))));
  });
  // Nothing has been focused yet, but a binding without a context is still found. The keystrokes
  // of a chord are joined by a space.
  EXPECT_EQ(keystroke_text_for_action(window, actions::editor::ToggleComment{}), "ctrl-k ctrl-c");
  // Redo is bound to nothing here, which gives an empty optional rather than an empty string.
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Redo{}), std::nullopt);
  field.focus(window);
  harness.run_until_idle();
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}), "ctrl-v");
  plain.focus(window);
  harness.run_until_idle();
  // The contexts are now Input, then Plain. Both paste bindings are in reach, because an outer
  // context's bindings extend to what is inside it, and the one matching at the inner context is
  // reported.
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}), "ctrl-shift-v");
}

TEST(InteractiveTest, TheBindingTextOfAnActionAtAnElementThatIsNotFocused) {
  namespace actions = test_actions;
  testing::WindowHarness harness;
  harness.app().bind_keys({
      KeyBinding("ctrl-v", actions::input::Paste{}, "Input"),
      KeyBinding("ctrl-shift-v", actions::input::Paste{}, "Input > Plain"),
  });
  FocusHandle field, plain, elsewhere;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    // The Input subtree and "elsewhere" are siblings, so focusing "elsewhere" puts no key context
    // on the focused path.
    return AnyElement(div().size_full().child(div().key_context("Input").track_focus(field)
                                                  .child(div().id("plain").key_context("Plain").track_focus(plain).size(px(20))))
                          .child(div().id("elsewhere").track_focus(elsewhere).size(px(20))));
  });
  elsewhere.focus(window);
  harness.run_until_idle();
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}), std::nullopt);
  // Passing a handle looks the binding up from that element's own contexts, and the focus stays on
  // "elsewhere". Without the argument, as above, the focused element is used.
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}, field), "ctrl-v");
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}, plain), "ctrl-shift-v");
  // An explicit nullopt isn't the same as leaving the argument out: it starts at the root, which
  // has no key context here, so neither paste binding applies.
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}, std::nullopt), std::nullopt);  // the root
  EXPECT_EQ(keystroke_text_for_action(window, actions::input::Paste{}, FocusHandle()), std::nullopt);  // not rendered
}

TEST(InteractiveTest, AHorizontalStripScrollsSidewaysOnly) {
  testing::WindowHarness harness;
  ScrollHandle handle;
  testing::open_fn(harness, [&](Window&, App&) {
    std::vector<AnyElement> tabs;
    // Without flex_shrink_0 the tabs could be squeezed to fit the 100 px strip, leaving nothing to
    // scroll.
    for (int i = 0; i < 8; ++i) tabs.push_back(AnyElement(div().id(ElementId("tab", i)).w(px(50)).h(px(20)).flex_shrink_0()));
    return AnyElement(div().id("strip").flex_row().w(px(100)).h(px(20)).overflow_x_scroll().track_scroll(handle)
                          .children(std::move(tabs)));
  }, {200, 100});
  testing::SimulatedInput input(harness);
  // Eight tabs of 50 px make 400 px of content in a 100 px strip, so 300 px can be scrolled; the
  // height fits exactly, which leaves 0.
  EXPECT_EQ(handle.max_scroll(), (Size{300, 0}));
  input.wheel("strip", {60, 40});
  // Offsets go negative as the content moves left. The 40 px vertical part of the wheel movement
  // is dropped, not turned into sideways scrolling.
  EXPECT_EQ(handle.offset(), (Point{-60, 0}));
  // Tab 1 is laid out at x = 50 and is shifted by -60, so its bounds include the scroll offset.
  EXPECT_EQ(harness.bounds(ElementId("tab", 1))->left(), -10);
  input.wheel("strip", {1000, 0});
  // Going 1000 px further would reach -1060; the offset is clamped to the 300 px maximum.
  EXPECT_EQ(handle.offset(), (Point{-300, 0}));
}

}  // namespace
}  // namespace ulvo_gui
