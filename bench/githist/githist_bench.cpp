// The history, refs and blame reads on a generated repository of 50,000 commits with merges,
// each beside the plain git run it parses, so the ratio shows what parsing adds.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/blame.h"
#include "apps/ulvo-tree/src/hist.h"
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
void report(const char* what, const std::function<void()>& ours, const std::function<void()>& plain) {
  double best_ours = 1e18;
  double best_plain = 1e18;
  for (int round = 0; round < 9; ++round) {
    best_ours = std::min(best_ours, time_ms(ours));
    best_plain = std::min(best_plain, time_ms(plain));
  }
  std::printf("%-34s read %8.1f ms   git alone %8.1f ms   ratio %.3f\n", what, best_ours, best_plain,
              best_ours / best_plain);
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
}

}  // namespace

int main() {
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
  report("history, first page", [&] { must(hist::read_history(program, folder, 0, std::nullopt).ok(), "page"); },
         plain({"-c", "log.showSignature=false", "log", "--topo-order", format, "--max-count=2000", "--skip=0",
                        "--exclude=refs/stash", "--all"}));
  report("history, page at 40,000",
         [&] { must(hist::read_history(program, folder, 40000, std::nullopt).ok(), "deep page"); },
         plain({"-c", "log.showSignature=false", "log", "--topo-order", format, "--max-count=2000",
                        "--skip=40000", "--exclude=refs/stash", "--all"}));
  report("refs (5,000 tags and branches)", [&] { must(hist::read_refs(program, folder).ok(), "refs"); },
         plain({"for-each-ref",
                        "--format=%(refname)%00%(HEAD)%00%(upstream:short)%00%(upstream:track,nobracket)%00"
                        "%(objecttype)%00%(objectname)%00%(*objectname)%00%(contents:subject)%00%(*subject)%00"
                        "%(creatordate:unix)%1e",
                        "refs/heads", "refs/remotes", "refs/tags"}));
  report("blame of 5,000 lines", [&] { must(blame::read_blame(program, folder, "blamed.txt").ok(), "blame"); },
         plain({"blame", "--porcelain", "--", "blamed.txt"}));
  std::printf("goal: every ratio under 1.10 (parsing adds under 10 %% to git's own time)\n");
  return 0;
}
