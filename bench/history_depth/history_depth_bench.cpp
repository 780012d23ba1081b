// The History tab read to depth: from choosing the tab to 2,000, 100,000 and all rows loaded, the
// list asking for the next page as soon as one lands (as it does with its end in view), beside
// git's own streaming of the History's log command with --max-count=N through a pipe; and the
// resident memory the loaded rows take over the empty window, per commit.
//
//   taskset -c 0,1 bench/run history_depth [FOLDER [REPOSITORY…]]
//
// The history is generated in FOLDER when it holds none yet (kept there for the next run;
// without it, in a temporary folder): 500,000 commits with merges, 500 branches and 500 tags, and
// a commit-graph. Every REPOSITORY given after it (a clone of a big project) is measured the same.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/log_runs.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "bench/figures.h"
#include "bench/tree_window.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/git.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace tree = ulvo_tree::tree;
namespace hist = ulvo_tree::hist;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kAll = static_cast<std::size_t>(-1);
const std::vector<std::size_t> kDepths{2'000, 100'000, kAll};
constexpr double kGoalRatio = 1.15;
constexpr double kGoalKib = 0.4;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string depth_name(std::size_t depth) { return depth == kAll ? "all" : fmt::format("{}", depth); }

void generate(const ulvo_test::TestRepo& repo) {
  const fs::path made_mark = repo / ".git" / "bench-generated";
  if (fs::exists(made_mark)) {
    std::printf("reusing the generated history in %s\n", repo.dir().c_str());
    return;
  }
  const auto began = Clock::now();
  ulvo_test::generate_history(repo, {.commits = 500'000, .merge_every = 10, .files = 200, .branches = 500, .tags = 500});
  repo.git({"commit-graph", "write", "--reachable"});
  repo.write(".git/bench-generated", "");
  std::printf("generated 500,000 commits, 500 branches, 500 tags and a commit-graph in %s in %.1f s\n",
              repo.dir().c_str(), ms_between(began, Clock::now()) / 1000);
}

// git alone: the History's own log command, stopped after `depth` records, its output read
// through a pipe and dropped.
double git_streaming_ms(const fs::path& folder, std::size_t depth) {
  std::vector<std::string> command{"log",
                                   "-z",
                                   "--topo-order",
                                   "--format=%H%x00%P%x00%an%x00%at%x00%s%x00%D%x00",
                                   "--exclude=refs/stash",
                                   "--exclude=refs/notes/*",
                                   "--all"};
  if (depth != kAll) command.insert(command.begin() + 1, fmt::format("--max-count={}", depth));
  const auto args = ulvo_tree::log_runs::log_family_args(std::move(command));
  const auto began = Clock::now();
  auto ran = ulvo_base::run(ulvo_platform::git::git_command(ulvo_test::test_git(), folder, args));
  if (!ran || !ran->status.success()) std::fprintf(stderr, "history_depth: git log failed in %s\n", folder.c_str());
  return ms_between(began, Clock::now());
}

bool measure(const fs::path& folder) {
  ulvo_bench::TreeWindow bench;
  if (!bench.open({420, 1000}, [](tree::MainWindow& opened, ulvo_gui::App& app) {
        return ulvo_gui::AnyView(opened.tree.read(app).changes);
      }))
    return false;
  bench.act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, folder, cx); });
  const tree::Ruvo& state = bench.main->tree.read(bench.app());
  const auto id = *state.current;
  const auto loaded = [&] { return tree::find_repo(state, id)->history->commit_items.size(); };
  const auto exhausted = [&] { return tree::find_repo(state, id)->history->history_exhausted; };
  (void)bench.harness.render();
  const double empty_mib = ulvo_bench::resident_memory_mib();

  std::vector<std::pair<std::size_t, double>> reached;  // rows loaded, ms from the tab chosen
  const auto start = Clock::now();
  bench.act([](tree::Ruvo& s, tree::TreeContext& cx) { tree::select_side_tab(s, tree::SideTab::History, cx); });
  for (std::size_t depth : kDepths) {
    while (loaded() < depth && !exhausted())
      bench.act([&](tree::Ruvo& s, tree::TreeContext& cx) { hist::load_history(s, id, false, cx); });
    reached.emplace_back(loaded(), ms_between(start, Clock::now()));
  }
  (void)bench.harness.render();
  const double loaded_mib = ulvo_bench::resident_memory_mib();
  const std::size_t commits = loaded();

  (void)git_streaming_ms(folder, kAll);  // a warm cache for git as the tab had it
  std::printf("History of %s\n", folder.c_str());
  for (std::size_t at = 0; at < kDepths.size(); ++at) {
    const auto [rows, ours] = reached[at];
    const double alone = git_streaming_ms(folder, kDepths[at] == kAll ? kAll : rows);
    std::printf("  tab to %-7s rows (%7zu loaded) %9.1f ms   git streaming %9.1f ms   ratio %5.2f   goal: at most "
                "%.2f\n",
                depth_name(kDepths[at]).c_str(), rows, ours, alone, ours / alone, kGoalRatio);
  }
  std::printf("  resident memory: empty window %.1f MiB, %zu commits loaded %.1f MiB: %.2f KiB a commit   goal: at "
              "most %.1f KB\n",
              empty_mib, commits, loaded_mib, (loaded_mib - empty_mib) * 1024.0 / static_cast<double>(commits),
              kGoalKib);
  return true;
}

// Each repository in a process of its own (this program with --measure), so that its memory is
// read against an empty window of its own.
bool measure_in_process(const fs::path& folder) {
  ulvo_base::Command command;
  command.program = "/proc/self/exe";
  command.args = {"--measure", folder.string()};
  auto ran = ulvo_base::run(command);
  if (ran) std::fputs(ran->out.c_str(), stdout);
  if (ran && ran->status.success()) return true;
  std::fprintf(stderr, "history_depth: the measure of %s failed: %s\n", folder.c_str(),
               ran ? ran->err.c_str() : ran.error().chain().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ulvo_bench::BenchShell shell;
  if (argc == 3 && std::string_view(argv[1]) == "--measure") return measure(argv[2]) ? 0 : 1;
  std::optional<ulvo_test::TempDir> temporary;
  if (argc <= 1) temporary.emplace();
  const fs::path kept = argc > 1 ? fs::path(argv[1]) : temporary->path() / "history";
  ulvo_test::TestRepo repo(kept, ulvo_test::RepoOptions{});
  generate(repo);
  if (!measure_in_process(repo.dir())) return 1;
  for (int at = 2; at < argc; ++at)
    if (!measure_in_process(argv[at])) return 1;
  return 0;
}
