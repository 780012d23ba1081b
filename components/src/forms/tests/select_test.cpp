/*
 * Drives a select field in a test window through its trigger, its open list and its keyboard
 * handling. Each test sets up a SelectWindow, whose builder makes a new Select from the fixture's
 * fields for a frame, so a change to those fields needs a redraw or later input to show. Choices
 * come back through the change callback, which records them and, unless told otherwise, feeds them
 * into the value for the next frame. Tests then compare bounds, log lines, accessible properties
 * and recorded changes.
 */
#include "components/src/forms/select.h"

#include <gtest/gtest.h>

#include <vector>

#include "components/src/buttons/button.h"
#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::forms::select {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;

constexpr const char* kTarget = "ulvo_components::forms::select";

SelectOption option(std::string value, std::string label, bool disabled = false) {
  SelectOption o;
  o.value = std::move(value);
  o.label = std::move(label);
  o.disabled = disabled;
  return o;
}

// The order matters, since tests address rows by index: 0 is message, 1 author, 2 hash and 3
// content.
std::vector<SelectOption> find_modes() {
  return {option("message", "Message"), option("author", "Author"), option("hash", "Hash"), option("content", "Content")};
}

// The history panel's find mode: an owner that applies each choice, a button after it to move
// focus to, and a switch to leave choices unapplied.
struct SelectWindow {
  std::vector<SelectOption> options = find_modes();
  std::optional<std::string> value = "author";
  // When false, a choice is still recorded in `changes`, but `value` keeps what the test gave it.
  bool apply = true;
  bool disabled = false;
  SelectSize size = SelectSize::Medium;
  std::vector<std::string> changes;
  int after_clicks = 0;  // the button under the open list
  ulvo_gui::FocusHandle root;
  // Captures `this` and reads the members above, so the window must stay the last member: it is
  // built after them and destroyed before them.
  WidgetWindow w{[this](Window&, App&) {
    auto field = select_on_change(Select("tree-find", options).value(value).label("Find by").size(size).disabled(disabled),
                                  [this](const SelectOption& chosen, Window&, App&) {
                                    changes.push_back(chosen.value);
                                    if (apply) value = chosen.value;
                                  });
    return AnyElement(primitives::focus::FocusScope(root).root().size_full().p(px(16)).flex().flex_col().gap(px(12))
                          .child(ulvo_gui::div().w(px(200)).flex().flex_col().child(std::move(field)))
                          .child(buttons::button::Button("after", "After").on_click(
                              [this](const ulvo_gui::ClickEvent&, Window&, App&) { ++after_clicks; })));
  }, {400, 300}};

  // The list has bounds only while it is drawn, so their presence stands for being open.
  bool open() { return w.harness.bounds(ElementId(ElementId("tree-find"), "list")).has_value(); }
  // The row the keyboard would choose now.
  std::string highlighted() {
    // Asks by really pressing enter, so calling this has effects: the choice is recorded, applied
    // if `apply` is set, and the list closes. The log starts just before the key, so the last line
    // belongs to this press; an empty string means nothing was logged.
    ulvo_test::LogCapture log;
    w.input.keystrokes("enter");
    auto lines = log.messages(kTarget);
    return lines.empty() ? "" : lines.back();
  }
  void keys(std::string_view keys) {
    w.input.keystrokes(keys);
    // Gives the list's entrance time to end, so bounds read afterwards are the final ones.
    w.harness.advance_ms(200);
  }
  void click(ElementId id) {
    w.input.click(id);
    w.harness.advance_ms(200);
  }
  const ulvo_gui::AccessibleNode* node() { return w.accessible_named("Find by"); }
};

TEST(Select, OpensUnderItselfAtTheChosenRowAndChoosesByPointerAndKeys) {
  SelectWindow s;
  EXPECT_FALSE(s.open());
  s.click("tree-find");
  ASSERT_TRUE(s.open());
  Bounds trigger = s.w.bounds("tree-find"), list = s.w.bounds(ElementId(ElementId("tree-find"), "list"));
  EXPECT_NEAR(list.top(), trigger.bottom() + 4, 0.5);  // after the entrance, 4 px below
  EXPECT_NEAR(list.left(), trigger.left(), 0.5);
  EXPECT_NEAR(list.size.width, 200, 0.5);  // as wide as the field

  // The list opens on author, row 1, so one step down lands on hash, row 2.
  s.keys("down");
  EXPECT_EQ(s.highlighted(), "select tree-find: hash");
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.node()->properties.value, "Hash");

  // The chosen option again: still logged and reported.
  ulvo_test::LogCapture log;
  s.click("tree-find");
  s.click(ElementId("option", 2));
  EXPECT_FALSE(s.open());
  // The first "hash" came from enter inside highlighted(), the second from the press on row 2. The
  // log holds one line because it was started between the two.
  EXPECT_EQ(s.changes, (std::vector<std::string>{"hash", "hash"}));
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"select tree-find: hash"});
  EXPECT_EQ(s.node()->properties.role, ulvo_gui::AccessibleRole::ComboBox);
}

TEST(Select, ClosedKeysOnlyOpenAndDownWrapsOverUnavailableRows) {
  SelectWindow s;
  // With message unavailable and content chosen, the list opens on the last row and the next row
  // in wrapping order cannot be chosen.
  s.options[0].disabled = true;
  s.value = "content";
  s.w.redraw();
  s.click("tree-find");
  s.keys("escape");  // closes without a choice
  EXPECT_FALSE(s.open());
  EXPECT_TRUE(s.changes.empty());
  s.keys("down");  // closed: opens at the chosen row, moves nothing
  ASSERT_TRUE(s.open());
  // From row 3 the step wraps to row 0, which is disabled, and goes on to row 1, author.
  s.keys("down");  // from the last row past the unavailable first one
  EXPECT_EQ(s.highlighted(), "select tree-find: author");
  // highlighted() has just closed the list, so each key meets a closed field. Escape closes it
  // again for the next key.
  for (std::string key : {"space", "enter", "up"}) {
    s.keys(key);
    EXPECT_TRUE(s.open()) << key;
    s.keys("escape");
  }
}

TEST(Select, NoValueOrAnUnknownOneShowsThePlaceholderAndOpensAtTheFirstAvailableRow) {
  // "committer" matches no option and must behave just like having no value.
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("committer")}) {
    SelectWindow s;
    s.options[0].disabled = true;
    s.value = value;
    // The choice made below must not stick: the second opening then starts from the same missing
    // or unknown value as the first.
    s.apply = false;
    s.w.redraw();
    EXPECT_EQ(s.node()->properties.value, "Choose…");
    Bounds text = s.w.bounds(ElementId(ElementId("tree-find"), "value"));
    bool subtle = false;
    // Finds the value's text among the painted glyphs by position. The point one pixel further in
    // also counts, for glyphs whose origin falls just outside the element's bounds.
    for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(s.w.window())) {
      if (text.contains(glyphs.origin) || text.contains({glyphs.origin.x + 1, glyphs.origin.y + 1}))
        subtle = testing::near(testing::to_qcolor(glyphs.runs.at(0).color), testing::rgb(s.w.palette().fg_subtle));
    }
    EXPECT_TRUE(subtle);

    s.click("tree-find");
    EXPECT_EQ(s.highlighted(), "select tree-find: author");
    // A press on an unavailable row does nothing, keeps the list open and reaches nothing under it.
    s.click("tree-find");
    // Makes sure that row 0 really lies over the button. Without an overlap, the zero in
    // `after_clicks` would prove nothing.
    ASSERT_TRUE(s.w.bounds(ElementId("option", 0)).intersect(s.w.bounds("after")).size.height > 0);
    s.click(ElementId("option", 0));
    EXPECT_TRUE(s.open());
    EXPECT_EQ(s.after_clicks, 0);
    // The single entry comes from highlighted(); the press on the disabled row added none.
    EXPECT_EQ(s.changes, std::vector<std::string>{"author"});
  }
}

TEST(Select, TabAwayOrAnOutsidePressClosesTheList) {
  SelectWindow s;
  s.click("tree-find");
  ulvo_test::LogCapture log;
  s.keys("tab");
  EXPECT_FALSE(s.open());
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"list tree-find: closed on blur"});

  s.click("tree-find");
  ASSERT_TRUE(s.open());
  // Near the lower right corner of the 400 by 300 window. The list starts at the page's 16 px
  // padding and is 200 px wide, so it ends at about x = 216, well left of this point.
  s.w.input.click(ulvo_gui::Point{380, 280});
  s.w.harness.advance_ms(50);
  EXPECT_FALSE(s.open());
  EXPECT_TRUE(s.changes.empty());
}

TEST(Select, ALongListOpensWithTheChosenRowInViewOnce) {
  SelectWindow s;
  s.options.clear();
  for (int i = 0; i < 20; ++i) s.options.push_back(option(fmt::format("v{}", i), fmt::format("Option {}", i)));
  // The last row but one of twenty, which a list opened at its top would not show.
  s.value = "v18";
  s.w.redraw();
  s.click("tree-find");
  // Both helpers measure again on each call, because scrolling moves the row between checks.
  auto list = [&] { return s.w.bounds(ElementId(ElementId("tree-find"), "list")); };
  auto row = [&] { return s.w.bounds(ElementId("option", 18)); };
  ASSERT_TRUE(s.open());
  EXPECT_LE(row().bottom(), list().bottom());
  EXPECT_GE(row().top(), list().top());
  EXPECT_FALSE(s.w.window().dirty());  // the request is done: no frame keeps asking for it
  // Scrolled back by the wheel, it stays where the user put it.
  s.w.input.wheel(list().center(), {0, -1000});
  s.w.harness.advance_ms(50);
  EXPECT_GT(row().top(), list().bottom());
  // Closed and opened again: the chosen row is brought into view again.
  s.keys("escape");
  s.keys("down");
  EXPECT_LE(row().bottom(), list().bottom());
}

TEST(Select, HeightAndPaddingFollowTheSizeAndTheSizeClass) {
  struct Case {
    SelectSize size;
    std::uint8_t density;
    float height, padding;
  };
  // Size and density change together in each case. The value's text starts one pixel past the
  // padding: 7, 13 and 19 px from the trigger's left edge.
  for (Case c : {Case{SelectSize::Small, 0, 20, 6}, Case{SelectSize::Medium, 1, 28, 12}, Case{SelectSize::Large, 2, 36, 18}}) {
    SelectWindow s;
    s.size = c.size;
    s.w.set_theme([&](theme::Theme& theme) { theme.density = c.density; });
    Bounds trigger = s.w.bounds("tree-find");
    EXPECT_FLOAT_EQ(trigger.size.height, c.height);
    EXPECT_FLOAT_EQ(s.w.bounds(ElementId(ElementId("tree-find"), "value")).left() - trigger.left(), c.padding + 1);
  }
}

// Having no options is allowed while the field is disabled; the death test below covers the
// enabled one.
TEST(Select, ADisabledFieldWithoutOptionsDrawsOnlyItsTrigger) {
  SelectWindow s;
  s.options.clear();
  s.disabled = true;
  s.w.redraw();
  // Both ways of opening, pointer and key, are tried before the check.
  s.click("tree-find");
  s.keys("down");
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.node()->properties.description, "Unavailable");
  EXPECT_EQ(s.node()->properties.value, "Choose…");
}

// The window is built inside the death statement, which runs in a child process. It starts with
// the usual options, so the stop comes from the redraw after they are cleared.
TEST(SelectDeathTest, AnEnabledFieldWithoutOptionsStops) {
  EXPECT_DEATH(
      {
        SelectWindow s;
        s.options.clear();
        s.w.redraw();
      },
      "select tree-find has no choices");
}

// An open list over a page, for a person to look at.
TEST(Select, RenderOpen) {
  SelectWindow s;
  // Gives the list different kinds of row: author is chosen and has a detail, hash is unavailable,
  // and the other two are plain.
  s.options[2].disabled = true;
  s.options[1].detail = "name or email";
  s.w.redraw();
  s.click("tree-find");
  s.w.save("select-closed-focused");
  s.keys("down");
  s.w.save("select-open");
}

}  // namespace
}  // namespace ulvo_components::forms::select
