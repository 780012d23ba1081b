#include "apps/ulvo-tree/src/git/network.h"

#include <gtest/gtest.h>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::network {
namespace {

using ulvo_base::ErrorKind;
using ulvo_test::TestRepo;

TEST(UrlForDisplay, DropsUserInfo) {
  struct Case {
    std::string url;
    std::string shown;
  } cases[] = {
      {"https://user:token@host.example/x.git", "https://host.example/x.git"},
      {"https://tok@en@host/x?y=@", "https://host/x?y=@"},
      {"https://host/a@b", "https://host/a@b"},
      {"ssh://git@host:22/x", "ssh://host:22/x"},
      {"git@host:x.git", "git@host:x.git"},
      {"/local/path", "/local/path"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_for_display(c.url), c.shown) << c.url;
}

class RemoteRepo : public ::testing::Test {
 protected:
  ulvo_test::IsolatedGitEnv env_;
  TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
};

TEST_F(RemoteRepo, RemotesWithTheirUrls) {
  auto none = read_remotes(program_, repo_.dir());
  ASSERT_TRUE(none.ok()) << none.error().text();
  EXPECT_TRUE(none->empty());
  repo_.git({"remote", "add", "origin", "https://user:secret@example.com/r.git"});
  repo_.git({"config", "--add", "remote.origin.url", "/second"});
  repo_.git({"config", "remote.a.b.pushurl", "ssh://push"});
  repo_.git({"config", "remote.a.b.fetch", "+refs/heads/*:refs/remotes/a.b/*"});
  auto remotes = read_remotes(program_, repo_.dir());
  ASSERT_TRUE(remotes.ok()) << remotes.error().text();
  ASSERT_EQ(remotes->size(), 2u);
  EXPECT_EQ((*remotes)[0], (Remote{"a.b", {}, {"ssh://push"}}));
  EXPECT_EQ((*remotes)[1], (Remote{"origin", {"https://user:secret@example.com/r.git", "/second"}, {}}));

  repo_.git({"config", "remote.ghost.url", "/x"});  // a url for a remote git does not list
  auto unread = read_remotes(program_, repo_.dir());
  ASSERT_TRUE(unread.ok()) << "git lists any remote with a url";
}

TEST(ReadRemotes, UnlistedNameFails) {
  ulvo_test::TempDir dir;
  git::GitProgram fake{dir / "git"};
  ulvo_test::write_fake_git(fake.path, "if [ \"$1\" = remote ]; then echo origin; else printf 'remote.ghost.url\\n/x\\0'; fi");
  auto remotes = read_remotes(fake, dir.path());
  ASSERT_FALSE(remotes.ok());
  EXPECT_EQ(remotes.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(remotes.error().text(), "an unread remote ghost");
  ulvo_test::write_fake_git(fake.path, "if [ \"$1\" = remote ]; then echo origin; else printf 'remote.origin.url\\0'; fi");
  EXPECT_EQ(read_remotes(fake, dir.path()).error().text(), "an unread remote remote.origin.url");
}

TEST_F(RemoteRepo, ForcePushPreview) {
  TestRepo upstream({.bare = true});
  repo_.commit_file("a", "1\n", "first");
  repo_.git({"remote", "add", "origin", upstream.dir().string()});
  repo_.git({"push", "-q", "-u", "origin", "main"});
  repo_.commit_file("a", "2\n", "ahead");
  auto level = force_push_preview(program_, repo_.dir());
  ASSERT_TRUE(level.ok()) << level.error().text();
  EXPECT_EQ(level->branch, "main");
  EXPECT_EQ(level->remote, "origin");
  EXPECT_EQ(level->merge, "refs/heads/main");
  EXPECT_EQ(level->head_oid, repo_.head());
  EXPECT_EQ(level->upstream_oid, repo_.git_line({"rev-parse", "origin/main"}));
  EXPECT_TRUE(level->lost_commits.empty());

  repo_.git({"reset", "-q", "--hard", "HEAD~1"});
  repo_.commit_file("a", "3\n", "rewritten");
  repo_.git({"push", "-q", "-f", "origin", "main"});
  repo_.git({"reset", "-q", "--hard", "HEAD~1"});
  auto lost = force_push_preview(program_, repo_.dir());
  ASSERT_TRUE(lost.ok()) << lost.error().text();
  ASSERT_EQ(lost->lost_commits.size(), 1u);
  EXPECT_EQ(lost->lost_commits[0], repo_.git_line({"log", "-1", "--format=%h %s", "origin/main"}));

  repo_.branch("loose");
  repo_.checkout("loose");
  EXPECT_EQ(force_push_preview(program_, repo_.dir()).error().text(), "loose has no upstream");
  repo_.git({"checkout", "-q", "--detach"});
  EXPECT_EQ(force_push_preview(program_, repo_.dir()).error().text(), "HEAD is not on a branch");
}

TEST(ForcePushArgs, LeaseOnTheSeenCommitAndHeadSentToTheUpstreamRef) {
  PushPreview preview{.branch = "topic/x",
                      .remote = "-origin",
                      .merge = "refs/heads/topic/x",
                      .upstream_oid = "1111111111111111111111111111111111111111",
                      .head_oid = "2222222222222222222222222222222222222222",
                      .lost_commits = {"1111111 gone"}};
  EXPECT_EQ(force_push_args(preview),
            (std::vector<std::string>{"push", "--progress",
                                      "--force-with-lease=refs/heads/topic/x:1111111111111111111111111111111111111111",
                                      "--", "-origin",
                                      "2222222222222222222222222222222222222222:refs/heads/topic/x"}));
}

}  // namespace
}  // namespace ulvo_tree::network
