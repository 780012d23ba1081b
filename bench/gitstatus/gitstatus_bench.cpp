// Figures of the status read, each against what a user would run for the same answer: `git
// status` with the read's own flags on a 20,000-file tree (clean, a few changes, 250 changes; with
// changes also against that status and the two numstat diffs run side by side, since the line
// counts are git diffs), on a tree with 2,000 modified files (there also against the two numstat
// diffs side by side, which is what the line counts cost git itself) and on a tree with a
// 50,000-file ignored folder; and the diff of a 50,000-line file with 1 % of its lines changed
// against `git diff` of it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/git/together.h"
#include "bench/figures.h"
#include "bench/wide_tree.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/git.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

using ulvo_test::best_ms;

namespace diff = ulvo_tree::diff;
namespace status = ulvo_tree::status;

const std::vector<std::string> kStatusArgs{"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal",
                                           "--ignored"};

// One git run as a bare process: started, outputs read, nothing parsed.
void plain_git(const ulvo_tree::git::GitProgram& program, const std::filesystem::path& folder,
               const std::vector<std::string>& args) {
  auto output = ulvo_base::run(ulvo_platform::git::git_command(program.path, folder, args));
  if (!output || !output->status.exited || output->status.code > 1) {
    std::fprintf(stderr, "git %s failed\n", args.front().c_str());
    std::exit(1);
  }
}

// The best times of ours and of git over rounds that each run both, so that load that comes and
// goes on the machine reaches both sides alike; and our peak memory over those rounds.
struct Pair {
  double ours_ms;
  double git_ms;
  double peak_mib;
};

Pair best_pair(int rounds, const std::function<void()>& ours, const std::function<void()>& git) {
  Pair pair{1e300, 1e300, 0};
  ulvo_bench::reset_peak_memory();
  const double base = ulvo_bench::resident_memory_mib();
  for (int i = 0; i < rounds; ++i) {
    pair.ours_ms = std::min(pair.ours_ms, best_ms(1, ours));
    pair.git_ms = std::min(pair.git_ms, best_ms(1, git));
  }
  pair.peak_mib = ulvo_bench::peak_memory_mib() - base;
  return pair;
}

void fail(const ulvo_base::Error& error) {
  std::fprintf(stderr, "%s\n", error.chain().c_str());
  std::exit(1);
}

std::function<void()> read_status_of(const ulvo_tree::git::GitProgram& program, const ulvo_test::TestRepo& repo,
                                     std::size_t* entries = nullptr) {
  return [&program, &repo, entries] {
    auto read = status::read_status(program, repo.dir());
    if (!read) fail(read.error());
    if (entries) *entries = read->entries.size();
  };
}

std::function<void()> git_status_of(const ulvo_tree::git::GitProgram& program, const ulvo_test::TestRepo& repo) {
  return [&program, &repo] { plain_git(program, repo.dir(), kStatusArgs); };
}

// The same answer from git with changes in the tree: its status and both numstats, side by side.
std::function<void()> status_and_numstats_of(const ulvo_tree::git::GitProgram& program,
                                             const ulvo_test::TestRepo& repo) {
  return [&program, &repo] {
    const std::function<void()> runs[] = {
        [&] { plain_git(program, repo.dir(), kStatusArgs); },
        [&] { plain_git(program, repo.dir(), {"diff", "--cached", "--numstat", "-z"}); },
        [&] { plain_git(program, repo.dir(), {"diff", "--numstat", "-z"}); },
    };
    ulvo_tree::git::run_together(runs);
  };
}

// One 20,000-file tree in three states: clean, with the few changes of everyday work, and with
// 250 changes of every kind. Each read follows an untimed one, as the watcher's reads follow the
// first read of a repository. The index is refreshed a second after the last write, as it stands
// in a repository used for a while: files written in the second the index was, git checks again
// byte for byte on every run, and no read here writes the index.
void bench_big_tree(const ulvo_tree::git::GitProgram& program) {
  ulvo_test::TestRepo repo;
  ulvo_bench::write_wide_tree(repo);
  repo.commit_all("tree");
  auto measure = [&](const char* state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    repo.git({"update-index", "-q", "--refresh"});
    std::size_t entries = 0;
    const auto ours = read_status_of(program, repo, &entries);
    ours();
    const Pair pair = best_pair(9, ours, git_status_of(program, repo));
    std::printf("a tree of %d files, %s: %zu entries\n", ulvo_bench::kWideTreeFolders * ulvo_bench::kWideTreeFilesPerFolder, state, entries);
    if (entries == 0) {
      ulvo_bench::report_ratio("read_status vs git status", pair.ours_ms, pair.git_ms, pair.peak_mib, "ratio <= 1.10");
      return;
    }
    const Pair all = best_pair(9, ours, status_and_numstats_of(program, repo));
    ulvo_bench::report_ratio("read_status vs git status", pair.ours_ms, pair.git_ms, pair.peak_mib,
                             "shown: the line counts are git diffs");
    ulvo_bench::report_ratio("read_status vs status and numstats at once", all.ours_ms, all.git_ms, all.peak_mib,
                             "ratio <= 1.20");
  };
  measure("clean");

  for (int f = 0; f < 4; ++f) repo.write(fmt::format("src/dir 7/file-{}.txt", f), "edited\nline two\n");
  repo.git({"add", "src/dir 7/file-0.txt"});
  repo.write("notes.txt", "new\n");
  measure("4 files edited, 1 of them staged, 1 new");

  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    repo.write(fmt::format("src/dir {}/file-{}.txt", random() % ulvo_bench::kWideTreeFolders, random() % ulvo_bench::kWideTreeFilesPerFolder),
               fmt::format("changed {}\nline two\nline three\n", i));
  }
  for (int i = 0; i < 50; ++i) repo.remove(fmt::format("src/dir {}/file-{}.txt", i, 99));
  for (int i = 0; i < 100; ++i) repo.write(fmt::format("new/untracked {}.txt", i), "new\n");
  for (int i = 0; i < 50; ++i) repo.git({"add", fmt::format("src/dir {}", i + 100)});
  measure("200 modified, 50 deleted, 100 new, some staged");

  auto out = ulvo_base::run(ulvo_platform::git::git_command(program.path, repo.dir(), kStatusArgs));
  double parse_ms = best_ms(20, [&] {
    auto parsed = status::parse_status(out->out);
    if (!parsed) fail(parsed.error());
  });
  std::printf("%-40s ours %9.3f ms\n", "parse_status alone", parse_ms);
}

// Source-like files of 200 lines; every modified file changes four lines, and a quarter of them
// also has a staged change of its own.
void bench_modified(const ulvo_tree::git::GitProgram& program) {
  ulvo_test::TestRepo repo;
  constexpr int kFiles = 4000;
  constexpr int kModified = 2000;
  auto file_text = [](int file, int version) {
    std::string text;
    for (int line = 0; line < 200; ++line) {
      const bool changed = version > 0 && line % 50 == version * 7 % 50;
      text += fmt::format("    value_{}_{} = compute({}, {});\n", file, line, line * 31 % 97, changed ? version : 0);
    }
    return text;
  };
  for (int f = 0; f < kFiles; ++f) repo.write(fmt::format("src/m{}/file{}.cpp", f % 40, f), file_text(f, 0));
  repo.commit_all("sources");
  for (int f = 0; f < kModified; f += 4) repo.write(fmt::format("src/m{}/file{}.cpp", f % 40, f), file_text(f, 1));
  repo.git({"add", "-u"});
  for (int f = 0; f < kModified; ++f) repo.write(fmt::format("src/m{}/file{}.cpp", f % 40, f), file_text(f, 2));

  std::size_t entries = 0;
  const auto ours = read_status_of(program, repo, &entries);
  ours();
  const Pair pair = best_pair(7, ours, git_status_of(program, repo));
  // What the counts cost git itself: both numstats, side by side.
  const Pair counts = best_pair(7, ours, [&] {
    const std::function<void()> runs[] = {
        [&] { plain_git(program, repo.dir(), {"diff", "--cached", "--numstat", "-z"}); },
        [&] { plain_git(program, repo.dir(), {"diff", "--numstat", "-z"}); },
    };
    ulvo_tree::git::run_together(runs);
  });
  std::printf("a tree of %d files with %d modified (%d of them also staged), %zu entries\n", kFiles, kModified,
              kModified / 4, entries);
  ulvo_bench::report_ratio("read_status vs git status", pair.ours_ms, pair.git_ms, pair.peak_mib,
                           "shown: the line counts are git diffs");
  ulvo_bench::report_ratio("read_status vs both numstats at once", counts.ours_ms, counts.git_ms, counts.peak_mib,
                           "ratio <= 1.20");
}

// 1,000 tracked files beside a build folder of 50,000 ignored files.
void bench_ignored(const ulvo_tree::git::GitProgram& program) {
  ulvo_test::TestRepo repo;
  for (int f = 0; f < 1000; ++f) repo.write(fmt::format("src/s{}/file{}.txt", f % 10, f), fmt::format("{}\n", f));
  repo.write(".gitignore", "build/\n");
  repo.commit_all("sources");
  for (int f = 0; f < 50000; ++f) repo.write(fmt::format("build/o{}/obj{}.o", f % 100, f), "o\n");
  for (int f = 0; f < 10; ++f) repo.write(fmt::format("src/s0/file{}.txt", f), "changed\n");

  std::size_t entries = 0;
  const auto ours = read_status_of(program, repo, &entries);
  ours();
  const Pair pair = best_pair(9, ours, git_status_of(program, repo));
  const Pair all = best_pair(9, ours, status_and_numstats_of(program, repo));
  const Pair unignored = best_pair(9, ours, [&] {
    plain_git(program, repo.dir(), {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal"});
  });
  std::printf("a tree of 1,000 files, 10 of them edited, and a 50,000-file ignored folder: %zu entries\n", entries);
  ulvo_bench::report_ratio("read_status vs git status", pair.ours_ms, pair.git_ms, pair.peak_mib,
                           "shown: the line counts are git diffs");
  ulvo_bench::report_ratio("read_status vs status and numstats at once", all.ours_ms, all.git_ms, all.peak_mib,
                           "ratio <= 1.20");
  ulvo_bench::report_ratio("read_status vs git status without --ignored", unignored.ours_ms, unignored.git_ms,
                           unignored.peak_mib, "shown: what the ignored entries cost git");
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
    auto read = diff::load_change_diff(program, repo.dir(), entry, diff::ChangeKind::Unstaged,
                                       diff::WhitespaceMode::Exact, true);
    if (!read) fail(read.error());
    auto display = diff::diff_display(std::move(*read));
    if (!display) fail(display.error());
    blocks = std::get<diff::TextDisplay>(*display).blocks->size();
  };
  auto git_diff = [&] { plain_git(program, repo.dir(), {"diff", "--", "big.txt"}); };
  ours();
  const Pair pair = best_pair(9, ours, git_diff);
  std::printf("diff of a %d-line file with %d changed lines, %zu blocks\n", kLines, kLines / 100, blocks);
  ulvo_bench::report_ratio("load_change_diff and diff_display", pair.ours_ms, pair.git_ms, pair.peak_mib,
                           "shown: the read also takes the old version");
}

}  // namespace

int main() {
  ulvo_test::IsolatedGitEnv env;
  ulvo_tree::git::GitProgram program{ulvo_test::test_git()};
  bench_big_tree(program);
  bench_modified(program);
  bench_ignored(program);
  bench_diff(program);
  return 0;
}
