// A 50 MB file on a single line, changed in the work tree: the diff read and its display beside
// `git diff` of the file (goal: at most twice its time, and a peak of at most four times the two
// versions' size), and the status read of that tree beside `git status` with the read's flags
// and beside the numstat of that file, which is what its line counts cost git itself.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "bench/figures.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/git.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

using ulvo_test::best_ms;
namespace diff = ulvo_tree::diff;
namespace status = ulvo_tree::status;

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

void plain_git(const ulvo_tree::git::GitProgram& program, const std::filesystem::path& folder,
               const std::vector<std::string>& args) {
  auto output = ulvo_base::run(ulvo_platform::git::git_command(program.path, folder, args));
  if (!output || !output->status.exited || output->status.code > 1) fail("git " + args.front() + " failed");
}

// A line of words and numbers, as a minified data file has it.
std::string one_line(std::size_t bytes, int seed) {
  std::string text;
  text.reserve(bytes + 16);
  for (unsigned i = 0; text.size() < bytes; ++i) {
    text += 'v';
    text += std::to_string((i * 2654435761u + seed) % 100000);
    text += ',';
  }
  return text;
}

}  // namespace

int main() {
  ulvo_test::IsolatedGitEnv env;
  const ulvo_tree::git::GitProgram program{ulvo_test::test_git()};
  ulvo_test::TestRepo repo;
  constexpr std::size_t kBytes = 50'000'000;
  const std::string old_text = one_line(kBytes, 1);
  std::string new_text = old_text;
  new_text.replace(kBytes / 2, 6, "CHANGE");
  repo.commit_file("data.json", old_text, "data");
  repo.write("data.json", new_text);
  const double versions_mib = static_cast<double>(old_text.size() + new_text.size()) / 1048576.0;
  const status::StatusEntry entry{"data.json", std::nullopt, status::Changed{'.', 'M'}};

  std::size_t lines = 0;
  auto ours = [&] {
    auto read = diff::load_change_diff(program, repo.dir(), entry, diff::ChangeKind::Unstaged,
                                       diff::WhitespaceMode::Exact, true);
    if (!read) fail(read.error().chain());
    auto display = diff::diff_display(std::move(*read));
    if (!display) fail(display.error().chain());
    lines = 0;
    for (const auto& block : *std::get<diff::TextDisplay>(*display).blocks) {
      if (const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&block)) lines += hunk->lines.size();
    }
  };
  auto git_diff = [&] { plain_git(program, repo.dir(), {"diff", "--", "data.json"}); };
  ours();
  double ours_ms = 1e300, git_ms = 1e300, peak_mib = 0;
  for (int round = 0; round < 3; ++round) {
    ulvo_bench::reset_peak_memory();
    const double base = ulvo_bench::resident_memory_mib();
    ours_ms = std::min(ours_ms, best_ms(1, ours));
    peak_mib = std::max(peak_mib, ulvo_bench::peak_memory_mib() - base);
    git_ms = std::min(git_ms, best_ms(1, git_diff));
  }
  std::printf("a %.0f MB file on one line, one word changed: %zu diff lines; the two versions hold %.1f MiB\n",
              kBytes / 1e6, lines, versions_mib);
  ulvo_bench::report_ratio("diff read and display vs git diff", ours_ms, git_ms, peak_mib, "ratio <= 2.0");
  std::printf("%-40s peak / versions %.2f (goal <= 4.0)\n", "", peak_mib / versions_mib);

  auto read_status = [&] {
    auto read = status::read_status(program, repo.dir());
    if (!read) fail(read.error().chain());
  };
  double status_ms = 1e300, git_status_ms = 1e300, numstat_ms = 1e300;
  for (int round = 0; round < 3; ++round) {
    status_ms = std::min(status_ms, best_ms(1, read_status));
    git_status_ms = std::min(git_status_ms, best_ms(1, [&] {
      plain_git(program, repo.dir(),
                {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal", "--ignored"});
    }));
    numstat_ms = std::min(numstat_ms, best_ms(1, [&] { plain_git(program, repo.dir(), {"diff", "--numstat", "-z"}); }));
  }
  ulvo_bench::report_ratio("status read vs git status", status_ms, git_status_ms, 0, "shown: the count is a git diff");
  ulvo_bench::report_ratio("status read vs git diff --numstat", status_ms, numstat_ms, 0, "ratio <= 1.20");
  return 0;
}
