// Frame times of the uniform list on the offscreen raster surface: a window showing 60 visible
// rows of styled text out of 100,000 and out of 1,000,000 rows, unchanged and while scrolling.
// Each frame builds, lays out, prepaints, paints and renders to an image; the two row counts
// should cost the same, since only the rows in view are built.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-gui/view.h"

using namespace ulvo_gui;

namespace {

struct ListView {
  std::size_t rows = 0;
  UniformListScrollHandle scroll;
  AnyElement render(Window&, Context<ListView>&) {
    return AnyElement(uniform_list("rows", rows, [](RowRange range, Window&, App&) {
                        std::vector<AnyElement> built;
                        built.reserve(range.size());
                        for (std::size_t i = range.first; i < range.last; ++i) {
                          std::string label = fmt::format("{:>7}  commit message of row {}", i, i);
                          std::uint32_t split = 9;
                          built.push_back(AnyElement(
                              div().id(ElementId("row", static_cast<std::int64_t>(i))).h(px(20)).padding_x(px(8)).items_center()
                                  .bg(i % 2 ? Hsla{0, 0, 0.97f, 1} : Hsla{0, 0, 1, 1})
                                  .child(styled_text(label, {StyledRun{split, {.weight = weight_bold}},
                                                             StyledRun{static_cast<std::uint32_t>(label.size()) - split,
                                                                       {.color = Hsla{0.6f, 0.4f, 0.3f, 1}}}}))));
                        }
                        return built;
                      })
                          .track_scroll(scroll)
                          .size_full());
  }
};

template <class F>
double time_frames(int frames, F&& frame) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame(i);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void measure(std::size_t rows) {
  testing::WindowHarness harness;
  std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()};
  (void)text_system(harness.app()).register_font(bytes);

  Entity<ListView> list;
  auto& window = harness.open(
      [&](Window&, App& app) { return AnyView(list = app.new_entity<ListView>(ListView{rows, {}})); }, {1000, 1200});
  auto scroll = list.read(harness.app()).scroll;
  // Pages far down the list, visited in turn (shaping caches warm after the first round).
  auto page = [&](int i) { return static_cast<std::size_t>(i % 4) * 60 + rows / 2; };
  for (int i = 0; i < 20; ++i) {
    scroll.scroll_to_item(page(i), ScrollStrategy::Top);
    window.draw();
  }
  double still = time_frames(200, [&](int) { window.draw(); (void)harness.render(); });
  double scrolling = time_frames(200, [&](int i) {
    scroll.scroll_to_item(page(i), ScrollStrategy::Top);
    window.draw();
    (void)harness.render();
  });
  std::printf("%9zu rows, 60 visible, unchanged frame: %.3f ms (goal < 4 ms)\n", rows, still);
  std::printf("%9zu rows, 60 visible, scrolling:       %.3f ms (goal < 4 ms)\n", rows, scrolling);
}

}  // namespace

int main() {
  measure(100'000);
  measure(1'000'000);
  return 0;
}
