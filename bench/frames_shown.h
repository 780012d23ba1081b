#pragma once
// The frames a window shows while the wheel turns, each timed from its start to the line the
// window logs once it is shown ("window: frame N shown"): built, laid out, prepared, painted and
// shown. What the benchmarks that scroll a real window print.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "tests/support/timing.h"

namespace ulvo_bench {

// Hears the line the window logs when a frame has been shown, and times the frame from the start
// that `began` holds; the other log lines are not asked for.
struct FramesShown : ulvo_base::log::Logger {
  bool enabled(ulvo_base::log::Level level, std::string_view target) const override {
    return level == ulvo_base::log::Level::Debug && target == "ulvo_gui::window";
  }
  void write(const ulvo_base::log::Record& record) override {
    if (record.message.starts_with("window: frame ")) frames.push_back(ulvo_test::ms_since(began));
  }
  std::chrono::steady_clock::time_point began;
  std::vector<double> frames;
};

// The frames shown while `steps` wheel steps of `step` pixels each turn at `at`, sorted.
inline std::vector<double> wheel_frames(ulvo_gui::testing::WindowHarness& harness, ulvo_gui::Point at, float step,
                                        int steps) {
  ulvo_gui::testing::SimulatedInput input(harness);
  auto shown = std::make_shared<FramesShown>();
  const auto before = ulvo_base::log::swap_logger(shown);
  auto frame_start = harness.window().on_frame_start([&](ulvo_gui::Window&) { shown->began = std::chrono::steady_clock::now(); });
  for (int i = 0; i < steps; ++i) input.wheel(at, {0, step});
  frame_start.reset();
  ulvo_base::log::swap_logger(before);
  std::vector<double> frames = shown->frames;
  std::sort(frames.begin(), frames.end());
  return frames;
}

// "median …, 99th percentile …, slowest …" of frames sorted by `wheel_frames`; none is "no frame".
inline void print_frames(const char* what, const std::vector<double>& frames, const char* goal) {
  if (frames.empty()) {
    std::printf("%s: no frame was shown (goal: %s)\n", what, goal);
    return;
  }
  const double p99 = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  std::printf("%s (%zu frames): median frame %.3f ms, 99th percentile %.3f ms, slowest %.3f ms (goal: %s)\n", what,
              frames.size(), ulvo_test::median(frames), p99, frames.back(), goal);
}

}  // namespace ulvo_bench
