/*
 * Tests the folder watcher on real folders: a test changes files and then checks which events
 * reached its handler. Events collects them behind a mutex, so a test can wait for one that is
 * delivered from another thread. What should arrive is awaited for up to a second or fetched with
 * drain; what should not arrive is looked for in a copy of everything received. Each test declares
 * its Events before the watcher, because the handler points into it and must not outlive it.
 */
#include "libs/ulvo-platform/watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/support/temp_dir.h"

namespace ulvo_platform::watch {
namespace {

using namespace std::chrono_literals;

class Events {
 public:
  // The handler keeps a bare this pointer. Errors aren't stored, but they wake the waiting test
  // like events do.
  WatchHandler handler() {
    return [this](ulvo_base::Result<WatchEvent> event) {
      std::lock_guard lock(mutex_);
      if (event) events_.push_back(std::move(event).value());
      changed_.notify_all();
    };
  }
  // Waits until an event of this kind names the path, or a second passed.
  bool wait_for(EventKind kind, const std::filesystem::path& path) {
    // Searches everything received so far, so an event that came before the call counts too.
    // Nothing is used up: the same event can answer several waits. Only the first path of an event
    // is compared.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 1s, [&] {
      for (const auto& event : events_) {
        if (event.kind == kind && !event.paths.empty() && event.paths[0] == path) return true;
      }
      return false;
    });
  }
  // Returns a copy made under the lock, so the caller can loop over it while new events come in.
  std::vector<WatchEvent> taken() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<WatchEvent> events_;
};

TEST(WatchTest, ReportsWritesRenamesAndRemovalsInTheFolderOnly) {
  ulvo_test::TempDir dir;
  // Made before the watch starts, so its own creation causes no event.
  std::filesystem::create_directories(dir / "sub");
  Events events;
  auto watcher = FolderWatcher::start(events.handler());
  ASSERT_TRUE(watcher.ok()) << watcher.error().text();
  ASSERT_TRUE((*watcher)->watch(dir.path()).ok());

  ulvo_test::write_file(dir / "settings.json.tmp", "{}");
  EXPECT_TRUE(events.wait_for(EventKind::Create, dir / "settings.json.tmp"));
  EXPECT_TRUE(events.wait_for(EventKind::AccessCloseWrite, dir / "settings.json.tmp"));
  // An atomic save: the new file is renamed over the old name.
  std::filesystem::rename(dir / "settings.json.tmp", dir / "settings.json");
  // A rename inside the folder arrives as a Create of the new name and a Remove of the old one.
  // Code that waits for a saved settings file must therefore react to Create as well as to
  // AccessCloseWrite.
  EXPECT_TRUE(events.wait_for(EventKind::Create, dir / "settings.json"));
  EXPECT_TRUE(events.wait_for(EventKind::Remove, dir / "settings.json.tmp"));
  std::filesystem::remove(dir / "settings.json");
  EXPECT_TRUE(events.wait_for(EventKind::Remove, dir / "settings.json"));

  // A file of a subfolder is not watched.
  ulvo_test::write_file(dir / "sub" / "inner", "x");
  // An event that must not come can't be waited for, so the pause gives a stray one time to arrive
  // before the check.
  std::this_thread::sleep_for(50ms);
  for (const auto& event : events.taken()) EXPECT_NE(event.paths[0], dir / "sub" / "inner");
}

TEST(WatchTest, ReadingIsAccessOnlyWhileClosingAfterWritingCounts) {
  ulvo_test::TempDir dir;
  // Written before the watch starts; otherwise its Create would be among the events and fail the
  // loop that expects no change.
  ulvo_test::write_file(dir / "read-me", "text");
  Events events;
  auto watcher = FolderWatcher::start(events.handler());
  ASSERT_TRUE(watcher.ok());
  ASSERT_TRUE((*watcher)->watch(dir.path()).ok());
  EXPECT_EQ(ulvo_test::read_file(dir / "read-me"), "text");
  EXPECT_TRUE(events.wait_for(EventKind::AccessClose, dir / "read-me"));
  for (const auto& event : events.taken()) EXPECT_FALSE(counts_as_change(event.kind));

  EXPECT_TRUE(counts_as_change(EventKind::AccessCloseWrite));
  EXPECT_TRUE(counts_as_change(EventKind::Create));
  EXPECT_TRUE(counts_as_change(EventKind::Other));
}

TEST(WatchTest, AChangesOnlyWatchLeavesReadsOutAndDrainHandsOverWhatIsQueued) {
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir / "read-me", "text");
  Events events;
  auto watcher = FolderWatcher::start(events.handler());
  ASSERT_TRUE(watcher.ok());
  ASSERT_TRUE((*watcher)->watch(dir.path(), {.reads = false}).ok());

  // The read comes first, so by the time the write shows up, any event of the read would have been
  // queued ahead of it.
  EXPECT_EQ(ulvo_test::read_file(dir / "read-me"), "text");
  ulvo_test::write_file(dir / "written", "x");
  // No waiting: the kernel queued both files' events before the drain began.
  (*watcher)->drain();
  // Looks at the events right after the drain, which therefore must have called the handler before
  // it returned.
  bool closed_after_writing = false;
  for (const auto& event : events.taken()) {
    EXPECT_NE(event.paths[0], dir / "read-me") << static_cast<int>(event.kind);
    if (event.kind == EventKind::AccessCloseWrite && event.paths[0] == dir / "written") closed_after_writing = true;
  }
  EXPECT_TRUE(closed_after_writing);
}

TEST(WatchTest, ALinkToAFolderIsFollowedUnlessRefused) {
  ulvo_test::TempDir dir;
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  Events events;
  auto watcher = FolderWatcher::start(events.handler());
  ASSERT_TRUE(watcher.ok());

  // The refusal carries ENOTDIR, the system's code for a path that is not a folder, although the
  // link leads to one.
  auto refused = (*watcher)->watch(dir / "link", {.follow_link = false});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().os_code(), ENOTDIR) << refused.error().text();
  // The same option on the real folder succeeds, so the refusal above is due to the link. The last
  // call reaches this folder a second time, through the link, and must succeed too.
  ASSERT_TRUE((*watcher)->watch(dir / "real", {.follow_link = false}).ok());
  ASSERT_TRUE((*watcher)->watch(dir / "link").ok());
}

TEST(WatchTest, AFolderThatIsMissingCannotBeWatched) {
  ulvo_test::TempDir dir;
  Events events;
  auto watcher = FolderWatcher::start(events.handler());
  ASSERT_TRUE(watcher.ok());
  auto watched = (*watcher)->watch(dir / "missing");
  ASSERT_FALSE(watched.ok());
  // rfind with position 0 tests for a prefix; what follows is the system's own wording and is left
  // open.
  EXPECT_EQ(watched.error().text().rfind("cannot watch " + (dir / "missing").string() + ": ", 0), 0u)
      << watched.error().text();
}

}  // namespace
}  // namespace ulvo_platform::watch
