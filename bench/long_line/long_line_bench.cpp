// Figures of the change pane's diff of a 50 MB file on one line, changed in place: the
// background read from the click (git, the parse, the display blocks with their cut lines and
// emphasis), the UI thread's step that applies the read's view and draws the first frame, a
// frame scrolled by a wheel turn, and the peak memory of the process against the file's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "bench/diff_body.h"
#include "bench/figures.h"
#include "bench/harness.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace diff = ulvo_tree::diff;
namespace tree = ulvo_tree::tree;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 50u << 20;

// One line of words, and the same line with every hundredth word changed.
std::string one_line(bool changed) {
  std::string out;
  out.reserve(kFileBytes + 16);
  for (std::size_t word = 0; out.size() < kFileBytes; ++word) {
    out += (changed && word % 100 == 7) ? "changed " : "value_ab ";
  }
  out += '\n';
  return out;
}

}  // namespace

int main() {
  ulvo_test::TestRepo repo;
  repo.commit_file("data.txt", one_line(false), "a 50 MB line");
  repo.write("data.txt", one_line(true));
  const double file_mib = static_cast<double>(kFileBytes) / (1 << 20);
  const ulvo_tree::git::GitProgram git{ulvo_test::test_git()};
  const ulvo_tree::status::StatusEntry entry{"data.txt", std::nullopt, ulvo_tree::status::Changed{'.', 'M'}};

  ulvo_gui::testing::WindowHarness harness;
  if (!ulvo_bench::start_components(harness)) return 1;
  ulvo_gui::Entity<ulvo_bench::DiffBody> body;
  auto& window = harness.open([&](ulvo_gui::Window&, ulvo_gui::App& app) {
    return ulvo_gui::AnyView(body = app.new_entity<ulvo_bench::DiffBody>(ulvo_bench::DiffBody{"data.txt", std::nullopt}));
  }, {1000, 800});
  (void)harness.render();
  ulvo_gui::testing::SimulatedInput input(harness);
  const double base_mib = ulvo_bench::resident_memory_mib();
  ulvo_bench::reset_peak_memory();

  // The click starts this read in the background.
  const auto clicked = Clock::now();
  auto read = ulvo_tree::pick::change_read_body(git, repo.dir(), entry, diff::ChangeKind::Unstaged,
                                                diff::WhitespaceMode::Exact, true);
  const double background_ms = ulvo_test::ms_since(clicked);
  auto* loaded = std::get_if<ulvo_tree::pick::LoadedChange>(&read);
  if (!loaded || !std::holds_alternative<diff::TextDisplay>(loaded->view)) {
    std::fprintf(stderr, "the read gave no text diff\n");
    return 1;
  }
  // Its end on the UI thread: the view applied and the first frame drawn.
  const auto applied = Clock::now();
  body.update(harness.app(), [&](ulvo_bench::DiffBody& b, ulvo_gui::Context<ulvo_bench::DiffBody>& cx) {
    b.view = std::move(loaded->view);
    cx.notify();
  });
  window.draw();
  (void)harness.render();
  const double first_frame_ms = ulvo_test::ms_since(applied);
  const double click_to_frame_ms = ulvo_test::ms_since(clicked);

  double slowest_scroll = 0;
  for (int turn = 0; turn < 20; ++turn) {
    const auto start = Clock::now();
    input.wheel({500, 400}, {turn % 2 ? -400.0f : 400.0f, 200.0f});
    (void)harness.render();
    slowest_scroll = std::max(slowest_scroll, ulvo_test::ms_since(start));
  }
  const double peak_mib = ulvo_bench::peak_memory_mib();

  std::printf("a %.0f MiB file on one line, changed in place\n", file_mib);
  std::printf("click to the first frame of its diff:        %8.1f ms (goal < 2000 ms)\n", click_to_frame_ms);
  std::printf("  background read (git, parse, display):     %8.1f ms\n", background_ms);
  std::printf("  UI step, the view applied and drawn:       %8.1f ms (goal: no UI step over 50 ms)\n", first_frame_ms);
  std::printf("slowest of 20 frames scrolled by the wheel:  %8.1f ms\n", slowest_scroll);
  std::printf("peak memory over the read and the frames:    %8.1f MiB above the %.1f MiB before, %.2fx the file "
              "(goal < 4x)\n",
              peak_mib - base_mib, base_mib, (peak_mib - base_mib) / file_mib);
  return 0;
}
