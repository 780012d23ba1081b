/*
 * Drives a selectable list of eight rows with mouse and keyboard input and checks what it reports,
 * activates, logs and draws. The fixture closes the loop between list and owner: input reaches the
 * list, its callback records the report in the `Owner` entity, and the next build passes the
 * stored selection back in. Selections that do not come from the list are made through `change`,
 * so a test can tell an echo from the owner's own choice. Cursor, anchor and typed letters carry
 * over from one input to the next, so the order of inputs within a test matters.
 */
#include "components/src/lists/select.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::lists::select {
namespace {

using item::list_item_new;
using testing::near;
using testing::pixel;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Context;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::Window;

// The log target whose messages the tests read back.
constexpr std::string_view kTarget = "ulvo_components::lists::select";

// The list's owner: it keeps the selection and takes back what the list reports, unless told
// not to.
struct Owner {
  Keys selected;
  // Each report is kept, repeats included, so a test can count reports as well as see the last
  // one.
  std::vector<Keys> reports;
  std::vector<std::string> activated;
  // One flag per row, indexed alongside `kLabels`; it must have at least as many entries as there
  // are labels.
  std::vector<char> unavailable = std::vector<char>(8, 0);
  bool multiple = false;
  // When false, a report is recorded but the selection passed to the list stays as it was.
  bool echo = true;
};

// Two neighbouring labels start with "B", so a single letter can move from one to the other, while
// "br" fits Bravo alone.
const std::vector<std::string> kLabels{"Alpha", "Beta", "Bravo", "Cedar", "Delta", "Ember", "Fjord", "Grove"};

class SelectableListTest : public ::testing::Test {
 protected:
  SelectableListTest()
      : w([this](Window& window, App& app) { return build(window, app); }, WidgetWindow::centered({360, 420})) {}

  AnyElement build(Window& window, App& app) {
    // The entity needs an `App`, so it is created on the first build and reused by later ones,
    // which keeps the selection between builds.
    if (!owner) owner = app.new_entity<Owner>(Owner{});
    window.rendered(owner.id());
    const Owner& o = owner.read(app);
    SelectableList list("langs");
    list = std::move(list).label("Languages").multiple(o.multiple).selected(o.selected);
    for (std::size_t i = 0; i < kLabels.size(); ++i)
      list = std::move(list).item("k" + std::to_string(i),
                                  list_item_new("lang", static_cast<std::int64_t>(i), kLabels[i])
                                      .unavailable(o.unavailable[i] != 0));
    // The callbacks hold their own copy of the handle and reach the owner through it, not through
    // the fixture.
    auto handle = owner;
    list = selectable_list_on_select(std::move(list), [handle](const Keys& keys, Window&, App& app) {
      handle.update(app, [&](Owner& o, Context<Owner>& cx) {
        o.reports.push_back(keys);
        if (o.echo) o.selected = keys;
        cx.notify();
      });
    });
    list = selectable_list_on_activate(std::move(list), [handle](const std::string& key, Window&, App& app) {
      handle.update(app, [&](Owner& o, Context<Owner>&) { o.activated.push_back(key); });
    });
    // Eight rows of 32 px come to at least 256 px, more than the 240 px given here, so the list
    // has to scroll to show its last row.
    return AnyElement(ulvo_gui::div().p(ulvo_gui::rems(1)).child(std::move(list).w(ulvo_gui::rems(14)).h(ulvo_gui::px(240))));
  }

  // Changes the owner from outside the list, then runs pending work so that the next input meets a
  // list that has seen the change.
  void change(const std::function<void(Owner&)>& fn) {
    owner.update(w.app(), [&](Owner& o, Context<Owner>& cx) {
      fn(o);
      cx.notify();
    });
    w.harness.run_until_idle();
  }
  const Owner& state() { return owner.read(w.app()); }
  ElementId row(int i) { return ElementId("lang", i); }
  // Whether row i carries the cursor mark (its border in `focus`).
  bool marked(int i) {
    // Renders afresh, so the answer reflects the latest cursor and focus, and samples the middle
    // of the row's top edge.
    QImage image = w.harness.render();
    auto b = w.bounds(row(i));
    return near(pixel(image, {b.center().x, b.top()}), rgb(w.theme().palette.focus));
  }

  // Declared before `w` because members are initialised in this order: `build` assigns `owner`, so
  // it must exist before the window can call the builder.
  Entity<Owner> owner;
  WidgetWindow w;
};

TEST_F(SelectableListTest, SingleSelectionReplacesAndNeverSelectsAll) {
  ulvo_test::LogCapture log;
  w.input.click(row(0));
  w.input.keystrokes("down shift-down space secondary-a");
  // Five inputs give four reports. Shift-down replaces k1 with k2 instead of extending, and the
  // last two keys add just one more {k2}, so the row is neither toggled off nor joined by others.
  EXPECT_EQ(state().reports, (std::vector<Keys>{{"k0"}, {"k1"}, {"k2"}, {"k2"}}));
  EXPECT_EQ(state().selected, Keys{"k2"});
  EXPECT_EQ(log.messages(kTarget),
            (std::vector<std::string>{"selectable list langs: [\"k0\"]", "selectable list langs: [\"k1\"]",
                                      "selectable list langs: [\"k2\"]", "selectable list langs: [\"k2\"]"}));
}

TEST_F(SelectableListTest, ShiftExtendsFromTheAnchorAndSpaceToggles) {
  change([](Owner& o) { o.multiple = true; });
  w.input.click(row(2));
  w.input.keystrokes("shift-down shift-down");
  EXPECT_EQ(state().selected, (Keys{"k2", "k3", "k4"}));
  // The cursor is on k4 after the two extensions, so Space takes k4 out and leaves the rest.
  w.input.keystrokes("space");
  EXPECT_EQ(state().selected, (Keys{"k2", "k3"}));
  // A plain move selects its row alone and moves the anchor there.
  w.input.keystrokes("down shift-up");
  // Two reports came from the last keys: "down" gave {k5} and "shift-up" the final one, so the
  // plain move is the last but one.
  EXPECT_EQ(state().reports[state().reports.size() - 2], Keys{"k5"});
  EXPECT_EQ(state().selected, (Keys{"k4", "k5"}));
  // Shift-click extends from the anchor too.
  w.input.click(row(6), ulvo_gui::MouseButton::Left, {.shift = true});
  // The range is drawn anew from anchor k5 to k6, so k4 from the earlier extension drops out.
  EXPECT_EQ(state().selected, (Keys{"k5", "k6"}));
}

TEST_F(SelectableListTest, SelectAllSkipsUnavailableRowsUnlessAlreadySelected) {
  // Row 6 is unavailable; row 7 is unavailable but the owner selected it.
  change([](Owner& o) {
    o.multiple = true;
    o.unavailable[6] = o.unavailable[7] = 1;
    o.selected = {"k7"};
  });
  w.input.click(row(7));  // an unavailable row takes no click
  EXPECT_TRUE(state().reports.empty());
  w.input.click(row(0), ulvo_gui::MouseButton::Left, {.control = true});
  // The control-click adds k0 to what the owner had chosen, and the keys come back in row order,
  // not in the order of selection.
  EXPECT_EQ(state().selected, (Keys{"k0", "k7"}));
  w.input.keystrokes("secondary-a");
  EXPECT_EQ(state().selected, (Keys{"k0", "k1", "k2", "k3", "k4", "k5", "k7"}));
  // Arrows step over unavailable rows and stop at the last available one.
  w.input.keystrokes("end down down");
  // End lands on row 5, the last available one, and replaces the whole selection, which drops even
  // the unavailable k7. The two further presses have nowhere to go, yet the key still counts as
  // handled.
  EXPECT_EQ(state().selected, Keys{"k5"});
  EXPECT_TRUE(w.input.last_key_handled());
}

TEST_F(SelectableListTest, TypeAheadWithinAndAfterThePause) {
  w.input.click(row(0));
  w.input.type_text("b");
  EXPECT_EQ(state().selected, Keys{"k1"});
  w.harness.advance_ms(500);
  w.input.type_text("b");  // "bb": nothing matches and the key goes on
  EXPECT_FALSE(w.input.last_key_handled());
  EXPECT_EQ(state().selected, Keys{"k1"});
  // More than 800 ms after the last letter the buffer starts again, so "B" is a new one-letter
  // search, matched without regard to case. It moves on from Beta to Bravo.
  w.harness.advance_ms(801);
  w.input.type_text("B");
  EXPECT_EQ(state().selected, Keys{"k2"});
  w.input.type_text("r");  // "br" may stay on Bravo
  EXPECT_EQ(state().selected, Keys{"k2"});
}

TEST_F(SelectableListTest, EnterActivatesOnAPlainReleaseOnly) {
  ulvo_test::LogCapture log;
  w.input.click(row(3));
  w.input.key_down("shift-enter");
  w.input.key_up("shift-enter");
  EXPECT_TRUE(state().activated.empty());
  w.input.key_down("enter");
  // Repeats of a held key must not add activations: press, three repeats and release give a single
  // k3.
  w.input.key_repeat("enter", 3);
  EXPECT_TRUE(state().activated.empty());  // nothing until the release
  w.input.key_up("enter");
  EXPECT_TRUE(w.input.last_key_handled());
  w.input.key_up("enter");  // a second release without a press
  EXPECT_EQ(state().activated, Keys{"k3"});
  EXPECT_EQ(log.messages(kTarget).back(), "selectable list langs: activated k3");
}

TEST_F(SelectableListTest, AHeldModifierTakesNeitherTypeAheadNorActivation) {
  w.input.click(row(0));
  // Some desktops hand the character along with the modifier; either way it is no search.
  for (const char* modifier : {"ctrl", "alt", "super", "fn"}) {
    const auto held = *ulvo_gui::Keystroke::parse(std::string(modifier) + "-b");
    // The event is built by hand so that it carries the character "b" together with the modifier.
    // Taken as type-ahead it would move the selection from k0 to k1.
    ulvo_gui::WindowInput::key_down(w.window(), ulvo_gui::KeyDownEvent{held, "b", false});
    EXPECT_EQ(state().selected, Keys{"k0"}) << modifier;
    const std::string enter = std::string(modifier) + "-enter";
    w.input.key_down(enter);
    w.input.key_up(enter);
    EXPECT_TRUE(state().activated.empty()) << modifier;
  }
}

TEST_F(SelectableListTest, ADoubleClickSelectsThenActivates) {
  ulvo_test::LogCapture log;
  w.input.double_click(row(4));
  EXPECT_EQ(state().selected, Keys{"k4"});
  EXPECT_EQ(state().activated, Keys{"k4"});
  auto lines = log.messages(kTarget);
  // Guards the index below: with fewer than two lines the unsigned subtraction would wrap around.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "selectable list langs: [\"k4\"]");
  EXPECT_EQ(lines.back(), "selectable list langs: activated k4");
}

TEST_F(SelectableListTest, AnEchoKeepsTheCursorAndTheOwnersOwnChoiceMovesIt) {
  change([](Owner& o) { o.multiple = true; });
  w.input.click(row(1));
  w.input.click(row(4), ulvo_gui::MouseButton::Left, {.control = true});
  EXPECT_EQ(state().selected, (Keys{"k1", "k4"}));
  EXPECT_TRUE(marked(4));  // the echoed selection starts with k1, the cursor stays on row 4
  w.input.keystrokes("down");
  // Moving down from row 4 gives k5; a cursor pulled back to the first selected key, k1, would
  // have given k2.
  EXPECT_EQ(state().selected, Keys{"k5"});

  change([](Owner& o) { o.selected = {"k6"}; });
  EXPECT_TRUE(marked(6));
  w.input.keystrokes("up");
  // The cursor stood on row 5 before the owner chose k6. Up now gives k5, where a cursor left
  // behind would have given k4.
  EXPECT_EQ(state().selected, Keys{"k5"});
}

TEST_F(SelectableListTest, RowsAreMarkedOnlyWhileTheListIsFocused) {
  change([](Owner& o) { o.selected = {"k1"}; });
  // The owner's choice has already put the cursor on row 1, but nothing has focused the list yet;
  // the click below does.
  EXPECT_FALSE(marked(1));
  w.input.click(row(1));
  EXPECT_TRUE(marked(1));
  w.save("selectable_list");
  // A handle of its own takes the focus away from the list without a click on any row.
  ulvo_gui::FocusHandle elsewhere;
  elsewhere.focus(w.window());
  w.redraw();
  EXPECT_FALSE(marked(1));
}

TEST_F(SelectableListTest, EndScrollsTheLastRowIntoViewAndRowsKnowTheirPlace) {
  w.input.click(row(0));
  w.input.keystrokes("end");
  auto list = w.bounds("langs");
  auto last = w.bounds(row(7));
  // The half pixel allows for rounding in the scroll position; together with the next check it
  // places the row wholly inside the box.
  EXPECT_LE(last.bottom(), list.bottom() + 0.5f);
  EXPECT_GE(last.top(), list.top());
  w.save("selectable_list_end");

  const auto* node = w.accessible_named("Languages");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.role, ulvo_gui::AccessibleRole::List);
  const auto* cedar = w.accessible_named("Cedar");
  ASSERT_NE(cedar, nullptr);
  // Positions count from 1: Cedar has index 3, so it is the fourth of eight.
  EXPECT_EQ(cedar->properties.set_position, (ulvo_gui::AccessibleProperties::SetPosition{4, 8}));
  EXPECT_EQ(w.accessible_named("Grove")->properties.selected, true);
}

}  // namespace
}  // namespace ulvo_components::lists::select
