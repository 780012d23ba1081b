#include "apps/ulvo-tree/src/git/places.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/scoped_env.h"
#include "tests/support/suite_repo.h"

namespace ulvo_tree::places {
namespace {

using ulvo_test::TestRepo;

template <class T>
const std::vector<T>& list_of(const ReadResult<std::vector<T>>& section) {
  if (const auto* error = std::get_if<std::string>(&section)) ADD_FAILURE() << "section failed: " << *error;
  static const std::vector<T> empty;
  const auto* list = std::get_if<std::vector<T>>(&section);
  return list ? *list : empty;
}

bool have_lfs() { return ulvo_test::run_process({ulvo_test::test_git(), "lfs", "version"}).exit_code == 0; }

TEST(ParseWorktrees, AttributesAndErrors) {
  using namespace std::string_literals;
  const std::string listing("worktree /a\0HEAD 1\0branch refs/heads/main\0\0worktree /b\0HEAD 2\0detached\0locked\0"
                            "prunable gitdir file points to non-existent location\0\0worktree /c\0bare\0"s);
  auto worktrees = parse_worktrees(listing);
  ASSERT_TRUE(worktrees.ok()) << worktrees.error().text();
  ASSERT_EQ(worktrees->size(), 3u);
  EXPECT_EQ((*worktrees)[0], (Worktree{"/a", "1", "main", std::nullopt, std::nullopt, false}));
  EXPECT_EQ((*worktrees)[1],
            (Worktree{"/b", "2", std::nullopt, "", "gitdir file points to non-existent location", false}));
  EXPECT_TRUE((*worktrees)[2].bare);
  EXPECT_EQ(parse_worktrees(std::string("HEAD 1\0", 7)).error().text(), "an unread listing HEAD 1");
  EXPECT_EQ(parse_worktrees(std::string("worktree /a\0worktree /b\0", 24)).error().text(),
            "an unread listing worktree /b");
}

// One repository with something in every section.
class PlacesRepo : public ulvo_test::SuiteRepo<PlacesRepo> {
 public:
  static void fill(TestRepo& r) {
    sub_ = std::make_unique<TestRepo>();
    sub_->commit_file("s.txt", "s\n", "sub first");
    r.commit_file("a.txt", "1\n", "first");
    r.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub_->dir().string(), "sub"});
    r.commit_all("submodule");
    if (have_lfs()) {
      r.git({"lfs", "install", "--local"});
      r.git({"lfs", "track", "*.bin"});
      r.write("big.bin", "large content\n");
      r.commit_all("lfs file");
    }
    // A gitlink whose folder was never checked out.
    r.git({"update-index", "--add", "--cacheinfo", "160000," + sub_->head() + ",gone"});
    r.git({"commit", "-q", "-m", "gitlink without its folder"});
    r.git({"remote", "add", "origin", "https://user:token@example.com/r.git"});
    r.write("a.txt", "2\n");
    r.write("untracked.txt", "u\n");
    r.git({"stash", "push", "-q", "--include-untracked", "-m", "with untracked"});
    r.git({"worktree", "add", "-q", (r.dir().parent_path() / "linked").string(), "-b", "linked"});
    r.git({"worktree", "lock", (r.dir().parent_path() / "linked").string()});
    r.git({"worktree", "add", "-q", "--detach", (r.dir().parent_path() / "doomed").string()});
    std::filesystem::remove_all(r.dir().parent_path() / "doomed");
  }
  static void TearDownTestSuite() {
    sub_.reset();
    SuiteRepo::TearDownTestSuite();
  }

 protected:
  static inline std::unique_ptr<TestRepo> sub_;
  git::GitProgram program_{ulvo_test::test_git()};
};

TEST_F(PlacesRepo, EverySectionMatchesGit) {
  const Places places = read_places(program_, repo_->dir());
  const auto& stashes = list_of(places.stashes);
  ASSERT_EQ(stashes.size(), 1u);
  EXPECT_EQ(stashes[0].message, "with untracked");

  const auto& remotes = list_of(places.remotes);
  ASSERT_EQ(remotes.size(), 1u);
  EXPECT_EQ(remotes[0].urls, std::vector<std::string>{"https://user:token@example.com/r.git"});
  EXPECT_EQ(network::url_for_display(remotes[0].urls[0]), "https://example.com/r.git");

  const auto& worktrees = list_of(places.worktrees);
  ASSERT_EQ(worktrees.size(), 3u);
  EXPECT_EQ(worktrees[0].path, std::filesystem::canonical(repo_->dir()));
  EXPECT_EQ(worktrees[0].branch, "main");
  EXPECT_EQ(worktrees[0].head, repo_->head());
  // Git lists linked worktrees by name.
  EXPECT_EQ(worktrees[2].path, std::filesystem::canonical(repo_->dir().parent_path() / "linked"));
  EXPECT_EQ(worktrees[2].branch, "linked");
  EXPECT_EQ(worktrees[2].locked, "");
  EXPECT_EQ(worktrees[2].prunable, std::nullopt);
  EXPECT_EQ(worktrees[1].branch, std::nullopt);
  EXPECT_TRUE(worktrees[1].head.has_value());
  EXPECT_TRUE(worktrees[1].prunable.has_value());
  EXPECT_EQ(worktrees[1].path.filename(), "doomed") << "a missing folder keeps its printed path";

  const auto& submodules = list_of(places.submodules);
  ASSERT_EQ(submodules.size(), 2u);
  EXPECT_EQ(submodules[0], (Submodule{NotCheckedOut{}, "gone", sub_->head(), false}));
  EXPECT_EQ(submodules[1], (Submodule{CheckedOut{sub_->head()}, "sub", sub_->head(), false}));

  if (have_lfs()) {
    const auto& lfs = list_of(places.lfs_files);
    ASSERT_EQ(lfs.size(), 1u);
    EXPECT_EQ(lfs[0], (LfsFile{"big.bin", 14, true, true}));
  }

  const auto& reflog = list_of(places.reflog);
  auto git_reflog = repo_->git({"reflog", "show", "--format=%H", "HEAD"});
  ASSERT_FALSE(reflog.empty());
  EXPECT_EQ(reflog[0].oid, repo_->head());
  EXPECT_EQ(reflog[0].selector, "HEAD@{0}");
  EXPECT_EQ(reflog[0].older + 1, static_cast<std::uint64_t>(std::count(git_reflog.begin(), git_reflog.end(), '\n')));
}

// Without git-lfs on the path the LFS section holds the runner's text; the rest is filled.
TEST_F(PlacesRepo, MissingLfsFailsOnlyItsSection) {
  ulvo_test::ScopedEnv path("PATH", "/nonexistent");
  const Places places = read_places(program_, repo_->dir());
  const auto* error = std::get_if<std::string>(&places.lfs_files);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->starts_with("git lfs (exit status: 1):\n")) << *error;
  EXPECT_EQ(list_of(places.stashes).size(), 1u);
  EXPECT_EQ(list_of(places.remotes).size(), 1u);
  EXPECT_EQ(list_of(places.worktrees).size(), 3u);
  EXPECT_EQ(list_of(places.submodules).size(), 2u);
  EXPECT_FALSE(list_of(places.reflog).empty());
}

TEST(PlacesFresh, EmptyRepositoryRunsNeitherLfsNorReflog) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  git::GitProgram program{ulvo_test::test_git()};
  const Places places = read_places(program, repo.dir());
  EXPECT_TRUE(list_of(places.stashes).empty());
  EXPECT_TRUE(list_of(places.remotes).empty());
  EXPECT_EQ(list_of(places.worktrees).size(), 1u);
  EXPECT_TRUE(list_of(places.submodules).empty());
  EXPECT_TRUE(list_of(places.lfs_files).empty());
  EXPECT_TRUE(list_of(places.reflog).empty());
}

TEST(PlacesReflog, ListsTheNewestTwoHundred) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  git::GitProgram program{ulvo_test::test_git()};
  const auto head = repo.commit_file("a", "1\n", "first");
  // A long reflog written straight to its file: 500 moves in no time.
  std::string log;
  for (int i = 0; i < 500; ++i) {
    log += fmt::format("{} {} Ada <a@b> {} +0000\tmove {}\n", head, head, 1700000000 + i, i);
  }
  ulvo_test::write_file(repo.dir() / ".git/logs/HEAD", log);
  const Places places = read_places(program, repo.dir());
  const auto& reflog = list_of(places.reflog);
  ASSERT_EQ(reflog.size(), kReflogLimit);
  EXPECT_EQ(reflog.front().older, 499u);
  EXPECT_EQ(reflog.front().subject, "move 499");
  EXPECT_EQ(reflog.front().time, 1700000499);
  EXPECT_EQ(reflog.back().older, 300u);
}

}  // namespace
}  // namespace ulvo_tree::places
