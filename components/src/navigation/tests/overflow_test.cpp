/*
 * Exercises the menu that lists a strip's tabs: opening it by mouse and keyboard, the check mark
 * on the selected tab, the reported choice and its log line. The fixture draws the menu beside a
 * plain focusable tab and reads `tabs` and `selected` at each draw, so changes to them need a
 * `redraw`. A choice is only collected in `chosen`; the selection stays as the test set it.
 */
#include "components/src/navigation/overflow.h"

#include <gtest/gtest.h>

#include <vector>

#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::navigation::overflow {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;

constexpr const char* kTarget = "ulvo_components::navigation::overflow";

SelectOption tab(std::string key, std::string title) {
  SelectOption o;
  o.value = std::move(key);
  o.label = std::move(title);
  o.icon = forms::options::IconName::FileText;
  return o;
}

// The nested id appears in log and failure messages as "editor-tabs/overflow".
const ElementId kMenu(ElementId("editor-tabs"), "overflow");

// The end of a tab strip: a plain tab to move focus from, then the menu.
struct MenuWindow {
  // Rows carry the index of their tab here, so ("option", 1) is lib.rs, the one selected by
  // default.
  std::vector<SelectOption> tabs = {tab("src/main.rs", "main.rs"), tab("src/lib.rs", "lib.rs"), tab("README.md", "README.md")};
  std::optional<std::string> selected = "src/lib.rs";
  std::vector<std::string> chosen;
  ulvo_gui::FocusHandle root, before;
  WidgetWindow w{[this](Window&, App& app) {
    const auto& palette = app.global<theme::Theme>().palette;
    return AnyElement(
        primitives::focus::FocusScope(root).root().size_full().flex().flex_col().items_end().p(px(12)).child(
            ulvo_gui::div().flex().flex_row().items_center().gap(px(8)).bg(palette.sunken).p(px(4))
                .child(ulvo_gui::div().id("tab").track_focus(before).padding_x(px(8)).child("main.rs"))
                .child(TabOverflowMenu(kMenu, tabs).selected(selected).on_select(
                    [this](const std::string& key, Window&, App&) { chosen.push_back(key); }))));
  }, {360, 240}};

  ElementId button() { return ElementId(kMenu, "button"); }
  // The list has bounds only while it is drawn, so their presence tells whether the menu is open.
  bool open() { return w.harness.bounds(ElementId(kMenu, "list")).has_value(); }
  // Waits 200 ms after the click so that the menu has finished opening or closing before a test
  // looks at it.
  void click(ElementId id) {
    w.input.click(id);
    w.harness.advance_ms(200);
  }
  // Check marks painted inside row `i`.
  std::size_t checks_in_row(std::int64_t i) {
    // A check mark belongs to the row that contains its centre, so marks in other rows are not
    // counted.
    Bounds row = w.bounds(ElementId("option", i));
    std::size_t n = 0;
    for (const auto& svg : painted<ulvo_gui::SvgPrimitive>(w.window()))
      if (svg.path == "icons/check.svg" && row.contains(svg.bounds.center())) ++n;
    return n;
  }
};

TEST(TabOverflowMenu, ListsTheTabsMarksTheSelectedOneAndReportsAChoiceAfterLoggingIt) {
  MenuWindow m;
  EXPECT_FALSE(m.open());
  m.click(m.button());
  ASSERT_TRUE(m.open());
  EXPECT_EQ(m.checks_in_row(0), 0u);
  EXPECT_EQ(m.checks_in_row(1), 1u);
  EXPECT_EQ(m.checks_in_row(2), 0u);

  ulvo_test::LogCapture log;
  m.click(ElementId("option", 2));
  EXPECT_FALSE(m.open());
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"tab overflow menu editor-tabs/overflow: README.md"});
  EXPECT_EQ(m.chosen, std::vector<std::string>{"README.md"});
}

TEST(TabOverflowMenu, OneTabGivesOneRowAndAnUnknownSelectionMarksNothing) {
  MenuWindow m;
  // Leaves only main.rs, while the selected key names no tab at all.
  m.tabs.resize(1);
  m.selected = "gone.rs";
  m.w.redraw();
  m.click(m.button());
  ASSERT_TRUE(m.open());
  EXPECT_TRUE(m.w.harness.bounds(ElementId("option", 0)).has_value());
  EXPECT_FALSE(m.w.harness.bounds(ElementId("option", 1)).has_value());
  EXPECT_EQ(m.checks_in_row(0), 0u);
}

TEST(TabOverflowMenu, TabDrawsTheFocusBorderAndTheKeysOpenStepAndCloseWithoutAChoice) {
  MenuWindow m;
  // The click puts focus on the plain tab; the tab key then moves it on to the menu's button, as a
  // keyboard user would reach it.
  m.w.input.click("tab");
  m.w.input.keystrokes("tab");
  Bounds button = m.w.bounds(m.button());
  // Samples half a pixel below the button's top edge, where the border runs, and allows a colour
  // difference of 24.
  EXPECT_TRUE(testing::near(m.w.pixel({button.center().x, button.top() + 0.5f}), testing::rgb(m.w.palette().focus), 24));

  m.w.input.keystrokes("enter");  // opens at the selected row
  ASSERT_TRUE(m.open());
  m.w.input.keystrokes("escape");
  EXPECT_FALSE(m.open());
  // Opening at the selected row and leaving with escape must not count as choosing that row.
  EXPECT_TRUE(m.chosen.empty());

  m.w.input.keystrokes("down down down space");  // opens at lib.rs, steps past the last row to the first, chooses
  // The first down opens at row 1, the next two go to row 2 and round to row 0, and space takes
  // that one.
  EXPECT_EQ(m.chosen, std::vector<std::string>{"src/main.rs"});
}

// The statement runs in a child process, so the stop does not end the test run. The redraw is what
// brings the empty list to the menu.
TEST(TabOverflowMenuDeathTest, NoTabsStops) {
  EXPECT_DEATH(
      {
        MenuWindow m;
        m.tabs.clear();
        m.w.redraw();
      },
      "tab overflow menu editor-tabs/overflow has no tabs");
}

// Makes no comparison itself; it saves one picture with the closed button focused and one with the
// list open.
TEST(TabOverflowMenu, RenderOpen) {
  MenuWindow m;
  m.w.input.click("tab");
  m.w.input.keystrokes("tab");
  m.w.save("tab-overflow-focused");
  m.w.input.keystrokes("enter");
  m.w.harness.advance_ms(200);
  m.w.save("tab-overflow-open");
}

}  // namespace
}  // namespace ulvo_components::navigation::overflow
