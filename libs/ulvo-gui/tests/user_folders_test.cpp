#include "libs/ulvo-gui/user_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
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

// The file is found through HOME and XDG_CONFIG_HOME; whatever lies there, the answer comes at
// once: a FIFO with no writer would block an ordinary open for ever.
TEST(UserFoldersTest, ReadsTheUserDirsFileAndRefusesAFifoInItsPlace) {
  ulvo_test::TempDir home, config;
  const std::string h = home.path().string();
  const std::filesystem::path file = config / "user-dirs.dirs";
  ulvo_test::ScopedEnv env;
  env.set("HOME", h).set("XDG_CONFIG_HOME", config.path().string());
  struct Case {
    const char* name;
    std::function<void()> place;
    std::string music;
  };
  const Case cases[] = {
      {"a regular file", [&] { ulvo_test::write_file(file, "XDG_MUSIC_DIR=\"/srv/music\"\n"); }, "/srv/music"},
      {"no file", [] {}, h},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, h},
      {"a folder", [&] { std::filesystem::create_directory(file); }, h},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    c.place();
    EXPECT_EQ(user_folder(UserFolder::Music), c.music) << c.name;
  }
}

}  // namespace
}  // namespace ulvo_gui
