#include "apps/ulvo-tree/src/git/look.h"

#include <gtest/gtest.h>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/suite_repo.h"

namespace ulvo_tree::look {
namespace {

using ulvo_test::TestRepo;

TEST(ParseNameStatus, EntriesAndErrors) {
  auto entries = parse_name_status(std::string_view("R087\0a.txt\0b.txt\0M\0c d\0\0A\0e\0", 28));
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0], std::make_tuple('R', std::string("b.txt"), std::optional<std::string>("a.txt")));
  EXPECT_EQ((*entries)[1], std::make_tuple('M', std::string("c d"), std::optional<std::string>()));
  EXPECT_EQ(parse_name_status(std::string_view("C100\0a\0", 7)).error().text(), "an unread commit C100");
  // Names keep their bytes; output without its last NUL was cut short.
  auto latin = parse_name_status(std::string_view("M\0caf\xe9\0", 8));
  ASSERT_TRUE(latin.ok()) << latin.error().text();
  EXPECT_EQ(std::get<1>(latin->front()), "caf\xe9");
  EXPECT_EQ(parse_name_status(std::string_view("M\0cut", 5)).error().kind(), ulvo_base::ErrorKind::InvalidData);
}

class LookRepo : public ulvo_test::SuiteRepo<LookRepo> {
 public:
  static void fill(TestRepo& r) {
    r.commit_file("a.txt", "one\ntwo\nthree\nfour\nfive\n", "first");
    r.write("bin.dat", std::string("\0\1", 2));
    r.commit_all("second\n\n  body stays indented\n\n\n");
    r.git({"mv", "a.txt", "b.txt"});
    r.write("b.txt", "one\ntwo\nthree\nfour\nfive\nsix\n");
    r.remove("bin.dat");
    r.commit_all("rename and delete");
    r.write("b.txt", "changed\n");
    r.write("new.txt", "untracked\n");
    r.git({"stash", "push", "-q", "--include-untracked"});
  }

 protected:
  git::GitProgram program_{ulvo_test::test_git()};
};

TEST_F(LookRepo, CommitDetailsMatchGit) {
  auto root = show_commit(program_, repo_->dir(), "HEAD~2");
  ASSERT_TRUE(root.ok()) << root.error().text();
  EXPECT_TRUE(root->parents.empty());
  EXPECT_EQ(root->signature, 'N');
  EXPECT_EQ(root->signer, "");
  ASSERT_EQ(root->files.size(), 1u);
  EXPECT_EQ(root->files[0], (ChangedFile{'A', "a.txt", std::nullopt, status::LineCounts{{5, 0}}, std::nullopt}));

  auto second = show_commit(program_, repo_->dir(), "HEAD~1");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->message, "second\n\n  body stays indented");
  EXPECT_EQ(second->files[0].counts, std::nullopt) << "binary";

  auto head = show_commit(program_, repo_->dir(), "HEAD");
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(head->oid, repo_->head());
  EXPECT_EQ(head->parents, std::vector<std::string>{repo_->git_line({"rev-parse", "HEAD~1"})});
  EXPECT_EQ(head->author_name, "Ada Tester");
  EXPECT_EQ(head->committer_email, "ada@example.com");
  EXPECT_EQ(head->commit_time, std::stoll(repo_->git_line({"log", "-1", "--format=%ct"})));
  EXPECT_EQ(head->decorations, "HEAD -> main");
  ASSERT_EQ(head->files.size(), 2u);
  EXPECT_EQ(head->files[0], (ChangedFile{'R', "b.txt", "a.txt", status::LineCounts{{1, 0}}, std::nullopt}));
  EXPECT_EQ(head->files[1].status, 'D');

  auto missing = show_commit(program_, repo_->dir(), "no-such");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().text().starts_with("git show (exit status: 128):")) << missing.error().text();
}

TEST_F(LookRepo, StashWithUntrackedFiles) {
  auto stash = show_stash(program_, repo_->dir(), "stash@{0}");
  ASSERT_TRUE(stash.ok()) << stash.error().text();
  ASSERT_EQ(stash->parents.size(), 3u);
  ASSERT_EQ(stash->files.size(), 2u);
  EXPECT_EQ(stash->files[0].path, "b.txt");
  EXPECT_EQ(stash->files[0].source_commit, std::nullopt);
  EXPECT_EQ(stash->files[1].path, "new.txt");
  EXPECT_EQ(stash->files[1].source_commit, stash->parents[2]);

  auto untracked = commit_file_diff(program_, repo_->dir(), stash->oid, stash->parents, stash->files[1]);
  ASSERT_TRUE(untracked.ok()) << untracked.error().text();
  const auto* text = std::get_if<diff::TextDiff>(&*untracked);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->hunks.size(), 1u);
  EXPECT_EQ(text->hunks[0].lines[0].text, "untracked");
}

TEST_F(LookRepo, FileOfACommit) {
  auto head = show_commit(program_, repo_->dir(), "HEAD");
  ASSERT_TRUE(head.ok());
  auto renamed = commit_file_diff(program_, repo_->dir(), head->oid, head->parents, head->files[0]);
  ASSERT_TRUE(renamed.ok()) << renamed.error().text();
  const auto* text = std::get_if<diff::TextDiff>(&*renamed);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->old_text, "one\ntwo\nthree\nfour\nfive\n");

  struct Case {
    std::string revision;
    std::string path;
    std::optional<std::string> old_path;
    bool has_old;
  } cases[] = {
      {"HEAD~2", "a.txt", std::nullopt, false},
      {"HEAD", "bin.dat", std::nullopt, true},
      {"HEAD", "b.txt", "a.txt", true},
  };
  for (const auto& c : cases) {
    auto details = show_commit(program_, repo_->dir(), c.revision);
    ASSERT_TRUE(details.ok());
    auto change = commit_file_change(program_, repo_->dir(), details->oid, details->parents, c.path, c.old_path);
    ASSERT_TRUE(change.ok()) << c.path << ": " << change.error().text();
    if (const auto* binary = std::get_if<diff::BinaryDiff>(&*change)) {
      EXPECT_EQ(binary->new_size, std::nullopt) << "a deletion has no after side";
      EXPECT_EQ(binary->old_size, 2u);
    } else {
      const auto* t = std::get_if<diff::TextDiff>(&*change);
      ASSERT_NE(t, nullptr) << c.path;
      EXPECT_EQ(t->old_text.has_value(), c.has_old) << c.path;
    }
  }
}

}  // namespace
}  // namespace ulvo_tree::look
