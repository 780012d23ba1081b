// Start-up: from starting the program to its first frame on screen, which the smoke mode reports
// with its "ready" line, and the peak resident memory of the empty window a second later. Ten
// runs with a fresh home on the offscreen platform, then ten on a virtual X display (Xvfb, drawn
// by Mesa's software rasteriser where OpenGL is asked for), each run printed, then the medians.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "libs/ulvo-base/process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace {

constexpr int kRuns = 10;
constexpr double kGoalMs = 300;
constexpr double kGoalMib = 80;
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kStartLimit = std::chrono::seconds(30);

struct Start {
  double first_frame_ms = 0;
  double peak_mib = 0;
};

// The highest resident size the process reached so far, in MiB.
double peak_memory_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// One start on `display` (offscreen when empty); nothing when the run failed.
std::optional<Start> one_start(const ulvo_test::TempDir& home, const std::string& display) {
  ulvo_base::Command command;
  command.program = ULVO_TREE_PROGRAM;
  command.env_set = {{"HOME", (home / "home").string()},        {"XDG_DATA_HOME", (home / "data").string()},
                     {"XDG_CONFIG_HOME", (home / "config").string()}, {"XDG_RUNTIME_DIR", home.path().string()},
                     {"ULVO_SMOKE", "hold"},                    {"ULVO_NO_DIALOG", "1"}};
  if (display.empty()) {
    command.env_set.emplace_back("QT_QPA_PLATFORM", "offscreen");
  } else {
    command.env_set.emplace_back("QT_QPA_PLATFORM", "xcb");
    command.env_set.emplace_back("DISPLAY", display);
  }
  command.env_remove = {"ULVO_LOCALE", "ULVO_APPEARANCE", "ULVO_STALLS", "ULVO_OMARCHY_DIR", "WAYLAND_DISPLAY"};
  command.err = ulvo_base::Stdio::Null;
  const auto started_at = std::chrono::steady_clock::now();
  auto child = ulvo_base::spawn(command);
  if (!child) {
    std::fprintf(stderr, "startup: %s\n", child.error().text().c_str());
    return std::nullopt;
  }
  const std::string out = ulvo_test::read_first_line(child->stdout_fd(), kStartLimit);
  const double ready_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_at).count();
  if (out != "ready UlvoTree\n") {
    std::fprintf(stderr, "startup: the run printed '%s' instead of its ready line\n", out.c_str());
    return std::nullopt;
  }
  std::this_thread::sleep_for(kSettle);
  Start start{ready_ms, peak_memory_mib(child->pid())};
  (void)child->signal(SIGKILL);
  (void)child->wait();
  return start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return (values[kRuns / 2 - 1] + values[kRuns / 2]) / 2;
}

bool measure(const char* where, const std::string& display) {
  ulvo_test::TempDir home;
  std::vector<double> times, peaks;
  for (int run = 1; run <= kRuns; ++run) {
    auto start = one_start(home, display);
    if (!start) return false;
    std::printf("%-18s run %2d   first frame after %7.1f ms   peak %6.1f MiB\n", where, run, start->first_frame_ms,
                start->peak_mib);
    times.push_back(start->first_frame_ms);
    peaks.push_back(start->peak_mib);
  }
  std::printf("%-18s start to first frame (10 runs) median %7.1f ms   goal: under %.0f ms\n", where, median(times),
              kGoalMs);
  std::printf("%-18s peak memory of the empty window, median %6.1f MiB   goal: at most %.0f MiB\n", where,
              median(peaks), kGoalMib);
  return true;
}

}  // namespace

int main() {
  if (!measure("offscreen", "")) return 1;
  ulvo_test::VirtualDisplay display;
  return measure("virtual X display", display.name()) ? 0 : 1;
}
