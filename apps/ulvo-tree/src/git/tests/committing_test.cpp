/*
 * Checks what a commit is made from: its message split into subject and body, the identity and
 * signing format git would use, and the last commit's message and id. The message test is pure
 * text; the others share the IdentityRepo fixture, change git's configuration step by step and
 * read it back after the steps. The order within a test matters, because settings stay in the
 * repository until they are unset or overwritten. The last test looks at git's own refusal texts.
 */
#include "apps/ulvo-tree/src/git/committing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::committing {
namespace {

using ulvo_test::TestRepo;

TEST(CommitMessage, SplitAndJoin) {
  struct Case {
    std::string message;
    std::string subject;
    std::string body;
  } cases[] = {
      {"Subject\n\n  indented body\n", "Subject", "indented body"},
      {"  only  ", "only", ""},
      {"\nrest of it", "", "rest of it"},
      {"", "", ""},
  };
  // Both parts come back trimmed. A message that opens with a line feed has an empty subject, and
  // the rest is its body.
  for (const auto& c : cases) {
    EXPECT_EQ(split_message(c.message), std::pair(c.subject, c.body)) << c.message;
  }
  EXPECT_EQ(commit_message_text("Subject", "indented body"), "Subject\n\nindented body");
  // A body of white space counts as no body, so no blank separator line follows the subject.
  EXPECT_EQ(commit_message_text(" Subject ", " \n "), "Subject");
}

class IdentityRepo : public ::testing::Test {
 protected:
  ulvo_test::IsolatedGitEnv env_;
  TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
  // Records a failure and returns an empty Identity instead of stopping, as a gtest ASSERT cannot
  // be used in a function that returns a value.
  Identity read() {
    auto identity = read_identity(program_, repo_.dir());
    EXPECT_TRUE(identity.ok()) << identity.error().text();
    return identity.ok() ? *identity : Identity{};
  }
};

// Where the identity shown is set: the repository's own configuration decides once it sets
// either key; else the user's, for all repositories; else nowhere.
TEST_F(IdentityRepo, ThePlaceTheIdentityIsSetIn) {
  // Takes the repository's own keys away, so that the first case finds no identity there.
  repo_.git({"config", "--unset", "user.name"});
  repo_.git({"config", "--unset", "user.email"});
  // The user's own configuration, for the reads of this test.
  ulvo_test::TempDir home;
  const std::string global = (home.path() / "gitconfig").string();
  // Git reads the file named by GIT_CONFIG_GLOBAL as the user's configuration; the cases below
  // write to the same file through --file.
  ulvo_test::ScopedEnv global_env("GIT_CONFIG_GLOBAL", global);
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> configs;
    IdentityPlace place;
    std::optional<std::string> name, email;
  };
  const Case cases[] = {
      {"nowhere", {}, IdentityPlace::Unset, std::nullopt, std::nullopt},
      {"for all repositories",
       {{"config", "--file", global, "user.name", "Ada"}, {"config", "--file", global, "user.email", "ada@example.com"}},
       IdentityPlace::AllRepositories, "Ada", "ada@example.com"},
      {"the email here, over the user's", {{"config", "user.email", "ada@work.example"}}, IdentityPlace::Repository, "Ada",
       "ada@work.example"},
      {"both here", {{"config", "user.name", "Ada L"}}, IdentityPlace::Repository, "Ada L", "ada@work.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& config : c.configs) repo_.git(config);
    const Identity identity = read();
    EXPECT_EQ(identity.place, c.place);
    EXPECT_EQ(identity.name, c.name);
    EXPECT_EQ(identity.email, c.email);
  }
}

TEST_F(IdentityRepo, NameEmailAndSigning) {
  repo_.git({"config", "--unset", "user.name"});
  repo_.git({"config", "--unset", "user.email"});
  EXPECT_EQ(read(), (Identity{}));
  repo_.git({"config", "user.name", "   "});
  repo_.git({"config", "user.email", " ada@example.com "});
  // A name of blanks counts as unset, and the email is trimmed. The email alone is enough to make
  // the repository the place.
  EXPECT_EQ(read(), (Identity{std::nullopt, "ada@example.com", std::nullopt, IdentityPlace::Repository}));
  // Git's several spellings of a true boolean must all turn signing on; with no gpg.format set,
  // the format is "openpgp".
  for (std::string on : {"yes", "on", "1", "true"}) {
    repo_.git({"config", "commit.gpgsign", on});
    EXPECT_EQ(read().sign_format, "openpgp") << on;
  }
  repo_.git({"config", "gpg.format", "ssh"});
  EXPECT_EQ(read().sign_format, "ssh");
  repo_.git({"config", "commit.gpgsign", "false"});
  // The "ssh" format is still configured here, but with signing off no format is reported.
  EXPECT_EQ(read().sign_format, std::nullopt);
  // "maybe" is no boolean, so git itself exits with 128, and the whole read fails rather than
  // treating signing as off.
  repo_.git({"config", "commit.gpgsign", "maybe"});
  auto broken = read_identity(program_, repo_.dir());
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().text().starts_with("git config (exit status: 128):")) << broken.error().text();
}

TEST_F(IdentityRepo, LastCommitWithItsId) {
  auto none = last_commit(program_, repo_.dir());
  ASSERT_FALSE(none.ok()) << "no commit yet";
  EXPECT_EQ(none.error().kind(), ulvo_base::ErrorKind::NotFound) << none.error().text();
  repo_.commit_file("a", "1\n", "  Subject\n\n\tbody line\n\n\n");
  auto last = last_commit(program_, repo_.dir());
  ASSERT_TRUE(last.ok());
  // The line feeds at the end are dropped, while the blanks before the subject and the tab in the
  // body stay.
  EXPECT_EQ(last->message, "  Subject\n\n\tbody line") << "leading white space stays";
  EXPECT_EQ(last->oid, repo_.git_line({"rev-parse", "HEAD"}));
}

TEST_F(IdentityRepo, ACommitWithoutAnIdentityIsToldFromOtherRefusals) {
  repo_.git({"config", "--unset", "user.name"});
  repo_.git({"config", "--unset", "user.email"});
  // Keeps git from making up an identity out of the user and host names, which could let the
  // commit succeed.
  repo_.git({"config", "user.useConfigOnly", "true"});
  ulvo_test::ScopedEnv unset;
  // Git takes an identity from these variables too, so one left set could keep the refusal from
  // happening.
  for (const char* name : {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"}) {
    unset.set(name, std::nullopt);
  }
  repo_.write("a", "1\n");
  repo_.git({"add", "a"});
  auto refused = git::run_git(program_, repo_.dir(), {"commit", "-m", "first"});
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused_for_identity(refused.error().text())) << refused.error().text();
  repo_.git({"config", "user.name", "Ada"});
  repo_.git({"config", "user.email", "ada@example.com"});
  // With the identity back, the message is cleaned down to nothing and git refuses for that
  // reason, which must not be taken for a missing identity.
  auto empty = git::run_git(program_, repo_.dir(), {"commit", "--cleanup=whitespace", "-m", " "});
  ASSERT_FALSE(empty.ok());
  EXPECT_FALSE(refused_for_identity(empty.error().text())) << empty.error().text();
}

}  // namespace
}  // namespace ulvo_tree::committing
