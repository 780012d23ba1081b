#pragma once
// A sidebar tab beside its pane over real repositories: the workspace of a main window whose only
// content is one tab body (left) and the pane it drives (right), a git that logs every run it is
// asked for, and the helpers the tab tests share.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/tests/main_window_fixture.h"

namespace ulvo_tree::tree::testing {

using TabBody = ulvo_gui::AnyElement (*)(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&);
using PaneBody = std::function<ulvo_gui::AnyElement(Ruvo&, ulvo_gui::Window&, TreeContext&)>;

class SideWindow : public MainWindowFixture {
 public:
  // Opens the window showing `tab` beside `pane`, and the repository, and lets its first status
  // read finish.
  void open(const fs::path& repo, TabBody tab, PaneBody pane, ulvo_gui::Size size = {900, 640}) {
    open_drawing(
        repo,
        [this, tab, pane](ulvo_gui::Window& window, ulvo_gui::App& app) {
          ulvo_gui::AnyElement left = tab(main->tree, window, app);
          ulvo_gui::AnyElement right = ulvo_gui::div();
          if (pane) main->tree.update(app, [&](Ruvo& state, TreeContext& cx) { right = pane(state, window, cx); });
          return ulvo_gui::AnyElement(
              ulvo_gui::div()
                  .size_full()
                  .flex()
                  .flex_row()
                  .child(ulvo_gui::div().w(ulvo_gui::px(360)).h_full().flex().flex_col().child(std::move(left)))
                  .child(ulvo_gui::div().flex_1().h_full().flex().flex_col().child(std::move(right))));
        },
        size);
  }

  void click(ulvo_gui::ElementId id) {
    w->input.click(id);
    settle();
  }
  const ulvo_gui::AccessibleNode* named(std::string_view name) { return w->accessible_named(name); }
};

}  // namespace ulvo_tree::tree::testing
