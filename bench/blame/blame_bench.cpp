// Figures of the file view's blame for a 10,000-line file whose lines were changed by 5,000
// commits (two lines each, so the blame names every commit): git's porcelain blame alone, then
// what the file view does from the read to the first drawn frame of its blame view (git and
// parsing, the commits' ages, the prepared view record, and the frame). Best of several rounds.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/blame.h"
#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "bench/harness.h"
#include "components/src/git/blame.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace gitblame = ulvo_components::git::blame;

constexpr int kLines = 10'000;
constexpr int kCommits = 5'000;
constexpr int kRounds = 3;

// The line number at the start keeps every line distinct, so a diff between two commits can match
// each unchanged line only to itself. A line takes 11 bytes with its newline, within the 12
// reserved.
std::string file_text(const std::vector<int>& owners) {
  std::string out;
  out.reserve(owners.size() * 12);
  for (std::size_t i = 0; i < owners.size(); ++i) out += fmt::format("{:05} {:04}\n", i, owners[i]);
  return out;
}

// The history through one fast-import stream, written straight into git: commit k rewrites lines
// 2k and 2k + 1.
void make_history(const ulvo_test::TestRepo& repo) {
  const std::string command = fmt::format("cd '{}' && '{}' fast-import --quiet", repo.dir().string(), ulvo_test::test_git());
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe) {
    std::fprintf(stderr, "fast-import did not start\n");
    std::exit(1);
  }
  std::vector<int> owners(kLines, 0);
  long long time = 1600000000;
  for (int k = 0; k < kCommits; ++k) {
    if (k > 0) {
      owners[(2 * k) % kLines] = k;
      owners[(2 * k + 1) % kLines] = k;
    }
    const std::string text = file_text(owners);
    const std::string message = fmt::format("Change {}", k);
    // Marks start at 1 because fast-import reserves mark 0: commit k is mark k + 1 and names mark
    // k as its parent, and the first commit has none. Each data size must be the exact byte count,
    // since fast-import reads that many bytes before it looks for the next command.
    const std::string head = fmt::format(
        "commit refs/heads/main\nmark :{}\nauthor Ada Tester <ada@example.com> {} +0000\n"
        "committer Ada Tester <ada@example.com> {} +0000\ndata {}\n{}\n{}M 100644 inline blame.txt\ndata {}\n",
        k + 1, time, time, message.size(), message, k > 0 ? fmt::format("from :{}\n", k) : std::string(), text.size());
    std::fwrite(head.data(), 1, head.size(), pipe);
    std::fwrite(text.data(), 1, text.size(), pipe);
    std::fputc('\n', pipe);
    time += 60;
  }
  // Closing the pipe ends the stream and waits for git, so main is in place before the reset
  // below.
  if (pclose(pipe) != 0) {
    std::fprintf(stderr, "fast-import failed\n");
    std::exit(1);
  }
  // fast-import writes no work tree or index, and a blame without a revision needs blame.txt in
  // the work tree.
  repo.git({"reset", "-q", "--hard", "main"});
}

// The file view's blame as the main window draws it.
struct Body {
  std::optional<gitblame::BlameView> view;
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<Body>&) {
    if (!view) return ulvo_gui::AnyElement(ulvo_gui::div());
    // The element gets a copy, so the body can draw the same view again.
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().child(gitblame::BlameView(*view)));
  }
};

}  // namespace

int main() {
  ulvo_test::TestRepo repo;
  std::printf("making %d commits over a %d-line file…\n", kCommits, kLines);
  std::fflush(stdout);
  make_history(repo);
  const ulvo_tree::git::GitProgram git{ulvo_test::test_git()};

  const double git_alone = ulvo_test::best_ms(kRounds, [&] {
    auto output = ulvo_tree::git::run_git(git, repo.dir(), {"blame", "--porcelain", "--", "blame.txt"});
    if (!output) {
      std::fprintf(stderr, "git blame failed: %s\n", output.error().chain().c_str());
      std::exit(1);
    }
  });

  ulvo_gui::testing::WindowHarness harness;
  if (!ulvo_bench::start_components(harness)) return 1;
  ulvo_gui::Entity<Body> body;
  auto& window = harness.open([&](ulvo_gui::Window&, ulvo_gui::App& app) {
    return ulvo_gui::AnyView(body = app.new_entity<Body>(Body{}));
  }, {1200, 800});

  // Each figure keeps its own minimum, so the stages may come from different rounds and need not
  // add up to the whole.
  double read = 1e300, ages = 1e300, prepare = 1e300, frame = 1e300, whole = 1e300;
  std::size_t commits = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<ulvo_tree::blame::Blame> blame;
    read = std::min(read, ulvo_test::best_ms(1, [&] {
      auto result = ulvo_tree::blame::read_blame(git, repo.dir(), "blame.txt");
      if (!result) {
        std::fprintf(stderr, "the blame was not read: %s\n", result.error().chain().c_str());
        std::exit(1);
      }
      blame = std::move(*result);
    }));
    commits = blame->commits.size();
    std::vector<gitblame::GitBlameAnnotation> rows;
    // The ages need the commits and yield the rows that the view record takes over next.
    ages = std::min(ages, ulvo_test::best_ms(1, [&] { rows = ulvo_tree::look::blame_age_range(blame->commits, "Not committed yet"); }));
    std::optional<gitblame::BlameView> view;
    // This step moves the text and rows away, so it can run only once per read; the outer loop
    // gives the repeats.
    prepare = std::min(prepare, ulvo_test::best_ms(1, [&] {
      std::vector<std::uint32_t> owners(blame->line_commits.begin(), blame->line_commits.end());
      view = gitblame::blame_view_new("tree-blame", std::move(blame->text), std::move(owners), std::move(rows));
    }));
    frame = std::min(frame, ulvo_test::best_ms(1, [&] {
      body.update(harness.app(), [&](Body& b, ulvo_gui::Context<Body>& cx) {
        b.view = std::move(view);
        cx.notify();
      });
      window.draw();
      (void)harness.render();
    }));
    // Taken before the round's locals are destroyed, so freeing the blame is not counted.
    whole = std::min(whole, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }

  std::printf("a %d-line file, %d commits, %zu commits named by its blame\n", kLines, kCommits, commits);
  std::printf("git blame --porcelain alone:                %8.1f ms\n", git_alone);
  // With git alone at 200 ms, a whole of 220 ms prints 1.10, just at the goal.
  std::printf("load_blame to the first frame, whole:       %8.1f ms (%.2f x git; goal at most 1.10)\n", whole,
              whole / git_alone);
  std::printf("  git and parse:                            %8.1f ms\n", read);
  std::printf("  ages of the commits:                      %8.1f ms\n", ages);
  std::printf("  prepared view record:                     %8.1f ms\n", prepare);
  std::printf("  first frame:                              %8.1f ms\n", frame);
  return 0;
}
