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

#include "apps/ulvo-tree/src/opening.h"
#include "apps/ulvo-tree/src/seam.h"
#include "apps/ulvo-tree/src/tests/git_run_log.h"
#include "apps/ulvo-tree/src/tree.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree::testing {

namespace fs = std::filesystem;

using TabBody = ulvo_gui::AnyElement (*)(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&);
using PaneBody = std::function<ulvo_gui::AnyElement(Ruvo&, ulvo_gui::Window&, TreeContext&)>;

class SideWindow : public ::testing::Test, public ulvo_ui::testing::ShellFixture {
 public:
  SideWindow() {
    ulvo_ui::commands::declare_office_actions();
    ulvo_test::write_fake_git(dir / "git" / "git",
                              "echo \"$*\" >> '" + git_log.string() + "'\nexec '" + ulvo_test::test_git() + "' \"$@\"\n");
    env.set("ULVO_GIT", (dir / "git" / "git").string());
  }

  // Opens the window showing `tab` beside `pane`, and the repository, and lets its first status
  // read finish.
  void open(const fs::path& repo, TabBody tab, PaneBody pane, ulvo_gui::Size size = {900, 640}) {
    w.emplace(
        [this, tab, pane](ulvo_gui::Window& window, ulvo_gui::App& app) {
          if (!main) main = build_main_window(ulvo_platform::apps::App::UlvoTree, window, app);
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
        size,
        [this](ulvo_gui::App& app) {
          install_globals(app);
          auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
          ulvo_ui::opening::set_asked(app, std::move(receiver));
          later = std::make_shared<ulvo_ui::opening::PathSender>(std::move(sender));
          desktop = ulvo_gui::testing::install_fake_desktop(app);
        });
    settle();
    act([&](Ruvo& state, TreeContext& cx) { open_folder(state, repo, cx); });
  }

  void settle() {
    w->harness.run_until_idle();
    w->redraw();
  }
  template <class F>
  void act(F fn) {
    main->tree.update(app(), [&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
    settle();
  }
  ulvo_gui::App& app() { return w->app(); }
  const Ruvo& tree() { return main->tree.read(app()); }
  const OpenRepo& current() {
    static const OpenRepo none;
    const OpenRepo* repo = find_repo(tree(), tree().current.value_or(0));
    if (!repo) ADD_FAILURE() << "no repository is current";
    return repo ? *repo : none;
  }
  void click(ulvo_gui::ElementId id) {
    w->input.click(id);
    settle();
  }
  bool drawn(ulvo_gui::ElementId id) { return w->harness.bounds(id).has_value(); }
  const ulvo_gui::AccessibleNode* named(std::string_view name) { return w->accessible_named(name); }
  std::vector<std::string> runs(std::string_view prefix) {
    return run_log_.runs_where([&](std::string_view run) { return run.starts_with(prefix); });
  }
  void forget_runs() { run_log_.forget(); }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& entry : main->root.read(app()).toaster.read(app()).entries) out.push_back(entry.toast.message);
    return out;
  }

  fs::path git_log = dir / "git.log";
  std::optional<ulvo_components::testing::WidgetWindow> w;
  std::optional<MainWindow> main;
  std::shared_ptr<ulvo_ui::opening::PathSender> later;
  std::shared_ptr<ulvo_gui::testing::FakeDesktop> desktop;

 private:
  GitRunLog run_log_{git_log};
};

}  // namespace ulvo_tree::tree::testing
