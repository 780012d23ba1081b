/*
 * Draws small scenes in an offscreen window and checks their accessibility tree from two sides:
 * the window's own flat list of nodes, which name their children by index, and the Qt interfaces
 * reached from the platform window. Tests that change a scene update its entity, notify, and run
 * until idle before they read the tree again.
 */
#include "libs/ulvo-gui/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include <string>
#include <vector>

#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {
namespace {

// A small settings scene: a list of two options (the second selected), a check box, a toggle
// button in its mixed state, and an unnamed box that leaves no node.
struct Scene {
  // Read at each render; the test clears it later to see the state follow.
  bool checked = true;
  AnyElement render(Window&, Context<Scene>&) {
    // The options are 20 pixels high with no gap between them, which the check on their rectangles
    // relies on.
    auto option = [](const char* name, bool selected) {
      return accessible(div().w(px(100)).h(px(20)), AccessibleRole::ListItem).name(name).selected(selected);
    };
    auto list = accessible(div().flex_col().child(option("Light", false)).child(option("Dark", true)),
                           AccessibleRole::List)
                    .name("Appearance");
    auto check = accessible(div().w(px(20)).h(px(20)), AccessibleRole::CheckBox)
                     .name("Check for updates")
                     .description("Once a day")
                     .checked(checked);
    auto toggle = accessible(div().w(px(20)).h(px(20)), AccessibleRole::Button).name("Bold").toggled(Toggled::Mixed);
    auto input = accessible(div().w(px(80)).h(px(20)), AccessibleRole::TextInput).name("Author").value("Ada");
    // The check box sits in a plain div on purpose: that div makes no node, so the check box must
    // appear as a direct child of the root.
    return into_any(div().flex_col().p(px(10)).child(std::move(list)).child(div().child(std::move(check)))
                        .child(std::move(toggle)).child(std::move(input)));
  }
};

TEST(AccessibilityTest, TheTreeOfASceneShowsRolesNamesAndStates) {
  testing::WindowHarness harness;
  Entity<Scene> scene;
  // The entity can only be made once the app hands itself to the builder, so it is kept outside
  // the lambda for the later update.
  Window& window = harness.open([&](Window&, App& app) {
    scene = app.new_entity<Scene>(Scene{});
    return AnyView(scene);
  });
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.surface().platform_window());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->role(), QAccessible::Window);
  // The options give no title, so this is the harness's default.
  EXPECT_EQ(root->text(QAccessible::Name), QString("test"));
  // The list, the check box, the toggle and the text input; the two options count under the list,
  // and the plain divs do not count.
  ASSERT_EQ(root->childCount(), 4);

  QAccessibleInterface* list = root->child(0);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), QString("Appearance"));
  ASSERT_EQ(list->childCount(), 2);
  EXPECT_EQ(list->child(1)->role(), QAccessible::ListItem);
  EXPECT_EQ(list->child(1)->text(QAccessible::Name), QString("Dark"));
  EXPECT_TRUE(list->child(1)->state().selectable);
  EXPECT_TRUE(list->child(1)->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);
  EXPECT_EQ(list->child(1)->parent(), list);
  EXPECT_EQ(list->parent(), root);
  // Laid out in the column below the first option.
  EXPECT_EQ(list->child(1)->rect().height(), 20);
  // The difference of the two tops is compared, so the padding and the window's place on the
  // screen do not matter.
  EXPECT_EQ(list->child(1)->rect().top() - list->child(0)->rect().top(), 20);

  QAccessibleInterface* check = root->child(1);  // through a box without a role
  EXPECT_EQ(check->role(), QAccessible::CheckBox);
  EXPECT_EQ(check->text(QAccessible::Description), QString("Once a day"));
  EXPECT_TRUE(check->state().checkable);
  EXPECT_TRUE(check->state().checked);

  QAccessibleInterface* toggle = root->child(2);
  // Mixed is a state of its own: it must not be reported as checked too.
  EXPECT_TRUE(toggle->state().checkStateMixed);
  EXPECT_FALSE(toggle->state().checked);
  EXPECT_EQ(root->child(3)->role(), QAccessible::EditableText);
  EXPECT_EQ(root->child(3)->text(QAccessible::Value), QString("Ada"));

  // A changed state shows in the next frame, through interfaces made for it.
  scene.update(harness.app(), [](Scene& s, Context<Scene>& cx) {
    // The `check` pointer taken above is not used after this change; the child is asked for again
    // from the root.
    s.checked = false;
    cx.notify();
  });
  harness.run_until_idle();
  EXPECT_FALSE(root->child(1)->state().checked);
  // The list, its two options, the check box, the toggle and the input make six, as the window
  // itself is not in this list. A parent comes before its children, so the list is node 0 and its
  // options are nodes 1 and 2.
  ASSERT_EQ(accessibility_tree(window).size(), 6u);
  EXPECT_EQ(accessibility_tree(window)[0].children, (std::vector<std::size_t>{1, 2}));
}

// A list whose options come and go: each frame's tree is that frame's, whether it shrinks, grows
// or changes one name, and a frame that changes nothing keeps the interfaces handed out.
struct Options {
  std::vector<std::string> names;
  // Kept apart from the names so that a frame can change bounds while the names stay the same.
  float width = 100;
  AnyElement render(Window&, Context<Options>&) {
    auto list = div().flex_col();
    for (const auto& name : names)
      list = std::move(list).child(accessible(div().w(px(width)).h(px(20)), AccessibleRole::ListItem).name(name));
    return into_any(accessible(std::move(list), AccessibleRole::List).name("Options"));
  }
};

TEST(AccessibilityTest, EachFrameHasItsOwnTreeAndAnUnchangedOneKeepsItsInterfaces) {
  testing::WindowHarness harness;
  Entity<Options> options;
  Window& window = harness.open([&](Window&, App& app) {
    options = app.new_entity<Options>(Options{{"alpha", "beta", "gamma"}});
    return AnyView(options);
  });
  // Replaces the whole state and draws a frame even when the values are equal, because notify is
  // called regardless.
  auto show = [&](std::vector<std::string> names, float width = 100) {
    options.update(harness.app(), [&](Options& o, Context<Options>& cx) {
      o.names = std::move(names);
      o.width = width;
      cx.notify();
    });
    harness.run_until_idle();
  };
  auto names = [&] {
    std::vector<std::string> out;
    // The tree is fetched anew on each call, so the names are those of the latest frame; node 0 is
    // the list, and its children are indices into the same tree.
    const auto& tree = accessibility_tree(window);
    for (std::size_t child : tree.at(0).children) out.push_back(tree.at(child).properties.name);
    return out;
  };
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.surface().platform_window());
  ASSERT_NE(root, nullptr);
  // Remembered from the first frame to be compared by address with what the next frame hands out.
  QAccessibleInterface* first = root->child(0)->child(0);

  // The same names again: a new frame is asked for but nothing differs, so the very same interface
  // object must come back.
  show({"alpha", "beta", "gamma"});
  EXPECT_EQ(root->child(0)->child(0), first);
  show({"alpha", "beta"});
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));
  // The list and its two remaining options; nothing of "gamma" may stay behind.
  ASSERT_EQ(accessibility_tree(window).size(), 3u);
  // The new name goes in the middle, so "beta" moves from second to third place while "gamma"
  // returns at the end. An update that only appended nodes would fail the order checked next.
  show({"alpha", "delta", "beta", "gamma"});
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "delta", "beta", "gamma"}));
  EXPECT_EQ(root->child(0)->child(1)->text(QAccessible::Name), QString("delta"));
  // Only the bounds change.
  show({"alpha", "delta", "beta", "gamma"}, 60);
  // Node 0 is the list and nodes 1 to 4 are the options in order, so node 4 is "gamma", which is
  // child 3 of the list in the Qt tree.
  EXPECT_EQ(accessibility_tree(window).at(4).bounds.size.width, 60);
  EXPECT_EQ(root->child(0)->child(3)->rect().width(), 60);
}

// A combo box whose open list box shows options 4 and 5 of 10, an alert and a status line.
struct Popup {
  AnyElement render(Window&, Context<Popup>&) {
    // The position is given explicitly because only two of the ten options are rendered, so
    // counting siblings would yield 1 and 2 of 2.
    auto option = [](const char* name, std::uint32_t position) {
      return accessible(div().w(px(100)).h(px(20)), AccessibleRole::ListBoxOption)
          .name(name)
          .selected(position == 5)
          .set_position(position, 10);
    };
    auto list = accessible(div().flex_col().child(option("main", 4)).child(option("topic", 5)), AccessibleRole::ListBox)
                    .name("Branches");
    return into_any(div().flex_col()
                        .child(accessible(div().w(px(100)).h(px(20)), AccessibleRole::ComboBox).name("Branch"))
                        .child(std::move(list))
                        .child(accessible(div().h(px(20)), AccessibleRole::Alert).name("Push failed"))
                        .child(accessible(div().h(px(20)), AccessibleRole::Status).name("3 files changed")));
  }
};

TEST(AccessibilityTest, AListBoxOfPositionedOptionsAComboBoxAnAlertAndAStatus) {
  testing::WindowHarness harness;
  // The entity is not kept, as this scene never changes after its first frame.
  Window& window = harness.open([&](Window&, App& app) { return AnyView(app.new_entity<Popup>(Popup{})); });
  // Holding the reference is enough here because no further frame is drawn in this test.
  const auto& tree = accessibility_tree(window);
  // The combo box, the list box, its two options, the alert and the status line, numbered from 0
  // in that order, which is why the options are nodes 2 and 3.
  ASSERT_EQ(tree.size(), 6u);
  EXPECT_EQ(tree[0].properties.role, AccessibleRole::ComboBox);
  EXPECT_EQ(tree[1].properties.role, AccessibleRole::ListBox);
  EXPECT_EQ(tree[1].children, (std::vector<std::size_t>{2, 3}));
  using SetPosition = AccessibleProperties::SetPosition;
  EXPECT_EQ(tree[2].properties.set_position, (SetPosition{4, 10}));
  EXPECT_EQ(tree[3].properties.set_position, (SetPosition{5, 10}));
  // A node that was given no position must report none, not a zero.
  EXPECT_FALSE(tree[0].properties.set_position);

  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.surface().platform_window());
  ASSERT_NE(root, nullptr);
  // Six nodes less the two options, which hang under the list box.
  ASSERT_EQ(root->childCount(), 4);
  EXPECT_EQ(root->child(0)->role(), QAccessible::ComboBox);
  // Qt's role is the same List that a plain list gets, and an option is a ListItem, so only the
  // roles checked in the window's own tree tell a list box from a list.
  EXPECT_EQ(root->child(1)->role(), QAccessible::List);
  EXPECT_EQ(root->child(1)->child(1)->role(), QAccessible::ListItem);
  // The second option has position 5, the one the scene selects.
  EXPECT_TRUE(root->child(1)->child(1)->state().selected);
  EXPECT_EQ(root->child(2)->role(), QAccessible::AlertMessage);
  EXPECT_EQ(root->child(3)->role(), QAccessible::StatusBar);
  EXPECT_EQ(root->child(3)->text(QAccessible::Name), QString("3 files changed"));
}

}  // namespace
}  // namespace ulvo_gui
