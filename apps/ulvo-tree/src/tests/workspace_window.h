#pragma once
// The workspace in its main window for tests, over real repositories in temporary folders and a
// git that logs every run it is asked for and can be slowed per command.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/dialogs/ask_contents.h"
#include "apps/ulvo-tree/src/tests/git_run_log.h"
#include "apps/ulvo-tree/src/window/main_window.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {

namespace fs = std::filesystem;

inline fs::path real(const fs::path& path) { return fs::canonical(path); }

// Whether any process of the group `group` is still alive (zombies do not count).
inline bool group_alive(pid_t group) {
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator("/proc", failed)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (command) state parent group ...": the command may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0, member_of = 0;
    if (fields >> state >> parent >> member_of && member_of == group && state != 'Z') return true;
  }
  return false;
}

class Workspace : public ulvo_ui::testing::ShellFixture {
 public:
  Workspace() {
    ulvo_ui::commands::declare_office_actions();
    // Logs every run; a run whose command has a file under slow/ first says where it runs and
    // sleeps that many seconds, and one with a file under late/ sleeps after git has ended.
    const std::string slow = fmt::format("'{}/'\"$1\"", (dir / "slow").string());
    const std::string late = fmt::format("'{}/'\"$1\"", (dir / "late").string());
    ulvo_test::write_fake_git(
        dir / "git" / "git",
        fmt::format("echo \"$*\" >> '{log}'\n"
                    "if [ -e {slow} ]; then echo \"$1 in $(pwd)\" >&2; sleep \"$(cat {slow})\"; fi\n"
                    "if [ -e {late} ]; then {git} \"$@\"; ended=$?; sleep \"$(cat {late})\"; exit $ended; fi\n"
                    "exec {git} \"$@\"\n",
                    fmt::arg("log", git_log.string()), fmt::arg("slow", slow), fmt::arg("late", late),
                    fmt::arg("git", fmt::format("'{}'", ulvo_test::test_git()))));
    env.set("ULVO_GIT", (dir / "git" / "git").string());
  }

  // Opens the main window with these launch paths and lets everything it started finish.
  void open(std::vector<std::string> launch = {}) {
    w.emplace(
        [this](ulvo_gui::Window& window, ulvo_gui::App& app) {
          if (!main) main = build_main_window(ulvo_platform::apps::App::UlvoTree, window, app);
          if (content) return content(*main, window, app);
          if (!draw_dialogs) return ulvo_gui::AnyElement(ulvo_gui::view(main->root));
          const auto& theme = app.global<ulvo_components::theme::Theme>();
          auto root = ulvo_gui::div().size_full().bg(theme.palette.bg).text_color(theme.palette.fg).font_family(theme.ui_font);
          main->tree.update(app, [&](Ruvo& state, TreeContext& cx) {
            if (auto dialog = render_ask(state, window, cx)) root = std::move(root).child(std::move(dialog));
          });
          return ulvo_gui::AnyElement(std::move(root));
        },
        size,
        [this, launch](ulvo_gui::App& app) {
          install_globals(app);
          auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
          for (const auto& path : launch) (void)sender.send(path);
          ulvo_ui::opening::set_asked(app, std::move(receiver));
          later = std::make_shared<ulvo_ui::opening::PathSender>(std::move(sender));
          desktop = ulvo_gui::testing::install_fake_desktop(app);
          if (office_keys) ulvo_ui::commands::bind_office_keys(app);
        },
        patience);
    settle();
  }
  // Set before `open`: the window's size.
  ulvo_gui::Size size{1100, 720};
  // Set before `open`: how long the window's first frame and every settle wait for background
  // work before they return with it still in flight; none waits for its end.
  std::optional<std::chrono::milliseconds> patience;
  // Set before `open`: the suite's key bindings (the file commands, the palette, quitting, …).
  bool office_keys = true;
  // Each settle draws the window anew, for a test that reads what the content drew.
  bool redraw_each_settle = false;

  // Runs what is pending; with the dialogs drawn, draws the window as it now stands.
  void settle() {
    w->harness.run_until_idle();
    if (draw_dialogs || redraw_each_settle) w->redraw();
  }
  // Gives the watcher's thread real time to hand the kernel's events to its loop.
  void let_events_arrive() {
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
    }
  }
  // Runs of git's `command` sleep `seconds` before git starts (slow) or after it ended (late).
  void slow(const std::string& command, double seconds) { ulvo_test::write_file(dir / "slow" / command, std::to_string(seconds)); }
  void late(const std::string& command, double seconds) { ulvo_test::write_file(dir / "late" / command, std::to_string(seconds)); }
  // Settles in real time until `done` holds (long runs end on threads of their own); false after
  // half a minute.
  template <class F>
  bool wait_until(F done) {
    for (int i = 0; i < 3000; ++i) {
      settle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void advance_ms(std::int64_t ms) {
    w->harness.advance_ms(ms);
    settle();
  }
  ulvo_gui::App& app() { return w->app(); }
  const Ruvo& tree() { return main->tree.read(app()); }
  template <class F>
  void act(F fn) {
    main->tree.update(app(), [&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
    settle();
  }
  void open_path(const fs::path& path) {
    act([&](Ruvo& state, TreeContext& cx) { open_folder(state, path, cx); });
  }
  // The work trees of the tabs, in tab order.
  std::vector<fs::path> tabs() {
    std::vector<fs::path> out;
    for (const auto& repo : tree().repos) out.push_back(repo.paths.work_tree);
    return out;
  }
  const OpenRepo& current() {
    const OpenRepo* repo = find_repo(tree(), tree().current.value_or(0));
    if (!repo) ADD_FAILURE() << "no repository is current";
    static const OpenRepo none;
    return repo ? *repo : none;
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    const auto& root = main->root.read(app());
    for (const auto& entry : root.toaster.read(app()).entries) out.push_back(entry.toast.message);
    return out;
  }
  // The git runs asked for since the last look whose arguments start with `prefix`.
  std::vector<std::string> runs(std::string_view prefix) {
    return run_log_.runs_where([&](std::string_view run) { return run.starts_with(prefix); });
  }
  void forget_runs() { run_log_.forget(); }
  bool drawn(ulvo_gui::ElementId id) { return w->harness.bounds(id).has_value(); }
  fs::path recent_file() const { return dir / "data" / "UlvoOffice" / "ulvo-tree" / "recent.json"; }

  // What the window draws instead of the root view (a pane or the sidebar alone), when set
  // before `open`.
  std::function<ulvo_gui::AnyElement(const MainWindow&, ulvo_gui::Window&, ulvo_gui::App&)> content;
  fs::path git_log = dir / "git.log";
  // Draws only the standing dialog, over an empty page, as the main window lays it over its
  // content; set before `open`.
  bool draw_dialogs = false;
  std::optional<ulvo_components::testing::WidgetWindow> w;
  std::optional<MainWindow> main;
  std::shared_ptr<ulvo_ui::opening::PathSender> later;
  std::shared_ptr<ulvo_gui::testing::FakeDesktop> desktop;

 protected:
  GitRunLog run_log_{git_log};
};

}  // namespace ulvo_tree::tree
