/*
 * Checks the lists of tags and stashes: the detail texts, the names and icons of rows, and what a
 * click reports. ListsWindow draws both lists from the data it was given and from its Owner, which
 * holds the selections and whether stash actions are attached. The lists are rebuilt on each draw,
 * so a change to the owner shows after redraw. Callbacks write what they were asked into one
 * shared list, which lets a test see both the order and any unwanted extra call.
 */
#include "components/src/git/tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::git::tags {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::element_id;
using ulvo_gui::Window;

TagItem tag(std::string name, std::string target, std::optional<std::string> message) {
  TagItem item{SharedText(std::move(name)), SharedText(std::move(target)), SharedText("2026-03-04"), std::nullopt};
  // Without a message the field stays nullopt, which is not the same as an empty text.
  if (message) item.message = SharedText(std::move(*message));
  return item;
}

StashItem stash(std::string message, std::string branch) {
  return {SharedText(std::move(message)), SharedText(std::move(branch)), SharedText("2026-03-04 05:06")};
}

TEST(TagRows, DetailsAreTheShortTargetThenTheText) {
  // A target is cut to its first seven characters, and a shorter one such as "abc" stays whole.
  // Without a message the date is the last entry.
  EXPECT_EQ(tag_details(tag("v1", "0123456789abcdef", std::nullopt)), (std::vector<std::string>{"0123456", "2026-03-04"}));
  EXPECT_EQ(tag_details(tag("v1", "abc", std::nullopt)), (std::vector<std::string>{"abc", "2026-03-04"}));
  EXPECT_EQ(stash_name(2), "stash@{2}");
}

struct ListsWindow {
  struct Owner {
    bool act = true;
    // Optional because 0 is a real stash index, so "nothing selected" needs its own state.
    std::optional<std::size_t> selected_stash;
    std::optional<std::string> selected_tag;
    std::vector<std::string> asked;
  };
  // The items are captured by value and passed on as copies, since the lambda runs again for every
  // redraw.
  ListsWindow(std::vector<TagItem> tags, std::vector<StashItem> stashes)
      : w([this, tags = std::move(tags), stashes = std::move(stashes)](Window&, App&) {
          TagList tag_list("tags", tags);
          tag_list = std::move(tag_list).on_select(std::make_shared<const std::function<void(std::string_view, Window&, App&)>>(
              [this](std::string_view name, Window&, App&) { owner.asked.push_back("tag " + std::string(name)); }));
          if (owner.selected_tag) tag_list = std::move(tag_list).selected(*owner.selected_tag);
          StashList stash_list("stashes", stashes);
          stash_list = std::move(stash_list).on_select(std::make_shared<const std::function<void(std::size_t, Window&, App&)>>(
              [this](std::size_t n, Window&, App&) { owner.asked.push_back("select " + std::to_string(n)); }));
          // The action callback is attached only while act is true. Both select callbacks are
          // always attached.
          if (owner.act) {
            stash_list = std::move(stash_list).on_action(
                std::make_shared<const std::function<void(std::size_t, StashAction, Window&, App&)>>(
                    [this](std::size_t n, StashAction action, Window&, App&) {
                      // Gives entries such as "drop 2": the action's id and the stash index.
                      owner.asked.push_back(std::string(stash_action_id(action)) + " " + std::to_string(n));
                    }));
          }
          if (owner.selected_stash) stash_list = std::move(stash_list).selected(*owner.selected_stash);
          return AnyElement(ulvo_gui::div().id("lists").flex().flex_col().w_full().child(std::move(tag_list)).child(std::move(stash_list)));
        }, {520, 360}) {}

  Owner owner;
  // Comes after owner because its lambda reads owner through this.
  WidgetWindow w;
};

// The button's id sits directly under the list's id, as in stashes, stash-2-drop. It is not nested
// in the row's own id, stash-2.
ElementId stash_button(std::size_t n, std::string_view action) {
  return ElementId(ElementId("stashes"), element_id("stash-{}-{}", n, action));
}

TEST(StashList, TheThirdStashIsStash2AndItsDropButtonDoesNotSelectIt) {
  ListsWindow lw({}, {stash("first", "main"), stash("second", "main"), stash("third", "topic")});
  // Stashes are numbered from zero in the order given, so the third is 2. The accessible name
  // joins stash name, message and branch.
  EXPECT_NE(lw.w.accessible_named("stash@{2} third · on topic"), nullptr);
  lw.w.input.click(stash_button(2, "drop"));
  lw.w.input.click(stash_button(0, "pop"));
  lw.w.input.click(stash_button(1, "apply"));
  // No "select" entry appears, so the buttons keep their clicks from the row.
  EXPECT_EQ(lw.owner.asked, (std::vector<std::string>{"drop 2", "pop 0", "apply 1"}));
  lw.w.input.click(ElementId(ElementId("stashes"), "stash-1"));
  EXPECT_EQ(lw.owner.asked.back(), "select 1");
}

TEST(StashList, WithoutAnActionCallbackTheRowsHaveNoButtons) {
  ListsWindow lw({}, {stash("first", "main")});
  // Shows that the button is there at first, so its absence later comes from the missing callback.
  EXPECT_TRUE(lw.w.harness.bounds(stash_button(0, "apply")));
  lw.owner.act = false;
  lw.w.redraw();
  for (const char* action : {"apply", "pop", "drop"}) EXPECT_FALSE(lw.w.harness.bounds(stash_button(0, action))) << action;
}

TEST(StashList, EachActionHasItsOwnIcon) {
  ListsWindow lw({}, {stash("first", "main")});
  std::vector<std::string> icons;
  for (const auto& svg : painted<ulvo_gui::SvgPrimitive>(lw.w.window())) icons.push_back(svg.path);
  // std::unique compares only neighbours, so the paths must be sorted first. It returns the end
  // when no path occurs twice.
  std::sort(icons.begin(), icons.end());
  EXPECT_EQ(std::unique(icons.begin(), icons.end()), icons.end());
  EXPECT_EQ(icons.size(), 4u);  // the row's icon and three buttons
}

TEST(TagAndStashLists, EmptyListsDrawNoRows) {
  ListsWindow lw({}, {});
  // No text is painted anywhere in the window, and the container around both lists collapses to
  // height zero.
  EXPECT_TRUE(painted<ulvo_gui::GlyphsPrimitive>(lw.w.window()).empty());
  EXPECT_EQ(lw.w.bounds("lists").size.height, 0);
}

TEST(TagAndStashLists, TagAndStashRowsRendered) {
  // The tags cover a message, a target shorter than the cut, and a long target without a message.
  ListsWindow lw({tag("v2.0", "4f1c2a9be07d33", std::string("Second release")), tag("v1.0", "abc", std::nullopt),
                  tag("nightly", "9e8d7c6b5a4f3e", std::nullopt)},
                 {stash("WIP on parser", "main"), stash("half-done tests", "topic")});
  lw.owner.selected_tag = "v1.0";
  lw.owner.selected_stash = 1;
  lw.w.redraw();
  lw.w.input.click(ElementId(ElementId("tags"), "tag-v2.0"));
  // Setting the selections called nothing back; only the click on another tag did.
  EXPECT_EQ(lw.owner.asked, (std::vector<std::string>{"tag v2.0"}));
  lw.w.save("tag_and_stash_rows");
}

}  // namespace
}  // namespace ulvo_components::git::tags
