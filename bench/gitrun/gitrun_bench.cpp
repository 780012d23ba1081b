// What the blocking runner costs over git itself: a history-sized `git log` on a generated
// repository, once through run_git and once as a bare fork, exec and read of standard output.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "bench/figures.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

// POSIX leaves the declaration of environ to the program. plain_run hands it to the child, which
// is how the settings main adds with putenv reach the plain git.
extern char** environ;

namespace {

using ulvo_test::median;

using Clock = std::chrono::steady_clock;

// The same command without the runner: spawn, read standard output to its end, wait.
std::string plain_run(const std::string& git, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child applies these in the order added, so standard output is duplicated from out[1]
  // before out[1] is closed. Standard input is /dev/null, so a read from it ends at once.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  // The entries point into git and args without copying, so both must stay alive through the
  // spawn; posix_spawn finds the end of the list by the null pointer.
  std::vector<char*> argv{const_cast<char*>(git.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, git.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
  // The parent's own write end has to be closed before the read loop, since read reports the end
  // only once no process holds that end open.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string bytes;
  char buffer[65536];
  // Reading comes before waitpid: a git with more output than the pipe holds blocks until it is
  // read, so waiting first would hang both.
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status;
  ::waitpid(pid, &status, 0);
  return bytes;
}

}  // namespace

int main() {
  ulvo_test::TestRepo repo;
  auto generate_start = Clock::now();
  ulvo_test::generate_history(repo, {.commits = 50000});
  double generate_s = std::chrono::duration<double>(Clock::now() - generate_start).count();

  // The plain run gets the environment the runner sets, so that both run the same git.
  for (const char* setting : {"GIT_OPTIONAL_LOCKS=0", "GIT_LITERAL_PATHSPECS=1", "GIT_TERMINAL_PROMPT=0",
                              "GIT_EDITOR=true", "GIT_SEQUENCE_EDITOR=true", "LC_ALL=C"}) {
    ::putenv(const_cast<char*>(setting));
  }
  const std::string git = ulvo_test::test_git();
  const std::vector<std::string> log_args{"log", "--all", "--topo-order", "-z",
                                          "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%D%x00%s%x1e"};
  std::vector<std::string> plain_args{"-C", repo.dir().string()};
  plain_args.insert(plain_args.end(), log_args.begin(), log_args.end());
  ulvo_tree::git::GitProgram program{git};

  // One extra round is run and dropped, leaving nine samples a side; their median is the fifth
  // smallest, so a few slow rounds hardly move it.
  constexpr int kRounds = 9;
  std::vector<double> runner_ms, plain_ms;
  std::size_t bytes = 0;
  ulvo_bench::reset_peak_memory();
  const double base_mib = ulvo_bench::resident_memory_mib();
  for (int round = 0; round < kRounds + 1; ++round) {
    auto start = Clock::now();
    auto through_runner = ulvo_tree::git::run_git(program, repo.dir(), log_args);
    auto middle = Clock::now();
    std::string plain = plain_run(git, plain_args);
    auto end = Clock::now();
    // Sizes are compared, not bytes, and the runner's size is read only once ok() has held. A
    // failed or differing run ends the benchmark with status 1 before any ratio is reported.
    if (!through_runner.ok() || through_runner->size() != plain.size()) {
      std::fprintf(stderr, "the two runs differ: %s\n",
                   through_runner.ok() ? "output sizes" : through_runner.error().text().c_str());
      return 1;
    }
    bytes = plain.size();
    if (round == 0) continue;  // warms the page cache for both
    runner_ms.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    plain_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  double runner = median(runner_ms), plain = median(plain_ms);
  std::printf("history: 50000 commits generated in %.1f s; git log output %.1f MB\n", generate_s, bytes / 1e6);
  std::printf("medians of %d rounds\n", kRounds);
  // The peak covers whole rounds, in which this process holds both outputs at once, so it is not
  // the runner's memory alone.
  ulvo_bench::report_ratio("run_git vs a plain spawn of git log", runner, plain,
                           ulvo_bench::peak_memory_mib() - base_mib, "ratio < 1.05");
  return 0;
}
