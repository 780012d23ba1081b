// Frames of the two panes whose data can be far larger than a screen, in the whole main window
// over real repositories: the History tab's commit pane showing a commit that touches 20,000
// files while the wheel scrolls down its file list, and the conflict view of a real merge
// conflict in a file of 100,000 lines while the wheel scrolls down its merge rows, once for one
// conflict over the whole file and once for 10,000 conflicts spread through it. The goal is
// every frame under 8 ms.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "bench/frames_shown.h"
#include "bench/tree_window.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"

namespace {

namespace tree = ulvo_tree::tree;

constexpr int kTouched = 20'000;
constexpr int kLines = 100'000;
constexpr int kSteps = 400;
constexpr const char* kGoal = "every frame < 8 ms";

// A file of `kLines` lines in which every `every`-th line reads "{word} {n}" and the others stay
// as the base has them.
std::string lines(const std::string& word, int every) {
  std::string text;
  for (int i = 0; i < kLines; ++i) text += i % every == 0 ? fmt::format("{} {}\n", word, i) : fmt::format("base {}\n", i);
  return text;
}

}  // namespace

int main() {
  ulvo_bench::BenchShell shell;
  ulvo_test::TestRepo repo;
  // whole.txt differs on every line between the sides (one conflict of the whole file);
  // spread.txt on every tenth (nine lines apart, git keeps them as 10,000 conflicts).
  repo.write("whole.txt", lines("base", 1));
  repo.write("spread.txt", lines("base", 1));
  repo.commit_all("base");
  repo.branch("topic");
  repo.write("whole.txt", lines("ours", 1));
  repo.write("spread.txt", lines("ours", 10));
  repo.commit_all("ours");
  for (int i = 0; i < kTouched; ++i) repo.write(fmt::format("many/part{}/file{:05}.txt", i / 500, i), fmt::format("{}\n", i));
  const std::string wide = repo.commit_all("20,000 files");
  repo.checkout("topic");
  repo.write("whole.txt", lines("theirs", 1));
  repo.write("spread.txt", lines("theirs", 10));
  repo.commit_all("theirs");
  repo.checkout("main");
  if (repo.merge("topic")) {
    std::fprintf(stderr, "the merge of topic into main did not conflict\n");
    return 1;
  }

  ulvo_bench::TreeWindow bench;
  if (!bench.open({1400, 900}, ulvo_bench::TreeWindow::whole)) return 1;
  auto& harness = bench.harness;
  auto& main = bench.main;
  ulvo_gui::App& app = harness.app();
  auto act = [&](auto fn) {
    bench.act(fn);
    (void)harness.render();
  };
  act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, repo.dir(), cx); });
  const tree::Ruvo& state = main->tree.read(app);
  const auto repo_id = *state.current;

  // A few steps down and back to the top first, so that the timed frames draw no glyph the
  // first time.
  auto scroll = [&](ulvo_gui::ElementId over, float step, const std::string& what) {
    const auto bounds = harness.bounds(over);
    if (!bounds) {
      std::fprintf(stderr, "%s: nothing to scroll is drawn\n", what.c_str());
      return false;
    }
    ulvo_gui::testing::SimulatedInput input(harness);
    const ulvo_gui::Point at = bounds->center();
    for (int i = 0; i < 20; ++i) input.wheel(at, {0, step});
    input.wheel(at, {0, -1e9f});
    ulvo_bench::print_frames(what.c_str(), ulvo_bench::wheel_frames(harness, at, step, kSteps), kGoal);
    return true;
  };

  // The commit pane: the touched files' rows are about 2.5 rem high, so the steps reach the end.
  act([](tree::Ruvo& s, tree::TreeContext& cx) { tree::select_side_tab(s, tree::SideTab::History, cx); });
  act([&](tree::Ruvo& s, tree::TreeContext& cx) { tree::load_commit_details(s, tree::DetailsKind::Commit, wide, cx); });
  const auto& view = tree::commit_view_of(*tree::find_repo(state, repo_id), tree::DetailsKind::Commit);
  const auto* details = view.details ? std::get_if<ulvo_tree::look::CommitDetails>(&*view.details) : nullptr;
  if (!details || details->files.size() != kTouched) {
    std::fprintf(stderr, "the commit's %d touched files were not read\n", kTouched);
    return 1;
  }
  if (!scroll(ulvo_gui::ElementId("tree-touched", 0), kTouched * 40.0f / kSteps,
              fmt::format("commit pane, a commit of {} files, scrolling its file list", kTouched)))
    return 1;

  // The conflict view of each file: merge rows are about 24 px high, so the steps cover most of
  // the file and each of them moves the view.
  act([](tree::Ruvo& s, tree::TreeContext& cx) { tree::select_side_tab(s, tree::SideTab::Changes, cx); });
  for (const char* path : {"whole.txt", "spread.txt"}) {
    act([&](tree::Ruvo& s, tree::TreeContext& cx) {
      tree::show_change(s, repo_id, path, ulvo_tree::diff::ChangeKind::Conflicted, cx);
    });
    if (!state.shown->merge) {
      std::fprintf(stderr, "%s: no merge view was read\n", path);
      return 1;
    }
    const std::size_t chunks = state.shown->merge->chunks ? state.shown->merge->chunks->size() : 0;
    if (!scroll(ulvo_gui::element_id("tree-merge-{}", path), kLines * 20.0f / kSteps,
                fmt::format("conflict view, {} ({} lines, {} conflicts, {} chunks), scrolling its merge rows", path,
                            kLines, state.shown->merge->choices.size(), chunks)))
      return 1;
  }
  return 0;
}
