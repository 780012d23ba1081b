// Figures of a repository with 20,000 refs (10,000 branches and 10,000 tags, 6,000 of them spread
// over 2,000 commits and the rest on the newest)
// in the sidebar: opening the History tab and then the Branches tab (the tab chosen, its reads
// and its first frame), the frames of wheel steps through the Branches tab's lists, and the peak
// memory of the process over all of it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "bench/figures.h"
#include "bench/tree_window.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace tree = ulvo_tree::tree;
using Clock = std::chrono::steady_clock;
using ulvo_test::ms_since;

}  // namespace

int main() {
  ulvo_bench::BenchShell shell;
  ulvo_test::TestRepo repo;
  // 1,000 branches and 5,000 tags spread over the history, the rest on the newest commit, as a
  // loop of `git branch` and `git tag` would leave them.
  ulvo_test::generate_history(repo, {.commits = 2000, .merge_every = 10, .files = 50, .branches = 1000, .tags = 5000});
  const std::string head = repo.git_line({"rev-parse", "main"});
  std::string creates;
  for (int i = 0; i < 9000; ++i) creates += fmt::format("create refs/heads/here-{} {}\n", i, head);
  for (int i = 0; i < 5000; ++i) creates += fmt::format("create refs/tags/here-{} {}\n", i, head);
  repo.git({"update-ref", "--stdin"}, creates);

  ulvo_bench::TreeWindow bench;
  if (!bench.open({420, 1000}, [](tree::MainWindow& opened, ulvo_gui::App& app) {
        return ulvo_gui::AnyView(opened.tree.read(app).changes);
      }))
    return 1;
  auto& harness = bench.harness;
  auto act = [&](auto fn) { bench.act(fn); };
  act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, repo.dir(), cx); });
  (void)harness.render();
  ulvo_bench::reset_peak_memory();

  // A tab's opening: chosen, its reads run to the end, and the frame after them; then the
  // frame of a repaint with nothing changed.
  auto open_tab = [&](tree::SideTab tab, const char* name) {
    const auto start = Clock::now();
    act([tab](tree::Ruvo& state, tree::TreeContext& cx) { tree::select_side_tab(state, tab, cx); });
    (void)harness.render();
    const double open_ms = ms_since(start);
    const auto again = Clock::now();
    harness.window().refresh();
    (void)harness.render();
    std::printf("%-9s tab with 20000 refs: opened (reads and first frame) %.1f ms; a repaint %.2f ms\n", name, open_ms,
                ms_since(again));
  };
  open_tab(tree::SideTab::History, "History");
  open_tab(tree::SideTab::Branches, "Branches");

  ulvo_gui::testing::SimulatedInput input(harness);
  const ulvo_gui::Point middle{210, 600};
  std::vector<double> frames;
  for (int i = 0; i < 40; ++i) {
    const auto start = Clock::now();
    input.wheel(middle, {0, 400});
    frames.push_back(ms_since(start));
  }
  std::printf("Branches tab, 40 wheel steps: median %.2f ms, slowest %.2f ms (goal: every frame < 16 ms)\n",
              ulvo_test::median(frames), *std::max_element(frames.begin(), frames.end()));
  std::printf("peak memory over the opening and the scrolling: %.1f MiB (goal < 300 MB)\n", ulvo_bench::peak_memory_mib());
  return 0;
}
