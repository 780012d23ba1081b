// Opening a large repository in the main window, end to end, with History chosen before the open:
// a generated history of 50,000 commits over 5,000 files with 500 refs. From `open_folder` it
// prints the time to the first frame of the opened repository (its status bar's branch), to the
// first frame that shows History rows (the row of the newest commit in the History tab's list),
// and until nothing is left to run (no read, task or frame pending, the watcher standing), then
// the peak resident memory. Wall-clock times over the offscreen window, each new frame painted as
// a window would; the app's timers do not fire on their own, so nothing waits on them.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/ulvo-tree/src/window/main_window.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "bench/figures.h"
#include "components/src/assets.h"
#include "components/src/init.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/settings.h"
#include "tests/support/git_repo.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace tree = ulvo_tree::tree;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  ulvo_test::TempDir home;
  ulvo_test::ScopedEnv env;
  env.set("HOME", (home / "home").string());
  env.set("XDG_DATA_HOME", (home / "data").string());
  env.set("XDG_CONFIG_HOME", (home / "config").string());
  env.set("ULVO_GIT", ulvo_test::test_git());

  // A folder given on the command line keeps the generated repository for the next run, which
  // takes minutes to make.
  std::optional<ulvo_test::TestRepo> kept;
  if (argc > 1) kept.emplace(std::filesystem::path(argv[1]), ulvo_test::RepoOptions{});
  ulvo_test::TestRepo temporary;
  const ulvo_test::TestRepo& repo = kept ? *kept : temporary;
  const std::filesystem::path made_mark = repo / ".git" / "bench-generated";
  if (std::filesystem::exists(made_mark)) {
    std::printf("reusing the 50,000 commits, 5,000 files and 500 refs in %s\n", repo.dir().c_str());
  } else {
    const auto made = Clock::now();
    ulvo_test::generate_history(repo, {.commits = 50000, .merge_every = 10, .files = 5000, .branches = 250, .tags = 250});
    std::printf("generated 50,000 commits, 5,000 files, 500 refs in %.1f s\n", ms_since(made) / 1000);
    if (kept) repo.write(".git/bench-generated", "");
  }

  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::App& app = harness.app();
  ulvo_gui::set_asset_source(app, std::make_shared<ulvo_components::Assets>());
  if (auto status = ulvo_components::components_init(app); !status.ok()) {
    std::fprintf(stderr, "the components did not start: %s\n", status.error().chain().c_str());
    return 1;
  }
  ulvo_components::theme::theme_init(app);
  app.set_global(ulvo_ui::settings::Current{});
  ulvo_ui::i18n::install_catalogs("en-US", app);
  // No launch paths: the window opens empty, as `./run` without arguments does.
  auto [launch_sender, launch_paths] = ulvo_base::unbounded_channel<std::string>();
  ulvo_ui::opening::set_asked(app, std::move(launch_paths));
  std::optional<tree::MainWindow> main;
  harness.open(ulvo_gui::WindowOptions{}, [&](ulvo_gui::Window& window, ulvo_gui::App& owner) {
    main = tree::build_main_window(ulvo_platform::apps::App::UlvoTree, window, owner);
    return ulvo_gui::AnyView(main->root);
  });
  harness.run_until_idle();
  main->tree.update(app, [](tree::Ruvo& state, tree::TreeContext& cx) {
    state.side_tab = tree::SideTab::History;
    cx.notify();
  });
  harness.run_until_idle();
  ulvo_bench::reset_peak_memory();

  const auto start = Clock::now();
  main->tree.update(app, [&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, repo.dir(), cx); });
  // The list is drawn while its first page is still read; its top row only once commits came.
  auto top_row_drawn = [&] {
    const tree::Ruvo& state = main->tree.read(app);
    if (state.repos.empty() || state.repos[0].history->commit_items.empty()) return false;
    const tree::OpenRepo& opened = state.repos[0];
    const ulvo_gui::ElementId list("tree-log", static_cast<std::int64_t>(opened.id));
    return harness.bounds(ulvo_gui::ElementId(list, ulvo_gui::ElementId(opened.history->commit_items[0].hash.view()))).has_value();
  };
  std::optional<double> first_rows, first_frame;
  std::uint64_t painted = harness.window().frame_count();
  // Posted work a step at a time, each new frame painted, until History rows stand or nothing is
  // left to run without them.
  for (bool quiet = false; !first_rows;) {
    const bool ran = app.scheduler()->run_posted();
    if (harness.window().frame_count() != painted) {
      painted = harness.window().frame_count();
      (void)harness.render();
      if (!first_frame && harness.bounds("tree-branch")) first_frame = ms_since(start);
      if (top_row_drawn()) first_rows = ms_since(start);
    }
    if (ran) {
      quiet = false;
    } else if (app.scheduler()->background_in_flight() > 0) {
      app.scheduler()->wait_for_posted_or_background_idle();
    } else if (quiet) {
      break;  // a job may post just before it ends: idle only when a second look finds nothing
    } else {
      quiet = true;
    }
  }
  harness.run_until_idle();
  const double idle = ms_since(start);
  const tree::Ruvo& opened = main->tree.read(app);
  if (opened.repos.size() != 1 || !opened.repos[0].watcher || opened.repos[0].history->history_loading) {
    std::fprintf(stderr, "at idle the repository is not open with its watcher and its History read\n");
    return 1;
  }
  if (first_rows) {
    std::printf("open_folder to the first frame with History rows  %8.1f ms\n", *first_rows);
  } else {
    std::printf("open_folder to the first frame with History rows  (no History list drawn)\n");
  }
  if (first_frame) std::printf("open_folder to the opened repository's first frame %8.1f ms\n", *first_frame);
  std::printf("open_folder to idle                               %8.1f ms   goal: at most 500 ms\n", idle);
  std::printf("peak resident memory                              %8.1f MiB  goal: at most 150 MB\n",
              ulvo_bench::peak_memory_mib());
  return 0;
}
