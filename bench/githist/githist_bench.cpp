// The history, refs and blame reads on a generated repository of 50,000 commits with merges,
// each beside the plain git run it parses, so the ratio shows what parsing adds.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <string>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/blame.h"
#include "apps/ulvo-tree/src/git/hist.h"
#include "bench/figures.h"
#include "libs/ulvo-base/process.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace {

double time_ms(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best of several rounds, each timing our read and then the plain git run, so that load that
// comes and goes on the machine reaches both sides alike.
void report(const char* what, const std::function<void()>& ours, const std::function<void()>& plain,
            const char* goal = "ratio <= 1.10") {
  double best_ours = 1e18;
  double best_plain = 1e18;
  ulvo_bench::reset_peak_memory();
  const double base_mib = ulvo_bench::resident_memory_mib();
  for (int round = 0; round < 9; ++round) {
    best_ours = std::min(best_ours, time_ms(ours));
    best_plain = std::min(best_plain, time_ms(plain));
  }
  ulvo_bench::report_ratio(what, best_ours, best_plain, ulvo_bench::peak_memory_mib() - base_mib, goal);
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
}

// A whole program's first read, as a fresh process sees it: finding and checking git, then the
// refs read. Run by the benchmark as a child of its own.
int first_read(const char* folder) {
  auto program = ulvo_tree::git::find_git();
  if (!program) return 1;
  return ulvo_tree::hist::read_refs(*program, folder).ok() ? 0 : 1;
}

// One process from start to end, its output dropped.
void run_process(const std::string& program, const std::vector<std::string>& args) {
  ulvo_base::Command command;
  command.program = program;
  command.args = args;
  auto done = ulvo_base::run(std::move(command));
  must(done.ok() && done->status.success(), program.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--first-read") return first_read(argv[2]);
  using namespace ulvo_tree;
  ulvo_test::IsolatedGitEnv env;
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 50000, .merge_every = 10, .files = 200, .branches = 4, .tags = 0});
  // 5,000 refs: tags spread over the history.
  std::string refs;
  const std::string listing = repo.git({"rev-list", "--max-count=5000", "HEAD"});
  std::size_t at = 0;
  for (int i = 0; at < listing.size(); ++i) {
    const auto end = listing.find('\n', at);
    refs += fmt::format("create refs/tags/t{:05} {}\n", i, listing.substr(at, end - at));
    at = end + 1;
  }
  repo.git({"update-ref", "--stdin"}, refs);
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += fmt::format("line {} of the blamed file\n", i);
  repo.commit_file("blamed.txt", lines, "a 5,000-line file");
  for (int round = 0; round < 10; ++round) {
    std::string changed = lines;
    changed.replace(changed.find(fmt::format("line {} ", round * 400)), 4, "LINE");
    lines = changed;
    repo.commit_file("blamed.txt", lines, fmt::format("change {}", round));
  }

  const git::GitProgram program{ulvo_test::test_git()};
  const auto folder = repo.dir();
  auto plain = [&](std::vector<std::string> args) {
    return [&, args] { must(git::run_git(program, folder, args).ok(), "git"); };
  };
  const std::string format = "--format=%x1e%H%x00%P%x00%an%x00%at%x00%s%x00%D";

  std::printf("githist: 50,000 commits with merges, 5,000 tags\n");
  // A page of the plain History, read from a run of its own after `before` records.
  auto page_after = [&](std::size_t before) {
    hist::HistoryRun run(std::nullopt);
    must(run.start(program, folder).ok(), "the history run");
    if (before > 0) must(run.pass(before).ok(), "the records before the page");
    must(run.next_page(hist::kHistoryPageSize).ok(), "page");
  };
  report("history, first page", [&] { page_after(0); },
         plain({"-c", "log.showSignature=false", "log", "--topo-order", format, "--max-count=2000", "--skip=0",
                        "--exclude=refs/stash", "--all"}));
  report("history, page at 40,000", [&] { page_after(40000); },
         plain({"-c", "log.showSignature=false", "log", "--topo-order", format, "--max-count=2000",
                        "--skip=40000", "--exclude=refs/stash", "--all"}));
  const std::vector<std::string> refs_args{"for-each-ref",
                        "--format=%(refname)%00%(HEAD)%00%(upstream:short)%00%(upstream:track,nobracket)%00"
                        "%(objecttype)%00%(objectname)%00%(*objectname)%00%(contents:subject)%00%(*subject)%00"
                        "%(creatordate:unix)%1e",
                        "refs/heads", "refs/remotes", "refs/tags"};
  report("refs (5,000 tags and branches)", [&] { must(hist::read_refs(program, folder).ok(), "refs"); },
         plain(refs_args));
  // The same as whole processes: this program's first read (finding git included) against git's.
  ::setenv("ULVO_GIT", program.path.c_str(), 1);
  std::vector<std::string> git_args{"-C", folder.string()};
  git_args.insert(git_args.end(), refs_args.begin(), refs_args.end());
  report("refs, first read of a fresh process",
         [&] { run_process("/proc/self/exe", {"--first-read", folder.string()}); },
         [&] { run_process(program.path.string(), git_args); },
         "shown: this program's own start and its one check of git come on top");
  report("blame of 5,000 lines", [&] { must(blame::read_blame(program, folder, "blamed.txt").ok(), "blame"); },
         plain({"blame", "--porcelain", "--", "blamed.txt"}));
  return 0;
}
