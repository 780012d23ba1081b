/*
 * Checks the file helpers against a real file system: the temporary folder's lifetime, whole reads
 * under a byte limit, link targets, and the refusal of anything that is not a regular file. Each
 * test works in its own `TempFolder`, which takes its contents along when it is dropped, so no
 * test cleans up by hand.
 */
#include "libs/ulvo-base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "libs/ulvo-base/fd.h"

namespace ulvo_base {
namespace {

TEST(TempFolder, IsPrivateAndGoesWithItsContentsWhenDropped) {
  std::filesystem::path kept;
  {
    auto folder = TempFolder::create("ulvo-test-");
    ASSERT_TRUE(folder.ok()) << folder.error().text();
    kept = folder->path();
    struct stat info;
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::create_directory(kept / "inner");
    std::ofstream(kept / "inner/file") << "x";
    // Ownership passes to `moved`, declared later and so destroyed first; the path must be gone
    // after the block, whichever object did the removal.
    TempFolder moved = std::move(*folder);
    EXPECT_EQ(moved.path(), kept);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Files, ReadsFilesAndLinksWithTheSystemsErrors) {
  auto folder = TempFolder::create("ulvo-test-");
  ASSERT_TRUE(folder.ok());
  // The length is given because the text holds a NUL, at which the constructor would otherwise
  // stop after "a".
  std::string bytes("a\0b\r\n", 5);
  std::ofstream(folder->path() / "f", std::ios::binary) << bytes;
  std::filesystem::create_symlink("f", folder->path() / "link");
  // Five bytes under a limit of 5: a file exactly at the limit is read whole.
  EXPECT_EQ(*read_file(folder->path() / "f", 5), bytes);
  EXPECT_EQ(*read_file(folder->path() / "link", 5), bytes);
  // The target comes back as it was stored, relative, not resolved against the folder.
  EXPECT_EQ(*read_link(folder->path() / "link"), "f");
  auto missing = read_file(folder->path() / "gone", 5);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(read_link(folder->path() / "f").ok());
}

// A FIFO or a device in a file's place would block the open or every read; a folder says so as
// the system does; a file over the limit is refused, not read in part.
TEST(Files, RefusesWhatIsNoRegularFileAndWhatIsOverTheLimitWithoutBlocking) {
  auto folder = TempFolder::create("ulvo-test-");
  ASSERT_TRUE(folder.ok());
  const auto& dir = folder->path();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::ofstream(dir / "six") << "123456";
  struct Case {
    std::filesystem::path path;
    std::size_t limit;
    ErrorKind kind;
    std::string text;
  };
  for (const Case& c : {Case{dir / "fifo", 64, ErrorKind::InvalidInput, (dir / "fifo").string() + " is not a regular file"},
                        Case{"/dev/zero", 64, ErrorKind::InvalidInput, "/dev/zero is not a regular file"},
                        Case{dir / "folder", 64, ErrorKind::Other, (dir / "folder").string() + ": Is a directory (os error 21)"},
                        Case{dir / "six", 5, ErrorKind::InvalidData, (dir / "six").string() + " is over the 5 byte limit"}}) {
    SCOPED_TRACE(c.path);
    auto read = read_file(c.path, c.limit);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind(), c.kind);
    EXPECT_EQ(read.error().text(), c.text);
  }
  EXPECT_EQ(*read_file(dir / "six", 6), "123456");

  // Opened for writing, as a lock or a log is: a FIFO with no reader and one with a reader both.
  auto written = open_regular_file(dir / "fifo", O_WRONLY | O_CREAT, 0666);
  // With no reader, a plain open for writing would block here, and a non-blocking one would fail
  // with ENXIO; the answer must still name the file type.
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), (dir / "fifo").string() + " is not a regular file");
  // O_NONBLOCK lets this end open at once although no writer exists.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Now that a reader is there, the system would let this open succeed, so the refusal can only
  // come from looking at the file type.
  written = open_regular_file(dir / "fifo", O_WRONLY | O_APPEND, 0666);
  ::close(reader);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), ErrorKind::InvalidInput);
}

}  // namespace
}  // namespace ulvo_base
