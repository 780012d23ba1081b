// Interactive elements: keyboard clicks and listeners for presses outside an element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

using Log = std::vector<std::string>;

TEST(InteractiveTest, AHeldEnterClicksAFocusedButtonOnceAndItsRepeatsGoOn) {
  testing::WindowHarness harness;
  FocusHandle button;
  button.tab_stop(true);
  Log log;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("outer").size_full()
                          .on_key_down([&](const KeyDownEvent& e, Propagation&, Window&, App&) {
                            log.push_back(std::string(e.repeat ? "repeat " : "down ") + e.keystroke.key);
                          })
                          .child(div().id("commit").track_focus(button).size(px(40))
                                     .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("click"); })));
  });
  testing::SimulatedInput input(harness);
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
  EXPECT_EQ(log, (Log{"click"}));
}

}  // namespace
}  // namespace ulvo_gui
