// Start-up: from starting the program to its first frame on screen, which the smoke mode reports
// with its "ready" line. Ten runs on the offscreen platform with a fresh home, each time printed,
// then their median.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "libs/ulvo-base/process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRuns = 10;
constexpr double kGoalMs = 300;

// Milliseconds until the ready line arrived, or a negative value when the run failed.
double one_start(const ulvo_test::TempDir& home) {
  ulvo_base::Command command;
  command.program = ULVO_TREE_PROGRAM;
  command.env_set = {{"HOME", (home / "home").string()},        {"XDG_DATA_HOME", (home / "data").string()},
                     {"XDG_CONFIG_HOME", (home / "config").string()}, {"XDG_RUNTIME_DIR", home.path().string()},
                     {"QT_QPA_PLATFORM", "offscreen"},          {"ULVO_SMOKE", "1"},
                     {"ULVO_NO_DIALOG", "1"}};
  command.env_remove = {"ULVO_LOCALE", "ULVO_APPEARANCE", "ULVO_STALLS", "ULVO_OMARCHY_DIR"};
  command.err = ulvo_base::Stdio::Null;
  auto started_at = std::chrono::steady_clock::now();
  auto child = ulvo_base::spawn(command);
  if (!child) {
    std::fprintf(stderr, "startup: %s\n", child.error().text().c_str());
    return -1;
  }
  std::string out;
  char buffer[256];
  double ready_ms = -1;
  for (;;) {
    ssize_t got = ::read(child->stdout_fd(), buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
    if (ready_ms < 0 && out.find('\n') != std::string::npos) {
      ready_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_at).count();
    }
  }
  auto status = child->wait();
  if (!status || !status->success() || out != "ready UlvoTree\n") {
    std::fprintf(stderr, "startup: the run printed '%s' and ended with %s\n", out.c_str(),
                 status ? status->describe().c_str() : status.error().text().c_str());
    return -1;
  }
  return ready_ms;
}

}  // namespace

int main() {
  ulvo_test::TempDir home;
  std::vector<double> times;
  for (int run = 1; run <= kRuns; ++run) {
    double ms = one_start(home);
    if (ms < 0) return 1;
    std::printf("run %2d   first frame after %7.1f ms\n", run, ms);
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  double median = (times[kRuns / 2 - 1] + times[kRuns / 2]) / 2;
  std::printf("%-40s median %7.1f ms   goal: under %.0f ms\n", "start to first frame (10 smoke runs)", median, kGoalMs);
  return 0;
}
