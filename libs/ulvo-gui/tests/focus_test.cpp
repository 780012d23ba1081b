#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/focus.h"

namespace ulvo_gui {
namespace {

FocusHandle tab_stop(int index = 0) {
  FocusHandle handle;
  handle.tab_stop(true).tab_index(index);
  return handle;
}

// A leaf node tracking `handle` under the current node.
void leaf(DispatchTree& tree, const FocusHandle& handle) {
  tree.push_node();
  tree.set_focusable(handle);
  tree.pop_node();
}

TEST(FocusTest, CopiesShareIdentityAndTabSettings) {
  FocusHandle a;
  FocusHandle copy = a;
  FocusHandle b;
  EXPECT_EQ(a, copy);
  EXPECT_NE(a, b);
  EXPECT_FALSE(copy.is_tab_stop());
  a.tab_stop(true).tab_index(3);
  EXPECT_TRUE(copy.is_tab_stop());
  EXPECT_EQ(copy.tab_index(), 3);
}

TEST(FocusTest, FocusingTheFocusedHandleIsANoOp) {
  WindowFocus focus;
  FocusHandle a;
  int changes = 0;
  auto sub = focus.on_focus_changed([&](auto&, auto&) { ++changes; });
  EXPECT_TRUE(focus.focus(a));
  EXPECT_FALSE(focus.focus(FocusHandle(a)));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(focus.is_focused(a));
  focus.blur();
  EXPECT_FALSE(focus.focused());
  EXPECT_EQ(changes, 2);
}

TEST(FocusTest, TabOrderFollowsTheTreeAndTabIndexAndWrapsBothWays) {
  // root > [first, group > [skipped (no tab stop), second], late (tab index 1), third]
  auto first = tab_stop(), second = tab_stop(), late = tab_stop(1), third = tab_stop();
  FocusHandle skipped;
  DispatchTree tree;
  leaf(tree, first);
  tree.push_node();
  leaf(tree, skipped);
  leaf(tree, second);
  tree.pop_node();
  leaf(tree, late);
  leaf(tree, third);

  EXPECT_EQ(tree.tab_stops(), (std::vector<FocusHandle>{first, second, third, late}));

  WindowFocus focus;
  std::vector<FocusHandle> forward;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(focus.focus_next(tree));
    forward.push_back(*focus.focused());
  }
  EXPECT_EQ(forward, (std::vector<FocusHandle>{first, second, third, late, first}));

  focus.focus(skipped);  // not a tab stop: the walk starts from the end
  std::vector<FocusHandle> backward;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(focus.focus_previous(tree));
    backward.push_back(*focus.focused());
  }
  EXPECT_EQ(backward, (std::vector<FocusHandle>{late, third, second}));

  DispatchTree empty;
  EXPECT_FALSE(focus.focus_next(empty));
  EXPECT_EQ(*focus.focused(), second);
}

TEST(FocusTest, ContentEnteredLaterKeepsItsPlaceUnderItsParent) {
  // A menu prepared after the whole tree, under the menu bar that opened it: it is inside the
  // bar, and its tab stop comes after the bar's own children, before what follows the bar.
  auto bar_item = tab_stop(), menu_item = tab_stop(), after = tab_stop();
  FocusHandle bar;
  DispatchTree tree;
  auto bar_node = tree.push_node();
  tree.set_focusable(bar);
  leaf(tree, bar_item);
  tree.pop_node();
  leaf(tree, after);
  tree.enter(bar_node);
  leaf(tree, menu_item);
  tree.pop_node();

  EXPECT_EQ(tree.tab_stops(), (std::vector<FocusHandle>{bar_item, menu_item, after}));
  WindowFocus focus;
  focus.focus(menu_item);
  EXPECT_TRUE(focus.contains_focused(bar, tree));
  EXPECT_FALSE(focus.contains_focused(after, tree));
}

TEST(FocusTest, ContainsFocusedHoldsForAHandleFocusedBeforeItRenders) {
  FocusHandle overlay, outer;
  DispatchTree tree;
  leaf(tree, outer);
  WindowFocus focus;
  EXPECT_FALSE(focus.contains_focused(overlay, tree));
  focus.focus(overlay);
  EXPECT_TRUE(focus.contains_focused(overlay, tree));
  EXPECT_FALSE(focus.contains_focused(outer, tree));
}

TEST(FocusTest, FocusLostRunsListenersInSubscriptionOrderAfterAFrameWithoutTheFocusedElement) {
  FocusHandle root, field;
  WindowFocus focus;
  std::vector<std::string> calls;
  // The first listener repairs focus; the second sees the repaired state.
  auto repair = focus.on_focus_lost([&] {
    calls.push_back("root");
    focus.focus(root);
  });
  auto observe = focus.on_focus_lost([&] { calls.push_back(focus.is_focused(root) ? "later:root" : "later:other"); });

  DispatchTree frame;
  frame.push_node();
  frame.set_focusable(root);
  leaf(frame, field);
  frame.pop_node();
  focus.focus(field);
  focus.frame_rendered(frame);
  EXPECT_TRUE(calls.empty());

  frame.clear();
  frame.push_node();
  frame.set_focusable(root);
  frame.pop_node();
  focus.frame_rendered(frame);
  EXPECT_EQ(calls, (std::vector<std::string>{"root", "later:root"}));
  EXPECT_TRUE(focus.is_focused(root));

  // Rendered again with the root focused: nothing more.
  focus.frame_rendered(frame);
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace ulvo_gui
