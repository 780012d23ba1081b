#include "apps/ulvo-tree/src/git/recover.h"

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/work.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::recover {
namespace {

using ulvo_base::ErrorKind;
using ulvo_test::TestRepo;

TEST(SplitRecords, GroupsFields) {
  auto records = split_records(std::string_view("a\0b\0\0c\0d\0e\0", 11), 3);
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0], (std::vector<std::string_view>{"a", "b", ""}));
  EXPECT_EQ((*records)[1], (std::vector<std::string_view>{"c", "d", "e"}));
  auto none = split_records("", 3);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  auto uneven = split_records(std::string_view("a\0b\0", 4), 3);
  ASSERT_FALSE(uneven.ok());
  EXPECT_EQ(uneven.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(uneven.error().text(), std::string("an unread record a\0b\0", 21));
  // Output cut short: the last record has no terminator.
  EXPECT_EQ(split_records(std::string_view("a\0b", 3), 1).error().kind(), ErrorKind::InvalidData);
}

TEST(StashSubject, Forms) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(split_stash_subject("WIP on main: abc123 subject"), Pair("main", "abc123 subject"));
  EXPECT_EQ(split_stash_subject("On (no branch): kept: for later"), Pair("(no branch)", "kept: for later"));
  EXPECT_EQ(split_stash_subject("On main without colon"), Pair("", "On main without colon"));
  EXPECT_EQ(split_stash_subject("custom: shape"), Pair("", "custom: shape"));
}

TEST(ReflogEntries, PositionsAndErrors) {
  auto first = parse_reflog_entry({"abc", "HEAD@{1700000000}", "commit: x"}, 0, 500);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->selector, "HEAD@{0}");
  EXPECT_EQ(first->time, 1700000000);
  EXPECT_EQ(first->older, 499u);
  auto last = parse_reflog_entry({"abc", "HEAD@{-5}", "s"}, 199, 500);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->older, 300u);
  EXPECT_EQ(last->selector, "HEAD@{199}");
  ReflogEntry moved = *first;
  moved.selector = "HEAD@{3}";
  EXPECT_TRUE(places_entry_eq(*first, moved));
  moved.older = 1;
  EXPECT_FALSE(places_entry_eq(*first, moved));

  EXPECT_EQ(parse_reflog_entry({"a", "HEAD@{}", "s"}, 0, 1).error().text(), "an unread record HEAD@{}");
  EXPECT_EQ(parse_reflog_entry({"a", "HEAD@{x}", "s"}, 0, 1).error().text(), "an unread record HEAD@{x}");
  EXPECT_EQ(parse_reflog_entry({"a", "HEAD@{1}", "s"}, 1, 1).error().text(), "an unread record the reflog grew");
  EXPECT_EQ(parse_reflog_entry({"a", "b"}, 0, 1).error().text(), "an unread record a b");
}

TEST(UnquoteCPath, EscapesAndFailures) {
  EXPECT_EQ(unquote_c_path(R"(a\"b\\c\td\n)"), std::optional<std::string>("a\"b\\c\td\n"));
  EXPECT_EQ(unquote_c_path(R"(caf\303\251)"), std::optional<std::string>("caf\xc3\xa9"));
  EXPECT_EQ(unquote_c_path(R"(\a\b\f\r\v)"), std::optional<std::string>("\a\b\f\r\v"));
  EXPECT_EQ(unquote_c_path(R"(caf\351)"), std::optional<std::string>("caf\xe9"));
  for (auto bad : {R"(x\)", R"(\q)", R"(\4aa)", R"(\38)"}) EXPECT_EQ(unquote_c_path(bad), std::nullopt) << bad;
}

TEST(Stashes, ListedNewestFirst) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  git::GitProgram program{ulvo_test::test_git()};
  repo.commit_file("a", "1\n", "first");
  auto none = read_stashes(program, repo.dir());
  ASSERT_TRUE(none.ok()) << none.error().text();
  EXPECT_TRUE(none->empty());
  repo.write("a", "2\n");
  repo.git({"stash", "push", "-q"});
  repo.git({"checkout", "-q", "--detach"});
  repo.write("a", "3\n");
  repo.git({"stash", "push", "-q", "-m", "on: detached"});
  auto stashes = read_stashes(program, repo.dir());
  ASSERT_TRUE(stashes.ok()) << stashes.error().text();
  ASSERT_EQ(stashes->size(), 2u);
  EXPECT_EQ((*stashes)[0].oid, repo.git_line({"rev-parse", "stash@{0}"}));
  EXPECT_EQ((*stashes)[0].branch, "(no branch)");
  EXPECT_EQ((*stashes)[0].message, "on: detached");
  EXPECT_EQ((*stashes)[1].branch, "main");
  EXPECT_TRUE((*stashes)[1].message.ends_with(" first"));
  EXPECT_EQ((*stashes)[1].time, std::stoll(repo.git_line({"log", "-1", "--format=%ct", "stash@{1}"})));
}

class CleanRepo : public ::testing::Test {
 protected:
  ulvo_test::IsolatedGitEnv env_;
  TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
};

// Every name comes back byte for byte, whatever git has to quote.
TEST_F(CleanRepo, PreviewRoundTripsNamesAndKeepsNestedRepositories) {
  repo_.commit_file(".gitignore", "*.log\n", "ignore logs");
  const std::vector<std::string> names{"plain.txt", "quo\"te.txt", "new\nline.txt", "caf\xc3\xa9.txt", "tab\there",
                                       "back\\slash", " lead space"};
  for (const auto& name : names) repo_.write(name, "x");
  repo_.write("junk.log", "x");
  repo_.write("dir/inner.txt", "x");
  repo_.write("dir/\xc3\xa9t\xc3\xa9/deep.txt", "x");
  std::filesystem::create_directories(repo_.dir() / "dir/empty/sub");
  TestRepo nested_top(repo_.dir() / "nested", {});
  // A folder holding a repository is not removed whole: git names its other files one by one.
  repo_.write("other/x.txt", "x");
  TestRepo nested_deep(repo_.dir() / "other/inner-repo", {});

  auto preview = clean_preview(program_, repo_.dir(), false);
  ASSERT_TRUE(preview.ok()) << preview.error().text();
  std::vector<std::string> expected_files = names;
  expected_files.push_back("dir/inner.txt");
  expected_files.push_back("dir/\xc3\xa9t\xc3\xa9/deep.txt");
  expected_files.push_back("other/x.txt");
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(preview->files), sorted(expected_files));
  const auto& folders = preview->folders;
  EXPECT_EQ(sorted(folders), sorted({"dir/", "dir/empty/", "dir/empty/sub/", "dir/\xc3\xa9t\xc3\xa9/"}));
  auto at = [&](const std::string& f) { return std::find(folders.begin(), folders.end(), f) - folders.begin(); };
  EXPECT_LT(at("dir/empty/sub/"), at("dir/empty/"));
  EXPECT_EQ(folders.back(), "dir/");
  // Each file once, and of the folders only the one that holds nothing else listed.
  EXPECT_EQ(clean_count(*preview), expected_files.size() + 1);
  EXPECT_EQ(preview->removals, clean_count(*preview));

  auto with_ignored = clean_preview(program_, repo_.dir(), true);
  ASSERT_TRUE(with_ignored.ok());
  EXPECT_NE(std::find(with_ignored->files.begin(), with_ignored->files.end(), "junk.log"), with_ignored->files.end());
  EXPECT_EQ(std::find(preview->files.begin(), preview->files.end(), "junk.log"), preview->files.end());
}

// Git names an empty folder next to a nested repository without its "/"; the preview must still
// take it as a folder, or every clean of it refuses. A name that is not UTF-8 keeps its bytes.
TEST_F(CleanRepo, AnEmptyFolderBesideANestedRepositoryCleans) {
  repo_.commit_file("a.txt", "1\n", "first");
  std::filesystem::create_directories(repo_.dir() / "u/empty");
  TestRepo nested(repo_.dir() / "u/nested", {});
  repo_.write("u/file", "x");
  repo_.write("caf\xe9.txt", "x");
  const std::string plain = repo_.git({"clean", "-n", "-d"});
  ASSERT_NE(plain.find("Would remove u/empty\n"), std::string::npos) << plain;

  auto preview = clean_preview(program_, repo_.dir(), false);
  ASSERT_TRUE(preview.ok()) << preview.error().text();
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(preview->files), sorted({"caf\xe9.txt", "u/file"}));
  EXPECT_EQ(preview->folders, std::vector<std::string>{"u/empty/"});

  const job::Job clean = job::CleanJob{preview->files, preview->folders};
  auto cleaned = work::apply_job(program_, repo_.dir(), clean, work::job_argv(clean, true));
  ASSERT_TRUE(cleaned.ok()) << cleaned.error().text();
  EXPECT_FALSE(std::filesystem::exists(repo_.dir() / "u/empty"));
  EXPECT_FALSE(std::filesystem::exists(repo_.dir() / "u/file"));
  EXPECT_FALSE(std::filesystem::exists(repo_.dir() / "caf\xe9.txt"));
  EXPECT_TRUE(std::filesystem::exists(repo_.dir() / "u/nested/.git"));
  EXPECT_EQ(repo_.git({"clean", "-n", "-d"}), "Would skip repository u/nested\n");
}

TEST_F(CleanRepo, NothingToClean) {
  repo_.commit_file("a", "1\n", "first");
  auto preview = clean_preview(program_, repo_.dir(), false);
  ASSERT_TRUE(preview.ok());
  EXPECT_TRUE(preview->files.empty() && preview->folders.empty());
}

TEST_F(CleanRepo, MovePreview) {
  const auto first = repo_.commit_file("a", "1\n", "first");
  repo_.commit_file("a", "2\n", "second");
  repo_.commit_file("a", "3\n", "third");
  auto preview = commits_leaving(program_, repo_.dir(), first);
  ASSERT_TRUE(preview.ok()) << preview.error().text();
  EXPECT_EQ(preview->head_oid, repo_.head());
  EXPECT_EQ(preview->target, first);
  EXPECT_EQ(preview->branch, "refs/heads/main");
  ASSERT_EQ(preview->commits.size(), 2u);
  EXPECT_EQ(preview->commits[0], repo_.git_line({"log", "-1", "--format=%h %s"}));
  EXPECT_EQ(preview->commits[1].substr(preview->commits[1].find(' ')), " second");

  auto same = commits_leaving(program_, repo_.dir(), repo_.head());
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(same->commits.empty());

  repo_.git({"checkout", "-q", "--detach"});
  auto detached = head_snapshot(program_, repo_.dir());
  ASSERT_TRUE(detached.ok());
  EXPECT_EQ(*detached, (HeadSnapshot{std::nullopt, repo_.head()}));

  repo_.write("a", "staged\n");
  repo_.git({"add", "a"});
  auto refused = commits_leaving(program_, repo_.dir(), first);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(git::is_refusal(refused.error()));
  EXPECT_EQ(refused.error().text(), "staged changes would be lost; commit or unstage them first");
}

}  // namespace
}  // namespace ulvo_tree::recover
