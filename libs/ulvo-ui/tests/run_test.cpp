/*
 * Checks the start-up helpers one by one: turning arguments into absolute paths, reading the smoke
 * mode from the environment, the main window's options and the watch for a blocked main thread.
 * The first two need no app; the others use a windowless test app, whose clock the last test moves
 * by hand.
 */
#include "libs/ulvo-ui/run.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/test_app.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_ui::run {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string here() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer);
}

TEST(LaunchPathsTest, MakesEachArgumentAbsoluteWithoutTouchingTheFiles) {
  const std::string cwd = here();
  // The work is done on the text alone: repeated slashes and `.` parts go, but `..` stays, because
  // resolving it correctly would mean following links on disk. Thus "./a//b/./c" becomes "/a/b/c"
  // under the working folder, while "../up" keeps its dots. A trailing slash is kept too.
  const std::pair<std::string, std::string> cases[] = {
      {"/tmp/x", "/tmp/x"},
      {"repo", cwd + "/repo"},
      {"./a//b/./c", cwd + "/a/b/c"},
      {"../up", cwd + "/../up"},
      {"/a/b/", "/a/b/"},
      {"//a///b", "/a/b"},
      {"/", "/"},
      {"/no/such/folder/..", "/no/such/folder/.."},
  };
  for (const auto& [argument, path] : cases) {
    const std::string arguments[] = {argument};
    auto paths = launch_paths(arguments);
    ASSERT_TRUE(paths.ok()) << argument;
    EXPECT_THAT(*paths, ElementsAre(path)) << argument;
  }
  const std::string two[] = {"b", "/a"};
  // Results keep the order of the arguments, with relative and absolute ones mixed.
  EXPECT_THAT(*launch_paths(two), ElementsAre(cwd + "/b", "/a"));
}

TEST(LaunchPathsTest, AnEmptyArgumentHasNoPlace) {
  // One empty argument fails the whole call, although "/a" before it is usable.
  const std::string arguments[] = {"/a", ""};
  auto paths = launch_paths(arguments);
  ASSERT_FALSE(paths.ok());
  EXPECT_EQ(paths.error().text(), "cannot make an empty path absolute");
}

TEST(SmokeModeTest, OnlyOneAndHoldAreModesAndOtherValuesAreWarned) {
  ulvo_test::ScopedEnv env;
  env.unset("ULVO_SMOKE");
  EXPECT_EQ(smoke_mode(), SmokeMode::Off);
  env.set("ULVO_SMOKE", "1");
  EXPECT_EQ(smoke_mode(), SmokeMode::Test);
  env.set("ULVO_SMOKE", "hold");
  EXPECT_EQ(smoke_mode(), SmokeMode::Hold);
  // A variable set to nothing is warned about, unlike one that is unset, and the comparison
  // respects case, so "Hold" is not "hold".
  for (const std::string value : {"yes", "", "Hold"}) {
    env.set("ULVO_SMOKE", value);
    // A capture made anew in each round holds just that value's warning.
    ulvo_test::LogCapture log;
    EXPECT_EQ(smoke_mode(), SmokeMode::Off);
    EXPECT_THAT(log.messages(kLogTarget), ElementsAre("run: ULVO_SMOKE=" + value + " is not 1 or hold, ignored"));
  }
}

TEST(WindowOptionsTest, TheMainWindowIsCentredWithItsMinimumAndOwnDecorations) {
  ulvo_gui::testing::TestApp app;
  auto options = window_options(App::UlvoTree, app.app(), 1100, 720);
  // No origin is given, which leaves the placing to the window system's centring.
  EXPECT_FALSE(options.bounds.origin);
  EXPECT_EQ(options.bounds.size.width, 1100);
  EXPECT_EQ(options.bounds.size.height, 720);
  EXPECT_EQ(options.min_size->width, 640);
  EXPECT_EQ(options.min_size->height, 420);
  EXPECT_EQ(options.title, "UlvoTree");
  EXPECT_EQ(options.app_id, "ulvo-tree");
  EXPECT_TRUE(options.client_decorations);
  EXPECT_EQ(options.frame_interval, std::chrono::milliseconds(250));
}

TEST(StallWatchTest, ABlockOverTheLimitIsReportedOnceAndAShorterOneNot) {
  ulvo_gui::testing::TestApp app;
  start_stall_watch(app.app());
  // Lets the watch get going before the log is captured and time is measured.
  app.run_until_idle();
  ulvo_test::LogCapture log;
  app.advance_ms(100);
  // A block of 90 ms stays under the limit, even with 100 ms of ordinary running on either side.
  app.stall_ms(90);
  app.advance_ms(100);
  EXPECT_THAT(log.messages(kLogTarget), IsEmpty());
  app.stall_ms(150);
  app.advance_ms(100);
  // The figure is the watch's own measurement, 130 ms for a block of 150 ms, and it is logged a
  // single time.
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("ui: the main thread was busy 130 ms"));
}

}  // namespace
}  // namespace ulvo_ui::run
