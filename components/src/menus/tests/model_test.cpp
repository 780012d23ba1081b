/*
 * Tests the data side of menus without opening one: which rows and spots can be selected, how
 * stepping wraps, how items are built and how an application's menus become rows. The stepping
 * tests work on plain Rows and need no window. Conversion does need one, since shortcuts are
 * looked up through it and a converted row's handler dispatches its action there.
 */
#include "components/src/menus/model.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/keymap.h"

namespace menus_model_test {
ULVO_GUI_ACTION(SaveAll, "menus_model_test::SaveAll");
ULVO_GUI_ACTION(Close, "menus_model_test::Close");
}  // namespace menus_model_test

namespace ulvo_components::menus::model {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::MenuItem;
using ulvo_gui::Window;

Item disabled(std::string label) {
  Item item{std::move(label)};
  item.disabled = true;
  return item;
}

// One spot per flag, where true means disabled: {true, false, true} leaves only spot 1 selectable.
Stepped spots(std::vector<bool> off) {
  Stepped stepped;
  for (std::size_t i = 0; i < off.size(); ++i) {
    Item spot{"spot " + std::to_string(i)};
    spot.icon = IconName::Copy;
    spot.disabled = off[i];
    stepped.spots.push_back(std::move(spot));
  }
  return stepped;
}

TEST(StepRow, SkipsWhatCannotBeSelectedAndWraps) {
  // 0 header, 1 item, 2 separator, 3 disabled, 4 stepped all off, 5 item, 6 stepped one on, 7 disabled
  Rows rows{Header{"Files"}, Item{"New"}, Separator{}, disabled("Print"), spots({true, true}),
            Item{"Quit"},    spots({true, false, true}), disabled("Help")};
  struct Case {
    std::optional<std::size_t> current;
    int step;
    std::optional<std::size_t> expected;
  };
  // From no current row, +1 starts at row 0, skips the header and finds 1; -1 starts at 7, which
  // is disabled, and finds 6. From 1, +1 passes the separator, the disabled row and the stepped
  // row with its spots off, and reaches 5. The start itself may be unselectable, as row 3 is.
  for (Case c : {Case{std::nullopt, +1, 1}, Case{std::nullopt, -1, 6}, Case{1, +1, 5}, Case{5, +1, 6},
                 Case{6, +1, 1},  // wraps past the end
                 Case{1, -1, 6},  // and past the start
                 Case{5, -1, 1}, Case{3, +1, 5}})
    EXPECT_EQ(step_row(rows, c.current, c.step), c.expected) << c.current.value_or(99) << " " << c.step;

  Rows single{Separator{}, Item{"Only"}, disabled("Off")};
  EXPECT_EQ(step_row(single, 1, +1), 1u);  // the current row is examined last
  EXPECT_EQ(step_row(single, 1, -1), 1u);
  EXPECT_EQ(step_row({}, std::nullopt, +1), std::nullopt);
  // With nothing selectable the search ends after one turn and reports no row; a stepped row with
  // no spots counts as unselectable.
  Rows none{Header{"H"}, Separator{}, disabled("A"), spots({true}), Stepped{}};
  EXPECT_EQ(step_row(none, std::nullopt, +1), std::nullopt);
  EXPECT_EQ(step_row(none, 2, -1), std::nullopt);
}

TEST(Spots, FirstSpotAndSpotSteppingSkipDisabledSpots) {
  Rows rows{Item{"Plain"}, spots({true, false, true, false}), spots({true, true}), disabled("Off"), Separator{}};
  // An enabled plain item answers 0 although it has no spots; disabled rows, separators and an
  // index past the end give nothing.
  EXPECT_EQ(first_spot(rows, 0), 0u);
  EXPECT_EQ(first_spot(rows, 1), 1u);
  EXPECT_EQ(first_spot(rows, 2), std::nullopt);
  EXPECT_EQ(first_spot(rows, 3), std::nullopt);
  EXPECT_EQ(first_spot(rows, 4), std::nullopt);
  EXPECT_EQ(first_spot(rows, 9), std::nullopt);
  EXPECT_TRUE(selectable(rows[1]));

  EXPECT_EQ(step_spot(rows, 1, 1, +1), 3u);
  // From spot 3 the step wraps to 0, which is off, and lands on 1; backwards from 1 it passes 0
  // and lands on 3.
  EXPECT_EQ(step_spot(rows, 1, 3, +1), 1u);
  EXPECT_EQ(step_spot(rows, 1, 1, -1), 3u);
  EXPECT_EQ(step_spot(rows, 0, 0, +1), std::nullopt);  // a plain item has no spots
  EXPECT_EQ(step_spot(rows, 2, 0, +1), std::nullopt);
  EXPECT_EQ(step_spot(rows, 7, 0, +1), std::nullopt);
  Rows one{spots({true, false})};
  EXPECT_EQ(step_spot(one, 0, 1, +1), 1u);  // a single enabled spot steps to itself
}

TEST(Builder, StepsReplaceWhatWasSetAndCopiesShareTheHandler) {
  int runs = 0;
  Item item = shortcut(shortcut(Item{"Save"}, "ctrl-s"), "ctrl-shift-s");
  item = on_select(std::move(item), [&](Window&, App&) { ++runs; });
  Item copy = item;
  EXPECT_EQ(copy.shortcut, "ctrl-shift-s");
  // Comparing the handlers compares pointers: both items refer to one function object, so copying
  // an item does not copy what it captured.
  EXPECT_EQ(copy.on_select, item.on_select);
  EXPECT_TRUE(std::holds_alternative<Plain>(item.kind));
  EXPECT_FALSE(item.disabled);
  EXPECT_FALSE(item.icon);
}

class RowsFromMenu : public ::testing::Test {
 protected:
  RowsFromMenu()
      : w([](Window&, App&) { return AnyElement(ulvo_gui::div().size_full()); }, ulvo_gui::Size{200, 100},
          [](App& app) {
            // Only SaveAll is bound, so Close gives a row without a shortcut; the two-stroke
            // binding shows how a sequence is written out.
            app.bind_keys({ulvo_gui::KeyBinding("ctrl-k ctrl-s", menus_model_test::SaveAll{})});
          }) {}
  WidgetWindow w;
};

TEST_F(RowsFromMenu, ConvertsEveryKindOfItemWithShortcutsFromTheKeyMap) {
  std::vector<MenuItem> items{
      MenuItem::action("Save All", menus_model_test::SaveAll{}),
      MenuItem::action("Close", menus_model_test::Close{}),
      MenuItem::separator(),
      MenuItem::submenu({"Recent", {}}),
      MenuItem::submenu({"Tools", {MenuItem::action("Close Tool", menus_model_test::Close{})}}),
      MenuItem::system("Services"),
      MenuItem::action("Print", menus_model_test::Close{}, /*unavailable=*/true),
  };
  Rows rows = rows_from_menu(items, w.window());
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].item()->label, "Save All");
  EXPECT_EQ(rows[0].item()->shortcut, "ctrl-k ctrl-s");  // both keystrokes, one space between
  EXPECT_FALSE(rows[0].item()->disabled);
  EXPECT_EQ(rows[1].item()->shortcut, std::nullopt);  // no binding, no shortcut
  EXPECT_TRUE(std::holds_alternative<Separator>(rows[2].value));
  ASSERT_TRUE(submenu_rows(*rows[3].item()));
  EXPECT_TRUE(submenu_rows(*rows[3].item())->empty());  // an empty submenu stays an enabled item
  EXPECT_FALSE(rows[3].item()->disabled);
  EXPECT_EQ(submenu_rows(*rows[4].item())->at(0).item()->label, "Close Tool");
  EXPECT_TRUE(rows[5].item()->disabled);  // only a platform's own menu bar could fill it
  EXPECT_EQ(rows[5].item()->label, "Services");
  EXPECT_TRUE(rows[6].item()->disabled);  // the description marks it unavailable

  (*rows[0].item()->on_select)(w.window(), w.app());
  (*rows[0].item()->on_select)(w.window(), w.app());
  const auto& dispatched = ulvo_gui::dispatched_actions(w.window());
  // Two runs of one handler give two dispatches, so the first run must not use up the action.
  ASSERT_EQ(dispatched.size(), 2u);
  EXPECT_EQ(dispatched[0]->name(), "menus_model_test::SaveAll");

  auto titles = rows_for_titles({{"File", items}, {"Edit", {}}}, w.window());
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].size(), 7u);
  // An empty menu keeps its place in the result, so a title and its rows share the same index.
  EXPECT_TRUE(titles[1].empty());
}

}  // namespace
}  // namespace ulvo_components::menus::model
