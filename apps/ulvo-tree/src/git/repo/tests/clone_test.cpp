/*
 * Checks the name suggested for a URL from a table of cases, and clones a real local repository
 * into targets that must be accepted or refused. The fixture commits one file to a source
 * repository and offers a separate parent folder for the targets. Tests of a finished clone go
 * through a helper that starts and collects the run, while tests of a refusal call the start
 * directly and expect its error.
 */
#include "apps/ulvo-tree/src/git/repo/clone.h"

#include <gtest/gtest.h>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::repo::clone {
namespace {

using ulvo_base::ErrorKind;
namespace fs = std::filesystem;

TEST(CloneFolderName, TakesTheLastPieceWithoutDotGit) {
  struct Case {
    std::string url;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"https://example.com/team/tool.git/", "tool"},
      {"https://example.com/team/tool", "tool"},
      {"host:tool.git", "tool"},
      {"git@host:team/tool.git", "tool"},
      {"C:\\work\\team\\tool", "tool"},
      {"tool", "tool"},
      {"tool.git.git", "tool.git"},
      {".git", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"https://example.com/", "example.com"},
      {"host:..", std::nullopt},
      {"https://example.com/team/.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(clone_folder_name(c.url), c.name) << c.url;
}

class Cloning : public ::testing::Test {
 protected:
  void SetUp() override { source_.commit_file("a.txt", "one\n", "first"); }

  // Blocks until git has ended, so files can be checked right after it; a refused start and a
  // failed run both come back as the error.
  ulvo_base::Result<std::string> clone_into(const std::string& url, const fs::path& target) {
    auto running = start_clone(program_, url, target);
    if (!running) return running.error();
    return running::collect_git_run_quietly(std::move(*running));
  }

  // Members are built in this order and destroyed in reverse, so the environment is set up before
  // the source repository and outlives it.
  ulvo_test::IsolatedGitEnv env_;
  ulvo_test::TestRepo source_;
  ulvo_test::TempDir parent_;
  git::GitProgram program_{ulvo_test::test_git()};
};

TEST_F(Cloning, ClonesIntoAMissingOrEmptyFolderAndLogsTheTarget) {
  // Must exist before the clone starts, since the target is logged just before git is spawned.
  ulvo_test::LogCapture log;
  auto cloned = clone_into(source_.dir().string(), parent_ / "fresh");
  ASSERT_TRUE(cloned.ok()) << cloned.error().text();
  EXPECT_EQ(ulvo_test::read_file(parent_ / "fresh/a.txt"), "one\n");
  bool logged = false;
  for (const auto& record : log.records()) {
    logged = logged || (record.target == "ulvo_tree::repo" &&
                        record.message == "tree: clone into " + (parent_ / "fresh").string());
  }
  EXPECT_TRUE(logged);

  fs::create_directory(parent_ / "empty");
  auto into_empty = clone_into(source_.dir().string(), parent_ / "empty");
  ASSERT_TRUE(into_empty.ok()) << into_empty.error().text();
  EXPECT_TRUE(fs::exists(parent_ / "empty/a.txt"));

  // With the slash kept, the parent path would be "slashed" itself, which does not exist yet, and
  // git could not start there.
  auto with_slash = clone_into(source_.dir().string(), (parent_ / "slashed").string() + "/");
  ASSERT_TRUE(with_slash.ok()) << with_slash.error().text();
  EXPECT_TRUE(fs::exists(parent_ / "slashed/a.txt"));
}

TEST_F(Cloning, RefusesATargetThatHoldsAnything) {
  // An empty hidden file is enough to make the folder count as occupied.
  ulvo_test::write_file(parent_ / "taken/.hidden", "");
  auto running = start_clone(program_, source_.dir().string(), parent_ / "taken");
  ASSERT_FALSE(running.ok());
  EXPECT_EQ(running.error().kind(), ErrorKind::AlreadyExists);
  EXPECT_EQ(running.error().text(), (parent_ / "taken").string() + " is not empty");
  EXPECT_EQ(ulvo_test::read_file(parent_ / "taken/.hidden"), "");
}

TEST_F(Cloning, RefusesATargetWithoutParentOrNotUtf8) {
  auto bare_name = start_clone(program_, source_.dir().string(), "tool");
  ASSERT_FALSE(bare_name.ok());
  EXPECT_EQ(bare_name.error().kind(), ErrorKind::Other);
  EXPECT_EQ(bare_name.error().text(), "a clone needs a parent folder");

  // The byte E9 opens a three-byte UTF-8 sequence that nothing completes, so the path is not valid
  // UTF-8.
  auto not_utf8 = start_clone(program_, source_.dir().string(), parent_ / "caf\xe9");
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_EQ(not_utf8.error().text(), "a path that is not UTF-8");
  EXPECT_FALSE(fs::exists(parent_ / "caf\xe9"));
}

// A URL that reads like an option must reach git as the repository to clone, never as one of
// its options: here it would otherwise make git run a command of the URL's choosing.
TEST_F(Cloning, AUrlStartingWithADashIsTakenAsData) {
  // Appears only if git obeys the URL as an option and runs its touch command.
  fs::path marker = parent_ / "ran";
  auto cloned = clone_into("--upload-pack=touch " + marker.string(), parent_ / "dash");
  ASSERT_FALSE(cloned.ok());
  // This wording comes from a git run that failed, which shows that the URL got as far as git and
  // was not refused beforehand.
  EXPECT_NE(cloned.error().text().find("git clone ("), std::string::npos) << cloned.error().text();
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace ulvo_tree::repo::clone
