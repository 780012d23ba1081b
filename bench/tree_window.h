#pragma once
// The Git client's main window on the test harness, as the benchmarks that drive it need it: the
// component library started, the shell's globals, no launch paths, the main window built at the
// first frame, and `act` to change its workspace; in the shell every such benchmark stands in.
//
//   ulvo_bench::BenchShell shell;
//   ulvo_bench::TreeWindow bench;
//   if (!bench.open({1200, 900}, ulvo_bench::TreeWindow::whole)) return 1;
//   bench.act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, dir, cx); });

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "apps/ulvo-tree/src/window/main_window.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "bench/harness.h"
#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/git_repo.h"

namespace ulvo_bench {

// The suite shell's fresh home and stand-in desktop, with the test git as the program's git: where
// every benchmark of the main window runs, made before the repository it reads.
class BenchShell : public ulvo_ui::testing::ShellFixture {
 public:
  BenchShell() { env.set("ULVO_GIT", ulvo_test::test_git()); }
};

class TreeWindow {
 public:
  // The view of the main window that the harness's window draws.
  using Shown = std::function<ulvo_gui::AnyView(ulvo_tree::tree::MainWindow&, ulvo_gui::App&)>;
  static ulvo_gui::AnyView whole(ulvo_tree::tree::MainWindow& main, ulvo_gui::App&) { return ulvo_gui::AnyView(main.root); }

  TreeWindow() = default;
  TreeWindow(const TreeWindow&) = delete;
  TreeWindow& operator=(const TreeWindow&) = delete;

  // Opens the window at `size`; false when the component library did not start.
  bool open(ulvo_gui::Size size, Shown shown) {
    if (!start_components(harness)) return false;
    ulvo_ui::testing::ShellFixture::install_globals(harness.app());
    // No launch paths: the window opens empty, as `./run` without arguments does.
    auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
    launch_ = std::move(sender);
    ulvo_ui::opening::set_asked(harness.app(), std::move(receiver));
    harness.open(
        [this, shown = std::move(shown)](ulvo_gui::Window& window, ulvo_gui::App& app) {
          main = ulvo_tree::tree::build_main_window(ulvo_platform::apps::App::UlvoTree, window, app);
          return shown(*main, app);
        },
        size);
    return true;
  }

  ulvo_gui::App& app() { return harness.app(); }
  ulvo_gui::Window& window() { return harness.window(); }

  // Changes the workspace, then runs what that started to its end.
  template <class F>
  void act(F fn) {
    main->tree.update(app(), [&](ulvo_tree::tree::Ruvo& state, ulvo_tree::tree::TreeContext& cx) { fn(state, cx); });
    harness.run_until_idle();
  }

  ulvo_gui::testing::WindowHarness harness;
  std::optional<ulvo_tree::tree::MainWindow> main;

 private:
  std::optional<ulvo_base::Sender<std::string>> launch_;
};

}  // namespace ulvo_bench
