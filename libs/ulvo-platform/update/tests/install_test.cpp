/*
 * Checks the package-manager and app-bundle rules on fixed paths, the wait for a process on a real
 * child, and the refusal of both installer steps.
 */
#include "libs/ulvo-platform/update/install.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ulvo_platform::update::install {
namespace {

TEST(UpdateInstall, KnowsPackageManagedFolders) {
  for (const char* path : {"/usr/bin/ulvo-tree", "/opt/ulvo/ulvo-tree", "/app/bin/ulvo-tree", "/snap/ulvo/1/ulvo-tree",
                           "/nix/store/abc-ulvo/bin/ulvo-tree"}) {
    EXPECT_TRUE(is_package_managed_path(path)) << path;
  }
  // Near misses: "/usrx" shares letters with /usr but is another folder, "/nix/other" lies outside
  // the store, and "/tmp/usr" is not at the root.
  for (const char* path : {"/home/ada/.local/bin/ulvo-tree", "/usrx/app", "/nix/other/ulvo", "/tmp/usr/bin/x"}) {
    EXPECT_FALSE(is_package_managed_path(path)) << path;
  }
  // Where the test program lies depends on the build, so only the lookup's success is checked.
  EXPECT_TRUE(is_package_managed().ok());
}

TEST(UpdateInstall, FindsTheNearestAppBundle) {
  EXPECT_EQ(app_bundle_of("/Apps/UlvoTree.app/Contents/MacOS/ulvo-tree"), "/Apps/UlvoTree.app");
  EXPECT_EQ(app_bundle_of("/opt/suite/bin/ulvo-tree"), std::nullopt);
  // Going up from c, b.app is met before a.app.
  EXPECT_EQ(app_bundle_of("/a.app/b.app/c"), "/a.app/b.app");
  EXPECT_TRUE(running_app_bundle().ok());
}

TEST(UpdateInstall, WaitForExitReturnsAtOnceForAnEndedProcess) {
  pid_t child = ::fork();
  // _exit skips the exit handlers the child inherited from the test program.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  // The child must be reaped first, since a zombie still accepts a null signal.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  wait_for_exit(child);  // would hang if the ended process were still seen as alive
  // A null signal to 0 goes to the caller's own group and would keep succeeding.
  wait_for_exit(0);      // a process group, not a process
}

TEST(UpdateInstall, InstallerStepsAreNotBuiltHere) {
  auto install = install_update("/tmp/pkg", "/tmp/target");
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error().kind(), ulvo_base::ErrorKind::Unsupported);
  EXPECT_EQ(install.error().text(), "installing updates is not built for this platform");
  auto reopen = reopen_after_update("/tmp/target");
  ASSERT_FALSE(reopen.ok());
  EXPECT_EQ(reopen.error().text(), "reopening after an update is not built for this platform");
}

}  // namespace
}  // namespace ulvo_platform::update::install
