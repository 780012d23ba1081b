// Frame times of a selectable list of 2,000 and of 20,000 rows on the offscreen raster surface,
// with no row, one row and every row selected, on frames where the owner's selection changed
// and on unchanged frames. A frame builds the rows, lays them out, prepares and paints them
// (and, in the second figure, renders the window into an image). The cost should grow with the
// row count alone: a selection is looked up through a set, never scanned per row.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/harness.h"
#include "components/src/lists/select.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

using namespace ulvo_gui;
using ulvo_components::lists::item::list_item_new;
using ulvo_components::lists::select::Keys;
using ulvo_components::lists::select::SelectableList;

namespace {

struct Owner {
  std::vector<std::string> keys;
  std::vector<std::string> labels;
  Keys selected;

  AnyElement render(Window&, Context<Owner>&) {
    SelectableList list("bench-list");
    list = std::move(list).label("Rows").multiple().selected(selected);
    for (std::size_t i = 0; i < keys.size(); ++i)
      list = std::move(list).item(keys[i], list_item_new("row", static_cast<std::int64_t>(i), labels[i]));
    return AnyElement(div().size_full().child(std::move(list).size_full()));
  }
};

// The median frame: a shared machine's load that comes and goes moves it less than the mean.
template <class F>
double time_frames(int frames, F&& frame) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    auto start = std::chrono::steady_clock::now();
    frame(i);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + frames / 2, times.end());
  return times[frames / 2];
}

void measure(std::size_t rows, int frames) {
  testing::WindowHarness harness;
  if (!ulvo_bench::start_components(harness)) std::exit(1);
  Owner initial;
  for (std::size_t i = 0; i < rows; ++i) {
    initial.keys.push_back(fmt::format("refs/heads/topic-{}", i));
    initial.labels.push_back(fmt::format("topic-{} branch of the bench", i));
  }
  Entity<Owner> owner;
  auto& window = harness.open(
      [&](Window&, App& app) { return AnyView(owner = app.new_entity<Owner>(std::move(initial))); }, {800, 1000});
  const auto& keys = owner.read(harness.app()).keys;

  struct Selection {
    const char* name;
    Keys keys;
  };
  std::vector<Selection> selections{{"none", {}}, {"one", {keys[rows / 2]}}, {"every", keys}};
  for (const auto& selection : selections) {
    // The changed frames alternate between the selection and the same with row 0 flipped.
    Keys flipped = selection.keys;
    if (!flipped.empty() && flipped.front() == keys[0]) flipped.erase(flipped.begin());
    else flipped.insert(flipped.begin(), keys[0]);
    auto select = [&](const Keys& chosen) {
      owner.update(harness.app(), [&](Owner& o, Context<Owner>& cx) {
        o.selected = chosen;
        cx.notify();
      });
    };
    select(selection.keys);
    for (int i = 0; i < 5; ++i) window.draw();

    double unchanged = time_frames(frames, [&](int) { window.draw(); });
    double changed = time_frames(frames, [&](int i) {
      select(i % 2 ? selection.keys : flipped);
      window.draw();
    });
    double rendered = time_frames(frames, [&](int) {
      window.draw();
      (void)harness.render();
    });
    std::printf("%6zu rows, %-5s selected, median frame: unchanged %7.3f ms, selection changed %7.3f ms, "
                "unchanged with render %7.3f ms%s\n",
                rows, selection.name, unchanged, changed, rendered, rows == 2000 ? " (goal < 8 ms)" : "");
  }
}

}  // namespace

// `bench_selectable_list [ROWS [FRAMES]]` measures one list size with FRAMES frames per figure
// (for an instruction count under callgrind); with no argument, 2,000 and 20,000 rows.
int main(int argc, char** argv) {
  if (argc > 1) {
    std::size_t rows = std::strtoul(argv[1], nullptr, 10);
    int frames = argc > 2 ? std::atoi(argv[2]) : 10;
    if (rows == 0 || frames <= 0) {
      std::fprintf(stderr, "usage: bench_selectable_list [ROWS [FRAMES]], both above 0\n");
      return 2;
    }
    measure(rows, frames);
    return 0;
  }
  measure(2'000, 40);
  measure(20'000, 10);
  return 0;
}
