// The Changes tab's first rows over clean work trees of 100,000 and 500,000 files (folders of 50
// files, 100 at the top), beside git's own status run of the same command alone. From the open
// of the folder: the stored status (which the first frame after it shows as the tab's rows), and
// the end of everything the open started (the line counts and the watcher's walk over every
// folder). Each open is the first of a process of its own, as at the program's start: a process
// remembers what the reads of a folder needed. Run it on two cores, as a small machine has them:
//
//   taskset -c 0,1 bench/run status_rows [FOLDER]
//
// A folder keeps the generated trees for the next run; making 500,000 files takes a minute.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "bench/tree_window.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/git.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/timing.h"

namespace {

namespace fs = std::filesystem;
namespace tree = ulvo_tree::tree;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;
constexpr int kFilesPerFolder = 50;
constexpr int kTopFolders = 100;
// The status the program runs (status.cpp).
const std::vector<std::string> kStatusArgs{"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal",
                                           "--ignored"};

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One commit of `files` files through fast-import, checked out, and the index refreshed so that
// no entry is racily clean.
void generate_clean_tree(const ulvo_test::TestRepo& repo, int files) {
  const fs::path made_mark = repo / ".git" / "bench-generated";
  if (fs::exists(made_mark)) return;
  const auto began = Clock::now();
  std::ostringstream stream;
  const std::string content = "a line of a generated file\n";
  stream << "blob\nmark :1\ndata " << content.size() << "\n" << content << "\n";
  const std::string message = fmt::format("{} files", files);
  stream << "commit refs/heads/main\nmark :2\nauthor Ada Tester <ada@example.com> 1600000000 +0000\n"
         << "committer Ada Tester <ada@example.com> 1600000000 +0000\ndata " << message.size() << "\n"
         << message << "\n";
  const int per_top = files / (kTopFolders * kFilesPerFolder);
  for (int i = 0; i < files; ++i) {
    const int folder = i / kFilesPerFolder;
    stream << fmt::format("M 100644 :1 dir{:02}/part{:03}/file{:02}.txt\n", folder / per_top, folder % per_top,
                          i % kFilesPerFolder);
  }
  stream << "\n";
  repo.git({"fast-import", "--quiet"}, stream.str());
  repo.git({"reset", "-q", "--hard", "main"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  repo.git({"update-index", "-q", "--really-refresh"});
  repo.write(".git/bench-generated", "");
  std::printf("generated %d files in %s in %.1f s\n", files, repo.dir().c_str(), ms_between(began, Clock::now()) / 1000);
}

struct Open {
  double stored_ms = 0;  // the status stored: the next frame shows the rows
  double frame_ms = 0;   // that frame
  double all_ms = 0;     // everything the open started has ended
};

std::optional<Open> one_open(const fs::path& folder) {
  ulvo_bench::TreeWindow bench;
  if (!bench.open({1100, 720}, ulvo_bench::TreeWindow::whole)) return std::nullopt;
  bench.harness.run_until_idle();
  std::optional<Clock::time_point> stored;
  auto observing = bench.app().observe(bench.main->tree, [&](ulvo_gui::Entity<tree::Ruvo> ruvo, ulvo_gui::App& app) {
    const auto& repos = ruvo.read(app).repos;
    if (!stored && !repos.empty() && std::holds_alternative<ulvo_tree::status::WorkStatus>(repos.front().status))
      stored = Clock::now();
  });
  const auto start = Clock::now();
  bench.act([&](tree::Ruvo& state, tree::TreeContext& cx) { tree::open_folder(state, folder, cx); });
  const auto ended = Clock::now();
  if (!stored) {
    std::fprintf(stderr, "status_rows: no status was stored for %s\n", folder.c_str());
    return std::nullopt;
  }
  const auto drawing = Clock::now();
  bench.window().draw();
  (void)bench.harness.render();
  return Open{ms_between(start, *stored), ms_between(drawing, Clock::now()), ms_between(start, ended)};
}

// One open in a process of its own (this program with --open), its figures read from its output.
std::optional<Open> open_in_process(const fs::path& folder) {
  ulvo_base::Command command;
  command.program = "/proc/self/exe";
  command.args = {"--open", folder.string()};
  auto ran = ulvo_base::run(command);
  Open open;
  if (!ran || !ran->status.success() ||
      std::sscanf(ran->out.c_str(), "%lf %lf %lf", &open.stored_ms, &open.frame_ms, &open.all_ms) != 3) {
    std::fprintf(stderr, "status_rows: the open of %s did not run\n", folder.c_str());
    return std::nullopt;
  }
  return open;
}

// git's status run alone, with the program's git environment.
double git_status_ms(const fs::path& folder) {
  const auto began = Clock::now();
  auto ran = ulvo_base::run(ulvo_platform::git::git_command(ulvo_test::test_git(), folder, kStatusArgs));
  if (!ran || !ran->status.success()) std::fprintf(stderr, "status_rows: git status failed in %s\n", folder.c_str());
  return ms_between(began, Clock::now());
}

bool measure(const fs::path& folder, int files) {
  ulvo_test::TestRepo repo(folder, ulvo_test::RepoOptions{});
  generate_clean_tree(repo, files);
  (void)git_status_ms(folder);  // a warm cache
  // Each open beside a run of git's alone, so that load coming and going on the machine reaches both.
  std::vector<double> alone, stored, rows, all;
  for (int round = 1; round <= kRounds; ++round) {
    alone.push_back(git_status_ms(folder));
    auto open = open_in_process(folder);
    if (!open) return false;
    std::printf("%7d files  open %d: git status alone %8.1f ms   status stored %8.1f ms   frame %5.1f ms   all ended "
                "%8.1f ms\n",
                files, round, alone.back(), open->stored_ms, open->frame_ms, open->all_ms);
    stored.push_back(open->stored_ms);
    rows.push_back(open->stored_ms + open->frame_ms);
    all.push_back(open->all_ms);
  }
  // The best of each, which load from elsewhere on the machine only makes worse, and the medians.
  const auto best = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
  std::printf("%7d files  best: git status alone %8.1f ms   first rows %8.1f ms (%.2fx)   all ended %8.1f ms   "
              "goal: rows at most 1.15x git status\n",
              files, best(alone), best(rows), best(rows) / best(alone), best(all));
  std::printf("%7d files  medians: git status alone %8.1f ms   first rows %8.1f ms (%.2fx)   all ended %8.1f ms\n",
              files, ulvo_test::median(alone), ulvo_test::median(rows),
              ulvo_test::median(rows) / ulvo_test::median(alone), ulvo_test::median(all));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ulvo_bench::BenchShell shell;
  if (argc == 3 && std::string_view(argv[1]) == "--open") {
    auto open = one_open(argv[2]);
    if (!open) return 1;
    std::printf("%f %f %f\n", open->stored_ms, open->frame_ms, open->all_ms);
    return 0;
  }
  std::optional<ulvo_test::TempDir> temporary;
  if (argc <= 1) temporary.emplace();
  const fs::path root = argc > 1 ? fs::path(argv[1]) : temporary->path();
  for (int files : {100'000, 500'000})
    if (!measure(root / fmt::format("clean-{}k", files / 1000), files)) return 1;
  return 0;
}
