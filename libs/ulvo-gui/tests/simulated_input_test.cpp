// The test harness's own input: a key pressed, repeated and released as separate steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

using Log = std::vector<std::string>;

TEST(SimulatedInputTest, APressAndItsReleaseAreSeparateStepsAndAHeldKeyRepeats) {
  testing::WindowHarness harness;
  FocusHandle field;
  Log log;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().id("field").track_focus(field).size(px(40))
                          .on_key_down([&](const KeyDownEvent& e, Propagation&, Window&, App&) {
                            // The typed text is logged beside the keystroke because the two
                            // differ: enter types nothing, so its text is empty, while shift-a
                            // types 'A'.
                            log.push_back((e.repeat ? "repeat " : "down ") + e.keystroke.text() + " '" + e.text + "'");
                          })
                          .on_key_up([&](const KeyUpEvent& e, Propagation& p, Window&, App&) {
                            log.push_back("up " + e.keystroke.text());
                            // Stopping propagation marks the key-up as handled, which
                            // last_key_handled() reports below. The key-down listener leaves its
                            // event alone.
                            p.stop_propagation();
                          }));
  });
  testing::SimulatedInput input(harness);
  // Key events go to the focused element, so the field takes focus and the window settles before
  // the first key is sent.
  field.focus(window);
  harness.run_until_idle();

  input.key_down("enter");
  EXPECT_EQ(log, (Log{"down enter ''"}));
  // Two repeats with no release between them add two entries flagged as repeats, and no second
  // "down".
  input.key_repeat("enter", 2);
  EXPECT_EQ(log, (Log{"down enter ''", "repeat enter ''", "repeat enter ''"}));
  input.key_up("enter");
  EXPECT_EQ(log.back(), "up enter");
  EXPECT_TRUE(input.last_key_handled());  // the key-up listener took it

  // The log is emptied so that the next comparison can match it whole.
  log.clear();
  input.key_down("shift-a");
  input.key_up("shift-a");
  EXPECT_EQ(log, (Log{"down shift-a 'A'", "up shift-a"}));
}

}  // namespace
}  // namespace ulvo_gui
