#include "apps/ulvo-tree/src/git/file_state.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace ulvo_tree::file_state {
namespace {

namespace fs = std::filesystem;
using Kind = job::FileState::Kind;

// Moves a file's modification time a minute back without touching its bytes.
void touch_back(const fs::path& path) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A state read a second after its file's last change is trusted while its record is unchanged:
// a wrong digest in it goes unnoticed, which shows that the bytes were not read. Any change of the
// record has the bytes compared again.
TEST(StillAsSeen, TrustsAnUnchangedSettledRecordAndComparesTheBytesOfAnyOther) {
  ulvo_test::TempDir dir;
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> meanwhile;
    bool forged;  // the state's digest replaced by one of other bytes
    bool same;
  };
  const Case cases[] = {
      {"untouched, its digest never read", [](const fs::path&) {}, true, true},
      {"touched, the same bytes", touch_back, false, true},
      {"touched, so its digest is compared", touch_back, true, false},
      {"rewritten with other bytes of the same size", [](const fs::path& p) { ulvo_test::write_file(p, "owt\n"); }, false,
       false},
      {"made again with the same bytes", [](const fs::path& p) {
         fs::remove(p);
         ulvo_test::write_file(p, "one\n");
       },
       false, true},
      {"made executable", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add); },
       false, false},
      {"removed", [](const fs::path& p) { fs::remove(p); }, false, false},
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    names.push_back(fmt::format("f{}.txt", i));
    ulvo_test::write_file(dir.path() / names.back(), "one\n");
  }
  // Past the second within which a later write could carry the same times.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto seen = read_file_state(dir.path(), names[i]);
    ASSERT_TRUE(seen.ok()) << seen.error().text();
    EXPECT_TRUE(seen->settled);
    if (c.forged) seen->digest = std::string(64, '0');
    c.meanwhile(dir.path() / names[i]);
    auto same = still_as_seen(dir.path(), names[i], *seen);
    ASSERT_TRUE(same.ok()) << same.error().text();
    EXPECT_EQ(*same, c.same);
  }
}

// A state read right after its file was written is not trusted: a write within the same tick of
// the file system's clock can leave every time as it was, so only the bytes tell.
TEST(StillAsSeen, AFileReadRightAfterItsWriteHasItsBytesCompared) {
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir.path() / "a.txt", "one\n");
  auto seen = read_file_state(dir.path(), "a.txt");
  ASSERT_TRUE(seen.ok()) << seen.error().text();
  EXPECT_FALSE(seen->settled);
  ulvo_test::write_file(dir.path() / "a.txt", "two\n");
  auto same = still_as_seen(dir.path(), "a.txt", *seen);
  ASSERT_TRUE(same.ok()) << same.error().text();
  EXPECT_FALSE(*same);

  auto absent = read_file_state(dir.path(), "gone.txt");
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(absent->kind, Kind::Absent);
  EXPECT_EQ(*still_as_seen(dir.path(), "gone.txt", *absent), true);
  ulvo_test::write_file(dir.path() / "gone.txt", "");
  EXPECT_EQ(*still_as_seen(dir.path(), "gone.txt", *absent), false);
}

// The states of many files read on several threads are each file's own, in the order asked; the
// first unreadable one in that order is the error.
TEST(ReadFileStates, ReadsEveryFileInItsOrderAndFailsOnTheFirstUnreadable) {
  ulvo_test::TempDir dir;
  std::vector<std::string> files;
  for (int folder = 0; folder < 10; ++folder) {
    for (int file = 0; file < 60; ++file) {
      files.push_back(fmt::format("d{}/f{}.txt", folder, file));
      ulvo_test::write_file(dir.path() / files.back(), fmt::format("file {} of {}\n", file, folder));
    }
  }
  fs::create_symlink("d0/f0.txt", dir.path() / "link");
  files.insert(files.begin() + 250, "link");
  files.insert(files.begin() + 400, "missing.txt");

  auto states = read_file_states(dir.path(), files);
  ASSERT_TRUE(states.ok()) << states.error().text();
  ASSERT_EQ(states->size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto alone = read_file_state(dir.path(), files[i]);
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ((*states)[i].kind, alone->kind) << files[i];
    EXPECT_EQ((*states)[i].inode, alone->inode) << files[i];
    EXPECT_EQ((*states)[i].digest, alone->digest) << files[i];
  }
  EXPECT_EQ((*states)[250].kind, Kind::Link);
  EXPECT_EQ((*states)[400].kind, Kind::Absent);

  // A name longer than a folder entry can be cannot be looked at.
  const std::string first_bad = std::string(300, 'a');
  const std::string second_bad = std::string(300, 'b');
  files.insert(files.begin() + 100, first_bad);
  files.insert(files.begin() + 500, second_bad);
  auto failed = read_file_states(dir.path(), files);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().text().find(first_bad), std::string::npos) << failed.error().text();
}

}  // namespace
}  // namespace ulvo_tree::file_state
