#include "libs/ulvo-gui/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace ulvo_gui {
namespace {

TEST(UserFoldersTest, FromUserDirsWithTheirFallbacks) {
  ulvo_test::TempDir home;
  std::string dirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
      "XDG_MUSIC_DIR=\"/srv/music\"\n"
      "XDG_VIDEOS_DIR=\"relative/not/allowed\"\n";
  std::string h = home.path().string();
  EXPECT_EQ(user_folder_in(dirs, UserFolder::Documents, h), h + "/Dokumente");
  EXPECT_EQ(user_folder_in(dirs, UserFolder::Music, h), "/srv/music");
  // Not named (or named badly): the conventional folder when it exists, else home.
  EXPECT_EQ(user_folder_in(dirs, UserFolder::Videos, h), h);
  std::filesystem::create_directory(home / "Downloads");
  EXPECT_EQ(user_folder_in(dirs, UserFolder::Download, h), h + "/Downloads");
  EXPECT_EQ(user_folder_in(dirs, UserFolder::Documents, ""), std::nullopt);
}

}  // namespace
}  // namespace ulvo_gui
