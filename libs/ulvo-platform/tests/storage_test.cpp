/*
 * Runs the storage report, the clearing calls and the recovery limits against real files below a
 * temporary data folder. Each test builds an AppFolder before it calls anything, because the calls
 * take only an App value and reach their files through XDG_DATA_HOME. The two kinds clear
 * differently: the log is emptied at once, while clear_storage only marks recovery and
 * clear_marked_storage removes it later, so the tests make those calls in that order.
 */
#include "libs/ulvo-platform/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::storage {
namespace {

namespace fs = std::filesystem;
using apps::App;

// An app folder of its own under a temporary data folder.
struct AppFolder {
  // The order of the members matters: env and folder are both built from data, so data must be
  // initialized first. Destruction runs the other way, so env ends before the folder that it
  // points to.
  ulvo_test::TempDir data;
  ulvo_test::ScopedEnv env{"XDG_DATA_HOME", data.path().string()};
  // Only a path is put together here. The tests that need files write them, and the test of an
  // empty report relies on the folder holding none.
  fs::path folder = data / "UlvoOffice" / "ulvo-tree";
};

// Searches by kind, so the size tests don't depend on the order of the report. A missing entry is
// recorded as a failure and yields 0; the fatal gtest macros can't be used because they return
// without a value.
std::uint64_t usage_of(StorageKind kind) {
  auto usage = storage_usage(App::UlvoTree);
  EXPECT_TRUE(usage.ok()) << usage.error().chain();
  for (const auto& [k, size] : *usage) {
    if (k == kind) return size;
  }
  ADD_FAILURE() << "no entry for " << kind_name(kind);
  return 0;
}

TEST(Storage, NothingStoredIsZeroForBothKinds) {
  AppFolder app;
  auto usage = storage_usage(App::UlvoTree);
  ASSERT_TRUE(usage.ok()) << usage.error().chain();
  // Fatal on purpose, since the next lines index both entries. They also pin the order: Log first,
  // then Recovery.
  ASSERT_EQ(usage->size(), 2u);
  EXPECT_EQ((*usage)[0], std::make_pair(StorageKind::Log, std::uint64_t{0}));
  EXPECT_EQ((*usage)[1], std::make_pair(StorageKind::Recovery, std::uint64_t{0}));
}

TEST(Storage, SizesCountFilesBelowFoldersAndLinksByTheirOwnSize) {
  AppFolder app;
  ulvo_test::write_file(app.folder / "ulvo.log", "12345");
  // The files lie two levels down, so 10 + 20 = 30 comes out only if the walk descends into
  // subfolders.
  ulvo_test::write_file(app.folder / "recovery" / "doc" / "a", std::string(10, 'a'));
  ulvo_test::write_file(app.folder / "recovery" / "doc" / "b", std::string(20, 'b'));
  EXPECT_EQ(usage_of(StorageKind::Log), 5u);
  EXPECT_EQ(usage_of(StorageKind::Recovery), 30u);

  // The file lies outside the app folder, so its 100,000 bytes could enter the sum only through
  // the link.
  fs::path big = app.data / "big";
  ulvo_test::write_file(big, std::string(100'000, 'x'));
  fs::create_symlink(big, app.folder / "recovery" / "link");
  // The size of a symbolic link is the length of the path it holds, so the sum grows by the length
  // of big's path. The second link points to a folder that contains recovery itself; walking it
  // would come back to the same files.
  EXPECT_EQ(usage_of(StorageKind::Recovery), 30u + big.string().size());
  // A link to a folder is not walked either.
  fs::create_directory_symlink(app.data.path(), app.folder / "recovery" / "loop");
  EXPECT_EQ(usage_of(StorageKind::Recovery), 30u + big.string().size() + app.data.path().string().size());
}

TEST(Storage, ClearingTheLogEmptiesItAndLaterRecordsStillLand) {
  AppFolder app;
  // With no log file yet, clearing reports NotFound instead of passing as done.
  auto missing = clear_storage(App::UlvoTree, StorageKind::Log);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ulvo_base::ErrorKind::NotFound);

  ulvo_test::write_file(app.folder / "ulvo.log", "old records\n");
  // Plays a logger that keeps its file open across the clearing. The file must be emptied in
  // place: if it were replaced, this descriptor would still write to the old one and the last
  // check would read an empty log.
  int logger_fd = ::open((app.folder / "ulvo.log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(logger_fd, 0);
  // Starts after the failed call, so the expected list covers the successful clearing alone.
  ulvo_test::LogCapture logs;
  ASSERT_TRUE(clear_storage(App::UlvoTree, StorageKind::Log).ok());
  EXPECT_EQ(logs.messages(), std::vector<std::string>{"storage: Log cleared"});
  EXPECT_EQ(ulvo_test::read_file(app.folder / "ulvo.log"), "");
  ASSERT_EQ(::write(logger_fd, "new\n", 4), 4);
  ::close(logger_fd);
  EXPECT_EQ(ulvo_test::read_file(app.folder / "ulvo.log"), "new\n");
}

TEST(Storage, RecoveryIsClearedAtTheNextStart) {
  AppFolder app;
  ulvo_test::write_file(app.folder / "recovery" / "doc" / "1", "copy");
  ulvo_test::LogCapture logs;
  ASSERT_TRUE(clear_storage(App::UlvoTree, StorageKind::Recovery).ok());
  EXPECT_TRUE(fs::exists(app.folder / ".clear-recovery"));
  EXPECT_TRUE(fs::exists(app.folder / "recovery" / "doc" / "1"));  // left alone while running
  // A pending clearing is tracked for each kind; the mark for recovery must not show up for the
  // log.
  EXPECT_EQ(*storage_clear_pending(App::UlvoTree, StorageKind::Recovery), true);
  EXPECT_EQ(*storage_clear_pending(App::UlvoTree, StorageKind::Log), false);

  // Stands for the next start of the app: the marked folder goes first, and the marker must be
  // gone afterwards too, or every later start would clear again.
  ASSERT_TRUE(clear_marked_storage(App::UlvoTree).ok());
  EXPECT_FALSE(fs::exists(app.folder / "recovery"));
  EXPECT_FALSE(fs::exists(app.folder / ".clear-recovery"));
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"storage: Recovery clears at the next start",
                                                       "storage: Recovery cleared as asked"}));
  // Unmarked: nothing happens, and a marker without a folder is fine.
  ASSERT_TRUE(clear_marked_storage(App::UlvoTree).ok());
  // The recovery folder is gone by now, so this marks something that doesn't exist. The following
  // call must still succeed and remove the marker.
  ASSERT_TRUE(clear_storage(App::UlvoTree, StorageKind::Recovery).ok());
  ASSERT_TRUE(clear_marked_storage(App::UlvoTree).ok());
  EXPECT_FALSE(fs::exists(app.folder / ".clear-recovery"));
}

TEST(Storage, ClearingRecoveryNeverFollowsALinkOut) {
  AppFolder app;
  fs::path outside = app.data / "outside";
  ulvo_test::write_file(outside / "keep.txt", "mine");
  // The folder has to exist first, because creating a link doesn't create its parents.
  fs::create_directories(app.folder / "recovery");
  fs::create_directory_symlink(outside, app.folder / "recovery" / "link");
  ASSERT_TRUE(clear_storage(App::UlvoTree, StorageKind::Recovery).ok());
  ASSERT_TRUE(clear_marked_storage(App::UlvoTree).ok());
  // Removing recovery may delete the link itself but nothing behind it, so the outside file keeps
  // its text.
  EXPECT_EQ(ulvo_test::read_file(outside / "keep.txt"), "mine");
}

TEST(Storage, RecoveryLimitsAreCheckedKeyByKey) {
  struct Case {
    const char* settings;  // the app file; nullptr: no file
    bool ok;
    const char* answer;  // "keep/megabytes" or the error text
  };
  // No file and no recovery entry both give 20/64. The pairs 1/1 and 100/4096 pass, while a keep
  // of 0 and a megabytes of 4097 are refused. 20.0 fails although it is a whole number, and so
  // does "20" as text. The error names the key that failed but quotes the whole recovery value;
  // for a plain 5 that key is keep.
  for (const Case& c : std::vector<Case>{
           {nullptr, true, "20/64"},
           {R"({"version": 1})", true, "20/64"},
           {R"({"recovery": {"keep": 100, "megabytes": 4096}})", true, "100/4096"},
           {R"({"recovery": {"keep": 1, "megabytes": 1}})", true, "1/1"},
           {R"({"recovery": {"keep": 0, "megabytes": 64}})", false,
            R"(settings: recovery keep cannot be {"keep":0,"megabytes":64})"},
           {R"({"recovery": {"keep": 20, "megabytes": 4097}})", false,
            R"(settings: recovery megabytes cannot be {"keep":20,"megabytes":4097})"},
           {R"({"recovery": {"keep": 20.0, "megabytes": 64}})", false,
            R"(settings: recovery keep cannot be {"keep":20.0,"megabytes":64})"},
           {R"({"recovery": {"keep": -1, "megabytes": 64}})", false,
            R"(settings: recovery keep cannot be {"keep":-1,"megabytes":64})"},
           {R"({"recovery": {"keep": "20", "megabytes": 64}})", false,
            R"(settings: recovery keep cannot be {"keep":"20","megabytes":64})"},
           {R"({"recovery": {"keep": 20}})", false, R"(settings: recovery megabytes cannot be {"keep":20})"},
           {R"({"recovery": 5})", false, "settings: recovery keep cannot be 5"},
       }) {
    // A new folder for each row keeps the settings file of one row from reaching the next, which
    // matters for rows without a file.
    AppFolder app;
    if (c.settings) ulvo_test::write_file(app.folder / "settings.json", c.settings);
    auto limits = recovery_limits(App::UlvoTree);
    // Fatal, because the branches below read either the value or the error and only one of them
    // exists.
    ASSERT_EQ(limits.ok(), c.ok) << (c.settings ? c.settings : "no file");
    if (c.ok) {
      EXPECT_EQ(fmt::format("{}/{}", limits->keep, limits->megabytes), c.answer);
    } else {
      EXPECT_EQ(limits.error().text(), c.answer);
      EXPECT_EQ(limits.error().kind(), ulvo_base::ErrorKind::InvalidData);
    }
  }
}

}  // namespace
}  // namespace ulvo_platform::storage
