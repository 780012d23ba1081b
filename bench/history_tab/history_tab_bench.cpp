// Figures of the sidebar's History tab over the 100,000 commits of a generated repository, read
// page by page from one git run as the tab reads them: the 50th and last page (its background
// read, and its append on the UI thread), frames while the wheel scrolls through the whole
// loaded list with its graph, and a message search from `apply_search` to the first page drawn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "bench/frames_shown.h"
#include "bench/tree_window.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace text = ulvo_components::forms::text;
namespace tree = ulvo_tree::tree;
namespace hist = ulvo_tree::hist;
using Clock = std::chrono::steady_clock;

using ulvo_test::ms_since;

}  // namespace

int main() {
  ulvo_bench::BenchShell shell;
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 100000, .merge_every = 10, .files = 200, .branches = 8, .tags = 50});

  ulvo_bench::TreeWindow bench;
  if (!bench.open({420, 1000}, [](tree::MainWindow& opened, ulvo_gui::App& app) {
        return ulvo_gui::AnyView(opened.tree.read(app).changes);
      }))
    return 1;
  auto& harness = bench.harness;
  auto& main = bench.main;
  ulvo_gui::App& app = harness.app();
  auto act = [&](auto fn) { bench.act(fn); };
  act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, repo.dir(), cx); });
  act([](tree::Ruvo& state, tree::TreeContext& cx) { tree::select_side_tab(state, tree::SideTab::History, cx); });
  const tree::Ruvo& state = main->tree.read(app);
  const auto repo_id = *state.current;
  const auto loaded = [&] { return tree::find_repo(state, repo_id)->history->commit_items.size(); };

  // Pages 2 to 49 as the list asks for them; page 50 in its two halves, each timed.
  while (loaded() < 49 * ulvo_tree::hist::kHistoryPageSize) {
    act([&](tree::Ruvo& s, tree::TreeContext& cx) { hist::load_history(s, repo_id, false, cx); });
  }
  const auto* git = tree::git_program(state);
  const auto* open = tree::find_repo(state, repo_id);
  auto began = Clock::now();
  ulvo_tree::ReadResult<hist::HistoryPage> page = hist::read_history_page(
      *git, open->paths.work_tree, open->history->history_run.get(), 0, ulvo_tree::hist::kHistoryPageSize, open->history->graph_layout);
  const double background_ms = ms_since(began);
  double apply_ms = 0;
  act([&](tree::Ruvo& s, tree::TreeContext& cx) {
    tree::OpenRepo* target = tree::find_repo(s, repo_id);
    const auto request = ++target->history->history_request;
    target->history->history_loading = true;
    const auto start = Clock::now();
    hist::finish_history_page(s, repo_id, request, false, std::move(page), cx);
    apply_ms = ms_since(start);
  });
  std::printf("page 50 of the History (%zu commits loaded, graph %zu lanes wide): read, rows and lanes in the "
              "background %.1f ms; appended on the UI thread %.3f ms\n",
              loaded(), tree::find_repo(state, repo_id)->history->graph_layout.graph().width(), background_ms, apply_ms);

  // Scrolling the tab through the whole list: every frame drawn while the wheel turns, built, laid
  // out, prepared, painted and shown, timed from its start to the line the window logs once it is
  // shown (the frame drawn after a page lands among them). The reads that rows near the end ask
  // for run in the background meanwhile and are no frame's time.
  ulvo_gui::testing::SimulatedInput input(harness);
  const ulvo_gui::Point middle{210, 600};
  const float step = static_cast<float>(loaded()) * 32.0f / 400.0f;
  for (int i = 0; i < 20; ++i) input.wheel(middle, {0, step});
  input.wheel(middle, {0, -1e9f});
  ulvo_bench::print_frames(
      ("History tab over " + std::to_string(loaded()) + " loaded commits, scrolling").c_str(),
      ulvo_bench::wheel_frames(harness, middle, step, 400), "median < 4 ms, every frame < 16 ms");

  // A message search: the query set, `apply_search`, the background read, the first page drawn.
  for (const char* query : {"side work 99999", "merge side"}) {
    std::vector<double> rounds;
    std::size_t found = 0;
    for (int round = 0; round < 5; ++round) {
      act([&](tree::Ruvo& s, tree::TreeContext& cx) {
        s.search_input.update(cx.app(), [&](text::TextInput& input_box, text::TextInputContext& icx) {
          text::text_input_set_text(input_box, query, icx);
        });
      });
      const auto start = Clock::now();
      act([](tree::Ruvo& s, tree::TreeContext& cx) {
        s.search_mode = ulvo_tree::hist::FindMode::Message;
        hist::apply_search(s, cx);
      });
      (void)harness.render();
      rounds.push_back(ms_since(start));
      found = loaded();
      // Emptying the box brings the plain History back, as the user's × does.
      act([](tree::Ruvo& s, tree::TreeContext& cx) {
        s.search_input.update(cx.app(), [](text::TextInput& input_box, text::TextInputContext& icx) {
          text::text_input_set_text(input_box, "", icx);
        });
      });
    }
    std::printf("message search \"%s\" over 100000 commits (%zu found on the first page), apply_search to the first "
                "page drawn: median %.1f ms, best %.1f ms (goal < 200 ms)\n",
                query, found, ulvo_test::median(rounds), *std::min_element(rounds.begin(), rounds.end()));
  }
  return 0;
}
