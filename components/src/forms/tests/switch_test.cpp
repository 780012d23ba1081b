#include "components/src/forms/switch.h"

#include <gtest/gtest.h>

#include <vector>

#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/focus.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::forms::switch_ {
namespace {

using testing::near;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

constexpr const char* kTarget = "ulvo_components::forms::switch";

// An owner with the settings row's switch (no caption, its row text as name) and a disabled
// captioned one; toggles are recorded, and the owner applies them only when the test says.
struct SwitchWindow {
  bool autosave = true;
  bool sync = false;
  std::vector<bool> requested;
  ulvo_gui::FocusHandle root;
  WidgetWindow w{[this](Window&, App&) {
    return AnyElement(primitives::focus::FocusScope(root).root().size_full().flex().flex_col().gap(ulvo_gui::px(12)).p(ulvo_gui::px(16))
                          .child(Switch("settings-autosave", autosave).name("Save automatically")
                                     .on_change([this](bool on, Window&, App&) { requested.push_back(on); }))
                          .child(Switch("settings-sync", sync).label("Sync settings").disabled()
                                     .on_change([this](bool on, Window&, App&) { requested.push_back(on); })));
  }};

  Bounds thumb(ElementId id) { return w.bounds(ElementId(id, "thumb")); }
  // How far the thumb sits right of its resting place at the track's left.
  float travel(ElementId id) { return thumb(id).left() - w.bounds(ElementId(id, "track")).left() - 3; }
  QColor thumb_pixel(ElementId id) { return w.pixel(thumb(id).center()); }
  void set(bool value) {
    autosave = value;
    w.redraw();
  }
};

TEST(Switch, FirstRenderDrawsTheEndStateStillAndAClickOnlyAsksTheOwner) {
  SwitchWindow s;
  const auto& palette = s.w.palette();
  EXPECT_FLOAT_EQ(s.travel("settings-autosave"), 14);
  EXPECT_TRUE(near(s.thumb_pixel("settings-autosave"), rgb(palette.on_accent)));
  EXPECT_FLOAT_EQ(s.thumb("settings-autosave").size.width, 12);  // 18 − 2 × 2 padding − 2 × 1 border
  EXPECT_FALSE(s.w.window().dirty());                             // no animation runs

  ulvo_test::LogCapture log;
  s.w.input.click("settings-autosave");
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"switch settings-autosave: off"});
  EXPECT_EQ(s.requested, std::vector<bool>{false});
  s.w.harness.advance_ms(300);
  EXPECT_FLOAT_EQ(s.travel("settings-autosave"), 14);  // unchanged until the owner renders the new value

  const auto* node = s.w.accessible_named("Save automatically");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.role, ulvo_gui::AccessibleRole::Switch);
  EXPECT_EQ(node->properties.toggled, ulvo_gui::Toggled::True);
}

TEST(Switch, AChangeSpringsTheThumbAndBlendsTheFillAndASecondChangeRestartsFromItsOpposite) {
  SwitchWindow s;
  const auto& palette = s.w.palette();
  s.set(false);
  EXPECT_NEAR(s.travel("settings-autosave"), 14, 0.01);  // t = 0: from the old place
  EXPECT_TRUE(near(s.thumb_pixel("settings-autosave"), rgb(palette.on_accent)));
  s.w.harness.advance_ms(48);  // t = 0.24
  EXPECT_NEAR(s.travel("settings-autosave"), 14 * (1 - switch_spring(0.24f)), 0.5);
  s.w.harness.advance_ms(200);
  EXPECT_NEAR(s.travel("settings-autosave"), 0, 0.01);
  EXPECT_TRUE(near(s.thumb_pixel("settings-autosave"), rgb(palette.fg_muted)));
  EXPECT_FALSE(s.w.window().dirty());
  {
    ulvo_test::LogCapture log;
    s.w.input.click("settings-autosave");
    EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"switch settings-autosave: on"});
    EXPECT_EQ(s.requested, std::vector<bool>{true});
  }

  // On again, then off again before the first glide ends: the second starts over from on.
  s.set(true);
  s.w.harness.advance_ms(64);
  EXPECT_GT(s.travel("settings-autosave"), 2);
  s.set(false);
  EXPECT_NEAR(s.travel("settings-autosave"), 14, 0.01);
  QColor track = s.w.pixel({s.w.bounds(ElementId(ElementId("settings-autosave"), "track")).left() + 4,
                            s.w.bounds(ElementId(ElementId("settings-autosave"), "track")).center().y});
  EXPECT_TRUE(near(track, rgb(palette.accent), 6));
  s.w.harness.advance_ms(250);
  EXPECT_NEAR(s.travel("settings-autosave"), 0, 0.01);
}

TEST(Switch, TheSpringOvershootsAndSettles) {
  EXPECT_FLOAT_EQ(switch_spring(0), 0);
  EXPECT_GT(switch_spring(0.6f), 1);  // past the end before it settles
  EXPECT_FLOAT_EQ(switch_spring(1), 1);
}

TEST(Switch, DisabledIsInertSilentAndOutOfTheTabOrder) {
  SwitchWindow s;
  ulvo_test::LogCapture log;
  s.w.input.click("settings-sync");
  s.w.input.keystrokes("tab");
  s.w.input.keystrokes("space");
  s.w.input.keystrokes("tab");
  s.w.input.keystrokes("enter");
  // Only the available switch took focus and toggled, once for each key.
  EXPECT_EQ(log.messages(kTarget), (std::vector<std::string>{"switch settings-autosave: off", "switch settings-autosave: off"}));
  EXPECT_EQ(s.requested, (std::vector<bool>{false, false}));
  const auto* node = s.w.accessible_named("Sync settings");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.description, "Unavailable");
}

TEST(Switch, ReducedMotionEndsBothAnimationsInOneMillisecond) {
  SwitchWindow s;
  s.w.set_theme([](theme::Theme& theme) { theme.reduced_motion = true; });
  s.set(false);
  s.w.harness.advance_ms(16);
  EXPECT_NEAR(s.travel("settings-autosave"), 0, 0.01);
  EXPECT_TRUE(near(s.thumb_pixel("settings-autosave"), rgb(s.w.palette().fg_muted)));
  EXPECT_FALSE(s.w.window().dirty());
}

}  // namespace
}  // namespace ulvo_components::forms::switch_
