// The History tab's frames in the real window: the built program on a virtual X display at its
// 1100 × 720, the History of 100,000 generated commits chosen with a click, then the wheel turned
// down the list (pages loading as its end comes near) and back up. Each frame is timed by the
// window itself, from its start to its present ("window: frame N shown, drawn in X ms" in the
// program's log at debug level): the figure a user sees, raster surface and present included.
//
//   taskset -c 0,1 bench/run history_window [FOLDER]
//
// A folder keeps the generated repository for the next run.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "libs/ulvo-base/process.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr int kWheelSteps = 400;
// The History tab from the main window's top left corner (the second of the sidebar's tabs), and
// a point over the list below it.
constexpr int kHistoryTabX = 64, kHistoryTabY = 109;
constexpr int kListX = 180, kListY = 420;

std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool wait_for(const std::function<bool()>& done) {
  for (const auto until = Clock::now() + kLimit; Clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void xdotool(const ulvo_test::VirtualDisplay& display, std::vector<std::string> args) {
  ulvo_base::Command command;
  command.program = "xdotool";
  command.args = std::move(args);
  command.env_set = {{"DISPLAY", display.name()}};
  command.out = command.err = ulvo_base::Stdio::Null;
  auto done = ulvo_base::run(command, std::nullopt, kLimit);
  if (!done || !done->status.success()) std::fprintf(stderr, "history_window: xdotool did not run\n");
}

// The frame times the log holds from `from` on, sorted.
std::vector<double> frames_after(const std::string& log, std::size_t from) {
  std::vector<double> frames;
  const std::string mark = ", drawn in ";
  for (std::size_t at = log.find("window: frame ", from); at != std::string::npos;
       at = log.find("window: frame ", at + 1)) {
    const std::size_t drawn = log.find(mark, at);
    const std::size_t line_end = log.find('\n', at);
    if (drawn == std::string::npos || drawn > line_end) continue;
    frames.push_back(std::stod(log.substr(drawn + mark.size())));
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<ulvo_test::TempDir> temporary;
  if (argc <= 1) temporary.emplace();
  const fs::path kept = argc > 1 ? fs::path(argv[1]) : temporary->path() / "history";
  ulvo_test::TestRepo repo(kept, ulvo_test::RepoOptions{});
  if (!fs::exists(repo / ".git" / "bench-generated")) {
    ulvo_test::generate_history(repo, {.commits = 100000, .merge_every = 10, .files = 200, .branches = 8, .tags = 50});
    repo.write(".git/bench-generated", "");
  }

  ulvo_test::VirtualDisplay display;
  ulvo_test::TempDir home;
  const fs::path log_file = home / "data" / "UlvoOffice" / "ulvo-tree" / "ulvo.log";
  ulvo_base::Command command;
  command.program = ULVO_TREE_PROGRAM;
  command.args = {repo.dir().string()};
  command.env_set = {{"HOME", (home / "home").string()},   {"XDG_DATA_HOME", (home / "data").string()},
                     {"XDG_CONFIG_HOME", (home / "config").string()}, {"XDG_RUNTIME_DIR", home.path().string()},
                     {"ULVO_LOG", "debug"},                 {"ULVO_NO_DIALOG", "1"},
                     {"ULVO_REDUCE_MOTION", "1"},           {"ULVO_GIT", ulvo_test::test_git()},
                     {"QT_QPA_PLATFORM", "xcb"},            {"DISPLAY", display.name()}};
  command.env_remove = {"ULVO_LOCALE", "ULVO_APPEARANCE", "ULVO_STALLS", "ULVO_SMOKE", "ULVO_OMARCHY_DIR",
                        "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
  command.out = command.err = ulvo_base::Stdio::Null;
  auto child = ulvo_base::spawn(command);
  if (!child) {
    std::fprintf(stderr, "history_window: %s\n", child.error().text().c_str());
    return 1;
  }
  const auto stop = [&] {
    (void)child->signal(SIGKILL);
    (void)child->wait();
  };
  const auto logged = [&](const char* text) { return read_all(log_file).find(text) != std::string::npos; };
  std::optional<ulvo_test::VirtualDisplay::Shown> window;
  const bool opened = wait_for([&] {
    for (const auto& shown : display.windows())
      if (shown.instance == "ulvo-tree") window = shown;
    return window && logged("tree: status of ");
  });
  if (!opened) {
    std::fprintf(stderr, "history_window: the program did not open the repository\n");
    stop();
    return 1;
  }
  const bool chosen = wait_for([&] {
    xdotool(display, {"mousemove", std::to_string(window->x + kHistoryTabX), std::to_string(window->y + kHistoryTabY),
                      "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return logged("tree: history shows ");
  });
  if (!chosen) {
    std::fprintf(stderr, "history_window: the History tab did not open\n");
    stop();
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::size_t before = read_all(log_file).size();
  const std::string x = std::to_string(window->x + kListX), y = std::to_string(window->y + kListY);
  // Down (button 5) and back up (button 4), a wheel step at a time as a hand turns it.
  xdotool(display, {"mousemove", x, y, "click", "--repeat", std::to_string(kWheelSteps), "--delay", "8", "5"});
  xdotool(display, {"mousemove", x, y, "click", "--repeat", std::to_string(kWheelSteps / 4), "--delay", "8", "4"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string log = read_all(log_file);
  stop();
  const std::vector<double> frames = frames_after(log, before);
  if (frames.empty()) {
    std::fprintf(stderr, "history_window: no frame was drawn while the wheel turned\n");
    return 1;
  }
  const auto at = [&](double share) { return frames[std::min(frames.size() - 1, static_cast<std::size_t>(share * frames.size()))]; };
  const std::size_t loaded = log.rfind("tree: history shows ");
  std::printf("History tab in the real window (1100x720 on a virtual X display), %d wheel steps down and %d up, %s: "
              "%zu frames, median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms   goal: median < 4 ms, every "
              "frame < 16 ms\n",
              kWheelSteps, kWheelSteps / 4, log.substr(loaded, log.find('\n', loaded) - loaded).c_str(), frames.size(),
              at(0.5), at(0.99), frames.back());
  return 0;
}
