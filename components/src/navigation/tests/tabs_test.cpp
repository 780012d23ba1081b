/*
 * Checks the tab strip's indicator motion, panel fade, compact form, scrolling, keyboard and mouse
 * handling, and painted look. The strip does not hold its own selection: it reports a wanted tab
 * through `on_change`, the fixture records the key, and the test sets `selected` and redraws to
 * make the change real. Each draw rebuilds the strip from the fixture's fields. Timed checks
 * advance the harness clock by hand, so they read positions and pixels at exact moments of an
 * animation.
 */
#include "components/src/navigation/tabs.h"

#include <gtest/gtest.h>

#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::navigation::tabs {
namespace {

using primitives::icon::IconName;
using testing::near_color;
using testing::painted;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

constexpr std::string_view kTarget = "ulvo_components::navigation::tabs";

// Makes one option; by default it is enabled and has no icon.
SelectOption tab(std::string value, std::string label, std::optional<IconName> icon = std::nullopt, bool disabled = false) {
  SelectOption option;
  option.value = std::move(value);
  option.label = std::move(label);
  option.icon = icon;
  option.disabled = disabled;
  return option;
}

// The sidebar's four views in a box of a given width, with a panel in the accent colour.
struct Sidebar {
  // Every tab starts with an icon, which the compact form needs; tests that want the labels kept
  // take one icon away.
  std::vector<SelectOption> items{tab("changes", "Changes", IconName::FileCode), tab("history", "History", IconName::History),
                                  tab("branches", "Branches", IconName::GitBranch), tab("stashes", "Stashes", IconName::Archive)};
  std::string selected = "changes";
  float width = 460;
  bool panel = true;
  bool context = false;
  TabsPlacement placement = TabsPlacement::Top;
  // Keys reported by `on_change`. They are not copied into `selected`, so two arrow presses in a
  // row would both start from the same tab.
  Lines changes;
  ulvo_gui::FocusHandle root;
  std::vector<std::pair<std::string, ulvo_gui::Point>> contexts;
  // Declared last because its builder reads the fields above through `this`.
  WidgetWindow w;

  // `setup` runs once the window exists, so its changes need the redraw that follows before they
  // show.
  explicit Sidebar(std::function<void(Sidebar&)> setup = {})
      : w([this](Window&, App& app) { return build(app); }, WidgetWindow::centered({480, 240})) {
    if (setup) {
      setup(*this);
      w.redraw();
    }
  }

  AnyElement build(App& app) {
    Tabs tabs("sidebar", items);
    tabs = std::move(tabs).selected(selected).placement(placement).on_change([this](const std::string& key, Window&, App&) { changes.push_back(key); });
    if (context)
      tabs = std::move(tabs).on_context(
          [this](const std::string& key, ulvo_gui::Point at, Window&, App&) { contexts.emplace_back(key, at); });
    // The panel is a plain block of accent colour, so a single pixel tells how far its fade has
    // come.
    if (panel) tabs = std::move(tabs).panel(div().id("panel-content").h(px(60)).bg(app.global<theme::Theme>().palette.accent));
    return AnyElement(primitives::focus::FocusScope(root).root().p(px(8)).child(
        div().flex().flex_col().w(px(width)).child(std::move(tabs))));
  }

  ulvo_gui::Bounds bounds(int i) { return w.bounds(ElementId("tab", i)); }
  ulvo_gui::Bounds indicator() { return w.bounds("tab-indicator"); }
  // Counts painted runs of text. The panel has none and icons are not counted, so four labelled
  // tabs give 4 and a compact strip gives 0.
  std::size_t texts() { return painted<ulvo_gui::GlyphsPrimitive>(w.window()).size(); }
  // Moves focus in with the Tab key, as the arrow, Home and End keys act on a focused strip.
  void focus_strip() {
    w.input.keystrokes("tab");
    w.harness.run_until_idle();
  }
  // Thirty steps of 16 ms are 480 ms, longer than the indicator's 320 ms slide.
  void settle() {
    for (int i = 0; i < 30; ++i) w.harness.advance_ms(16);
  }
};

TEST(Tabs, TheIndicatorOvershootsItsTargetAndLandsOnItAt320Ms) {
  Sidebar s;
  // The indicator spans the tab inside its 1 px focus border.
  EXPECT_EQ(s.indicator().origin.x, s.bounds(0).origin.x + 1);
  EXPECT_EQ(s.indicator().size.width, s.bounds(0).size.width - 2);
  float from = s.indicator().origin.x;
  s.selected = "branches";
  s.w.redraw();
  float to = s.bounds(2).origin.x + 1;
  float farthest = from, at_half = 0;
  // Forty steps of 8 ms end exactly at 320 ms. Sampling each step finds the farthest point, and
  // 168 ms is one of the samples: 168 / 320 = 0.525, next to the peak.
  for (int ms = 8; ms <= 320; ms += 8) {
    s.w.harness.advance_ms(8);
    farthest = std::max(farthest, s.indicator().origin.x);
    if (ms == 168) at_half = s.indicator().origin.x;
  }
  // The overshoot is measured as a share of the distance travelled, so it does not depend on label
  // widths: over 200 px, 0.028 is 5.6 px beyond the target.
  EXPECT_NEAR((farthest - to) / (to - from), 0.028f, 0.006f);
  EXPECT_NEAR((at_half - to) / (to - from), 0.028f, 0.008f);  // the peak lies near t = 0.52
  // Compared exactly, not nearly: the slide must end on the tab itself, without a leftover
  // fraction.
  EXPECT_EQ(s.indicator().origin.x, to);
  EXPECT_EQ(s.indicator().size.width, s.bounds(2).size.width - 2);
}

TEST(Tabs, ThePanelFadesInOnlyAfterAChange) {
  Sidebar s;
  ulvo_gui::Bounds panel = s.w.bounds("panel-content");
  ulvo_gui::Point inside{panel.origin.x + 10, panel.origin.y + 10};
  QColor accent = rgb(s.w.palette().accent);
  // No time has been advanced yet, so full accent colour here means that the first appearance is
  // not faded.
  EXPECT_TRUE(near_color(s.w.pixel(inside), accent));
  s.selected = "history";
  s.w.redraw();
  s.w.harness.advance_ms(32);
  EXPECT_FALSE(near_color(s.w.pixel(inside), accent, 24));  // still fading in
  s.w.harness.advance_ms(200);
  EXPECT_TRUE(near_color(s.w.pixel(inside), accent));
}

TEST(Tabs, AFullyIconedStripTurnsCompactWhenNarrowAndBackTheFrameAfterItWidens) {
  Sidebar s;
  EXPECT_EQ(s.texts(), 4u);
  // Leaves about 50 px for each of the four tabs, too little for their labels.
  s.width = 200;
  s.w.redraw();
  EXPECT_EQ(s.texts(), 0u);
  s.w.save("tabs-compact");
  s.width = 460;
  s.w.redraw();
  EXPECT_EQ(s.texts(), 4u);
  s.width = 200;
  s.w.redraw();
  // Measured in the same 200 px strip as the check below, so the missing icon is the only
  // difference between the two widths.
  float compact_width = s.bounds(0).size.width;
  // One tab without an icon keeps every label box, however narrow (its text cut with "…").
  s.items[3].icon.reset();
  s.w.redraw();
  EXPECT_GT(s.bounds(0).size.width, compact_width);
  EXPECT_GT(s.texts(), 0u);
}

TEST(Tabs, TheSelectedTabIsScrolledIntoViewAfterASelectionOrWidthChange) {
  Sidebar s([](Sidebar& s) {
    s.items[3].icon.reset();  // labels stay: the strip scrolls
    s.width = 150;
  });
  // The bounds of the visible strip, which stay put while the tabs scroll inside it.
  ulvo_gui::Bounds strip = s.w.bounds(ElementId(ElementId("sidebar"), "strip"));
  s.selected = "stashes";
  s.w.redraw();
  ulvo_gui::Bounds last = s.bounds(3);
  EXPECT_LE(last.origin.x + last.size.width, strip.origin.x + strip.size.width + 0.5f);
  EXPECT_GE(last.origin.x, strip.origin.x);
  // Back at the first tab, then the strip narrows further: the selection is followed again.
  s.selected = "changes";
  s.w.redraw();
  EXPECT_EQ(s.bounds(0).origin.x, strip.origin.x);
  s.selected = "branches";
  s.w.redraw();
  s.width = 90;
  s.w.redraw();
  // Read again because the strip has just become narrower; the earlier bounds describe the 150 px
  // one.
  strip = s.w.bounds(ElementId(ElementId("sidebar"), "strip"));
  ulvo_gui::Bounds third = s.bounds(2);
  // Only the tab's left edge has to lie within the 90 px strip; nothing is asked of its right
  // edge.
  EXPECT_GE(third.origin.x, strip.origin.x - 0.5f);
  EXPECT_LE(third.origin.x, strip.origin.x + strip.size.width);
}

TEST(Tabs, ArrowKeysSkipDisabledTabsAndWrap) {
  Sidebar s([](Sidebar& s) { s.items[1].disabled = true; });
  s.focus_strip();
  struct Case {
    std::string selected, keys, reported;
  };
  // With "history" disabled, right from "changes" lands on "branches", and left from "branches" on
  // "changes". Past either end the movement wraps. A selection that matches no tab acts as a place
  // outside the row: right enters at the first tab, left at the last.
  for (const Case& c : {Case{"changes", "right", "branches"}, Case{"stashes", "right", "changes"},
                        Case{"changes", "left", "stashes"}, Case{"branches", "left", "changes"},
                        Case{"branches", "home", "changes"}, Case{"changes", "end", "stashes"},
                        Case{"nowhere", "right", "changes"}, Case{"nowhere", "left", "stashes"}}) {
    s.selected = c.selected;
    s.w.redraw();
    s.changes.clear();
    s.w.input.keystrokes(c.keys);
    EXPECT_EQ(s.changes, Lines{c.reported}) << c.selected << " " << c.keys;
  }
  // End on the tab that is already last and selected reports nothing, since the selection would
  // not change.
  s.selected = "stashes";
  s.w.redraw();
  s.changes.clear();
  s.w.input.keystrokes("end");
  EXPECT_TRUE(s.changes.empty());
}

TEST(Tabs, WithEveryTabDisabledOrNoneKeysSelectNothing) {
  Sidebar s([](Sidebar& s) {
    for (auto& item : s.items) item.disabled = true;
  });
  s.focus_strip();
  s.w.input.keystrokes("right");
  // The key counts as handled even though there is no enabled tab to go to.
  EXPECT_TRUE(s.w.input.last_key_handled());
  s.w.input.click(ElementId("tab", 2));
  EXPECT_TRUE(s.changes.empty());
  // With no tabs left there is nothing for the indicator to mark, but the panel is still drawn.
  s.items.clear();
  s.w.redraw();
  EXPECT_FALSE(s.w.harness.bounds("tab-indicator"));
  s.w.input.keystrokes("right");
  EXPECT_TRUE(s.changes.empty());
  EXPECT_TRUE(s.w.harness.bounds("panel-content"));
}

TEST(Tabs, ClicksReportOtherTabsAndRightPressesAskForTheContextMenu) {
  Sidebar s;
  ulvo_test::LogCapture log;
  // "changes" is already selected, so clicking it neither calls the handler nor logs.
  s.w.input.click(ElementId("tab", 0));
  EXPECT_TRUE(s.changes.empty());
  EXPECT_TRUE(log.messages(kTarget).empty());
  s.w.input.click(ElementId("tab", 1));
  EXPECT_EQ(s.changes, Lines{"history"});
  EXPECT_EQ(log.messages(kTarget), Lines{"tabs sidebar: history"});
  // Without a context handler a right press does nothing special.
  s.w.input.click(ElementId("tab", 2), ulvo_gui::MouseButton::Right);
  // Still just the line logged for "history" above.
  EXPECT_EQ(log.messages(kTarget).size(), 1u);
  s.context = true;
  s.w.redraw();
  s.w.input.click(ElementId("tab", 2), ulvo_gui::MouseButton::Right);
  ASSERT_EQ(s.contexts.size(), 1u);
  EXPECT_EQ(s.contexts[0].first, "branches");
  EXPECT_EQ(log.messages(kTarget).back(), "tabs: context on branches");
}

TEST(Tabs, AnUnknownSelectionDrawsNoTabSelected) {
  // Started before the sidebar is made, so that messages logged while it draws are caught too.
  ulvo_test::LogCapture log;
  Sidebar s([](Sidebar& s) { s.selected = "tags"; });
  EXPECT_FALSE(s.w.harness.bounds("tab-indicator"));
  // The tabs must say that they are not selected: an explicit false, not a missing value.
  for (const char* name : {"Changes", "History", "Branches", "Stashes"})
    EXPECT_EQ(s.w.accessible_named(name)->properties.selected, std::optional<bool>(false)) << name;
  EXPECT_FALSE(log.messages("ulvo_components::motion::slide").empty());
}

TEST(Tabs, Renders) {
  Sidebar s([](Sidebar& s) {
    s.items[1].detail = "12";
    s.selected = "history";
  });
  s.focus_strip();
  s.settle();
  ulvo_gui::Bounds selected = s.bounds(1);
  // The middle of the tab's top edge; half a pixel down falls inside its 1 px border, where the
  // focus colour is drawn.
  QColor ring = s.w.pixel({selected.origin.x + selected.size.width / 2, selected.origin.y + 0.5f});
  EXPECT_TRUE(near_color(ring, rgb(s.w.palette().focus))) << ring.name().toStdString();
  s.w.save("tabs-top");
  // Beside its panel the indicator runs along the strip's right edge, beside the tab.
  s.placement = TabsPlacement::Left;
  s.w.redraw();
  s.settle();
  ulvo_gui::Bounds tab = s.bounds(1), indicator = s.indicator();
  EXPECT_EQ(indicator.origin.y, tab.origin.y + 1);
  // Beside the panel the indicator's thickness is its width, and its position follows the tab's
  // vertical origin, again inside the 1 px border.
  EXPECT_EQ(indicator.size.width, 2);
  EXPECT_GT(indicator.origin.x, tab.origin.x + tab.size.width);
  s.w.save("tabs-left");
}

}  // namespace
}  // namespace ulvo_components::navigation::tabs
