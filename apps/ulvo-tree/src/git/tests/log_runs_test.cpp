#include "apps/ulvo-tree/src/git/log_runs.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/blame.h"
#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/places.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::log_runs {
namespace {

using ulvo_test::TestRepo;

TEST(LogFamilyArgs, OverridesGoFirstAndDecorationsFollowLogAndShow) {
  auto log = log_family_args({"log", "-1", "--format=%D"});
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.front(), "-c");
  auto at = std::find(log.begin(), log.end(), "log");
  ASSERT_NE(at, log.end());
  EXPECT_TRUE((at + 1)->starts_with("--decorate-refs="));
  EXPECT_EQ(log.back(), "--format=%D");
  EXPECT_EQ(git::command_name(log), "log");

  auto blame = log_family_args({"blame", "--porcelain", "--", "f"});
  EXPECT_EQ(git::command_name(blame), "blame");
  EXPECT_EQ(std::count_if(blame.begin(), blame.end(), [](auto& a) { return a.starts_with("--decorate"); }), 0);
}

// Everything a log-family run reads, in one comparable text.
std::string everything_read(const git::GitProgram& program, const TestRepo& repo) {
  std::string text;
  auto add = [&](const std::string& name, const auto& result, auto show) {
    text += name + ": ";
    text += result.ok() ? show(*result) : "failed " + result.error().text();
    text += "\n";
  };
  auto shown = look::show_commit(program, repo.dir(), "HEAD");
  add("show", shown, [](const look::CommitDetails& d) {
    return d.oid + "|" + d.author_name + "|" + d.decorations + "|" + d.signature + "|" + d.message;
  });
  add("describe", ops::describe_commit(program, repo.dir(), "HEAD"), [](const std::string& t) { return t; });
  add("amend", committing::last_commit(program, repo.dir()),
      [](const committing::LastCommit& last) { return last.oid + "|" + last.message; });
  add("stashes", recover::read_stashes(program, repo.dir()), [](const std::vector<recover::StashEntry>& list) {
    std::string all;
    for (const auto& entry : list) all += entry.oid + " " + entry.branch + " " + entry.message + ";";
    return all;
  });
  add("blame", blame::read_blame(program, repo.dir(), "a.txt"), [](const blame::Blame& b) {
    std::string all = b.text;
    for (const auto& commit : b.commits) all += commit.author + " " + commit.summary + ";";
    return all;
  });
  auto places = places::read_places(program, repo.dir());
  if (const auto* reflog = std::get_if<std::vector<recover::ReflogEntry>>(&places.reflog)) {
    for (const auto& entry : *reflog) text += "reflog: " + entry.oid + " " + entry.subject + "\n";
  } else {
    text += "reflog failed\n";
  }
  return text;
}

// The user's display settings must give the same records as an empty configuration; the
// stand-in gpg signs every commit and reports on it whenever git asks it to verify.
TEST(LogFamilyRuns, UserConfigurationReadsAsAnEmptyOne) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  ulvo_test::sign_with_fake_gpg(repo);
  repo.git({"config", "user.name", "Zo\xc3\xab"});
  repo.commit_file("a.txt", "one\n", "caf\xc3\xa9 first");
  repo.git({"tag", "t1"});
  repo.branch("side");
  repo.write("a.txt", "stashed\n");
  repo.git({"stash", "push", "-q", "-m", "na\xc3\xafve"});
  git::GitProgram program{ulvo_test::test_git()};
  const std::string plain = everything_read(program, repo);
  EXPECT_EQ(plain.find("failed"), std::string::npos) << plain;
  EXPECT_NE(plain.find("HEAD -> main, tag: t1, side"), std::string::npos) << plain;
  EXPECT_NE(plain.find("caf\xc3\xa9 first"), std::string::npos) << plain;

  for (auto [key, value] : {std::pair{"log.decorate", "full"}, std::pair{"log.excludeDecoration", "refs/heads/*"},
                            std::pair{"log.showSignature", "true"}, std::pair{"i18n.logOutputEncoding", "ISO-8859-1"}}) {
    repo.git({"config", key, value});
  }
  const std::string hostile = repo.git({"log", "-1", "--format=%D %s", "HEAD"});
  ASSERT_NE(hostile.find("refs/tags/t1"), std::string::npos) << hostile;
  ASSERT_NE(hostile.find("caf\xe9"), std::string::npos) << hostile;
  EXPECT_EQ(everything_read(program, repo), plain);
}

}  // namespace
}  // namespace ulvo_tree::log_runs
