/*
 * Tests the checkbox in a test window, by pressing and typing at it and then reading requests, log
 * lines, painted glyphs, pixels and the accessible node. `CheckWindow` plays the owner: it records
 * what the box asks for, and the state changes when a test calls `set`. Time is advanced by hand,
 * so animations can be checked at chosen moments. The last test draws checkboxes and switches
 * together and saves pictures in both themes.
 */
#include "components/src/forms/check.h"

#include <gtest/gtest.h>

#include <vector>

#include "components/src/forms/switch.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "components/src/theme/builtin.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::forms::check {
namespace {

using testing::near;
using testing::painted;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::SvgPrimitive;
using ulvo_gui::Window;

constexpr const char* kTarget = "ulvo_components::forms::check";

// The builder captures `this` and reads the members at each frame, so the object must stay where
// it is and `w` comes after the members it uses.
struct CheckWindow {
  CheckState state = CheckState::Mixed;
  bool disabled = false;
  // The values asked for, in order. They are not applied to `state`, which shows that the box does
  // not change by itself.
  std::vector<bool> requested;
  ulvo_gui::FocusHandle root;
  WidgetWindow w{[this](Window&, App&) {
    auto box = checkbox_on_change(Checkbox("tree-stash-untracked", state).label("Include untracked files").disabled(disabled),
                                  [this](bool on, Window&, App&) { requested.push_back(on); });
    return AnyElement(primitives::focus::FocusScope(root).root().size_full().p(px(16)).child(std::move(box)));
  }};

  // Reads the glyphs of the last painted frame. An unchecked box leaves the list empty, so tests
  // check the size before they index it.
  std::vector<SvgPrimitive> glyphs() { return painted<SvgPrimitive>(w.window()); }
  // Does what an owner does after a request: stores the new state and renders again.
  void set(CheckState to) {
    state = to;
    w.redraw();
  }
};

// Mixed asks for on, checked for off and unchecked for on, giving true, false, true. The three
// requests come by press, Space and Enter, so each way of toggling is covered once.
TEST(Checkbox, AMixedBoxShowsTheMinusAndAsksForOnACheckedOneForOff) {
  CheckWindow c;
  ASSERT_EQ(c.glyphs().size(), 1u);
  EXPECT_EQ(c.glyphs()[0].path, "icons/minus.svg");
  EXPECT_FLOAT_EQ(c.glyphs()[0].scale, 1);  // first render: no animation
  // A clean window means that no animation has asked for another frame.
  EXPECT_FALSE(c.w.window().dirty());

  // Created before the first press, so that the capture covers all three toggles.
  ulvo_test::LogCapture log;
  c.w.input.click("tree-stash-untracked");
  c.set(CheckState::Checked);
  c.w.input.keystrokes("space");  // focused by the press
  c.set(CheckState::Unchecked);
  c.w.input.keystrokes("enter");
  EXPECT_EQ(log.messages(kTarget), (std::vector<std::string>{"checkbox tree-stash-untracked: on", "checkbox tree-stash-untracked: off",
                                                            "checkbox tree-stash-untracked: on"}));
  EXPECT_EQ(c.requested, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(c.glyphs().empty());  // unchecked: no glyph
  const auto* node = c.w.accessible_named("Include untracked files");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.role, ulvo_gui::AccessibleRole::CheckBox);
  EXPECT_EQ(node->properties.toggled, ulvo_gui::Toggled::False);
}

// Follows one change from its first frame to its end. The glyph grows from 0.6 to 1 and fades in
// from transparent.
TEST(Checkbox, AChangeGrowsTheGlyphInAndBlendsTheFill) {
  CheckWindow c;
  // The fixture starts mixed, so this is already a change. The 200 ms that follow let it finish
  // before the one under test begins.
  c.set(CheckState::Unchecked);
  c.w.harness.advance_ms(200);
  c.set(CheckState::Checked);
  ASSERT_EQ(c.glyphs().size(), 1u);
  EXPECT_EQ(c.glyphs()[0].path, "icons/check.svg");
  EXPECT_NEAR(c.glyphs()[0].scale, 0.6, 0.01);
  EXPECT_NEAR(c.glyphs()[0].color.a, 0, 0.01);
  c.w.harness.advance_ms(48);  // t = 0.4: eased 1 − 0.6³
  // 48 ms of a 120 ms change is t = 0.4, where the easing gives 1 − 0.216 = 0.784 and the scale is
  // about 0.914.
  EXPECT_NEAR(c.glyphs()[0].scale, 0.6 + 0.4 * motion::ease_out_cubic(0.4f), 0.01);
  // 148 ms in all, past the end of the change, so the scale must be exactly 1.
  c.w.harness.advance_ms(100);
  EXPECT_FLOAT_EQ(c.glyphs()[0].scale, 1);
  auto box = c.w.bounds(ElementId(ElementId("tree-stash-untracked"), "box"));
  // Three pixels in from the corner lies on the fill, clear of the glyph in the middle.
  EXPECT_TRUE(near(c.w.pixel({box.left() + 3, box.top() + 3}), rgb(c.w.palette().accent)));
  EXPECT_FALSE(c.w.window().dirty());
}

TEST(Checkbox, DisabledIsInertAndDescribed) {
  CheckWindow c;
  c.disabled = true;
  // The builder copies `disabled` into the box, so the flag has no effect until another frame is
  // built.
  c.w.redraw();
  ulvo_test::LogCapture log;
  c.w.input.click("tree-stash-untracked");
  // Tries the keyboard as well as the pointer: Tab offers the box focus before Space is sent.
  c.w.input.keystrokes("tab space");
  EXPECT_TRUE(log.messages(kTarget).empty());
  EXPECT_TRUE(c.requested.empty());
  EXPECT_EQ(c.w.accessible_named("Include untracked files")->properties.description, "Unavailable");
}

// Every look of the two controls, light and dark, saved for a person to look at.
TEST(Toggles, RenderEveryState) {
  // Kept outside the builder, so that all frames share one focus handle.
  ulvo_gui::FocusHandle root;
  WidgetWindow w(
      [&](Window&, App& app) {
        // Looked up at each render, so the page follows the switch to the dark palette below.
        const auto& palette = app.global<theme::Theme>().palette;
        auto column = [](auto... children) {
          // The fold moves the column through one `child` call per argument, which keeps them in
          // the order written.
          auto c = ulvo_gui::div().flex().flex_col().gap(px(10));
          ((c = std::move(c).child(std::move(children))), ...);
          return c;
        };
        using switch_::Switch;
        return AnyElement(
            primitives::focus::FocusScope(root).root().size_full().bg(palette.bg).text_color(palette.fg).p(px(16))
                .flex().flex_row().gap(px(32))
                .child(column(Switch("s-off", false).label("Off"), Switch("s-on", true).label("On"),
                              Switch("s-focus", true).label("Focused"), Switch("s-dis-off", false).label("Unavailable").disabled(),
                              Switch("s-dis-on", true).label("Unavailable, on").disabled(), Switch("s-bare", true).name("No caption")))
                .child(column(Checkbox("c-off", CheckState::Unchecked).label("Unchecked"),
                              Checkbox("c-on", CheckState::Checked).label("Checked"),
                              Checkbox("c-mixed", CheckState::Mixed).label("Mixed"),
                              Checkbox("c-focus", CheckState::Unchecked).label("Focused"),
                              Checkbox("c-dis", CheckState::Checked).label("Unavailable").disabled())));
      },
      {360, 240});
  // The values are constants in the builder, so a press moves the focus but leaves the controls in
  // the state they are meant to show.
  w.input.click("s-focus");  // focus rings on one of each
  w.save("toggles-light-switch-focused");
  // Focus is in one place at a time, so this takes the ring from the switch; that is why the
  // switch has a picture of its own.
  w.input.click("c-focus");
  QImage light = w.save("toggles-light");
  auto box = w.bounds(ElementId(ElementId("c-focus"), "box"));
  // Reads the ring half a pixel inside the left edge at mid-height, away from the corners.
  EXPECT_TRUE(near(testing::pixel(light, {box.left() + 0.5f, box.center().y}), rgb(w.palette().focus), 24));
  w.set_theme([](theme::Theme& theme) {
    // Mode and palette are set together: the switch takes its colours from the palette but the
    // strength of its shadow from the mode.
    theme.mode = theme::ThemeMode::Dark;
    theme.palette = theme::builtin::dark_palette(false);
  });
  w.save("toggles-dark");
}

}  // namespace
}  // namespace ulvo_components::forms::check
