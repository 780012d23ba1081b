// Figures of the status and diff reads on big inputs, each against the plain git processes it
// runs: the status of a 20,000-file working tree with a few hundred changes, and the diff of a
// 50,000-line file with 1 % of its lines changed. The goal: parsing adds under 10 % to git's own
// time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/diff.h"
#include "apps/ulvo-tree/src/status.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/git.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

using ulvo_test::best_ms;

using Clock = std::chrono::steady_clock;
namespace diff = ulvo_tree::diff;
namespace status = ulvo_tree::status;

// One git run as a bare process: started, outputs read, nothing parsed.
std::size_t plain_git(const ulvo_tree::git::GitProgram& program, const std::filesystem::path& folder,
                      const std::vector<std::string>& args) {
  auto output = ulvo_base::run(ulvo_platform::git::git_command(program.path, folder, args));
  if (!output || !output->status.exited || output->status.code > 1) {
    std::fprintf(stderr, "git %s failed\n", args.front().c_str());
    std::exit(1);
  }
  return output->out.size();
}

// The best times of ours and of plain over rounds that each run both, so that load that comes and
// goes on the machine reaches both sides alike.
template <class Ours, class Plain>
std::pair<double, double> best_pair_ms(int rounds, Ours&& ours, Plain&& plain) {
  double best_ours = 1e300;
  double best_plain = 1e300;
  for (int i = 0; i < rounds; ++i) {
    best_ours = std::min(best_ours, best_ms(1, ours));
    best_plain = std::min(best_plain, best_ms(1, plain));
  }
  return {best_ours, best_plain};
}

void fail(const ulvo_base::Error& error) {
  std::fprintf(stderr, "%s\n", error.chain().c_str());
  std::exit(1);
}

void report(const char* what, double ours, double plain) {
  std::printf("%-44s %9.1f ms   plain git %9.1f ms   ratio %.3f (goal < 1.10)\n", what, ours, plain, ours / plain);
}

void bench_status(const ulvo_tree::git::GitProgram& program) {
  ulvo_test::TestRepo repo;
  constexpr int kFolders = 200;
  constexpr int kFilesPerFolder = 100;
  for (int d = 0; d < kFolders; ++d) {
    for (int f = 0; f < kFilesPerFolder; ++f) {
      repo.write(fmt::format("src/part {}/file-{}.txt", d, f), fmt::format("line one of {} {}\nline two\n", d, f));
    }
  }
  repo.commit_all("tree");
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    repo.write(fmt::format("src/part {}/file-{}.txt", random() % kFolders, random() % kFilesPerFolder),
               fmt::format("changed {}\nline two\nline three\n", i));
  }
  for (int i = 0; i < 50; ++i) repo.remove(fmt::format("src/part {}/file-{}.txt", i, 99));
  for (int i = 0; i < 100; ++i) repo.write(fmt::format("new/untracked {}.txt", i), "new\n");
  for (int i = 0; i < 50; ++i) repo.git({"add", fmt::format("src/part {}", i + 100)});

  std::size_t entries = 0;
  auto ours = [&] {
    auto read = status::read_status(program, repo.dir());
    if (!read) fail(read.error());
    entries = read->entries.size();
  };
  auto plain = [&] {
    plain_git(program, repo.dir(),
              {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal", "--ignored"});
    plain_git(program, repo.dir(), {"diff", "--cached", "--numstat", "-z"});
    plain_git(program, repo.dir(), {"diff", "--numstat", "-z"});
  };
  ours();  // refreshes the index's stat data once, so that every timed run does the same work
  const auto [ours_ms, plain_ms] = best_pair_ms(9, ours, plain);
  std::printf("status of %d files, %zu entries\n", kFolders * kFilesPerFolder, entries);
  report("read_status (status and two numstats)", ours_ms, plain_ms);

  auto out = ulvo_base::run(ulvo_platform::git::git_command(
      program.path, repo.dir(), {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal", "--ignored"}));
  double parse_ms = best_ms(20, [&] {
    auto parsed = status::parse_status(out->out);
    if (!parsed) fail(parsed.error());
  });
  std::printf("%-44s %9.3f ms\n", "parse_status alone", parse_ms);
}

void bench_diff(const ulvo_tree::git::GitProgram& program) {
  ulvo_test::TestRepo repo;
  constexpr int kLines = 50000;
  std::mt19937 random(11);
  std::string old_text;
  std::string new_text;
  for (int i = 0; i < kLines; ++i) {
    std::string line = fmt::format("    value_{} = compute(value_{}, {});\n", i, random() % 1000, random() % 100);
    old_text += line;
    new_text += i % 100 == 50 ? fmt::format("    value_{} = changed({});\n", i, i) : line;
  }
  repo.commit_file("big.txt", old_text, "big");
  repo.write("big.txt", new_text);
  status::StatusEntry entry{"big.txt", std::nullopt, status::Changed{'.', 'M'}};

  std::size_t blocks = 0;
  auto ours = [&] {
    auto read = diff::load_change_diff(program, repo.dir(), entry, diff::ChangeSection::Unstaged,
                                       diff::WhitespaceMode::Exact, true);
    if (!read) fail(read.error());
    auto display = diff::diff_display(std::move(*read));
    if (!display) fail(display.error());
    blocks = std::get<diff::TextDisplay>(*display).blocks->size();
  };
  auto plain = [&] {
    plain_git(program, repo.dir(), diff::change_diff_args(entry, diff::ChangeSection::Unstaged,
                                                          diff::WhitespaceMode::Exact));
    plain_git(program, repo.dir(), {"cat-file", "blob", ":0:big.txt"});
  };
  ours();
  const auto [ours_ms, plain_ms] = best_pair_ms(9, ours, plain);
  const auto [read_only_ms, plain_again_ms] = best_pair_ms(9, [&] {
    auto read = diff::load_change_diff(program, repo.dir(), entry, diff::ChangeSection::Unstaged,
                                       diff::WhitespaceMode::Exact, true);
    if (!read) fail(read.error());
  }, plain);
  auto kept = diff::load_change_diff(program, repo.dir(), entry, diff::ChangeSection::Unstaged,
                                     diff::WhitespaceMode::Exact, true);
  if (!kept) fail(kept.error());
  // Each timed run takes a copy made beforehand, so that copying the read is not counted.
  std::vector<diff::FileDiff> copies(9, *kept);
  std::size_t next_copy = 0;
  double display_ms = best_ms(static_cast<int>(copies.size()), [&] {
    auto display = diff::diff_display(std::move(copies[next_copy++]));
    if (!display) fail(display.error());
  });
  std::printf("diff of a %d-line file with %d changed lines, %zu blocks\n", kLines, kLines / 100, blocks);
  report("load_change_diff", read_only_ms, plain_again_ms);
  report("load_change_diff and diff_display", ours_ms, plain_ms);
  std::printf("%-44s %9.1f ms\n", "diff_display alone", display_ms);
}

}  // namespace

int main() {
  ulvo_test::IsolatedGitEnv env;
  ulvo_tree::git::GitProgram program{ulvo_test::test_git()};
  bench_status(program);
  bench_diff(program);
  return 0;
}
