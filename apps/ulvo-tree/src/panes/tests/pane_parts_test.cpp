// The details panes' layout and the Repository tab's button, drawn in a window and clicked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/window/main_window.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {
namespace {

namespace records = ulvo_components::data_display::records;
using ::testing::ElementsAre;
using ulvo_gui::ElementId;

// A remote's details as the places pane lays them out, under a row of two Repository tab
// buttons, in a window narrow enough for the pane's buttons to wrap.
class PaneWindow {
 public:
  PaneWindow()
      : w([this](ulvo_gui::Window&, ulvo_gui::App& app) { return build(app); }, {360, 320},
          [](ulvo_gui::App& app) { ulvo_ui::i18n::install_catalogs("en-US", app); }) {}

  RuvoClick record(std::string what) {
    return [this, what](Ruvo&, ulvo_gui::Window&, TreeContext&) { clicked.push_back(what); };
  }

  ulvo_gui::AnyElement build(ulvo_gui::App& app) {
    if (!tree) {
      tree = app.new_entity<Ruvo>([](TreeContext&) { return Ruvo{.git = std::string("not needed")}; });
    }
    ulvo_gui::AnyElement page;
    tree->update(app, [&](Ruvo&, TreeContext& cx) {
      auto side = ulvo_gui::div()
                      .flex()
                      .flex_row()
                      .child(side_action_button(cx.weak_entity(), "tree-reveal", ulvo_ui::i18n::tr(app, "tree.tool.reveal_folder"),
                                                record("reveal")))
                      .child(side_action_button(cx.weak_entity(), "tree-worktree-new",
                                                ulvo_ui::i18n::tr(app, "tree.worktree.open"), record("worktree")));
      auto rows = records::description_list_row_text(records::DescriptionList(), "URL",
                                                     "https://example.com/a.git\nhttps://example.com/b.git");
      rows = records::description_list_row_text(std::move(rows), "Push URL",
                                                "git@example.com:a.git");
      auto buttons = pane_stack({{"tree.net.fetch", false, record("fetch")},
                                 {"tree.tool.in_editor", false, record("editor")},
                                 {"tree.move.open", false, record("move")},
                                 {"tree.clean.open", true, record("clean")}},
                                cx);
      page = ulvo_gui::AnyElement(ulvo_gui::div()
                                      .flex()
                                      .flex_col()
                                      .size_full()
                                      .child(std::move(side))
                                      .child(ulvo_gui::div().flex_1().child(
                                          pane_title("origin", std::move(rows), std::move(buttons), cx))));
    });
    return page;
  }

  std::optional<ulvo_gui::Entity<Ruvo>> tree;
  std::vector<std::string> clicked;
  ulvo_components::testing::WidgetWindow w;
};

TEST(PanePartsTest, TheTitleRowsAndAWrappingButtonRowLayOutAndEachButtonActsOnTheWorkspace) {
  PaneWindow pane;
  pane.w.save("tree-places-pane");
  const auto title = pane.w.bounds("tree-place-title");
  const auto side = pane.w.bounds("tree-reveal");
  const auto fetch = pane.w.bounds("tree.net.fetch-button");
  const auto editor = pane.w.bounds("tree.tool.in_editor-button");
  const auto clean = pane.w.bounds("tree.clean.open-button");
  // 0.75 rem of padding around the pane, 0.75 rem between its parts, 0.5 rem between buttons.
  EXPECT_FLOAT_EQ(title.left(), 12);
  EXPECT_FLOAT_EQ(title.top(), side.bottom() + 12);
  EXPECT_FLOAT_EQ(fetch.left(), 12);
  EXPECT_FLOAT_EQ(editor.left(), fetch.right() + 8);
  EXPECT_FLOAT_EQ(editor.top(), fetch.top());
  // The wider two do not fit beside them: each wraps onto a line of its own.
  const auto move = pane.w.bounds("tree.move.open-button");
  EXPECT_FLOAT_EQ(move.top(), fetch.bottom() + 8);
  EXPECT_FLOAT_EQ(move.left(), 12);
  EXPECT_FLOAT_EQ(clean.top(), move.bottom() + 8);
  EXPECT_FLOAT_EQ(clean.left(), 12);
  // The Repository tab's buttons sit side by side, no wider than their labels need.
  EXPECT_FLOAT_EQ(pane.w.bounds("tree-worktree-new").left(), side.right());
  EXPECT_LT(side.size.width, 180);

  pane.w.input.click(ElementId("tree.net.fetch-button"));
  pane.w.input.click(ElementId("tree.clean.open-button"));
  pane.w.input.click(ElementId("tree-worktree-new"));
  pane.w.harness.run_until_idle();
  EXPECT_THAT(pane.clicked, ElementsAre("fetch", "clean", "worktree"));
}

}  // namespace
}  // namespace ulvo_tree::tree
