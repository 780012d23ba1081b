// Figures of the workspace's refresh after one file changed in a 20,000-file work tree: the time
// from the change to the stored status (the settle after a change is not counted), the time until
// the reads that follow the status end, and, beside them, the reads themselves run directly (the
// status read alone, and with the interrupted-operation read after it). The refresh's own share
// is what it adds to the reads it makes.

#include <chrono>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/window/main_window.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "bench/wide_tree.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace tree = ulvo_tree::tree;
using Clock = std::chrono::steady_clock;

using ulvo_test::ms_since;

}  // namespace

int main() {
  ulvo_test::TestRepo repo;
  ulvo_bench::write_wide_tree(repo);
  repo.commit_all("a tree of 20,000 files");
  const ulvo_tree::git::GitProgram git{ulvo_test::test_git()};
  auto paths = ulvo_tree::repo::open_repo(git, repo.dir());
  if (!paths) {
    std::fprintf(stderr, "the repository did not open: %s\n", paths.error().chain().c_str());
    return 1;
  }

  ulvo_gui::testing::TestApp app;
  auto workspace = app->new_entity<tree::Ruvo>(tree::Ruvo{.git = git});
  workspace.update(app.app(), [&](tree::Ruvo& state, tree::TreeContext&) {
    tree::OpenRepo open;
    open.paths = *paths;
    open.id = 1;
    state.repos.push_back(std::move(open));
  });
  // The first notification after a refresh starts is the stored status.
  std::optional<Clock::time_point> stored;
  auto observing = app->observe(workspace, [&](ulvo_gui::Entity<tree::Ruvo>, ulvo_gui::App&) {
    if (!stored) stored = Clock::now();
  });

  constexpr int kRounds = 15;
  double best_stored = 1e300, best_all = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    repo.write("src/dir 7/file-3.txt", fmt::format("edited {}\nline two\n", round));
    stored.reset();
    const auto start = Clock::now();
    workspace.update(app.app(), [](tree::Ruvo& state, tree::TreeContext& cx) { tree::refresh_repo(state, 1, cx); });
    app.run_until_idle();
    const double all = ms_since(start);
    if (!stored) {
      std::fprintf(stderr, "the refresh stored nothing\n");
      return 1;
    }
    best_stored = std::min(best_stored, std::chrono::duration<double, std::milli>(*stored - start).count());
    best_all = std::min(best_all, all);
  }
  int edit = 0;
  const double status_alone = ulvo_test::best_ms(kRounds, [&] {
    repo.write("src/dir 7/file-3.txt", fmt::format("again {}\nline two\n", edit++));
    (void)ulvo_tree::status::read_status(git, paths->work_tree);
  });
  const double reads_alone = ulvo_test::best_ms(kRounds, [&] {
    repo.write("src/dir 7/file-3.txt", fmt::format("once more {}\nline two\n", edit++));
    (void)ulvo_tree::status::read_status(git, paths->work_tree);
    (void)ulvo_tree::ops::read_operation(git, paths->work_tree, paths->git_dir);
  });
  std::printf("one file changed in a 20,000-file work tree (best of %d)\n", kRounds);
  std::printf("%-44s %9.1f ms\n", "change to stored status (no settle)", best_stored);
  std::printf("%-44s %9.1f ms\n", "change until the follow-up reads end", best_all);
  std::printf("%-44s %9.1f ms\n", "status read alone", status_alone);
  std::printf("%-44s %9.1f ms\n", "status and operation reads alone", reads_alone);
  std::printf("%-44s %9.1f %%   goal: at most 10 %%\n", "refresh over the reads it makes",
              (best_all / reads_alone - 1.0) * 100.0);
  return 0;
}
