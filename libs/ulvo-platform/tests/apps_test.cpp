/*
 * Checks how apps are named, where their folders and executables are looked for, and how one app
 * starts another. The folder tests point the environment at temporary folders and compare the
 * resulting paths. The launch tests cover an app that is not installed and a real child process, a
 * shell script whose output file and `/proc` entry show that it ran and was collected.
 */
#include "libs/ulvo-platform/apps.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::apps {
namespace {

namespace fs = std::filesystem;

TEST(Apps, TableNamesEveryAppAndThisProgramIsUlvoTree) {
  EXPECT_EQ(display_name(App::UlvoPDF), "UlvoPDF");
  EXPECT_EQ(slug(App::UlvoAgent), "ulvo-agent");
  // Pins the number behind the enumerator, so reordering the apps fails here.
  EXPECT_EQ(static_cast<int>(kThisApp), 5);
  EXPECT_EQ(slug(kThisApp), "ulvo-tree");
}

TEST(Folders, SuiteAndAppFolderFollowXdgDataHomeOnlyWhenAbsolute) {
  ulvo_test::TempDir home;
  ulvo_test::ScopedEnv env;
  env.set("HOME", home.path().string()).set("XDG_DATA_HOME", "/data/xdg");
  EXPECT_EQ(*suite_dir(), fs::path("/data/xdg/UlvoOffice"));
  EXPECT_EQ(*app_dir(App::UlvoTree), fs::path("/data/xdg/UlvoOffice/ulvo-tree"));

  // A relative value is ignored as if the variable were unset, and the path falls back to
  // `.local/share` under HOME.
  env.set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(*suite_dir(), home.path() / ".local/share/UlvoOffice");
  env.unset("XDG_DATA_HOME");
  EXPECT_EQ(*app_dir(App::UlvoDoc), home.path() / ".local/share/UlvoOffice/ulvo-doc");
  EXPECT_FALSE(fs::exists(home.path() / ".local"));  // nothing is created
}

TEST(Folders, OmarchyDirTakesTheVariableAsGivenElseAnExistingDefaultFolder) {
  ulvo_test::TempDir home;
  ulvo_test::ScopedEnv env;
  env.set("HOME", home.path().string()).set("ULVO_OMARCHY_DIR", "/no/such/theme");
  // The folder does not exist, yet it is returned: the variable's value is not checked on disk,
  // unlike the default below.
  EXPECT_EQ(omarchy_dir(), std::optional<fs::path>("/no/such/theme"));

  env.unset("ULVO_OMARCHY_DIR");
  EXPECT_EQ(omarchy_dir(), std::nullopt);
  fs::path theme = home.path() / ".local/state/omarchy/themes/nord";
  fs::create_directories(theme);
  fs::create_directory_symlink(theme, home.path() / ".local/state/omarchy/current");
  // The answer is the path of the link, not of the theme folder it points to.
  EXPECT_EQ(omarchy_dir(), std::optional<fs::path>(home.path() / ".local/state/omarchy/current"));
}

TEST(AppBinaryCandidates, ClimbOnlyAsFarAsTheFoldersGo) {
  using Paths = std::vector<fs::path>;
  // The candidates start beside the running program and then use folders one to three levels above
  // its own. From `/opt/suite/bin` three levels up is the root, which gives `/UlvoDoc.app`; one
  // level up gives `/opt/suite/UlvoDoc`, and two give `/opt/ulvo-doc/bin`.
  EXPECT_EQ(app_binary_candidates("/opt/suite/bin/ulvo-tree", App::UlvoDoc),
            (Paths{"/opt/suite/bin/ulvo-doc", "/UlvoDoc.app/Contents/MacOS/ulvo-doc", "/opt/suite/UlvoDoc/ulvo-doc",
                   "/opt/ulvo-doc/bin/ulvo-doc"}));
  EXPECT_EQ(app_binary_candidates("/ulvo-tree", App::UlvoDoc), (Paths{"/ulvo-doc"}));
  // From `/x` there is only one level to climb, so the candidates that need two or three drop out.
  EXPECT_EQ(app_binary_candidates("/x/ulvo-tree", App::UlvoDoc), (Paths{"/x/ulvo-doc", "/UlvoDoc/ulvo-doc"}));
  // The `..` stays as written; the path is not normalised.
  EXPECT_EQ(app_binary_candidates("/a/b/../c/ulvo-tree", App::UlvoMail).front(), fs::path("/a/b/../c/ulvo-mail"));
}

TEST(LaunchApp, AnAppWithNoExecutableBesideUsIsNotInstalled) {
  // The test executable has no sibling suite apps around it.
  EXPECT_FALSE(is_app_installed(App::UlvoAgent));
  ulvo_base::Status launched = launch_app(App::UlvoAgent, {"x"});
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error().kind(), ulvo_base::ErrorKind::NotFound);
  EXPECT_EQ(launched.error().text(), "UlvoAgent is not installed");
}

TEST(LaunchApp, StartsTheBinaryWithItsArgumentsAndLeavesNoZombie) {
  ulvo_test::TempDir dir;
  fs::path binary = dir / "ulvo-doc";
  fs::path out = dir / "args";
  // The script writes to a `.part` file and renames it, so once `out` exists it is complete and
  // the wait below cannot read half of it.
  ulvo_test::write_file(binary, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out.string() + ".part'\nmv '" +
                                    out.string() + ".part' '" + out.string() + "'\n");
  fs::permissions(binary, fs::perms::owner_all);
  ulvo_test::LogCapture log;
  // A shell would split, expand or run these arguments, so getting them back unchanged shows that
  // none came between.
  ASSERT_TRUE(start_app_binary(App::UlvoDoc, binary, {"a b", "$HOME", ";true"}).ok());
  ASSERT_EQ(log.messages().size(), 1u);
  const std::string message = log.messages()[0];
  ASSERT_EQ(message.rfind("apps: started UlvoDoc as ", 0), 0u) << message;
  // The log record is where the test learns the child's process id.
  pid_t pid = std::stoi(message.substr(std::string("apps: started UlvoDoc as ").size()));

  // Once the child has ended, the reaper must have collected it: no zombie is left.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // An ended child keeps its `/proc` entry until someone waits for it, so the loop needs both the
  // output and the entry's absence. The deadline turns a missing reaper into a failed check
  // instead of a hang.
  while (!(fs::exists(out) && !fs::exists(fmt::format("/proc/{}", pid))) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ulvo_test::read_file(out), "a b\n$HOME\n;true\n");
  EXPECT_FALSE(fs::exists(fmt::format("/proc/{}", pid))) << "the started app is still a zombie";
}

}  // namespace
}  // namespace ulvo_platform::apps
