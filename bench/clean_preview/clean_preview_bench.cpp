// Figures of the clean preview over 102,000 untracked paths (100,000 files in 1,000 folders and
// 2,000 at the top): Clean Untracked Files… to the dialog's first frame (git's dry run
// included), the frame of a repaint, frames while the wheel scrolls the list, the peak memory of
// the process, and then the clean itself: its button to the end of the job (the check that
// every file is as the question showed it, git's clean and the removal of the folders).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/workspace/changes/recovering.h"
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
namespace recovering = ulvo_tree::recovering;
using Clock = std::chrono::steady_clock;
using ulvo_test::ms_since;

}  // namespace

int main() {
  ulvo_bench::BenchShell shell;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  for (int folder = 0; folder < 1000; ++folder) {
    const auto dir = repo.dir() / fmt::format("pkg{}", folder);
    std::filesystem::create_directories(dir);
    for (int file = 0; file < 100; ++file) std::ofstream(dir / fmt::format("f{}.js", file)) << "x\n";
  }
  for (int file = 0; file < 2000; ++file) std::ofstream(repo.dir() / fmt::format("top{}.txt", file)) << "x\n";

  ulvo_bench::TreeWindow bench;
  if (!bench.open({1200, 900}, ulvo_bench::TreeWindow::whole)) return 1;
  auto& harness = bench.harness;
  auto& main = bench.main;
  ulvo_gui::App& app = harness.app();
  auto act = [&](auto fn) { bench.act(fn); };
  act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, repo.dir(), cx); });
  (void)harness.render();
  ulvo_bench::reset_peak_memory();

  const auto start = Clock::now();
  act([](tree::Ruvo& state, tree::TreeContext& cx) { recovering::open_clean(state, cx); });
  (void)harness.render();
  const double open_ms = ms_since(start);
  const auto& ask = main->tree.read(app).ask;
  const auto* clean = ask ? std::get_if<ulvo_tree::asks::Clean>(&*ask) : nullptr;
  const auto* preview = clean ? std::get_if<ulvo_tree::recover::CleanPreview>(&clean->state) : nullptr;
  if (!preview) {
    std::fprintf(stderr, "the clean preview was not read\n");
    return 1;
  }
  const std::size_t paths = recovering::clean_rows(*preview).size();
  const auto again = Clock::now();
  harness.window().refresh();
  (void)harness.render();
  const double repaint_ms = ms_since(again);

  ulvo_gui::testing::SimulatedInput input(harness);
  const auto list = harness.bounds("tree-clean-paths");
  const ulvo_gui::Point at = list ? list->center() : ulvo_gui::Point{600, 450};
  std::vector<double> frames;
  for (int i = 0; i < 40; ++i) {
    const auto step = Clock::now();
    input.wheel(at, {0, 2000});
    frames.push_back(ms_since(step));
  }
  std::printf("clean preview of %zu paths: Clean Untracked Files… to the first frame (git's dry run included) %.1f ms; "
              "a repaint %.2f ms\n",
              paths, open_ms, repaint_ms);
  std::printf("40 wheel steps over the list: median %.2f ms, slowest %.2f ms\n", ulvo_test::median(frames),
              *std::max_element(frames.begin(), frames.end()));
  std::printf("peak memory over the preview and the scrolling: %.1f MiB\n", ulvo_bench::peak_memory_mib());

  const auto cleaning = Clock::now();
  act([](tree::Ruvo& state, tree::TreeContext& cx) { recovering::delete_cleaned(state, cx); });
  const double clean_ms = ms_since(cleaning);
  if (std::filesystem::exists(repo.dir() / "pkg0") || std::filesystem::exists(repo.dir() / "top0.txt")) {
    std::fprintf(stderr, "the clean left the untracked files in place\n");
    return 1;
  }
  std::printf("the clean of %zu paths: its button to the end of the job %.1f ms\n", paths, clean_ms);
  return 0;
}
