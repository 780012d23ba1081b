#include "libs/ulvo-base/files.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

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
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::create_directory(kept / "inner");
    std::ofstream(kept / "inner/file") << "x";
    TempFolder moved = std::move(*folder);
    EXPECT_EQ(moved.path(), kept);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Files, ReadsFilesAndLinksWithTheSystemsErrors) {
  auto folder = TempFolder::create("ulvo-test-");
  ASSERT_TRUE(folder.ok());
  std::string bytes("a\0b\r\n", 5);
  std::ofstream(folder->path() / "f", std::ios::binary) << bytes;
  std::filesystem::create_symlink("f", folder->path() / "link");
  EXPECT_EQ(*read_file(folder->path() / "f"), bytes);
  EXPECT_EQ(*read_file(folder->path() / "link"), bytes);
  EXPECT_EQ(*read_link(folder->path() / "link"), "f");
  auto missing = read_file(folder->path() / "gone");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(read_link(folder->path() / "f").ok());
}

}  // namespace
}  // namespace ulvo_base
