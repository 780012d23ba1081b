/*
 * Checks the ahead and behind text of a branch and the list that shows branches with their switch,
 * delete and select actions. BranchWindow draws a local and a remote list from its Owner, whose
 * flags decide which callbacks are attached on each draw. A test changes the owner, redraws, and
 * then looks at element bounds, painted icons, pixels or accessible names. Clicks add a verb and a
 * branch name to asked, so their order and target can be compared.
 */
#include "components/src/git/refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::git::refs {
namespace {

using testing::near;
using testing::painted;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::element_id;
using ulvo_gui::Window;

BranchEntry branch(std::string name, std::uint64_t ahead = 0, std::uint64_t behind = 0, bool current = false) {
  // Ahead comes before behind, and both have the same type, so a swap would compile and only turn
  // the arrows round. The fixed subject and date keep the rows the same from run to run.
  return {ahead, behind, SharedText(std::move(name)), SharedText("Tip subject"), SharedText("2026-03-04 05:06"), current};
}

TEST(TrackText, ArrowsForTheCountsThatAreNotZero) {
  struct Case {
    std::uint64_t ahead, behind;
    const char* text;
  };
  // A zero count drops its arrow and the space with it, so 3 ahead and 0 behind gives "↑3", and
  // two zeros give an empty text.
  for (const Case c : {Case{2, 1, "↑2 ↓1"}, Case{3, 0, "↑3"}, Case{0, 4, "↓4"}, Case{0, 0, ""}})
    EXPECT_EQ(track_text(c.ahead, c.behind), c.text) << c.ahead << " " << c.behind;
}

// Two lists, local and remote, with the owner's callbacks recording what was asked.
struct BranchWindow {
  struct Owner {
    // Read again on each draw, so a change shows after the next redraw.
    bool switch_on = true, delete_on = true, select_on = true;
    std::optional<std::string> selected;
    std::vector<std::string> asked;
  };
  // The callback keeps a plain pointer to the owner, which must outlive the lists that hold it. A
  // click on the switch button of topic records "switch topic".
  static NameFn record(Owner* owner, std::string verb) {
    return std::make_shared<const std::function<void(std::string_view, Window&, App&)>>(
        [owner, verb](std::string_view name, Window&, App&) { owner->asked.push_back(verb + " " + std::string(name)); });
  }
  explicit BranchWindow(std::vector<BranchEntry> local)
      : w([this, local = std::move(local)](Window&, App&) {
          // The entries are taken by value because the render lambda runs once per draw and has to
          // keep its own list for the next one. A callback whose flag is off is not set at all,
          // which is what removes its button.
          auto list = [&](ElementId id, std::vector<BranchEntry> entries) {
            BranchList branches(id, std::move(entries));
            if (owner.selected) branches = std::move(branches).selected(*owner.selected);
            if (owner.switch_on) branches = std::move(branches).on_switch(record(&owner, "switch"));
            if (owner.delete_on) branches = std::move(branches).on_delete(record(&owner, "delete"));
            if (owner.select_on) branches = std::move(branches).on_select(record(&owner, "select"));
            return branches;
          };
          return AnyElement(ulvo_gui::div()
                                .flex()
                                .flex_col()
                                .w_full()
                                .child(list("local", local))
                                .child(list("remote", {branch("origin/main", 0, 0), branch("origin/topic")})));
        }, {520, 300}) {}

  // Declared before the window, so it exists before the render lambda can read it and is destroyed
  // after the window.
  Owner owner;
  WidgetWindow w;
};

ElementId row(std::string_view list, std::string_view name) { return ElementId(ElementId(list), element_id("branch-{}", name)); }
// Ids are nested: list, then row, then button, as in local, branch-topic, switch-topic. The list's
// part keeps equal branch names in two lists apart.
ElementId button(std::string_view list, std::string_view name, std::string_view action) {
  return ElementId(row(list, name), element_id("{}-{}", action, name));
}

TEST(BranchList, TheCurrentBranchIsCheckedAndHasNoButtons) {
  BranchWindow bw({branch("main", 0, 0, true), branch("topic", 2, 0)});
  EXPECT_FALSE(bw.w.harness.bounds(button("local", "main", "switch")));
  EXPECT_FALSE(bw.w.harness.bounds(button("local", "main", "delete")));
  EXPECT_TRUE(bw.w.harness.bounds(button("local", "topic", "switch")));
  EXPECT_TRUE(bw.w.harness.bounds(button("local", "topic", "delete")));
  // The current branch shows a check in place of the branch icon. That leaves topic and the two
  // remote branches, hence one check and three branch icons.
  std::size_t checks = 0, branches = 0;
  for (const auto& svg : painted<ulvo_gui::SvgPrimitive>(bw.w.window())) {
    checks += svg.path.ends_with("/check.svg");
    branches += svg.path.ends_with("/git-branch.svg");
  }
  EXPECT_EQ(checks, 1u);
  EXPECT_EQ(branches, 3u);
}

TEST(BranchList, OnlyTheButtonsWithCallbacksAreShown) {
  BranchWindow bw({branch("main", 0, 0, true), branch("topic"), branch("next")});
  bw.owner.switch_on = false;
  bw.w.redraw();
  for (const char* name : {"topic", "next"}) {
    EXPECT_FALSE(bw.w.harness.bounds(button("local", name, "switch"))) << name;
    EXPECT_TRUE(bw.w.harness.bounds(button("local", name, "delete"))) << name;
  }
}

TEST(BranchList, AButtonCallsItsCallbackWithoutSelectingTheRow) {
  BranchWindow bw({branch("main", 0, 0, true), branch("topic")});
  bw.w.input.click(button("local", "topic", "switch"));
  bw.w.input.click(button("remote", "origin/topic", "delete"));
  // No "select" entry stands between the two, so a click on a button does not also reach the row
  // beneath it.
  EXPECT_EQ(bw.owner.asked, (std::vector<std::string>{"switch topic", "delete origin/topic"}));
  bw.w.input.click(row("local", "topic"));
  EXPECT_EQ(bw.owner.asked.back(), "select topic");
}

TEST(BranchList, TheSelectedRowFillsWithSelectionOnlyWhenRowsCanBeSelected) {
  BranchWindow bw({branch("main", 0, 0, true), branch("topic")});
  bw.owner.selected = "topic";
  bw.w.redraw();
  // A point four pixels in from the row's top left corner, used to read the row's fill.
  auto corner = [&](std::string_view list, std::string_view name) {
    const ulvo_gui::Bounds b = bw.w.bounds(row(list, name));
    return ulvo_gui::Point{b.left() + 4, b.top() + 4};
  };
  const auto selection = rgb(bw.w.palette().selection);
  EXPECT_TRUE(near(bw.w.pixel(corner("local", "topic")), selection));
  EXPECT_FALSE(near(bw.w.pixel(corner("local", "main")), selection));
  const auto* node = bw.w.accessible_named("topic");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.selected, std::optional<bool>(true));

  // The selected name is still set, but without a select callback the row loses both its fill and
  // its accessible node.
  bw.owner.select_on = false;
  bw.w.redraw();
  EXPECT_FALSE(near(bw.w.pixel(corner("local", "topic")), selection));
  EXPECT_EQ(bw.w.accessible_named("topic"), nullptr);
}

TEST(BranchList, BranchRowsRendered) {
  BranchEntry undated = branch("old-idea");
  // A dash stands in for the date, so the saved picture also has a row without one.
  undated.date = SharedText("—");
  BranchWindow bw({branch("main", 0, 0, true), branch("topic", 2, 1), branch("release", 3, 0), undated});
  bw.owner.selected = "release";
  bw.w.redraw();
  // Both lists keep their rows apart under their own ids.
  EXPECT_TRUE(bw.w.harness.bounds(row("local", "topic")));
  EXPECT_TRUE(bw.w.harness.bounds(row("remote", "origin/topic")));
  EXPECT_FALSE(bw.w.harness.bounds(row("local", "origin/topic")));
  bw.w.save("branch_rows");
}

}  // namespace
}  // namespace ulvo_components::git::refs
