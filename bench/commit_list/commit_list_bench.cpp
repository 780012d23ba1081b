// Frame times of the commit list over the 100,000 commits of a generated repository, with its
// graph laid out page by page as the history reads it (pages of 2,000): frames while the wheel
// scrolls through the whole list, each one built, laid out, prepared and painted (and, in the
// second figure, rendered into an image). Also the layout of the 50th page on top of the 49 before
// it, which is what a load-more costs the graph.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/harness.h"
#include "components/src/git/commits.h"
#include "components/src/git/tests/history_rows.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

using namespace ulvo_gui;
namespace commits = ulvo_components::git::commits;
namespace graph = ulvo_components::git::graph;

namespace {

constexpr std::size_t kPage = 2000;

struct Owner {
  commits::PagedList<commits::CommitEntry> list;
  graph::GraphRows rows;
  std::string selected;
  AnyElement render(Window&, Context<Owner>&) {
    return AnyElement(div().size_full().child(commits::CommitList("bench-log", list).graph(rows).selected(selected)));
  }
};

template <class F>
std::vector<double> time_each(int frames, F&& frame) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    frame(i);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return times;
}

}  // namespace

int main() {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 100000, .merge_every = 10, .files = 200, .branches = 8, .tags = 50});
  const auto history = ulvo_components::git::test_history::read_history_rows(repo);
  const std::vector<commits::CommitEntry>& entries = history.rows;

  // The pages as the history reads them; the last one timed on its own.
  Owner owner;
  graph::GraphLayout layout;
  double last_page_ms = 0;
  std::size_t pages = 0;
  for (std::size_t start = 0; start < entries.size(); start += kPage) {
    const std::size_t end = std::min(entries.size(), start + kPage);
    auto page = ulvo_components::git::test_history::graph_commits(history, start, end);
    const auto began = std::chrono::steady_clock::now();
    layout.add(page);
    owner.list.append(std::vector<commits::CommitEntry>(entries.begin() + start, entries.begin() + end));
    last_page_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    ++pages;
  }
  owner.rows = layout.graph();
  owner.selected = entries[entries.size() / 2].hash.str();
  std::printf("%zu commits in %zu pages, widest graph row %zu lanes; adding page %zu (graph rows and commits): %.2f ms\n",
              entries.size(), pages, owner.rows.width(), pages, last_page_ms);

  testing::WindowHarness harness;
  if (!ulvo_bench::start_components(harness)) return 1;
  Entity<Owner> view;
  harness.open([&](Window&, App& app) { return AnyView(view = app.new_entity<Owner>(std::move(owner))); },
                              {1000, 1000});
  testing::SimulatedInput input(harness);
  const Point middle{500, 500};
  const std::size_t count = entries.size();
  // Whole pages of rows per wheel turn, so that 400 frames pass the whole list.
  const float step = static_cast<float>(count) * 32.0f / 400.0f;
  for (int i = 0; i < 20; ++i) input.wheel(middle, {0, step});  // warm the caches
  input.wheel(middle, {0, -1e9f});
  std::vector<double> frames = time_each(400, [&](int) {
    input.wheel(middle, {0, step});  // draws the frame the scroll asks for
  });
  input.wheel(middle, {0, -1e9f});
  std::vector<double> rendered = time_each(100, [&](int) {
    input.wheel(middle, {0, step * 4});
    (void)harness.render();
  });
  std::printf("commit list of %zu commits with its graph, scrolling: median frame %.3f ms, slowest %.3f ms (goal < 4 ms)\n",
              count, ulvo_test::median(frames), *std::max_element(frames.begin(), frames.end()));
  std::printf("  with the frame rendered into an image: median %.3f ms\n", ulvo_test::median(rendered));
  return 0;
}
