// Frame times of the UI framework on the offscreen raster surface: a window showing 60 visible
// rows of a 100,000-row list of styled text (only the visible rows are built), and a full frame of
// a 5,000-element tree. Each frame builds, lays out, prepaints, paints and renders to an image.
// `bench/run gui list` or `bench/run gui tree` runs one of the two, which keeps a profile focused.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/view.h"

using namespace ulvo_gui;

namespace {

// Prints mean frame times for two views drawn in a test harness window. Each run opens its window
// on one view, draws some untimed frames, then hands time_frames a callback that draws and renders
// once per call. The list is timed twice, first untouched and then with its starting row changed
// through the view's entity before each draw.
struct ListView {
  std::size_t rows = 100000;
  std::size_t first = 0;
  AnyElement render(Window&, Context<ListView>&) {
    auto list = div().flex_col().w_full();
    for (std::size_t i = first; i < first + 60 && i < rows; ++i) {
      std::string label = fmt::format("{:>6}  commit message of row {}", i, i);
      // The bold run covers the number padded to six characters and the two spaces after it, 6 + 2
      // = 8 bytes. The second run takes label.size() - 8, so the two lengths add up to the whole
      // label.
      std::uint32_t split = 8;
      // Ids count from the top of the page, not the list: with first at 60, row 60 gets id 0, so
      // every page uses the same ids from 0 to 59.
      list = std::move(list).child(
          div().id(ElementId("row", static_cast<std::int64_t>(i - first))).h(px(20)).padding_x(px(8)).items_center()
              .bg(i % 2 ? Hsla{0, 0, 0.97f, 1} : Hsla{0, 0, 1, 1})
              .child(styled_text(label, {StyledRun{split, {.weight = weight_bold}},
                                         StyledRun{static_cast<std::uint32_t>(label.size()) - split,
                                                   {.color = Hsla{0.6f, 0.4f, 0.3f, 1}}}})));
    }
    return AnyElement(std::move(list));
  }
};

struct TreeView {
  int version = 0;
  AnyElement render(Window&, Context<TreeView>&) {
    auto root = div().flex().flex_wrap().w_full();
    // 250 boxes with 19 leaves each make 250 * 20 = 5,000 elements below the root.
    for (int group = 0; group < 250; ++group) {
      auto box = div().flex_col().p(px(2)).border(px(1)).border_color(Hsla{0, 0, 0.7f, 1});
      for (int leaf = 0; leaf < 19; ++leaf) box = std::move(box).child(div().w(px(6)).h(px(1)).bg(Hsla{0.3f, 0.5f, 0.5f, 1}));
      root = std::move(root).child(std::move(box));
    }
    return AnyElement(std::move(root));
  }
};

// Returns the mean in milliseconds, so one slow frame is spread over the run. The callback gets
// the frame's index; frames must be above zero because the total is divided by it.
template <class F>
double time_frames(int frames, F&& frame) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame(i);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void run_list() {
  testing::WindowHarness harness;
  std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()};
  (void)text_system(harness.app()).register_font(bytes);

  // Filled in by the callback that builds the window's view, and kept so that the scrolling frames
  // can reach the view.
  Entity<ListView> list;
  auto& window = harness.open([&](Window&, App& app) { return AnyView(list = app.new_entity<ListView>(ListView{})); },
                              {1000, 1200});
  for (int i = 0; i < 20; ++i) window.draw();  // warm caches
  double still = time_frames(200, [&](int) { window.draw(); (void)harness.render(); });
  double scrolling = time_frames(200, [&](int i) {
    // The start cycles through 0, 60, 120 and 180, so 200 frames show each of the four pages 50
    // times.
    list.update(harness.app(), [i](ListView& v, Context<ListView>&) { v.first = static_cast<std::size_t>(i % 4) * 60; });
    window.draw();
    (void)harness.render();
  });
  std::printf("100,000-row list, 60 visible rows, unchanged frame: %.3f ms (goal < 4 ms)\n", still);
  std::printf("100,000-row list, scrolling among cached pages:      %.3f ms (goal < 4 ms)\n", scrolling);
}

void run_tree() {
  testing::WindowHarness tree_harness;
  auto& tree_window = tree_harness.open([](Window&, App& app) { return AnyView(app.new_entity<TreeView>(TreeView{})); },
                                        {1000, 800});
  for (int i = 0; i < 5; ++i) tree_window.draw();
  double tree = time_frames(50, [&](int) { tree_window.draw(); (void)tree_harness.render(); });
  std::printf("5,000-element tree, full frame: %.3f ms (goal < 6 ms)\n", tree);
}

}  // namespace

int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : "";
  // Each test skips a run only when the other one is named, so no argument, or an unknown word,
  // runs both.
  if (std::strcmp(only, "tree") != 0) run_list();
  if (std::strcmp(only, "list") != 0) run_tree();
  return 0;
}
