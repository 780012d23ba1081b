#include "apps/ulvo-tree/src/git/repo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::repo {
namespace {

using ulvo_base::ErrorKind;

class RepoOpen : public ::testing::Test {
 protected:
  ulvo_test::IsolatedGitEnv env_;
  git::GitProgram program_{ulvo_test::test_git()};
};

std::filesystem::path real(const std::filesystem::path& path) { return std::filesystem::canonical(path); }

TEST_F(RepoOpen, ASubfolderOpensTheTopFolderAndLogsIt) {
  ulvo_test::TestRepo repo;
  repo.commit_file("sub/deep/a.txt", "a\n", "first");
  ulvo_test::LogCapture log;
  auto paths = open_repo(program_, repo / "sub/deep");
  ASSERT_TRUE(paths.ok()) << paths.error().text();
  RepoPaths expected{real(repo.dir()), real(repo / ".git"), real(repo / ".git")};
  EXPECT_EQ(*paths, expected);
  bool logged = false;
  for (const auto& record : log.records()) {
    if (record.target == "ulvo_tree::repo" && record.message == "tree: opened " + expected.work_tree.string()) {
      logged = true;
    }
  }
  EXPECT_TRUE(logged);
}

TEST_F(RepoOpen, ALinkedWorktreeKeepsItsOwnGitFolder) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ulvo_test::TempDir other;
  repo.git({"worktree", "add", "-q", (other / "linked").string(), "-b", "side"});
  auto paths = open_repo(program_, other / "linked");
  ASSERT_TRUE(paths.ok()) << paths.error().text();
  EXPECT_EQ(paths->work_tree, real(other / "linked"));
  EXPECT_EQ(paths->git_dir, real(repo / ".git/worktrees/linked"));
  EXPECT_EQ(paths->common_dir, real(repo / ".git"));
}

TEST_F(RepoOpen, AWorkTreeThroughALinkIsResolved) {
  ulvo_test::TestRepo repo;
  ulvo_test::TempDir links;
  std::filesystem::create_directory_symlink(repo.dir(), links / "through");
  auto paths = open_repo(program_, links / "through");
  ASSERT_TRUE(paths.ok()) << paths.error().text();
  EXPECT_EQ(paths->work_tree, real(repo.dir()));
  EXPECT_EQ(paths->git_dir, real(repo / ".git"));
}

TEST_F(RepoOpen, ABareRepositoryIsRefused) {
  ulvo_test::TestRepo bare([] { ulvo_test::RepoOptions options; options.bare = true; return options; }());
  auto paths = open_repo(program_, bare.dir());
  ASSERT_FALSE(paths.ok());
  EXPECT_EQ(paths.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(paths.error().text(), bare.dir().string() + " is a bare repository");
}

TEST_F(RepoOpen, AFolderOutsideAnyRepositoryFailsWithGitsText) {
  ulvo_test::TempDir plain;
  auto paths = open_repo(program_, plain.path());
  ASSERT_FALSE(paths.ok());
  EXPECT_EQ(paths.error().kind(), ErrorKind::Other);
  EXPECT_TRUE(paths.error().text().starts_with("git rev-parse (exit status: 128):\n")) << paths.error().text();
}

// The git runs of an open, through a git that logs each run's arguments, and its answer: one
// rev-parse run for a repository; a bare one, a folder outside any repository and a missing
// folder give the texts of the bare check run alone.
TEST_F(RepoOpen, OneRunAnswersAnOpenAndEveryFailureKeepsTheTextOfTheBareCheck) {
  ulvo_test::TempDir dir;
  const std::filesystem::path runs = dir / "runs";
  ulvo_test::write_fake_git(dir / "git", "echo \"$*\" >> '" + runs.string() + "'\nexec '" + ulvo_test::test_git() +
                                             "' \"$@\"\n");
  const git::GitProgram logged{dir / "git"};
  ulvo_test::TestRepo repo;
  ulvo_test::TestRepo bare([] { ulvo_test::RepoOptions options; options.bare = true; return options; }());
  ulvo_test::TempDir plain;
  const std::string at_once =
      "rev-parse --is-bare-repository --show-toplevel --absolute-git-dir --path-format=absolute --git-common-dir";
  const std::string bare_check = "rev-parse --is-bare-repository";
  struct Case {
    std::string name;
    std::filesystem::path folder;
    std::vector<std::string> runs;
    std::string error;  // empty: the repository opens
  };
  auto alone = [&](const std::filesystem::path& folder) {
    auto checked = git::run_git(program_, folder, {"rev-parse", "--is-bare-repository"});
    return checked ? std::string() : checked.error().chain();
  };
  const std::vector<Case> cases{
      {"a work tree", repo.dir(), {at_once}, ""},
      {"a bare repository", bare.dir(), {at_once, bare_check}, bare.dir().string() + " is a bare repository"},
      {"a folder outside any repository", plain.path(), {at_once, bare_check}, alone(plain.path())},
      // git never starts in a folder that is not there, so nothing logs a run.
      {"a missing folder", plain / "missing", {}, alone(plain / "missing")},
  };
  for (const auto& one : cases) {
    std::filesystem::remove(runs);
    auto paths = open_repo(logged, one.folder);
    std::vector<std::string> ran;
    if (std::filesystem::exists(runs)) {
      std::istringstream lines(ulvo_test::read_file(runs));
      for (std::string line; std::getline(lines, line);) ran.push_back(line);
    }
    EXPECT_EQ(ran, one.runs) << one.name;
    if (one.error.empty()) {
      ASSERT_TRUE(paths.ok()) << one.name << ": " << paths.error().chain();
      EXPECT_EQ(*paths, (RepoPaths{real(repo.dir()), real(repo / ".git"), real(repo / ".git")})) << one.name;
    } else {
      ASSERT_FALSE(paths.ok()) << one.name;
      EXPECT_EQ(paths.error().chain(), one.error) << one.name;
    }
  }
  EXPECT_TRUE(alone(plain.path()).starts_with("git rev-parse (exit status: 128):\n")) << alone(plain.path());
}

// core.worktree may name any folder, one inside another repository too (an archive can carry
// it): the later runs, which start in that folder, would then find and change the other
// repository. Such an open is refused; a submodule or a worktree opened from a subfolder, whose
// runs find their own git folder, opens.
TEST_F(RepoOpen, AWorkTreeWhereGitFindsAnotherRepositoryIsRefused) {
  ulvo_test::TestRepo other;
  other.commit_file("sub/o.txt", "o\n", "first");
  ulvo_test::TestRepo into_other, super;
  into_other.git({"config", "core.worktree", (other / "sub").string()});
  super.commit_file("s.txt", "s\n", "first");
  super.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", other.dir().string(), "mod"});
  struct Case {
    std::string name;
    std::filesystem::path folder;
    std::string error;  // empty: the repository opens
  };
  const std::vector<Case> cases{
      {"a work tree inside another repository", into_other.dir(),
       "its work tree " + real(other / "sub").string() + " is found by Git as part of " + real(other / ".git").string() +
           ", not " + real(into_other / ".git").string()},
      {"a submodule from its subfolder", super / "mod" / "sub", ""},
  };
  for (const auto& one : cases) {
    auto paths = open_repo(program_, one.folder);
    if (one.error.empty()) {
      ASSERT_TRUE(paths.ok()) << one.name << ": " << paths.error().chain();
      EXPECT_EQ(paths->work_tree, real(super / "mod")) << one.name;
      EXPECT_EQ(paths->git_dir, real(super / ".git" / "modules" / "mod")) << one.name;
      continue;
    }
    ASSERT_FALSE(paths.ok()) << one.name;
    EXPECT_EQ(paths.error().kind(), ErrorKind::Unsupported) << one.name;
    EXPECT_TRUE(paths.error().text().starts_with(one.error)) << one.name << ": " << paths.error().text();
  }
}

// The set-ups git supports open with the work tree and git folder git itself uses, whichever
// folder is given, and git's later runs in the work tree find that repository: a git folder kept
// apart from its work tree by core.worktree (dotfiles kept in ~/.dotfiles for the home folder,
// where git finds nothing from the home folder itself), a separate git folder, a linked worktree,
// a submodule, a subfolder, a path through a link and a repository inside another. A work tree
// that git finds as part of a different repository stays refused.
TEST_F(RepoOpen, TheSetUpsGitSupportsOpenAndAWorkTreeOfAnotherRepositoryDoesNot) {
  ulvo_test::TempDir root;
  const std::filesystem::path home = root / "home";
  ulvo_test::write_file(home / ".bashrc", "alias ll='ls -l'\n");
  ulvo_test::TestRepo dotfiles(root / "dotfiles", [] { ulvo_test::RepoOptions options; options.bare = true; return options; }());
  dotfiles.git({"config", "core.bare", "false"});
  dotfiles.git({"config", "core.worktree", home.string()});
  dotfiles.git({"--work-tree", home.string(), "add", "-A"});
  dotfiles.git({"commit", "-q", "-m", "dotfiles"});

  ulvo_test::TestRepo outer;
  outer.commit_file("o.txt", "o\n", "first");
  ulvo_test::TestRepo inner(outer / "inner", {});
  inner.commit_file("i.txt", "i\n", "first");
  (void)ulvo_test::run_process({ulvo_test::test_git(), "init", "-q", "--separate-git-dir", (root / "apart.git").string(),
                                (root / "apart").string()});
  outer.git({"worktree", "add", "-q", (root / "linked").string(), "-b", "side"});
  ulvo_test::TestRepo super;
  super.commit_file("s.txt", "s\n", "first");
  super.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.dir().string(), "mod"});
  std::filesystem::create_directories(outer / "sub" / "deep");
  std::filesystem::create_directory_symlink(outer.dir(), root / "through");
  ulvo_test::TestRepo into_other;
  into_other.git({"config", "core.worktree", (outer / "sub").string()});

  struct Case {
    std::string name;
    std::filesystem::path folder;
    std::filesystem::path work_tree, git_dir;  // no work tree: refused
  };
  const std::vector<Case> cases{
      {"dotfiles, the git folder given", dotfiles.dir(), home, dotfiles.dir()},
      {"dotfiles, the work tree given after", home, home, dotfiles.dir()},
      {"a separate git folder", root / "apart", root / "apart", root / "apart.git"},
      {"a linked worktree", root / "linked", root / "linked", outer / ".git/worktrees/linked"},
      {"a submodule", super / "mod", super / "mod", super / ".git/modules/mod"},
      {"a subfolder", outer / "sub" / "deep", outer.dir(), outer / ".git"},
      {"a path through a link", root / "through", outer.dir(), outer / ".git"},
      {"the inner of nested repositories", inner.dir(), inner.dir(), inner / ".git"},
      {"the outer of nested repositories", outer.dir(), outer.dir(), outer / ".git"},
      {"a work tree inside another repository", into_other.dir(), {}, {}},
  };
  for (const auto& one : cases) {
    auto paths = open_repo(program_, one.folder);
    if (one.work_tree.empty()) {
      ASSERT_FALSE(paths.ok()) << one.name;
      EXPECT_EQ(paths.error().kind(), ErrorKind::Unsupported) << one.name;
      EXPECT_TRUE(paths.error().text().starts_with("its work tree " + real(outer / "sub").string() +
                                                   " is found by Git as part of " + real(outer / ".git").string()))
          << one.name << ": " << paths.error().text();
      continue;
    }
    ASSERT_TRUE(paths.ok()) << one.name << ": " << paths.error().chain();
    EXPECT_EQ(paths->work_tree, real(one.work_tree)) << one.name;
    EXPECT_EQ(paths->git_dir, real(one.git_dir)) << one.name;
    // What the views read next, run where they run it.
    auto found = git::run_git(program_, paths->work_tree, {"rev-parse", "--absolute-git-dir"});
    ASSERT_TRUE(found.ok()) << one.name << ": " << found.error().chain();
    EXPECT_EQ(real(output_text(*found).value()), real(one.git_dir)) << one.name;
  }
  auto listed = git::run_git(program_, real(home), {"ls-files"});
  ASSERT_TRUE(listed.ok()) << listed.error().chain();
  EXPECT_EQ(*listed, ".bashrc\n");
  // A new repository made in that home folder is a repository of its own.
  ASSERT_TRUE(init_repo(program_, real(home)).ok());
  EXPECT_TRUE(std::filesystem::is_directory(home / ".git"));
  EXPECT_EQ(dotfiles.git_line({"config", "core.worktree"}), home.string());
}

TEST(OutputText, RemovesOnlyLineFeedsAndChecksUtf8) {
  EXPECT_EQ(*output_text("true\n\n"), "true");
  EXPECT_EQ(*output_text("true\r\n"), "true\r");
  EXPECT_EQ(*output_text(" a b \n"), " a b ");
  EXPECT_EQ(*output_text(""), "");
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC3(", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xE2\x82(", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x98(", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
  };
  for (const auto& c : cases) {
    auto text = output_text(c.bytes);
    ASSERT_FALSE(text.ok()) << c.text;
    EXPECT_EQ(text.error().kind(), ErrorKind::Other);
    EXPECT_EQ(text.error().text(), c.text);
  }
}

TEST_F(RepoOpen, InitMakesAnEmptyRepositoryAndLeavesAnExistingOne) {
  ulvo_test::TempDir folder;
  const auto made = init_repo(program_, folder.path());
  ASSERT_TRUE(made.ok()) << made.error().text();
  auto opened = open_repo(program_, folder.path());
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  EXPECT_EQ(opened->work_tree, real(folder.path()));
  const auto born = head_born(program_, folder.path());
  ASSERT_TRUE(born.ok()) << born.error().text();
  EXPECT_FALSE(*born);

  ulvo_test::TestRepo repo;
  const std::string head = repo.commit_file("a.txt", "a\n", "first");
  ASSERT_TRUE(init_repo(program_, repo.dir()).ok());
  EXPECT_EQ(repo.head(), head);
}

TEST_F(RepoOpen, HeadBornAndUnborn) {
  ulvo_test::TestRepo repo;
  auto fresh = head_born(program_, repo.dir());
  ASSERT_TRUE(fresh.ok()) << fresh.error().text();
  EXPECT_FALSE(*fresh);
  repo.commit_file("a.txt", "a\n", "first");
  auto born = head_born(program_, repo.dir());
  ASSERT_TRUE(born.ok()) << born.error().text();
  EXPECT_TRUE(*born);
}

TEST_F(RepoOpen, HeadOnAnUnbornBranchThatCannotBegin) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  repo.branch("x/y");
  repo.git({"symbolic-ref", "HEAD", "refs/heads/x"});
  auto blocked = head_born(program_, repo.dir());
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().text(), "HEAD names refs/heads/x: no commit, and no branch yet to begin");

  repo.git({"symbolic-ref", "HEAD", "refs/remotes/origin/none"});
  auto outside = head_born(program_, repo.dir());
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().text(), "HEAD names refs/remotes/origin/none: no commit, and no branch yet to begin");
}

}  // namespace
}  // namespace ulvo_tree::repo
