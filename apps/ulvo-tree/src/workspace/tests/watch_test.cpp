/*
 * Checks the watcher that turns file changes in a repository into requests for a refresh. Real
 * writes raise kernel events, which arrive in real time, while the settle timer that follows them
 * runs on the test app's virtual clock. The tests therefore first wait until a timer is set and
 * only then advance the clock. Noting the start of a status read cancels the need for a refresh
 * for the changes before it. The refresh callback's answer decides whether the watcher's loop goes
 * on.
 */
#include "apps/ulvo-tree/src/workspace/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libs/ulvo-gui/testing/test_app.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::watch {
namespace {

namespace fs = std::filesystem;
using ulvo_gui::testing::TestApp;
using ulvo_test::write_file;
using WatchResult = ulvo_base::Result<std::unique_ptr<RepoWatcher>>;

// The number itself has no meaning; Watching checks that the refresh is given the same one.
constexpr RepoId kId = 7;

repo::RepoPaths paths_of(const fs::path& folder) {
  auto opened = repo::open_repo(git::GitProgram{ulvo_test::test_git()}, folder);
  if (!opened) throw std::runtime_error(opened.error().chain());
  return *opened;
}

// A free coroutine with parameters taken by value: its frame keeps them across the co_await. The
// lambda that start spawns only calls it, so nothing here depends on that lambda's captures once
// the coroutine is suspended. What out points to must live until the coroutine ends.
ulvo_gui::Task<void> start_into(std::optional<WatchResult>* out, repo::RepoPaths paths, Refresh refresh,
                                ulvo_gui::AsyncApp cx) {
  WatchResult started = co_await watch_repo(kId, std::move(paths), std::move(refresh), cx);
  out->emplace(std::move(started));
}

// Makes the asynchronous start look synchronous: the detached task writes into the local out, and
// running the app until idle is expected to finish it. A start that is still under way then is an
// error in the test, not a result.
WatchResult start(TestApp& app, const repo::RepoPaths& paths, Refresh refresh) {
  std::optional<WatchResult> out;
  app->spawn([&out, paths, refresh](ulvo_gui::AsyncApp cx) { return start_into(&out, paths, refresh, cx); })
      .detach();
  app.run_until_idle();
  if (!out) throw std::logic_error("the watcher's start did not finish");
  return std::move(*out);
}

// One repository's watcher on the virtual clock. Its refresh stands for the workspace's: it
// counts, and notes a read start as the status read it would start does.
class Watching {
 public:
  explicit Watching(const repo::RepoPaths& paths) {
    // The callback holds this, so a Watching must stay where it was built. It also uses watcher,
    // which is set only after start returns, so no refresh may come before that.
    auto started = start(app, paths, [this](RepoId id, ulvo_gui::App&) {
      EXPECT_EQ(id, kId);
      ++refreshes;
      watcher->note_read_start();
      return true;
    });
    if (!started) throw std::runtime_error(started.error().chain());
    watcher = std::move(started).value();
  }

  // Waits, in real time, for the kernel's events to reach the loop: true once it has set its
  // settle timer. New folders are walked on a thread of their own, which is then given a moment
  // to count what it finds in them within the same settle.
  bool settling() {
    // The deadline is on the real clock because the virtual one stands still here; that also keeps
    // the settle timer from firing while this waits.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      app.run_until_idle();
      if (app->scheduler()->next_deadline()) break;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // At least 100 ms of real time in all, with the app run after each pause to take in what the
    // walking thread found.
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      app.run_until_idle();
    }
    return true;
  }

  // The refreshes that a change asked for once it settled, the follow-up settles included.
  int refreshes_after(const std::function<void()>& change) {
    const int before = refreshes;
    change();
    // No timer within the five seconds means that the change was not noticed, which counts as no
    // refresh.
    if (!settling()) return 0;
    app.advance(kSettle);
    // Long enough for a second settle to end as well, so an expected 1 also proves that the change
    // did not cause a repeat.
    app.advance_ms(1000);
    return refreshes - before;
  }

  // Whether the loop stayed asleep: what the kernel had queued is handed over first.
  bool quiet_after(const std::function<void()>& change) {
    change();
    watcher->note_read_start();
    app.run_until_idle();
    // Stricter than counting refreshes: not even a timer may be pending.
    return !app->scheduler()->next_deadline();
  }

  // Members are destroyed in reverse order, so the watcher goes first, while the app and the
  // counter that its callback uses still exist.
  TestApp app;
  int refreshes = 0;
  std::unique_ptr<RepoWatcher> watcher;
};

TEST(WatchTest, ABurstAsksForOneRefreshAQuarterSecondAfterItsFirstChange) {
  ulvo_test::TestRepo repo;
  Watching w(paths_of(repo.dir()));
  // Twenty writes to only three names, file0 to file2, so both repeated and different files fall
  // into the one burst.
  for (int i = 0; i < 20; ++i) repo.write("file" + std::to_string(i % 3), std::to_string(i));
  ASSERT_TRUE(w.settling());
  // The virtual clock has not moved since the timer was set, so the whole 250 ms lie ahead:
  // nothing at 249, the refresh at 250.
  w.app.advance_ms(249);
  EXPECT_EQ(w.refreshes, 0);
  w.app.advance_ms(1);
  EXPECT_EQ(w.refreshes, 1);
  w.app.advance_ms(5000);
  EXPECT_EQ(w.refreshes, 1);

  // A burst after the refresh is a new one.
  EXPECT_EQ(w.refreshes_after([&] { repo.write("file0", "again"); }), 1);
}

TEST(WatchTest, NewFoldersAreWatchedAndLinksAreNotFollowed) {
  ulvo_test::TestRepo repo;
  ulvo_test::TempDir outside;
  write_file(outside / "linked" / "old", "x");
  // This tree already has a subfolder when it is moved in below. The move is a single change in
  // the repository, so sub can be watched only if the moved folder is walked.
  write_file(outside / "prepared" / "sub" / "old", "x");
  fs::create_directories(outside / "linked-later");
  fs::create_directory_symlink(outside / "linked", repo / "link");
  Watching w(paths_of(repo.dir()));

  EXPECT_EQ(w.refreshes_after([&] { fs::create_directories(repo / "a" / "b" / "c"); }), 1);
  // A write in the deepest folder proves that all of the nested path, made in one go, came under
  // watch.
  EXPECT_EQ(w.refreshes_after([&] { repo.write("a/b/c/new", "x"); }), 1);
  EXPECT_EQ(w.refreshes_after([&] { fs::rename(outside / "prepared", repo / "moved"); }), 1);
  EXPECT_EQ(w.refreshes_after([&] { repo.write("moved/sub/new", "x"); }), 1);

  EXPECT_TRUE(w.quiet_after([&] { write_file(outside / "linked" / "new", "x"); }));
  // Making the link is itself a change in the work tree and counts once; what happens behind it
  // does not. The first link stood before the watcher started, this one comes while it runs.
  EXPECT_EQ(w.refreshes_after([&] { fs::create_directory_symlink(outside / "linked-later", repo / "link2"); }), 1);
  EXPECT_TRUE(w.quiet_after([&] { write_file(outside / "linked-later" / "new", "x"); }));
}

TEST(WatchTest, WhatCountsInTheGitFoldersAndInTheWorkTree) {
  ulvo_test::TestRepo repo;
  repo.commit_file("tracked", "text", "first");
  // Gives refs/heads a folder named objects before the watcher starts, to show that object stores
  // are left out by their place and not by that name alone.
  repo.branch("objects/x");
  const fs::path git = repo / ".git";
  fs::create_directories(git / "lfs" / "objects");
  write_file(git / "modules" / "sub" / "HEAD", "ref: refs/heads/main\n");
  fs::create_directories(git / "modules" / "sub" / "objects");
  Watching w(paths_of(repo.dir()));

  struct Case {
    const char* what;
    std::function<void()> change;
    bool counts;
  };
  // The cases share one repository and watcher and run in this order: the rename of index.lock
  // needs the file written by the case before it. A .lock name is ignored in the git folder, where
  // the rename is what counts, but Cargo.lock in the work tree is an ordinary file.
  const std::vector<Case> cases{
      {"a tracked file read", [&] { (void)repo.read("tracked"); }, false},
      {"an object written", [&] { write_file(git / "objects" / "ab" / "cdef", "x"); }, false},
      {"an LFS object written", [&] { write_file(git / "lfs" / "objects" / "x", "x"); }, false},
      {"a module's object written", [&] { write_file(git / "modules" / "sub" / "objects" / "x", "x"); }, false},
      {"the index lock taken", [&] { write_file(git / "index.lock", "x"); }, false},
      {"the index lock renamed into place", [&] { fs::rename(git / "index.lock", git / "index"); }, true},
      {"a ref below a folder named objects",
       [&] {
         // Git updates a ref this way, by writing a lock file and renaming it over the ref; the
         // pair must give one refresh.
         write_file(git / "refs" / "heads" / "objects" / "x.lock", "0000\n");
         fs::rename(git / "refs" / "heads" / "objects" / "x.lock", git / "refs" / "heads" / "objects" / "x");
       },
       true},
      {"a module's HEAD", [&] { write_file(git / "modules" / "sub" / "HEAD", "ref: refs/heads/side\n"); }, true},
      {"a lock file of the work tree", [&] { repo.write("Cargo.lock", "x"); }, true},
  };
  for (const Case& c : cases) {
    if (c.counts) {
      EXPECT_EQ(w.refreshes_after(c.change), 1) << c.what;
    } else {
      EXPECT_TRUE(w.quiet_after(c.change)) << c.what;
    }
  }
}

TEST(WatchTest, ALinkedWorktreeIsFollowedInItsThreeFolders) {
  ulvo_test::TempDir dir;
  ulvo_test::TestRepo main(dir / "main", {});
  main.commit_file("tracked", "text", "first");
  main.git({"worktree", "add", "-q", "-b", "side", (dir / "linked").string()});
  const repo::RepoPaths paths = paths_of(dir / "linked");
  // In a main work tree the two are the same folder, and the test would then cover two folders
  // instead of three.
  ASSERT_NE(paths.git_dir, paths.common_dir);
  Watching w(paths);

  EXPECT_EQ(w.refreshes_after([&] { write_file(paths.work_tree / "new", "x"); }), 1);
  // Branches are shared by all work trees and lie in the common folder, while ORIG_HEAD below
  // belongs to the linked one alone.
  EXPECT_EQ(w.refreshes_after([&] { write_file(paths.common_dir / "refs" / "heads" / "other", "x"); }), 1);
  EXPECT_EQ(w.refreshes_after([&] { write_file(paths.git_dir / "ORIG_HEAD", "x"); }), 1);
  // The main work tree is another repository's business.
  EXPECT_TRUE(w.quiet_after([&] { main.write("new", "x"); }));
}

TEST(WatchTest, ChangesCountedBeforeAReadStartedAskForNothing) {
  ulvo_test::TestRepo repo;
  Watching w(paths_of(repo.dir()));
  // A job's own writes, then the status read that follows the job.
  repo.write("a", "1");
  repo.write("b", "2");
  // The app has not run since the writes, so their events may still be queued; the call has to
  // count those as well, or they would ask for a refresh later.
  w.watcher->note_read_start();
  w.app.advance_ms(1000);
  EXPECT_EQ(w.refreshes, 0);

  EXPECT_EQ(w.refreshes_after([&] { repo.write("a", "after the read"); }), 1);
}

TEST(WatchTest, TheLoopEndsWithItsWatcherOrItsWorkspace) {
  for (bool drop_watcher : {true, false}) {
    SCOPED_TRACE(drop_watcher ? "watcher dropped" : "workspace gone");
    ulvo_test::TestRepo repo;
    TestApp app;
    // Tells when the callback is gone: the token moves into it, so the weak pointer expires once
    // the last copy of the callback is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> held = token;
    int refreshes = 0;
    auto started = start(app, paths_of(repo.dir()), [token = std::move(token), &refreshes](RepoId, ulvo_gui::App&) {
      ++refreshes;
      // Says that the workspace no longer exists, which must end the loop after this one call.
      return false;
    });
    ASSERT_TRUE(started.ok()) << started.error().chain();

    repo.write("a", "1");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!app->scheduler()->next_deadline() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      app.run_until_idle();
    }
    ASSERT_TRUE(app->scheduler()->next_deadline());
    // The settle timer is already set at this point, so dropping the watcher must also cancel the
    // refresh that was due: 0 calls, against 1 when the callback ends the loop.
    if (drop_watcher) started.value().reset();
    app.advance_ms(1000);
    EXPECT_EQ(refreshes, drop_watcher ? 0 : 1);
    // The loop's frame, and the refresh it held, are gone.
    EXPECT_TRUE(held.expired());
  }
}

TEST(WatchTest, AStartIsLoggedAndAFolderThatCannotBeWatchedIsTheError) {
  ulvo_test::TestRepo repo;
  ulvo_test::LogCapture log;
  TestApp app;
  const repo::RepoPaths paths = paths_of(repo.dir());
  auto started = start(app, paths, [](RepoId, ulvo_gui::App&) { return true; });
  ASSERT_TRUE(started.ok()) << started.error().chain();
  EXPECT_EQ(log.messages(kLogTarget), std::vector<std::string>{"tree: watching " + paths.work_tree.string()});

  repo::RepoPaths missing = paths;
  // The work tree and the common folder still exist; one folder that cannot be watched is enough
  // to refuse the whole start.
  missing.git_dir = paths.work_tree / "no-such-folder";
  auto refused = start(app, missing, [](RepoId, ulvo_gui::App&) { return true; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text().rfind("cannot watch " + missing.git_dir.string() + ": ", 0), 0u)
      << refused.error().text();
  // Still only the line of the first start: a refused one must not claim to be watching.
  EXPECT_EQ(log.messages(kLogTarget).size(), 1u);
}

}  // namespace
}  // namespace ulvo_tree::watch
