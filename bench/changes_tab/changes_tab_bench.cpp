// Figures of the Changes tab over a repository with 20,000 changed and 5,000 untracked files: an
// unchanged frame, the first frame after a status read in which one file moved to Staged, and
// the time from a click on a row's Stage button to the list showing that file under Staged
// (git's add and the status read that follows included). Frames are the best and the median of
// several rounds; the goal is each frame under 8 ms on one core.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/changes/changes_tab.h"
#include "apps/ulvo-tree/src/window/main_window.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "bench/tree_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace tree = ulvo_tree::tree;
using ulvo_components::git::changes::ChangeSection;

constexpr int kChanged = 20'000;
constexpr int kUntracked = 5'000;
constexpr int kRounds = 15;

// The sidebar's width, the tab filling it.
struct TabView {
  ulvo_gui::Entity<tree::Ruvo> ruvo;
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<TabView>& cx) {
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().child(ulvo_gui::div().w(ulvo_gui::px(360)).h_full().flex().flex_col().child(
        tree::render_changes_tab(ruvo, window, cx.app()))));
  }
};

std::string file_name(int i) { return fmt::format("src/part{}/file{:05}.txt", i / 500, i); }

bool listed(const tree::Ruvo& ruvo, ChangeSection section, const std::string& path) {
  const auto* status = std::get_if<ulvo_tree::status::WorkStatus>(&ruvo.repos.front().status);
  if (!status) return false;
  const auto lists = tree::change_sections(*status);
  for (const auto& entry : lists[static_cast<std::size_t>(section)])
    if (entry.path == path) return true;
  return false;
}

}  // namespace

int main() {
  ulvo_bench::BenchShell shell;
  ulvo_test::TestRepo repo;
  for (int i = 0; i < kChanged; ++i) repo.write(file_name(i), fmt::format("line {}\n", i));
  repo.commit_all("20,000 files");
  for (int i = 0; i < kChanged; ++i) repo.write(file_name(i), fmt::format("line {}\nchanged\n", i));
  for (int i = 0; i < kUntracked; ++i) repo.write(fmt::format("new/part{}/loose{:05}.txt", i / 500, i), "new\n");

  ulvo_gui::Entity<TabView> view;
  ulvo_bench::TreeWindow bench;
  if (!bench.open({1000, 800}, [&](tree::MainWindow& opened, ulvo_gui::App& app) {
        return ulvo_gui::AnyView(view = app.new_entity<TabView>(TabView{opened.tree}));
      }))
    return 1;
  auto& harness = bench.harness;
  auto& main = bench.main;
  auto& window = bench.window();
  ulvo_gui::testing::SimulatedInput input(harness);
  main->tree.update(harness.app(), [&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, repo.dir(), cx); });
  harness.run_until_idle();
  auto frame = [&] {
    window.draw();
    (void)harness.render();
  };
  frame();
  if (!listed(main->tree.read(harness.app()), ChangeSection::Unstaged, file_name(0))) {
    std::fprintf(stderr, "the status was not read\n");
    return 1;
  }

  std::vector<double> unchanged;
  for (int round = 0; round < kRounds * 2; ++round) {
    view.update(harness.app(), [](TabView&, ulvo_gui::Context<TabView>& cx) { cx.notify(); });
    unchanged.push_back(ulvo_test::best_ms(1, frame));
  }

  // A status in which one more file is staged, stored as a status read stores it; the copy is
  // made before the clock starts.
  std::vector<double> staged_frame;
  const auto first = std::get<ulvo_tree::status::WorkStatus>(main->tree.read(harness.app()).repos.front().status);
  for (int round = 0; round < kRounds; ++round) {
    auto next = first;
    auto& moved = std::get<ulvo_tree::status::Changed>(next.entries[static_cast<std::size_t>(round)].kind);
    moved = ulvo_tree::status::Changed{'M', '.'};
    main->tree.update(harness.app(), [&](tree::Ruvo& state, tree::TreeContext& cx) {
      state.repos.front().status = std::move(next);
      ++state.repos.front().status_reads;
      cx.notify();
    });
    staged_frame.push_back(ulvo_test::best_ms(1, frame));
  }
  main->tree.update(harness.app(), [&](tree::Ruvo& state, tree::TreeContext& cx) {
    state.repos.front().status = first;
    ++state.repos.front().status_reads;
    cx.notify();
  });
  frame();

  // The real road: the click, git's add, the status read, the frame that shows it.
  const std::string path = file_name(0);
  const auto start = std::chrono::steady_clock::now();
  input.click(ulvo_gui::element_id("stage-Unstaged-{}", path));
  harness.run_until_idle();
  frame();
  const double to_shown = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!listed(main->tree.read(harness.app()), ChangeSection::Staged, path)) {
    std::fprintf(stderr, "the staged file is not listed under Staged\n");
    return 1;
  }

  std::printf("Changes tab: %d changed and %d untracked files\n", kChanged, kUntracked);
  std::printf("unchanged frame:                 best %6.2f ms   median %6.2f ms (goal < 8 ms)\n",
              *std::min_element(unchanged.begin(), unchanged.end()), ulvo_test::median(unchanged));
  std::printf("frame after staging one file:    best %6.2f ms   median %6.2f ms (goal < 8 ms)\n",
              *std::min_element(staged_frame.begin(), staged_frame.end()), ulvo_test::median(staged_frame));
  std::printf("stage click to the file shown under Staged (git add and status read included): %8.1f ms\n", to_shown);
  return 0;
}
