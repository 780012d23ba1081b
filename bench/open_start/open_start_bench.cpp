// Opening a large repository from the program's start: the built program is started with the
// repository as its launch path, as a user would, and watched from outside until it is idle (its
// process and the children it waited for used no CPU for a second). The repository has the shape
// of a big project: 85,000 commits with merges, 1,000 refs, 5,000 files, a commit-graph written
// and the index refreshed; a folder argument keeps it for the next run, which it takes minutes to
// make otherwise.
//
// Printed for every start, in ms from the program's start: the first frame, the opened
// repository's first frame, the first frame with the Changes tab's rows and idle; for the starts
// on the virtual X display with History chosen (the History tab clicked as soon as the sidebar
// that comes with the status read stands) when the tab strip took the click, the first frame with History rows and
// idle; and the peak resident memory.
// Then git's own floor on the same repository, measured in the same run with the program's exact
// commands (the status read and the first History page), each figure's ratio to it, and the git
// runs of one start with their start and end.
//
// Frames and states are read from the program's own log at debug level, each line stamped as it
// arrives (the log writes every line at once); git runs from a stand-in git that times the real
// one (git_timer.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/git.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStarts = 5;
constexpr int kFloorRuns = 5;
constexpr auto kQuiet = std::chrono::seconds(1);
constexpr auto kStartLimit = std::chrono::seconds(40);
constexpr auto kPoll = std::chrono::milliseconds(2);
// The History tab, from the main window's top left corner, in pixels at scale 1: the second of the
// sidebar's four tabs.
constexpr int kHistoryTabX = 64;
constexpr int kHistoryTabY = 109;
// The sidebar, and with it the tab strip, comes with the first frame after the status read and
// slides in for 200 ms: the click is given one frame after it stands, as a user would give it. A
// click at a strip still moving lands on another tab (and starts that tab's reads).
constexpr double kSidebarSlideMs = 200 + 16;
// A click not taken is given again after a double click's reach, so that it counts as a click.
constexpr auto kClickAgain = std::chrono::milliseconds(500);

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct GitRun {
  double start_ms = 0, end_ms = 0;
  std::vector<std::string> args;
};

std::string shown_args(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& arg : args) out += (out.empty() ? "" : " ") + arg;
  return out;
}

struct Start {
  std::optional<double> first_frame, repo_frame, change_rows, history_rows;
  // When the tab strip took the click on History: what comes before it is the click's own wait.
  std::optional<double> history_chosen;
  double idle_ms = 0;
  // When the program was stopped: a git run still open then (the History's log, which waits for
  // the next page to be asked for) ends with it.
  double stopped_ms = 0;
  // The commits of the first History page, as the program's log says.
  std::size_t history_page = 0;
  double peak_mib = 0;
  std::vector<GitRun> runs;
};

// The complete lines added to a file since the last look, stamped with the time of the look.
class FileFollower {
 public:
  void follow(fs::path path) { path_ = std::move(path); }
  bool following() const { return !path_.empty(); }
  template <class Each>
  void look(Each each) {
    if (path_.empty()) return;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset_));
      if (got <= 0) break;
      offset_ += static_cast<std::size_t>(got);
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      each(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }

 private:
  fs::path path_;
  std::size_t offset_ = 0;
  std::string pending_;
};

// utime + stime of the process and of the children it waited for, in clock ticks.
long long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long total = 0;
  // After the name: state is field 3; utime, stime, cutime, cstime are fields 14 to 17.
  for (int index = 3; index <= 17 && fields >> field; ++index)
    if (index >= 14) total += std::stoll(field);
  return total;
}

double peak_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::optional<fs::path> find_log(const fs::path& home) {
  std::error_code failed;
  for (auto it = fs::recursive_directory_iterator(home, failed); !failed && it != fs::recursive_directory_iterator();
       it.increment(failed)) {
    if (it->path().filename() == "ulvo.log") return it->path();
  }
  return std::nullopt;
}

std::vector<GitRun> read_runs(const fs::path& file, Clock::time_point started) {
  std::vector<GitRun> runs;
  std::ifstream in(file);
  const long long origin = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
  for (std::string line; std::getline(in, line);) {
    // "start end" and then each argument after a unit separator.
    const std::size_t at = line.find(' ');
    const std::size_t args_at = line.find('\x1f', at);
    if (at == std::string::npos) continue;
    GitRun run;
    run.start_ms = static_cast<double>(std::stoll(line.substr(0, at)) - origin) / 1e6;
    run.end_ms = static_cast<double>(std::stoll(line.substr(at + 1, args_at - at - 1)) - origin) / 1e6;
    for (std::size_t from = args_at; from != std::string::npos;) {
      const std::size_t next = line.find('\x1f', from + 1);
      run.args.push_back(line.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1));
      from = next;
    }
    runs.push_back(std::move(run));
  }
  std::sort(runs.begin(), runs.end(), [](const GitRun& a, const GitRun& b) { return a.start_ms < b.start_ms; });
  return runs;
}

void click_history_tab(const ulvo_test::VirtualDisplay& display) {
  for (const auto& window : display.windows()) {
    if (window.instance != "ulvo-tree") continue;
    ulvo_base::Command click;
    click.program = "xdotool";
    click.args = {"mousemove", std::to_string(window.x + kHistoryTabX), std::to_string(window.y + kHistoryTabY),
                  "click", "1"};
    click.env_set = {{"DISPLAY", display.name()}};
    click.out = click.err = ulvo_base::Stdio::Null;
    // Not waited for: the log lines written meanwhile are stamped when they come, and a click
    // that did not take is given again.
    if (auto clicking = ulvo_base::spawn(click)) clicking->detach();
    else std::fprintf(stderr, "open_start: xdotool did not start: %s\n", clicking.error().text().c_str());
    return;
  }
  std::fprintf(stderr, "open_start: no main window on %s to click\n", display.name().c_str());
}

// One start on the repository; on `display` when given (offscreen otherwise), with History
// chosen when asked.
std::optional<Start> one_start(const fs::path& repo, const ulvo_test::VirtualDisplay* display, bool history) {
  ulvo_test::TempDir home;
  const fs::path runs_file = home / "git-runs";
  ulvo_base::Command command;
  command.program = ULVO_TREE_PROGRAM;
  command.args = {repo.string()};
  command.env_set = {{"HOME", (home / "home").string()},
                     {"XDG_DATA_HOME", (home / "data").string()},
                     {"XDG_CONFIG_HOME", (home / "config").string()},
                     {"XDG_RUNTIME_DIR", home.path().string()},
                     {"ULVO_LOG", "debug"},
                     {"ULVO_NO_DIALOG", "1"},
                     {"ULVO_GIT", ULVO_GIT_TIMER},
                     {"ULVO_BENCH_GIT", ulvo_test::test_git()},
                     {"ULVO_BENCH_GIT_RUNS", runs_file.string()}};
  if (display) {
    command.env_set.emplace_back("QT_QPA_PLATFORM", "xcb");
    command.env_set.emplace_back("DISPLAY", display->name());
  } else {
    command.env_set.emplace_back("QT_QPA_PLATFORM", "offscreen");
  }
  command.env_remove = {"ULVO_LOCALE", "ULVO_APPEARANCE", "ULVO_STALLS", "ULVO_SMOKE", "ULVO_OMARCHY_DIR",
                        "WAYLAND_DISPLAY"};
  command.out = command.err = ulvo_base::Stdio::Null;
  const auto started = Clock::now();
  auto child = ulvo_base::spawn(command);
  if (!child) {
    std::fprintf(stderr, "open_start: %s\n", child.error().text().c_str());
    return std::nullopt;
  }
  Start start;
  FileFollower log;
  std::optional<double> opened_at, status_at, history_at;
  long long ticks = -1;
  auto last_busy = started;
  bool chosen = false;  // the tab strip said that History was chosen
  std::optional<Clock::time_point> clicked_at;
  for (;;) {
    std::this_thread::sleep_for(kPoll);
    const auto now = Clock::now();
    const double at = ms_between(started, now);
    if (const long long seen = cpu_ticks(child->pid()); seen != ticks) {
      ticks = seen;
      last_busy = now;
    }
    if (!log.following())
      if (auto found = find_log(home.path())) log.follow(*found);
    log.look([&](const std::string& line) {
      last_busy = now;
      const auto text = line.find("] ") == std::string::npos ? line : line.substr(line.find("] ") + 2);
      if (text.starts_with("window: frame ")) {
        if (!start.first_frame) start.first_frame = at;
        if (opened_at && !start.repo_frame) start.repo_frame = at;
        if (status_at && !start.change_rows) start.change_rows = at;
        if (history_at && !start.history_rows) start.history_rows = at;
      } else if (text.starts_with("tree: opened ")) {
        opened_at = at;
      } else if (text.starts_with("tree: status of ")) {
        status_at = at;
      } else if (text.starts_with("tree: history shows ")) {
        history_at = at;
        if (!start.history_page) start.history_page = std::stoul(text.substr(std::string_view("tree: history shows ").size()));
      } else if (text.starts_with("tabs tree-side: history")) {
        chosen = true;
        start.history_chosen = at;
      }
    });
    if (history && display && !chosen && start.change_rows && at >= *start.change_rows + kSidebarSlideMs &&
        (!clicked_at || now - *clicked_at >= kClickAgain)) {
      click_history_tab(*display);
      clicked_at = now;
    }
    const bool seen_all = start.change_rows && (!history || start.history_rows);
    if (seen_all && now - last_busy >= kQuiet) break;
    if (now - started > kStartLimit) {
      std::fprintf(stderr, "open_start: no idle within %lld s (frames %s, opened %s, status %s, history %s)\n",
                   static_cast<long long>(kStartLimit.count()), start.first_frame ? "yes" : "no",
                   opened_at ? "yes" : "no", status_at ? "yes" : "no", history_at ? "yes" : "no");
      break;
    }
  }
  start.idle_ms = ms_between(started, last_busy);
  start.peak_mib = peak_mib(child->pid());
  start.stopped_ms = ms_between(started, Clock::now());
  (void)child->signal(SIGKILL);
  (void)child->wait();
  // The stand-in of a run the stop cut short writes its line once its git has seen the pipe close.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  start.runs = read_runs(runs_file, started);
  if (!start.change_rows || (history && !start.history_rows)) return std::nullopt;
  return start;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string figure(const std::optional<double>& ms) {
  char text[32];
  if (!ms) return "      -";
  std::snprintf(text, sizeof text, "%7.1f", *ms);
  return text;
}

struct Series {
  std::vector<Start> starts;
  template <class Pick>
  double median_of(Pick pick) const {
    std::vector<double> values;
    for (const auto& start : starts)
      if (auto value = pick(start)) values.push_back(*value);
    return median(values);
  }
};

std::optional<Series> measure(const char* where, const fs::path& repo, const ulvo_test::VirtualDisplay* display,
                              bool history) {
  Series series;
  for (int run = 1; run <= kStarts; ++run) {
    auto start = one_start(repo, display, history);
    if (!start) return std::nullopt;
    std::printf("%-28s start %d: first frame %s  repository %s  changes rows %s  history chosen %s  history rows %s  "
                "idle %7.1f  peak %5.1f MiB\n",
                where, run, figure(start->first_frame).c_str(), figure(start->repo_frame).c_str(),
                figure(start->change_rows).c_str(), figure(start->history_chosen).c_str(),
                figure(start->history_rows).c_str(), start->idle_ms, start->peak_mib);
    series.starts.push_back(std::move(*start));
  }
  return series;
}

// The median time of the program's exact command, run alone with the program's git environment.
double floor_ms(const fs::path& repo, const std::vector<std::string>& args) {
  std::vector<double> times;
  for (int run = 0; run <= kFloorRuns; ++run) {
    const auto began = Clock::now();
    auto ran = ulvo_base::run(ulvo_platform::git::git_command(ulvo_test::test_git(), repo, args));
    if (!ran || !ran->status.success()) std::fprintf(stderr, "open_start: git %s failed\n", shown_args(args).c_str());
    if (run > 0) times.push_back(ms_between(began, Clock::now()));  // the first warms the cache
  }
  return median(times);
}

const GitRun* first_run(const std::vector<GitRun>& runs, std::string_view command) {
  for (const auto& run : runs)
    for (const auto& arg : run.args) {
      if (arg.starts_with("-") || arg.find('=') != std::string::npos) continue;  // options and -c settings
      if (arg == command) return &run;
      break;
    }
  return nullptr;
}

void print_runs(const char* title, const Start& start) {
  std::printf("\n%s\n", title);
  for (const auto& run : start.runs) {
    if (run.end_ms >= start.stopped_ms) {
      std::printf("  %7.1f → stopped with the program     git %s\n", run.start_ms, shown_args(run.args).c_str());
      continue;
    }
    std::printf("  %7.1f → %7.1f ms  (%5.1f ms)  git %s\n", run.start_ms, run.end_ms, run.end_ms - run.start_ms,
                shown_args(run.args).c_str());
  }
}

void prepare(const ulvo_test::TestRepo& repo, bool kept) {
  const fs::path made_mark = repo / ".git" / "bench-generated";
  if (fs::exists(made_mark)) {
    std::printf("reusing the generated repository in %s\n", repo.dir().c_str());
    return;
  }
  const auto made = Clock::now();
  ulvo_test::generate_history(repo, {.commits = 85000, .merge_every = 10, .files = 5000, .branches = 500, .tags = 500});
  repo.git({"commit-graph", "write", "--reachable"});
  repo.git({"update-index", "-q", "--refresh"});
  std::printf("generated 85,000 commits, 5,000 files, 1,000 refs and a commit-graph in %.1f s\n",
              ms_between(made, Clock::now()) / 1000);
  if (kept) repo.write(".git/bench-generated", "");
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<ulvo_test::TestRepo> kept;
  if (argc > 1) kept.emplace(fs::path(argv[1]), ulvo_test::RepoOptions{});
  std::optional<ulvo_test::TestRepo> temporary;
  if (!kept) temporary.emplace();
  const ulvo_test::TestRepo& repo = kept ? *kept : *temporary;
  prepare(repo, kept.has_value());
  (void)floor_ms(repo.dir(), {"status", "--porcelain=v2"});  // a warm cache for every start

  ulvo_test::VirtualDisplay display;
  auto changes = measure("virtual X display, Changes", repo.dir(), &display, false);
  auto history = measure("virtual X display, History", repo.dir(), &display, true);
  auto offscreen = measure("offscreen, Changes", repo.dir(), nullptr, false);
  if (!changes || !history || !offscreen) return 1;

  const Start& last_history = history->starts.back();
  const std::vector<GitRun>& runs = last_history.runs;
  const GitRun* status = first_run(runs, "status");
  const GitRun* log = first_run(runs, "log");
  if (!status || !log) {
    print_runs("git runs of the last start with History chosen", last_history);
    std::fprintf(stderr, "open_start: the History start ran no status or no log\n");
    return 1;
  }
  const double status_floor = floor_ms(repo.dir(), status->args);
  // The program reads the first page from a log that runs on for the next ones: alone, the same
  // log stops after that page.
  std::vector<std::string> first_page = log->args;
  first_page.push_back(fmt::format("--max-count={}", last_history.history_page));
  const double log_floor = floor_ms(repo.dir(), first_page);
  std::printf("\ngit's own floor, each command alone (median of %d): status %.1f ms (git %s), first History page "
              "%.1f ms (git %s)\n",
              kFloorRuns, status_floor, shown_args(status->args).c_str(), log_floor, shown_args(first_page).c_str());

  std::printf("\nmedians of %d starts, ms from the program's start, and the ratio to git's floor (status for the "
              "Changes figures, status + first page for the History ones)\n",
              kStarts);
  auto row = [&](const char* what, double value, double floor, const char* goal) {
    std::printf("  %-52s %7.1f ms   ratio %5.2f   %s\n", what, value, value / floor, goal);
  };
  struct Mode {
    const char* name;
    const Series* series;
  };
  for (const Mode& mode : {Mode{"virtual X display", &*changes}, Mode{"offscreen", &*offscreen}}) {
    std::printf(" %s, Changes tab\n", mode.name);
    row("first frame", mode.series->median_of([](const Start& s) { return s.first_frame; }), status_floor, "");
    row("the opened repository's first frame", mode.series->median_of([](const Start& s) { return s.repo_frame; }),
        status_floor, "");
    row("the Changes tab's rows", mode.series->median_of([](const Start& s) { return s.change_rows; }), status_floor,
        "");
    row("idle", mode.series->median_of([](const Start& s) { return std::optional(s.idle_ms); }), status_floor,
        "goal: within 450 ms");
    std::printf("  %-52s %7.1f MiB  goal: at most 60 MB\n", "peak resident memory",
                mode.series->median_of([](const Start& s) { return std::optional(s.peak_mib); }));
  }
  std::printf(" virtual X display, History chosen\n");
  row("History chosen (the click taken)", history->median_of([](const Start& s) { return s.history_chosen; }),
      status_floor + log_floor, "");
  row("first History rows", history->median_of([](const Start& s) { return s.history_rows; }),
      status_floor + log_floor, "goal: within 550 ms");
  row("idle", history->median_of([](const Start& s) { return std::optional(s.idle_ms); }), status_floor + log_floor,
      "");
  std::printf("  %-52s %7.1f MiB  goal: at most 60 MB\n", "peak resident memory",
              history->median_of([](const Start& s) { return std::optional(s.peak_mib); }));

  print_runs("git runs of the last start with the Changes tab on the virtual X display (start → end, from the "
             "program's start)",
             changes->starts.back());
  print_runs("git runs of the last start with History chosen", last_history);
  return 0;
}
