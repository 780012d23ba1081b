#pragma once
// The workspace of a main window over real repositories in temporary folders, whose content is
// only what a test draws, with a git that logs every run it is asked for. The base of the pane and
// tab fixtures:
//
//   open_drawing(repo, [this](Window& window, App& app) { return pane_of(main->tree, window, app); });
//   act([](Ruvo& state, TreeContext& cx) { ... });

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/tests/git_run_log.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/seam.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree::testing {

namespace fs = std::filesystem;

class MainWindowFixture : public ::testing::Test, public ulvo_ui::testing::ShellFixture {
 public:
  using Drawing = std::function<ulvo_gui::AnyElement(ulvo_gui::Window&, ulvo_gui::App&)>;

  MainWindowFixture() {
    ulvo_ui::commands::declare_office_actions();
    ulvo_test::write_fake_git(dir / "git" / "git",
                              "echo \"$*\" >> '" + git_log.string() + "'\nexec '" + ulvo_test::test_git() + "' \"$@\"\n");
    env.set("ULVO_GIT", (dir / "git" / "git").string());
  }

  // Opens the window drawing `drawing` once the main window's workspace stands, then the
  // repository, and lets its first status read finish.
  void open_drawing(const fs::path& repo, Drawing drawing, ulvo_gui::Size size) {
    w.emplace(
        [this, drawing = std::move(drawing)](ulvo_gui::Window& window, ulvo_gui::App& app) {
          if (!main) main = build_main_window(ulvo_platform::apps::App::UlvoTree, window, app);
          return drawing(window, app);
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

  // Runs what is pending and draws the window as it now stands.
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
  bool drawn(ulvo_gui::ElementId id) { return w->harness.bounds(id).has_value(); }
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

 protected:
  GitRunLog run_log_{git_log};
};

}  // namespace ulvo_tree::tree::testing
