/*
 * Runs the saves in a real temporary directory and checks what they leave there: content,
 * permission bits, links, and no ".tmp" sibling. Failures are provoked through the file system
 * itself, by a parent folder that does not exist, a folder in the target's place or one without
 * write rights, so that the real system calls produce them.
 */
#include "libs/ulvo-files/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ulvo_files::save {
namespace {

namespace fs = std::filesystem;
using ulvo_base::ErrorKind;

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Matches the prefix alone, which is looser than `is_temp_file_name`, so a leftover of another
// length is found too. Subfolders are not searched.
bool has_temp_files(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".tmp", 0) == 0) return true;
  }
  return false;
}

TEST(SaveAtomic, NewFileGetsTheBytesModeOwnerOnlyAndAStamp) {
  ulvo_test::TempDir dir;
  ulvo_test::LogCapture log;
  const fs::path path = dir / "recent.json";
  // The length is given because of the zero byte: built from the bare literal, the string would
  // end after "a" and could not show a save that stops there.
  auto stamp = save_atomic(path, std::string("a\0b", 3), 7);
  ASSERT_TRUE(stamp.ok()) << stamp.error().chain();
  EXPECT_EQ(ulvo_test::read_file(path), std::string("a\0b", 3));
  EXPECT_EQ(stamp->size, 3u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(stamp->inode, info.st_ino);
  EXPECT_EQ(stamp->device, info.st_dev);
  EXPECT_EQ(stamp->modified_seconds, info.st_mtim.tv_sec);
  EXPECT_EQ(mode_of(path), 0600u);
  // The log must hold exactly this message, so the second save, which adds its own, comes after
  // the check.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"files: saved revision 7 to " + path.string()});
  EXPECT_FALSE(has_temp_files(dir.path()));

  ASSERT_TRUE(save_atomic(path, "", 8).ok());
  EXPECT_EQ(ulvo_test::read_file(path), "");
}

TEST(SaveAtomic, ReplacingKeepsTheOldPermissionBits) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "tools.json";
  ulvo_test::write_file(path, "old");
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(save_atomic(path, "new", 1).ok());
  EXPECT_EQ(ulvo_test::read_file(path), "new");
  // The temporary file starts as 0600, so 0644 shows that the old bits were carried over.
  EXPECT_EQ(mode_of(path), 0644u);
}

TEST(SaveAtomic, ThroughALinkTheTargetIsReplacedAndTheLinkStays) {
  ulvo_test::TempDir dir;
  fs::create_directory(dir / "real");
  ulvo_test::write_file(dir / "real" / "file", "old");
  // The link's text is relative to the folder that holds the link. Resolved, it leads to
  // real/file, so the temporary sibling is made in "real" and not beside the link.
  fs::create_symlink("real/file", dir / "link");
  ASSERT_TRUE(save_atomic(dir / "link", "new", 1).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(ulvo_test::read_file(dir / "real" / "file"), "new");

}

TEST(SaveAtomic, RefusesPathsItCannotPlace) {
  ulvo_test::TempDir dir;
  auto no_folder = save_atomic(dir / "missing" / "file", "x", 1);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // Neither path resolves, and neither ends in a name a file could get: the empty one has no last
  // component, the other ends in "..". Both are refused before a temporary file is made.
  for (std::string path : {std::string(""), (dir / "missing" / "..").string()}) {
    auto refused = save_atomic(path, "x", 1);
    ASSERT_FALSE(refused.ok()) << path;
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(refused.error().text(), path + " has no file name");
  }
}

TEST(SaveAtomic, AFailureAfterTheTemporaryFileNamesThePathKeepsTheKindAndCleansUp) {
  ulvo_test::TempDir dir;
  fs::create_directory(dir / "folder");
  ulvo_test::write_file(dir / "folder" / "inside", "x");
  // Renaming a file over a folder that is not empty fails after the temporary file was written.
  const fs::path path = dir / "folder";
  // The folder exists, so resolving succeeds and the sibling is created in `dir`; the failure
  // comes only at the rename, when there is a file to clean up.
  auto failed = save_atomic(path, "x", 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text().rfind(path.string() + ": ", 0), 0u) << failed.error().text();
  EXPECT_FALSE(has_temp_files(dir.path()));
  EXPECT_EQ(ulvo_test::read_file(dir / "folder" / "inside"), "x");
}

TEST(SaveAtomic, AFolderWithoutWriteRightsFailsWithPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir / "file", "old");
  ::chmod(dir.path().c_str(), 0555);
  // Mode 0555 still lets the path resolve but allows no new entry, so creating the temporary file
  // is what fails. The rights are restored before the first ASSERT, since a failing one leaves the
  // test at once.
  auto failed = save_atomic(dir / "file", "new", 1);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), ErrorKind::PermissionDenied);
  EXPECT_EQ(ulvo_test::read_file(dir / "file"), "old");
}

// A file of the program's own is 0600 whatever stood there, a link in its place is replaced and
// what it pointed to stays, and a folder in its place fails the save and leaves no temporary file.
TEST(SavePrivate, TheFileIsReplacedNotFollowedAndIsTheUsersAloneEveryTime) {
  enum class Before { Nothing, OpenFile, Link, Folder };
  for (const Before before : {Before::Nothing, Before::OpenFile, Before::Link, Before::Folder}) {
    SCOPED_TRACE(static_cast<int>(before));
    ulvo_test::TempDir dir;
    const fs::path path = dir / "drafts.json";
    const fs::path elsewhere = dir / "elsewhere.txt";
    ulvo_test::write_file(elsewhere, "someone else's");
    if (before == Before::OpenFile) {
      ulvo_test::write_file(path, "old");
      ::chmod(path.c_str(), 0644);
    }
    if (before == Before::Link) fs::create_symlink(elsewhere, path);
    if (before == Before::Folder) fs::create_directory(path);
    auto saved = save_private(path, "{}");
    // Checked in all four cases, though it is aimed at Link: a save that followed the link would
    // have overwritten this file.
    EXPECT_EQ(ulvo_test::read_file(elsewhere), "someone else's");
    EXPECT_FALSE(has_temp_files(dir.path()));
    if (before == Before::Folder) {
      ASSERT_FALSE(saved.ok());
      EXPECT_NE(saved.error().text().find(path.string()), std::string::npos) << saved.error().text();
      continue;
    }
    ASSERT_TRUE(saved.ok()) << saved.error().chain();
    // `mode_of` looks through a link at the file behind it, so a link has to be ruled out
    // separately.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ulvo_test::read_file(path), "{}");
    EXPECT_EQ(mode_of(path), 0600u);
  }
}

TEST(ResolveSavePath, ANewFileLiesInTheResolvedFolder) {
  ulvo_test::TempDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory_symlink(dir / "a", dir / "via");
  const fs::path real = fs::canonical(dir.path());
  EXPECT_EQ(*resolve_save_path(dir / "via" / "new.json"), real / "a" / "new.json");
  // x does not exist, so only its folder is resolved: "via" leads into a, ".." goes back up, and
  // "a" is entered again.
  EXPECT_EQ(*resolve_save_path(dir / "via" / "." / ".." / "a" / "x"), real / "a" / "x");
}

}  // namespace
}  // namespace ulvo_files::save
