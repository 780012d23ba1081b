/*
 * Checks how git's porcelain blame output becomes a text, a list of commits and one commit index
 * per line of text. The ParseBlame tests hand fixed bytes to parse_blame and run no git, so they
 * can hold cut-off or broken output. The ReadBlame tests build real repositories and go through
 * read_blame, which blames the file as it stands in the work tree. There the IsolatedGitEnv is
 * declared before the repository, so it outlives it.
 */
#include "apps/ulvo-tree/src/git/blame.h"

#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::blame {
namespace {

using ulvo_base::ErrorKind;
using ulvo_test::TestRepo;

TEST(ParseBlame, PorcelainGroups) {
  const std::string a(40, 'a');
  const std::string b(40, 'B');
  // The second group of the "a" commit has no author or summary, since porcelain output gives a
  // commit's details once; the parser has to find the commit again by its id.
  const std::string output = a + " 1 1 1\nauthor Ann\nauthor-time -3\nsummary first\nfilename f\n\tone\n" + b +
                             " 2 2 1\nauthor Bo\nauthor-time 9\nsummary second\nboundary\nfilename f\n\t\n" + a +
                             " 3 3 1\n\ttab\there";
  auto blame = parse_blame(output);
  ASSERT_TRUE(blame.ok()) << blame.error().text();
  // Only the tab that starts a content line is dropped: "\t" alone gives an empty line, and
  // "\ttab\there" keeps its inner tab. The output's last line has no line feed, yet the text still
  // ends in one.
  EXPECT_EQ(blame->text, "one\n\ntab\there\n");
  // Indices follow the order of first appearance: a is 0, b is 1, and the third line goes back to
  // 0 without adding a third commit.
  EXPECT_EQ(blame->line_commits, (std::vector<std::size_t>{0, 1, 0}));
  ASSERT_EQ(blame->commits.size(), 2u);
  EXPECT_EQ(blame->commits[0], (BlameCommit{a, "Ann", "first", -3}));
  EXPECT_EQ(blame->commits[1], (BlameCommit{b, "Bo", "second", 9}));

  auto empty = parse_blame("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->text.empty() && empty->commits.empty() && empty->line_commits.empty());
}

TEST(ParseBlame, Errors) {
  struct Case {
    std::string output;
    std::string text;
  } cases[] = {
      {"\torphan", "an unread blame line \"\\torphan\""},
      {std::string(40, 'c') + " 1 1 1\nauthor-time soon\n", "an unread blame line \"author-time soon\""},
      {"\xff", "the file is not UTF-8 text"},
      // Output cut short: a group whose content line never came.
      {std::string(40, 'c') + " 1 1 1\nauthor A\n", "an unread blame line \"" + std::string(40, 'c') + " 1 1 1\""},
      {std::string(40, 'c') + " 1 1 2\n\tone\n" + std::string(40, 'c') + " 2 2\n" + std::string(40, 'd') + " 3 3 1\n\tx\n",
       "an unread blame line \"" + std::string(40, 'c') + " 2 2\""},
  };
  // When a content line is absent, the error quotes the group's header and not the last line read.
  // In the last case "c… 2 2" still waits for its content when the "d…" header comes, so "c… 2 2"
  // is named.
  for (const auto& c : cases) {
    auto blame = parse_blame(c.output);
    ASSERT_FALSE(blame.ok());
    EXPECT_EQ(blame.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(blame.error().text(), c.text);
  }
}

// Lines from two commits in the pattern A, B, A, and one line changed but not committed.
TEST(ReadBlame, RealRepositories) {
  ulvo_test::IsolatedGitEnv env;
  git::GitProgram program{ulvo_test::test_git()};
  for (std::string format : {"", "sha256"}) {
    TestRepo repo({.object_format = format});
    const auto first = repo.commit_file("f.txt", "a\nb\nc\nd\n", "first");
    const auto second = repo.commit_file("f.txt", "a\nB\nc\nd\n", "second");
    repo.write("f.txt", "a\nB\nc\nD\n");
    auto blame = read_blame(program, repo.dir(), "f.txt");
    ASSERT_TRUE(blame.ok()) << blame.error().text();
    EXPECT_EQ(blame->text, "a\nB\nc\nD\n");
    // Three entries: the two commits, and one that stands for the changed line that is in no
    // commit.
    ASSERT_EQ(blame->commits.size(), 3u);
    EXPECT_EQ(blame->commits[blame->line_commits[0]].oid, first);
    EXPECT_EQ(blame->commits[blame->line_commits[1]].oid, second);
    EXPECT_EQ(blame->commits[blame->line_commits[1]].summary, "second");
    EXPECT_EQ(blame->commits[blame->line_commits[1]].author, "Ada Tester");
    EXPECT_EQ(blame->line_commits[0], blame->line_commits[2]);
    const auto& uncommitted = blame->commits[blame->line_commits[3]];
    // Git gives uncommitted lines an id of zeros, as long as the repository's ids: 40 digits for
    // SHA-1, 64 for SHA-256.
    EXPECT_EQ(uncommitted.oid, std::string(first.size(), '0'));

    auto untracked = read_blame(program, repo.dir(), "nope.txt");
    ASSERT_FALSE(untracked.ok());
    EXPECT_TRUE(untracked.error().text().starts_with("git blame (exit status: 128):\n")) << untracked.error().text();
  }
}

// A textconv driver that converts and one that fails: blame reads the file's own text either way,
// as the diffs do.
TEST(ReadBlame, TheFilesOwnTextWhateverTextconvDriversSay) {
  ulvo_test::IsolatedGitEnv env;
  git::GitProgram program{ulvo_test::test_git()};
  TestRepo repo;
  ulvo_test::write_file(repo / "shout.sh", "#!/bin/sh\ntr a-z A-Z < \"$1\"\n");
  // Git runs the textconv driver as a command, so the script needs its execute bit.
  std::filesystem::permissions(repo / "shout.sh", std::filesystem::perms::owner_all);
  repo.git({"config", "diff.shout.textconv", (repo / "shout.sh").string()});
  // The command "false" exits with a failure, so a blame that ran this driver would fail instead
  // of giving text.
  repo.git({"config", "diff.broken.textconv", "false"});
  repo.write(".gitattributes", "*.up diff=shout\n*.bad diff=broken\n");
  repo.write("f.up", "quiet\nwords\n");
  repo.write("f.bad", "plain\n");
  repo.commit_all("first");
  repo.write("f.up", "quiet\nwords\nmore\n");
  for (const auto& [path, text] : {std::pair{"f.up", "quiet\nwords\nmore\n"}, std::pair{"f.bad", "plain\n"}}) {
    auto blame = read_blame(program, repo.dir(), path);
    ASSERT_TRUE(blame.ok()) << path << ": " << blame.error().text();
    EXPECT_EQ(blame->text, text) << path;
    EXPECT_EQ(blame->commits[blame->line_commits[0]].summary, "first") << path;
  }
}

}  // namespace
}  // namespace ulvo_tree::blame
