/*
 * Runs the jobs that change a repository and checks both what they do and what they refuse to do.
 * job_argv turns a job into git's arguments, apply_job carries it out in a folder, and
 * run_queued_job takes just the job and also tells whether a failure left conflicts. Many tests
 * note what the user was shown (a commit id, a diff, a file's state), change the repository behind
 * it and expect a refusal that alters nothing, then apply the job with matching knowledge and
 * expect it to work. The fixture gives each test its own repository with one commit.
 */
#include "apps/ulvo-tree/src/git/work.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>


#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/file_state.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "tests/support/fork_child.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::work {
namespace {

namespace fs = std::filesystem;
using file_state::read_file_state;
using job::Job;
using ulvo_base::ErrorKind;
using Args = std::vector<std::string>;

// Compares the argument lists alone; no repository is needed. Staging a rename names the new path
// only, while unstaging names both sides. A save has no arguments, as git does not write the file.
// Paths follow "--", so one that starts with a dash cannot be read as an option.
TEST(JobArgv, EveryKindAndFlag) {
  // Neither the shown diff nor the patch appears in the arguments. Only the reverse flag does; git
  // apply, given no file name, reads the patch from its standard input.
  const auto patch = [](bool reverse) {
    return job::ApplyPatchJob{std::make_shared<const std::string>("diff"), {"diff"}, "patch", reverse};
  };
  struct Case {
    std::string name;
    Job job;
    // False means that the branch has no commit yet. There is then no HEAD to restore the index
    // from, so unstaging becomes rm --cached. Other kinds, such as the amend below, come out the
    // same either way.
    bool born;
    Args argv;
  };
  const Case cases[] = {
      {"stage", job::StageJob{"a.txt"}, true, {"add", "--all", "--", "a.txt"}},
      {"stage a rename", job::StageJob{"new.txt", "old.txt"}, true,
       {"add", "--all", "--", "new.txt"}},
      {"unstage", job::UnstageJob{"a.txt"}, true, {"restore", "--staged", "--", "a.txt"}},
      {"unstage a rename", job::UnstageJob{"new.txt", "old.txt"}, true,
       {"restore", "--staged", "--", "new.txt", "old.txt"}},
      {"unstage a rename, unborn", job::UnstageJob{"new.txt", "old.txt"}, false,
       {"rm", "--cached", "-f", "-r", "-q", "--", "new.txt", "old.txt"}},
      {"discard untracked", job::DiscardJob{"n.txt", true}, true,
       {"clean", "-f", "-d", "-q", "--", "n.txt"}},
      {"discard", job::DiscardJob{"new.txt"}, true,
       {"restore", "--worktree", "--", "new.txt"}},
      {"stage all", job::StageAllJob{}, true, {"add", "--update"}},
      {"unstage all", job::UnstageAllJob{}, true, {"reset", "-q"}},
      {"unstage all, unborn", job::UnstageAllJob{}, false, {"rm", "--cached", "-f", "-r", "-q", "--", "."}},
      {"commit", job::CommitJob{"m"}, true, {"commit", "--cleanup=whitespace"}},
      {"amend", job::CommitJob{"m", "", true}, false, {"commit", "--cleanup=whitespace", "--amend"}},
      {"save", job::SaveFileJob{"a.txt", "x"}, true, {}},
      {"git", job::GitJob{{"merge", "--no-edit", "side"}}, true,
       {"merge", "--no-edit", "side"}},
      {"remote", job::RemoteJob{{"fetch", "--progress", "origin"}}, true,
       {"fetch", "--progress", "origin"}},
      {"reset keep", job::ResetKeepJob{"refs/heads/main", "abc", "def"}, true,
       {"reset", "--keep", "--end-of-options", "def"}},
      {"clean", job::CleanJob{{"a.o", "b/c.o"}, {"b/"}}, true,
       {"clean", "-f", "--", "a.o", "b/c.o"}},
      {"clean ignored", job::CleanJob{{"a.o"}, {}, {}, true}, true, {"clean", "-f", "-x", "--", "a.o"}},
      {"clean folders only", job::CleanJob{{}, {"b/"}}, true, {"clean", "-f", "--"}},
      {"stash", job::StashJob{2, "drop", "abc"}, true, {"stash", "drop", "stash@{2}"}},
      {"identity", job::IdentityJob{"user.name", "Ada Tester"}, true,
       {"config", "user.name", "Ada Tester"}},
      {"identity everywhere", job::IdentityJob{"user.email", "a@b", true}, true,
       {"config", "--global", "user.email", "a@b"}},
      {"apply", patch(false), true, {"apply", "--cached", "--whitespace=nowarn"}},
      {"apply reversed", patch(true), true,
       {"apply", "--cached", "--whitespace=nowarn", "--reverse"}},
  };
  for (const auto& c : cases) EXPECT_EQ(job_argv(c.job, c.born), c.argv) << c.name;
}

// A repository with one commit; the runners inherit the test git's isolated environment.
class Jobs : public ::testing::Test {
 protected:
  // Every test starts from a.txt holding "one\n" in the commit first_. Many expected contents
  // below rely on exactly this text.
  void SetUp() override { first_ = repo_.commit_file("a.txt", "one\n", "first"); }

  // Goes past the queue: the caller says whether a commit exists, and true fits this fixture
  // because SetUp makes one. run_queued_job is given no such flag and has to find out for itself.
  ulvo_base::Status apply(const Job& job, bool born = true) const {
    return apply_job(program_, repo_.dir(), job, job_argv(job, born));
  }
  // One name per line, each ended by a line feed. Git quotes unusual names in this format, so
  // compare plain names only.
  std::string staged() const { return repo_.git({"diff", "--cached", "--name-only"}); }
  // A child saves big.bin over and over until it is killed in the middle of it.
  void save_killed_midway();
  // A refusal has its own error kind, which tells a decision not to act from a git command that
  // failed. The ASSERT leaves only this helper; the calling test carries on after it.
  static void expect_refused(const ulvo_base::Status& status, const std::string& text) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), git::kRefusalKind);
    EXPECT_EQ(status.error().text(), text);
  }

  // The environment comes first because members are built in order: the repository after it
  // already runs git while it is being set up.
  ulvo_test::IsolatedGitEnv env_;
  ulvo_test::TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
  std::string first_;
};

// The index holds a rename as a deletion and an addition. Unstaging b.txt alone would leave the
// deletion of a.txt staged, so the job names both paths. The file on disk keeps its new name.
TEST_F(Jobs, UnstagingARenameTakesBothSidesOutOfTheIndex) {
  repo_.git({"mv", "a.txt", "b.txt"});
  ASSERT_TRUE(apply(job::UnstageJob{"b.txt", "a.txt"}).ok());
  EXPECT_EQ(staged(), "");
  EXPECT_EQ(repo_.read("b.txt"), "one\n");
}

TEST(JobsBeforeTheFirstCommit, UnstageAllEmptiesTheIndexAndKeepsTheFiles) {
  ulvo_test::IsolatedGitEnv env;
  ulvo_test::TestRepo repo;
  repo.write("a.txt", "one\n");
  // The brackets would form a pattern in a git pathspec, so this name shows that such a file
  // leaves the index too.
  repo.write("sub/[b].txt", "two\n");
  repo.git({"add", "."});
  // Nothing here says that the branch is unborn. The runner has to notice it, since git reset
  // would find no HEAD to go back to.
  auto outcome = run_queued_job(git::GitProgram{ulvo_test::test_git()}, repo.dir(), job::UnstageAllJob{});
  ASSERT_FALSE(outcome.error) << outcome.error->text();
  EXPECT_EQ(repo.git({"ls-files"}), "");
  EXPECT_EQ(repo.read("sub/[b].txt"), "two\n");
}

TEST_F(Jobs, CommitCleansItsMessageAndAmendsOnlyTheShownCommit) {
  repo_.write("a.txt", "two\n");
  repo_.git({"add", "a.txt"});
  // The leading dash must stay text and not become an option. The cleanup strips the trailing
  // spaces and the blank lines at the end, which leaves "-second".
  ASSERT_TRUE(apply(job::CommitJob{"-second  \n\n\n"}).ok());
  EXPECT_EQ(repo_.git_line({"log", "-1", "--format=%B"}), "-second");
  const std::string shown = repo_.git_line({"rev-parse", "HEAD"});
  // The second field is the id the message was read from and the third asks for an amend. HEAD
  // still has that id here, so the commit is replaced and the log keeps two entries.
  ASSERT_TRUE(apply(job::CommitJob{"second, reworded", shown, true}).ok());
  EXPECT_EQ(repo_.git_line({"log", "--format=%s"}), "second, reworded\nfirst");
  // The amend of a commit that is no longer HEAD (the one shown above was replaced) rewrites
  // nothing.
  const std::string head = repo_.git_line({"rev-parse", "HEAD"});
  // The earlier amend gave HEAD a new id, so `shown` now names a commit that was replaced.
  auto refused = apply(job::CommitJob{"third, reworded", shown, true});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "HEAD moved since the message was read; nothing was amended");
  EXPECT_EQ(repo_.git_line({"rev-parse", "HEAD"}), head);
}

// The message reaches git whole, as a file of the git folder that exists while git runs (the hook
// copies it) and is gone afterwards; a pipe would hand over a long message in pieces.
TEST_F(Jobs, CommitTakesItsWholeMessageFromAFileInTheGitFolder) {
  const fs::path hook = repo_ / ".git/hooks/pre-commit";
  ulvo_test::write_file(hook, "#!/bin/sh\ncp .git/ULVO_COMMIT_MSG .git/seen-message\n");
  ::chmod(hook.c_str(), 0755);
  // About 200 KiB, more than the 64 KiB a Linux pipe usually holds, so a message sent through a
  // pipe could not arrive in one piece.
  const std::string message = "long one\n\n" + std::string(200 * 1024, 'x') + "\nend\n";
  repo_.write("a.txt", "two\n");
  repo_.git({"add", "a.txt"});
  ASSERT_TRUE(apply(job::CommitJob{message}).ok());
  EXPECT_EQ(repo_.read(".git/seen-message"), message);
  // The message already ends in a line feed and git log adds one of its own, hence the extra one.
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%B"}), message + "\n");
  EXPECT_FALSE(fs::exists(repo_ / ".git" / std::string(kCommitMessageFile)));
}

// The discard's question recorded what it asked about; a job that finds anything else there
// (the same size, or the same name made again) discards nothing.
TEST_F(Jobs, DiscardRefusesWhenTheFileChangedSinceTheQuestion) {
  struct Case {
    std::string name;
    std::string path;
    bool untracked;
    // `before` makes the state the question is about, and `meanwhile` changes it after that state
    // was recorded. `kept` then checks that the later contents survived the refusal.
    std::function<void()> before, meanwhile;
    std::function<bool()> kept;
  };
  // "two\n" and "owt\n" are both four bytes long, so a check of the size alone would miss the
  // first case. The cases share one repository, and each ends with its file restored or removed,
  // which the next one builds on.
  const Case cases[] = {
      {"an edit of the same size", "a.txt", false, [&] { repo_.write("a.txt", "two\n"); },
       [&] { repo_.write("a.txt", "owt\n"); }, [&] { return repo_.read("a.txt") == "owt\n"; }},
      {"a deleted file written again", "a.txt", false, [&] { fs::remove(repo_ / "a.txt"); },
       [&] { repo_.write("a.txt", "back\n"); }, [&] { return repo_.read("a.txt") == "back\n"; }},
      {"an untracked file edited", "n.txt", true, [&] { repo_.write("n.txt", "new\n"); },
       [&] { repo_.write("n.txt", "newer\n"); }, [&] { return repo_.read("n.txt") == "newer\n"; }},
      {"a link pointed elsewhere", "l", true, [&] { fs::create_symlink("x", repo_ / "l"); },
       [&] {
         fs::remove(repo_ / "l");
         fs::create_symlink("y", repo_ / "l");
       },
       [&] { return fs::read_symlink(repo_ / "l") == "y"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    // The state has to be read between the two changes; read any later, it would match and the job
    // would rightly discard the file.
    auto seen = read_file_state(repo_.dir(), c.path);
    ASSERT_TRUE(seen.ok()) << seen.error().text();
    c.meanwhile();
    job::DiscardJob asked{c.path, c.untracked, *seen};
    expect_refused(apply(asked), c.path + " changed since the question; nothing was discarded");
    EXPECT_TRUE(c.kept());

    // The same job with a fresh state goes through, which shows that only the outdated state
    // caused the refusal.
    asked.seen = *read_file_state(repo_.dir(), c.path);
    ASSERT_TRUE(apply(asked).ok());
    if (c.untracked) {
      // exists() on the path itself would follow the link. This one points to a missing file, so
      // it would look gone even if it were still there; symlink_status looks at the link.
      EXPECT_FALSE(fs::exists(fs::symlink_status(repo_ / c.path)));
    } else {
      EXPECT_EQ(repo_.read(c.path), "one\n");
    }
  }
}

// A forced delete shown for one commit of the branch deletes nothing once the branch moved.
TEST_F(Jobs, AGitJobRefusesWhenTheRefItShowedMoved) {
  repo_.git({"branch", "topic"});
  const std::string second = repo_.commit_file("b.txt", "b\n", "second");
  // The branch is moved from the first commit to the second after the user was shown the first.
  repo_.git({"branch", "-f", "topic", second});
  // The job carries the full ref name and the id that was shown. The refusal names the branch in
  // its short form, "topic".
  auto delete_topic = [&](const std::string& shown) {
    return job::GitJob{{"branch", "-D", "--end-of-options", "topic"}, job::RefAt{"refs/heads/topic", shown}};
  };
  expect_refused(apply(delete_topic(first_)), "topic moved since it was shown; nothing was done");
  EXPECT_EQ(repo_.git_line({"rev-parse", "refs/heads/topic"}), second);
  ASSERT_TRUE(apply(delete_topic(second)).ok());
  EXPECT_EQ(repo_.git({"branch", "--list", "topic"}), "");
}

// A hook that leaves a program running in the background, holding git's output, must not keep
// the job (and the repository's queue) waiting: the job ends when git ends.
TEST_F(Jobs, ACommitEndsWhenGitEndsThoughAHookLeftAProgramBehind) {
  const fs::path hook = repo_ / ".git/hooks/post-commit";
  // The sleep inherits the hook's output streams and holds them open for five seconds. A runner
  // that reads until they close would wait that long after git is done.
  ulvo_test::write_file(hook, "#!/bin/sh\nsleep 5 &\necho $! > .git/background.pid\necho indexing >&2\n");
  ::chmod(hook.c_str(), 0755);
  repo_.write("a.txt", "two\n");
  repo_.git({"add", "a.txt"});
  ASSERT_TRUE(apply(job::CommitJob{"second"}).ok());
  const pid_t background = std::stoi(repo_.read(".git/background.pid"));
  // Signal 0 sends nothing and only asks whether the process exists. If the job had waited for the
  // output to close, the sleep would be over by now. It is killed afterwards so that it does not
  // outlive the test.
  EXPECT_EQ(::kill(background, 0), 0) << "the job waited for the hook's background program";
  ::kill(background, SIGKILL);
  EXPECT_EQ(repo_.git_line({"log", "-1", "--format=%s"}), "second");
}

TEST_F(Jobs, StageDiscardAndIdentityRunTheirCommands) {
  repo_.write("a.txt", "changed\n");
  repo_.write("new.txt", "new\n");
  ASSERT_TRUE(apply(job::StageJob{"new.txt"}).ok());
  EXPECT_EQ(staged(), "new.txt\n");
  // A discard that carries no recorded state goes ahead without a comparison. The flag below marks
  // a path as untracked, which takes git clean, because restore knows tracked files only.
  ASSERT_TRUE(apply(job::DiscardJob{"a.txt"}).ok());
  EXPECT_EQ(repo_.read("a.txt"), "one\n");
  repo_.write("stray.txt", "x");
  ASSERT_TRUE(apply(job::DiscardJob{"stray.txt", true}).ok());
  EXPECT_FALSE(fs::exists(repo_ / "stray.txt"));
  ASSERT_TRUE(apply(job::IdentityJob{"user.name", "Grace"}).ok());
  EXPECT_EQ(repo_.git_line({"config", "user.name"}), "Grace");
}

TEST_F(Jobs, StashJobsRefuseWhenTheEntryNoLongerHasTheShownCommit) {
  repo_.write("a.txt", "first stash\n");
  repo_.git({"stash", "push", "-m", "older"});
  repo_.write("a.txt", "second stash\n");
  repo_.git({"stash", "push", "-m", "newer"});
  // Git numbers stashes from the newest, so the one pushed last is entry 0.
  std::string newer = repo_.git_line({"rev-parse", "stash@{0}"});
  std::string older = repo_.git_line({"rev-parse", "stash@{1}"});
  const std::string changed = "the stash list changed since it was shown; nothing was done";

  // The newest entry's id shown for entry 1, and an entry that is gone: exit 1, empty output.
  expect_refused(apply(job::StashJob{1, "drop", newer}), changed);
  // Only entries 0 and 1 exist. The repository below has no stash at all, which must end in the
  // same refusal and not in an error from git.
  expect_refused(apply(job::StashJob{2, "drop", older}), changed);
  ulvo_test::TestRepo no_stash;
  no_stash.commit_file("a.txt", "one\n", "first");
  expect_refused(apply_job(program_, no_stash.dir(), job::StashJob{0, "pop", newer},
                           {"stash", "pop", "stash@{0}"}),
                 changed);
  EXPECT_EQ(repo_.git_line({"stash", "list", "--format=%H"}), newer + "\n" + older);

  // Dropping entry 1 first leaves the newer one at number 0. The other way round, the older entry
  // would move up to 0 and its number here would be wrong.
  ASSERT_TRUE(apply(job::StashJob{1, "drop", older}).ok());
  EXPECT_EQ(repo_.git_line({"stash", "list", "--format=%H"}), newer);
  ASSERT_TRUE(apply(job::StashJob{0, "pop", newer}).ok());
  EXPECT_EQ(repo_.read("a.txt"), "second stash\n");
}

// A stash push with nothing to save (git only says so on its output) is refused in words, with
// nothing stashed; one untracked file without --include-untracked is nothing to it either.
TEST_F(Jobs, AStashPushThatSavesNothingIsRefusedSayingSo) {
  struct Case {
    const char* name;
    std::function<void()> before;
    Args args;
    bool saves;
  };
  // The cases run in this order on one repository. The third takes along the new.txt that the
  // second wrote, and the last finds a clean tree because the fourth stashed the change.
  const Case cases[] = {
      {"a clean work tree", [] {}, {"stash", "push"}, false},
      {"an untracked file only", [&] { repo_.write("new.txt", "new\n"); }, {"stash", "push"}, false},
      {"an untracked file, included", [] {}, {"--no-literal-pathspecs", "stash", "push", "--include-untracked"}, true},
      {"a change, over an older stash", [&] { repo_.write("a.txt", "two\n"); }, {"stash", "push", "-m", "w"}, true},
      {"nothing left, over that stash", [] {}, {"stash", "push"}, false},
  };
  // Counts the stashes that should exist. The list has to be empty exactly until the first case
  // that saves, so a refused push that stashed something in the first two cases would show.
  std::size_t stashes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const auto done = apply(job::GitJob{c.args});
    if (c.saves) {
      EXPECT_TRUE(done.ok()) << done.error().chain();
      ++stashes;
    } else {
      expect_refused(done, "Nothing to stash");
    }
    EXPECT_EQ(repo_.git({"stash", "list"}).empty(), stashes == 0);
  }
}

// A revision text that starts with "-" is a revision to every read and job, never an option:
// "--output=FILE" would make git write that file, and a read would then answer an empty success.
TEST_F(Jobs, RevisionsThatLookLikeOptionsFailAndWriteNothing) {
  // The file lies next to the repository folder and not in it, where a successful write would be
  // easy to find.
  const fs::path written = repo_.dir().parent_path() / "written";
  const std::string revision = "--output=" + written.string();
  const auto head = repo_.head();
  // Plain git comes first, to prove that the text really acts as an option. The file it writes is
  // then removed, so one found later can only come from the runs below.
  repo_.git({"log", "-1", revision});
  ASSERT_TRUE(fs::exists(written)) << "plain git must take the text as an option for this test to mean anything";
  fs::remove(written);

  std::vector<std::pair<std::string, ulvo_base::Status>> runs;
  // The calls return results of different types. Keeping only success or the error lets them share
  // one list.
  auto record = [&](const std::string& name, const auto& result) {
    runs.emplace_back(name, result.ok() ? ulvo_base::Status() : ulvo_base::Status(result.error()));
  };
  record("show_commit", look::show_commit(program_, repo_.dir(), revision));
  record("commits_leaving", recover::commits_leaving(program_, repo_.dir(), revision));
  record("describe_commit", ops::describe_commit(program_, repo_.dir(), revision));
  record("commit_file_change", look::commit_file_change(program_, repo_.dir(), revision, {}, "a.txt", std::nullopt));
  // Here the commit id is a real one and the option-like text sits in the file's last field, so
  // the failure has to come from the use of that field.
  const look::ChangedFile from_stash{'A', "a.txt", std::nullopt, std::nullopt, revision};
  record("parents_of", look::commit_file_diff(program_, repo_.dir(), head, {}, from_stash));
  record("reset --keep",
         apply(job::ResetKeepJob{"refs/heads/main", head, revision}));
  for (const auto& [name, status] : runs) {
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_FALSE(fs::exists(written)) << name;
  }
  EXPECT_EQ(repo_.head(), head);
}

// A copied or restored repository: every file as committed, with new inodes and times that the
// index does not know. The commands that move HEAD or the work tree take such files for changed
// ("Entry 'a.txt' not uptodate. Cannot merge.") unless the index is refreshed first, as git's
// porcelain does; the jobs that run them refresh it.
TEST_F(Jobs, AJobThatMovesTheWorkTreeRunsOnACopiedRepositoryAsAfterGitStatus) {
  // Three versions of a.txt make each outcome readable: "one" at first_ and on side, "two" at the
  // tip of main, "three" on ahead.
  const std::string second = repo_.commit_file("a.txt", "two\n", "second");
  repo_.git({"branch", "side", first_});
  repo_.git({"switch", "-q", "-c", "ahead"});
  const std::string third = repo_.commit_file("a.txt", "three\n", "third");
  repo_.git({"switch", "-q", "main"});
  struct Case {
    std::string name;
    Job job;
    std::string head;  // where HEAD stands after it
  };
  // The cherry-pick makes a new commit whose id cannot be known beforehand, so its head stays
  // empty and only the contents are checked.
  const std::vector<Case> cases{
      {"move the branch", job::ResetKeepJob{"refs/heads/main", second, first_}, first_},
      {"switch", job::GitJob{{"switch", "side"}}, first_},
      {"merge", job::GitJob{{"merge", "--ff-only", "ahead"}}, third},
      {"cherry-pick", job::GitJob{{"cherry-pick", third}}, ""},
  };
  ulvo_test::TempDir copies;
  for (const auto& one : cases) {
    // Each job gets its own copy. The first command refreshes the index of the copy it runs in, so
    // a shared one would no longer test the later jobs.
    const fs::path copy = copies / one.name;
    fs::copy(repo_.dir(), copy, fs::copy_options::recursive);
    auto outcome = run_queued_job(program_, copy, one.job);
    ASSERT_FALSE(outcome.error) << one.name << ": " << outcome.error->chain();
    const ulvo_test::TestRepo copied(copy, {});
    if (!one.head.empty()) {
      EXPECT_EQ(copied.head(), one.head) << one.name;
    }
    // The first two jobs end at the first commit, where a.txt says "one"; the merge and the
    // cherry-pick bring in "three".
    EXPECT_EQ(copied.read("a.txt"), one.name == "move the branch" || one.name == "switch" ? "one\n" : "three\n")
        << one.name;
  }
}

// The LFS filter set only in the system-wide configuration: the changed file is staged and
// committed as git-lfs's pointer, not as its bytes. With a file of the test's own (git takes its
// place from GIT_CONFIG_SYSTEM) and, where this machine's /etc/gitconfig carries the filter, with
// that file, which the bundled git must read as the system's git does.
TEST_F(Jobs, AnLfsFileIsCommittedAsItsPointerWithTheFilterOnlyInTheSystemConfiguration) {
  if (!fs::exists("/usr/bin/git-lfs")) GTEST_SKIP() << "git-lfs is missing: scripts/setup.sh installs it";
  ulvo_test::TempDir dir;
  const fs::path system_file = dir / "gitconfig";
  ulvo_test::write_file(system_file,
                        "[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = git-lfs smudge -- %f\n"
                        "\tprocess = git-lfs filter-process\n\trequired = true\n");
  // Each entry is a value for GIT_CONFIG_SYSTEM. An entry without a value stands for the machine's
  // own file.
  std::vector<std::optional<std::string>> places{system_file.string()};
  ulvo_test::ScopedEnv env;
  // GIT_CONFIG_NOSYSTEM would turn the system-wide file off altogether. Both variables go before
  // the query below, so that it reads the machine's real file.
  env.unset("GIT_CONFIG_NOSYSTEM");
  env.unset("GIT_CONFIG_SYSTEM");
  // git config exits with 0 only when the key is set, so the machine's file joins the list only if
  // it carries the filter.
  auto machine = ulvo_test::run_process({ulvo_test::test_git(), "config", "--system", "filter.lfs.process"});
  if (machine.exit_code == 0) places.push_back(std::nullopt);
  for (const auto& place : places) {
    SCOPED_TRACE(place ? "the test's file" : "/etc/gitconfig");
    env.set("GIT_CONFIG_SYSTEM", place);
    ulvo_test::TestRepo lfs;
    lfs.write(".gitattributes", "*.png filter=lfs diff=lfs merge=lfs -text\n");
    // The explicit length of 6 covers the byte 89, the letters PNG, the carriage return and the
    // line feed.
    lfs.write("pic.png", std::string("\x89PNG\r\n", 6) + std::string(5000, 'a'));
    lfs.commit_all("first");
    lfs.write("pic.png", std::string("\x89PNG\r\n", 6) + std::string(5000, 'b'));
    // The clean filter runs when the file is added, so the staging job is the one that must see
    // the system configuration. The commit then records what was staged.
    for (const Job& job : {Job(job::StageAllJob{}), Job(job::CommitJob{"second"})}) {
      auto outcome = run_queued_job(program_, lfs.dir(), job);
      ASSERT_FALSE(outcome.error) << outcome.error->chain();
    }
    EXPECT_EQ(lfs.git_line({"rev-list", "--count", "HEAD"}), "2");
    // cat-file -p prints the stored object without running the smudge filter. Reading the file in
    // the work tree would show the picture's bytes and prove nothing.
    const std::string blob = lfs.git({"cat-file", "-p", "HEAD:pic.png"});
    EXPECT_TRUE(blob.starts_with("version https://git-lfs.github.com/spec/v1\n")) << blob.substr(0, 40);
  }
}

TEST_F(Jobs, ResetKeepRefusesWhenHeadMovedOrChangesAreStaged) {
  std::string second = repo_.commit_file("b.txt", "b\n", "second");
  const std::string moved = "HEAD moved since the preview; nothing was done";
  // The target is always the first commit. What varies is the branch and the commit that the
  // preview claims to have seen; a missing branch stands for a detached HEAD.
  auto reset = [&](std::optional<std::string> branch, std::string head) {
    return job::ResetKeepJob{std::move(branch), std::move(head), first_};
  };

  // Three ways to be out of date: the right branch with an old commit, the right commit on another
  // branch, and the right commit with HEAD expected to be detached.
  expect_refused(apply(reset("refs/heads/main", first_)), moved);
  expect_refused(apply(reset("refs/heads/other", second)), moved);
  expect_refused(apply(reset(std::nullopt, second)), moved);
  EXPECT_EQ(repo_.head(), second);

  repo_.write("a.txt", "staged\n");
  repo_.git({"add", "a.txt"});
  expect_refused(apply(reset("refs/heads/main", second)),
                 "staged changes would be lost; commit or unstage them first");
  EXPECT_EQ(repo_.head(), second);
  EXPECT_EQ(staged(), "a.txt\n");

  // The edit is only unstaged, not undone. Both commits have the same a.txt, so reset --keep can
  // move the branch and carry the edit along.
  repo_.git({"reset", "-q"});
  ASSERT_TRUE(apply(reset("refs/heads/main", second)).ok());
  EXPECT_EQ(repo_.head(), first_);
  EXPECT_EQ(repo_.read("a.txt"), "staged\n");

  repo_.git({"checkout", "-q", "--detach", second});
  // Throws the edit away before the detached case, where the missing branch name is the right
  // answer.
  repo_.git({"checkout", "-q", "--", "a.txt"});
  ASSERT_TRUE(apply(reset(std::nullopt, second)).ok());
  EXPECT_EQ(repo_.head(), first_);
}

TEST_F(Jobs, ApplyPatchRefusesWhenTheFileChangedSinceTheDiffWasShown) {
  repo_.write("a.txt", "one\ntwo\n");
  Args diff_args = {"diff", "--no-ext-diff", "--", "a.txt"};
  auto shown = std::make_shared<const std::string>(repo_.git(diff_args));
  // The job holds the diff as shown, the arguments that made it and the patch to apply. It can run
  // the arguments again and compare before it touches the index. Here the patch is simply the
  // whole diff.
  Job job = job::ApplyPatchJob{shown, diff_args, *shown};

  repo_.write("a.txt", "one\ntwo\nthree\n");
  expect_refused(apply(job), "the file changed since it was shown; nothing was staged");
  EXPECT_EQ(staged(), "");

  // Writing the old contents back makes the diff equal again and the same job goes through: the
  // text of the diff is compared, not the time of the last write.
  repo_.write("a.txt", "one\ntwo\n");
  ASSERT_TRUE(apply(job).ok());
  EXPECT_EQ(repo_.git({"show", ":a.txt"}), "one\ntwo\n");

  Args cached_args = {"diff", "--no-ext-diff", "--cached", "--", "a.txt"};
  auto staged_diff = std::make_shared<const std::string>(repo_.git(cached_args));
  // Reversed, the staged diff takes its own change out of the index. --cached keeps git apply away
  // from the work tree, so the file keeps both lines.
  ASSERT_TRUE(apply(job::ApplyPatchJob{staged_diff, cached_args, *staged_diff, true}).ok());
  EXPECT_EQ(staged(), "");
  EXPECT_EQ(repo_.read("a.txt"), "one\ntwo\n");
}

// The whole way the changes list stages one picked line: the diff as the view read it, the
// patch of that line, and the check that the file has not changed since.
TEST_F(Jobs, StagingOnePickedLineOfTheShownDiff) {
  repo_.commit_file("a.txt", "one\ntwo\nthree\n", "three lines");
  repo_.write("a.txt", "one\nTWO\nthree\nfour\n");
  auto status = status::read_status(program_, repo_.dir());
  ASSERT_TRUE(status.ok()) << status.error().text();
  ASSERT_EQ(status->entries.size(), 1u);
  // These have to be the same entry, kind and mode as in the load below, or the job's second run
  // would not reproduce the shown text.
  Args diff_args = diff::change_diff_args(status->entries[0], diff::ChangeKind::Unstaged, diff::WhitespaceMode::Exact);
  auto shown = diff::load_change_diff(program_, repo_.dir(), status->entries[0], diff::ChangeKind::Unstaged,
                                      diff::WhitespaceMode::Exact, true);
  ASSERT_TRUE(shown.ok()) << shown.error().text();
  const auto& text = std::get<diff::TextDiff>(*shown);
  diff::PickedLines picked;
  // A picked line is a pair of hunk and line index, both counted from 0. The text is one hunk, as
  // the two changes lie close together.
  for (std::size_t line = 0; line < text.hunks.at(0).lines.size(); ++line) {
    if (text.hunks[0].lines[line].text == "four") picked.insert({0, line});
  }
  auto patch = diff::build_patch(*shown, picked, false);
  ASSERT_TRUE(patch);
  Job job = job::ApplyPatchJob{text.raw, diff_args, *patch};

  repo_.write("a.txt", "one\nTWO\nthree\nfour\nfive\n");
  expect_refused(apply(job), "the file changed since it was shown; nothing was staged");
  EXPECT_EQ(staged(), "");

  repo_.write("a.txt", "one\nTWO\nthree\nfour\n");
  ASSERT_TRUE(apply(job).ok());
  // Only the added "four" was picked. The replacement of "two" by "TWO" was not, so the index
  // keeps "two".
  EXPECT_EQ(repo_.git({"show", ":a.txt"}), "one\ntwo\nthree\nfour\n");
}

// Picked lines through the job as the changes list queues it: the diff as shown, its patch, the
// re-check, then git apply. `pick` chooses the lines by their text.
class PickedJobs : public Jobs {
 protected:
  // Takes the entry as given, so a test may build one by hand instead of reading the status. Every
  // line whose text equals `pick`, in any hunk, is chosen, so pick a text that occurs once.
  ulvo_base::Status apply_picked(const status::StatusEntry& entry, diff::ChangeKind kind,
                                 diff::WhitespaceMode mode, const std::string& pick) {
    Args diff_args = diff::change_diff_args(entry, kind, mode);
    auto shown = diff::load_change_diff(program_, repo_.dir(), entry, kind, mode, true);
    EXPECT_TRUE(shown.ok()) << shown.error().text();
    if (!shown.ok()) return shown.error();
    const auto& text = std::get<diff::TextDiff>(*shown);
    diff::PickedLines picked;
    for (std::size_t h = 0; h < text.hunks.size(); ++h) {
      for (std::size_t line = 0; line < text.hunks[h].lines.size(); ++line) {
        if (text.hunks[h].lines[line].text == pick) picked.insert({h, line});
      }
    }
    // A staged change is taken out of the index by applying its patch backwards. The patch has to
    // be built for the same direction, so one flag serves both calls.
    const bool reverse = kind == diff::ChangeKind::Staged;
    auto patch = diff::build_patch(*shown, picked, reverse);
    EXPECT_TRUE(patch.has_value());
    // When no patch was built, the expectation above has already failed the test. The empty string
    // only avoids reading a missing value.
    return apply(job::ApplyPatchJob{text.raw, diff_args, patch.value_or(""), reverse});
  }
};

TEST_F(PickedJobs, UnstagingALineOfAStagedRenameKeepsTheRename) {
  repo_.commit_file("old.txt", "1\n2\n3\n4\n5\n6\n7\n8\n", "eight lines");
  repo_.git({"mv", "old.txt", "new.txt"});
  repo_.write("new.txt", "1\n2\n3\n4\n5\n6\n7\n8\nnine\nten\n");
  repo_.git({"add", "new.txt"});
  // The old path belongs to the entry: without it, the diff of new.txt alone would show a new file
  // and not a rename.
  const status::StatusEntry entry{"new.txt", "old.txt", status::Changed{'R', '.'}};
  auto applied = apply_picked(entry, diff::ChangeKind::Staged, diff::WhitespaceMode::Exact, "ten");
  ASSERT_TRUE(applied.ok()) << applied.error().text();
  const std::string renamed = repo_.git({"diff", "--cached", "--name-status", "-M"});
  // After the R git prints a similarity number. It depends on the contents, so only the letter and
  // the two names are checked.
  EXPECT_TRUE(renamed.starts_with("R") && renamed.ends_with("\told.txt\tnew.txt\n")) << renamed;
  EXPECT_EQ(repo_.git({"show", ":new.txt"}), "1\n2\n3\n4\n5\n6\n7\n8\nnine\n");
}

TEST_F(PickedJobs, WhiteSpaceBlindDiffsRefuseAndUntrackedFilesStage) {
  // The first line only gains leading spaces. A diff that ignores them does not show that change,
  // so its lines need not match those in the index that a patch has to fit.
  repo_.write("a.txt", "  one\ntwo\n");
  const status::StatusEntry entry{"a.txt", std::nullopt, status::Changed{'.', 'M'}};
  expect_refused(apply_picked(entry, diff::ChangeKind::Unstaged, diff::WhitespaceMode::IgnoreAllSpace, "two"),
                 "picked lines can be staged only from the diff that shows white space; nothing was staged");
  EXPECT_EQ(staged(), "");

  repo_.write("fresh.txt", "keep\nskip\n");
  const status::StatusEntry fresh{"fresh.txt", std::nullopt, status::Untracked{}};
  auto applied = apply_picked(fresh, diff::ChangeKind::Untracked, diff::WhitespaceMode::Exact, "keep");
  ASSERT_TRUE(applied.ok()) << applied.error().text();
  // The untracked file enters the index with the picked line alone; "skip" stays in the work tree
  // only.
  EXPECT_EQ(repo_.git({"show", ":fresh.txt"}), "keep\n");
}

TEST_F(Jobs, RemoteJobsRunToTheirEndAndReportFailures) {
  // The remote is another folder on the same disk, so the fetch needs no network.
  ulvo_test::TestRepo upstream;
  upstream.commit_file("u.txt", "u\n", "upstream");
  repo_.git({"remote", "add", "origin", upstream.dir().string()});
  ASSERT_TRUE(apply(job::RemoteJob{{"fetch", "--progress", "origin"}}).ok());
  EXPECT_EQ(repo_.git_line({"rev-parse", "origin/main"}), upstream.head());

  auto failed = apply(job::RemoteJob{{"fetch", "--progress", "nowhere"}});
  ASSERT_FALSE(failed.ok());
  // rfind with position 0 matches only at the start: the error has to begin with the command that
  // failed.
  EXPECT_EQ(failed.error().text().rfind("git fetch (", 0), 0u) << failed.error().text();
}

TEST_F(Jobs, TheQueueReportsConflictsOfAFailedGitJob) {
  repo_.branch("side");
  repo_.commit_file("a.txt", "main\n", "on main");
  repo_.checkout("side");
  repo_.commit_file("a.txt", "side\n", "on side");
  repo_.checkout("main");
  // Both branches replaced the same line, so git stops halfway. The job counts as failed, and the
  // outcome says separately that there are conflicts to resolve.
  auto outcome = run_queued_job(program_, repo_.dir(), job::GitJob{{"merge", "side"}});
  ASSERT_TRUE(outcome.error);
  EXPECT_TRUE(outcome.conflicts);
}

TEST(JobQueue, AFailedHeadReadFailsTheJobBeforeAnythingRuns) {
  ulvo_test::IsolatedGitEnv env;
  ulvo_test::TempDir folder;
  // The folder is no repository, so HEAD cannot be read. git init would succeed here and create
  // .git; its absence afterwards shows that the command never ran.
  auto outcome = run_queued_job(git::GitProgram{ulvo_test::test_git()}, folder.path(),
                                job::GitJob{{"init", "-q"}});
  ASSERT_TRUE(outcome.error);
  EXPECT_FALSE(outcome.conflicts);
  EXPECT_FALSE(fs::exists(folder / ".git"));
}

// ---- saving files ----

Job save(std::string path, std::string contents) {
  return job::SaveFileJob{std::move(path), std::move(contents)};
}

// lstat looks at the path itself and not at what a link points to. The mask keeps the permission,
// set-id and sticky bits and drops the file type.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Names in a folder that start with ".tmp": what a save left behind.
std::vector<std::string> leftovers(const fs::path& folder) {
  // Looks at the folder's own entries and not below them, so a test asks about the folder it saved
  // into.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".tmp", 0) == 0) names.push_back(entry.path().filename());
  }
  return names;
}

TEST_F(Jobs, SavingReplacesTheContentsAndKeepsTheMode) {
  repo_.write("bin/run.sh", "old\n");
  // An unusual mode, so that a file created anew with default permissions could not pass for one
  // whose mode was kept.
  ASSERT_EQ(::chmod((repo_ / "bin/run.sh").c_str(), 0751), 0);
  ASSERT_TRUE(apply(save("bin/run.sh", "new\n")).ok());
  EXPECT_EQ(repo_.read("bin/run.sh"), "new\n");
  EXPECT_EQ(mode_of(repo_ / "bin/run.sh"), 0751u);

  ASSERT_TRUE(apply(save("bin/fresh.txt", "fresh\n")).ok());
  EXPECT_EQ(repo_.read("bin/fresh.txt"), "fresh\n");
  // The mask can be read only by setting another, so it is put back at once. With a mask of 022
  // the new file should have 0666 & ~022, which is 0644.
  mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(mode_of(repo_ / "bin/fresh.txt"), 0666u & ~mask);
  EXPECT_TRUE(leftovers(repo_ / "bin").empty());
}

TEST_F(Jobs, SavingIntoAMissingFolderFailsWithTheWriteError) {
  auto saved = apply(save("missing/a.txt", "x"));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().kind(), ErrorKind::NotFound);
  // The save reports the missing folder and does not create it.
  EXPECT_FALSE(fs::exists(repo_ / "missing"));
}

TEST_F(Jobs, SavingRefusesLinksAndPathsThatLeaveTheWorkTree) {
  ulvo_test::TempDir outside;
  ulvo_test::write_file(outside / "target.txt", "outside\n");
  fs::create_symlink(outside / "target.txt", repo_ / "link.txt");
  fs::create_directory_symlink(outside.path(), repo_ / "linked");

  struct Case {
    std::string path;
    std::string text;
  };
  // A path is refused when its last part is a link, when a folder on the way is one, and when it
  // is absolute, empty or climbs out with "..". The new.txt case shows that the file itself need
  // not exist for the link before it to count.
  const Case cases[] = {
      {"link.txt", "link.txt is now a link; nothing was saved"},
      {"linked/target.txt", "linked/target.txt passes through a link; nothing was saved"},
      {"linked/new.txt", "linked/new.txt passes through a link; nothing was saved"},
      {(outside / "target.txt").string(), (outside / "target.txt").string() + " is not a file inside the work tree; nothing was saved"},
      {"../a.txt", "../a.txt is not a file inside the work tree; nothing was saved"},
      {"sub/../../a.txt", "sub/../../a.txt is not a file inside the work tree; nothing was saved"},
      {"", " is not a file inside the work tree; nothing was saved"},
  };
  for (const auto& c : cases) {
    auto saved = apply(save(c.path, "overwritten\n"));
    ASSERT_FALSE(saved.ok()) << c.path;
    EXPECT_EQ(saved.error().text(), c.text);
  }
  // The messages alone would not show a write that happened before the refusal, so the files
  // outside are checked as well.
  EXPECT_EQ(ulvo_test::read_file(outside / "target.txt"), "outside\n");
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  EXPECT_TRUE(leftovers(repo_.dir()).empty());
  EXPECT_TRUE(leftovers(outside.path()).empty());
}

// A child saves two large contents in turn and is killed at some moment of it: the file must
// then hold one of them whole, and nothing it left shows in the work tree, whether the temporary
// file waited in the git folder or (with no folder to wait in there) had no name.
TEST_F(Jobs, AKilledSaveLeavesTheOldOrTheNewContentsAndNothingInTheWorkTree) {
  for (bool waits_in_git_folder : {true, false}) {
    SCOPED_TRACE(waits_in_git_folder ? "in the git folder" : "without a name");
    const fs::path waiting = repo_ / ".git" / std::string(kSaveWaitingFolder);
    // Clears what the earlier round left. In the second round a plain file then takes the folder's
    // place, so nothing can be created inside it and the save has to use its other way.
    fs::remove_all(waiting);
    if (!waits_in_git_folder) ulvo_test::write_file(waiting, "a file where the folder would be\n");
    save_killed_midway();
    EXPECT_TRUE(leftovers(repo_.dir()).empty());
    // Asks for every untracked file by name. big.bin is expected, since it was never added; any
    // other line would be something the killed save left.
    EXPECT_EQ(repo_.git({"status", "--porcelain", "--untracked-files=all"}), "?? big.bin\n");
  }
}

// What a save killed before its rename left where it waited goes when the repository opens;
// anything else there stays.
TEST_F(Jobs, StaleSavesAreRemovedFromTheGitFolder) {
  const fs::path waiting = repo_ / ".git" / std::string(kSaveWaitingFolder);
  ulvo_test::write_file(waiting / ".tmpAb12Cd", "cut short");
  ulvo_test::write_file(waiting / "notes.txt", "not a save's\n");
  // The capture has to exist before the call whose messages it collects.
  ulvo_test::LogCapture log;
  remove_stale_saves(repo_ / ".git");
  EXPECT_FALSE(fs::exists(waiting / ".tmpAb12Cd"));
  EXPECT_TRUE(fs::exists(waiting / "notes.txt"));
  const std::string removed = "tree: removed " + (waiting / ".tmpAb12Cd").string() + ", left by a save that never ended";
  EXPECT_EQ(log.messages("ulvo_tree::work"), std::vector<std::string>{removed});
  // A git folder that does not exist must do no harm here, as there is nothing to clean up.
  remove_stale_saves(repo_ / "no-such-folder");
}

void Jobs::save_killed_midway() {
  // Both contents are 4 MiB (4 << 20 bytes) of one letter each. Their size is the same, so a
  // mixture of the two is found by comparing the bytes and not the length.
  const std::string old_contents(4 << 20, 'o');
  const std::string new_contents(4 << 20, 'n');
  repo_.write("big.bin", old_contents);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ulvo_test::fork_child([&] {
    ::close(ready[0]);
    // Even rounds write the new contents and odd ones the old, so the file keeps changing. The
    // loop ends only if a save fails; otherwise the kill ends it.
    for (int round = 0;; ++round) {
      if (!apply(save("big.bin", round % 2 == 0 ? new_contents : old_contents)).ok()) return 1;
      // Tells the parent that one save is complete, so the kill falls in a later round. The odd
      // cast silences the warning about an unused result.
      if (round == 0) (void)!::write(ready[1], "x", 1);
    }
  });
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its own writing end. If the child fails in its first round, this read
  // returns 0 at the end of the pipe instead of waiting forever.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = ulvo_test::wait_child(child);
  // Ended by the signal, not by its own return: no save had failed up to then.
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string contents = repo_.read("big.bin");
  EXPECT_TRUE(contents == old_contents || contents == new_contents) << "torn file of " << contents.size() << " bytes";
}

// ---- cleaning ----

Job clean(std::vector<std::string> files, std::vector<std::string> folders, bool ignored = false) {
  // The third field stays empty; the flag after it makes git clean take ignored files too.
  return job::CleanJob{std::move(files), std::move(folders), {}, ignored};
}

TEST_F(Jobs, VerifyCleanPathAcceptsOnlyWhatThePreviewShowed) {
  repo_.write("build/out.o", "");
  fs::create_directory(repo_ / "build/empty");
  ulvo_test::TempDir outside;
  ulvo_test::write_file(outside / "out.o", "");
  fs::create_directory_symlink(outside.path(), repo_ / "linked");
  fs::create_symlink(outside / "out.o", repo_ / "file-link");

  struct Case {
    std::string text;
    bool is_folder;
    bool accepted;
  };
  // A folder is written with one trailing slash and a file with none, and the kind on disk has to
  // agree. A link counts as a file: "file-link" passes, while "linked/" and anything behind it do
  // not. A doubled slash or a ".." is refused even where the path would lead to something real.
  const Case cases[] = {
      {"build/out.o", false, true},     {"build/", true, true},
      {"build/empty/", true, true},     {"build//empty/", true, false},
      {"file-link", false, true},       {"linked/out.o", false, false},
      {"linked/", true, false},         {"build/out.o", true, false},
      {"build/empty", false, false},    {"build/gone.o", false, false},
      {"build/out.o/x", false, false},  {"../outside", false, false},
      {"build/../build/out.o", false, false},
  };
  for (const auto& c : cases) {
    auto checked = verify_clean_path(repo_.dir(), c.text, c.is_folder);
    EXPECT_EQ(checked.ok(), c.accepted) << c.text;
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().kind(), git::kRefusalKind);
      EXPECT_EQ(checked.error().text(), c.text + " changed since the preview; nothing was removed");
    }
  }

  // Any other failure to look names the path it looked at.
  std::string long_name(300, 'n');
  auto unreadable = verify_clean_path(repo_.dir(), "build/" + long_name, false);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().text(), (repo_ / "build" / long_name).string() + ": " +
                                           ulvo_base::Error::from_errno(ENAMETOOLONG).text());
  EXPECT_EQ(unreadable.error().kind(), ulvo_base::error_kind_for_errno(ENAMETOOLONG));
}

TEST_F(Jobs, CleanRemovesTheListedFilesAndOnlyEmptyFolders) {
  repo_.write("top.o", "");
  repo_.write("build/a.o", "");
  repo_.write("build/deep/b.o", "");
  repo_.write("build/deep/later.o", "");  // came after the preview
  repo_.write("*.o", "");                 // a name that reads like a pattern
  repo_.write(".gitignore", "ignored.log\n");
  repo_.write("ignored.log", "");
  ulvo_test::LogCapture log;

  // Inner folders come before outer ones, so that an emptied outer folder can go as well. Here
  // later.o keeps build/deep, which in turn keeps build. The last argument is needed for
  // ignored.log, which git clean would otherwise skip.
  ASSERT_TRUE(apply(clean({"top.o", "build/a.o", "build/deep/b.o", "ignored.log"}, {"build/deep/", "build/"}, true)).ok());
  EXPECT_FALSE(fs::exists(repo_ / "top.o"));
  EXPECT_FALSE(fs::exists(repo_ / "build/a.o"));
  EXPECT_FALSE(fs::exists(repo_ / "ignored.log"));
  EXPECT_TRUE(fs::exists(repo_ / "build/deep/later.o"));
  EXPECT_TRUE(fs::exists(repo_ / "*.o"));
  EXPECT_TRUE(fs::exists(repo_ / "a.txt"));
  std::vector<std::string> kept;
  // Other parts may log while the job runs, so only this module's messages are compared.
  for (const auto& record : log.records()) {
    if (record.target == "ulvo_tree::work") kept.push_back(record.message);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"tree: build/deep/ kept; it is not empty",
                                            "tree: build/ kept; it is not empty"}));

  // Listed paths are names, never patterns.
  repo_.write("x.o", "");
  // Read as a pattern, "*.o" would take x.o along. Only the file with that very name may go.
  ASSERT_TRUE(apply(clean({"*.o"}, {})).ok());
  EXPECT_FALSE(fs::exists(repo_ / "*.o"));
  EXPECT_TRUE(fs::exists(repo_ / "x.o"));
}

TEST_F(Jobs, CleanRefusesAPathThatGainedALinkAndRemovesNothing) {
  repo_.write("keep.o", "");
  ulvo_test::TempDir outside;
  ulvo_test::write_file(outside / "out.o", "precious\n");
  fs::create_directory_symlink(outside.path(), repo_ / "build");

  // keep.o is fine and comes first in the list, yet it stays: the paths are checked before
  // anything is removed. The second call lists only the folder that became a link, which is enough
  // for a refusal.
  auto cleaned = apply(clean({"keep.o", "build/out.o"}, {"build/"}));
  expect_refused(cleaned, "build/out.o changed since the preview; nothing was removed");
  expect_refused(apply(clean({"keep.o"}, {"build/"})), "build/ changed since the preview; nothing was removed");
  EXPECT_TRUE(fs::exists(repo_ / "keep.o"));
  EXPECT_EQ(ulvo_test::read_file(outside / "out.o"), "precious\n");

  // A listed file that is itself a link goes; what it points to stays.
  fs::remove(repo_ / "build");
  fs::create_symlink(outside / "out.o", repo_ / "out-link");
  ASSERT_TRUE(apply(clean({"out-link"}, {})).ok());
  EXPECT_FALSE(fs::is_symlink(repo_ / "out-link"));
  EXPECT_EQ(ulvo_test::read_file(outside / "out.o"), "precious\n");
}

TEST_F(Jobs, CleanOfFoldersOnlyRunsNoGit) {
  fs::create_directories(repo_ / "empty/inner");
  ulvo_test::TempDir fake;
  ulvo_test::write_fake_git(fake / "git", "exit 7\n");
  Job job = clean({}, {"empty/inner/", "empty/"});
  ASSERT_TRUE(apply_job(git::GitProgram{fake / "git"}, repo_.dir(), job, job_argv(job, true)).ok());
  EXPECT_FALSE(fs::exists(repo_ / "empty"));
}

// 50,000 long names add up to more than one command line may hold.
TEST_F(Jobs, CleanOfAHugePreviewRunsWithinTheCommandLineLimit) {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (int folder = 0; folder < 50; ++folder) {
    std::string name = fmt::format("generated-output-folder-{:02}/", folder);
    fs::create_directory(repo_ / name);
    for (int file = 0; file < 1000; ++file) {
      // Each name is 72 bytes and its NUL makes 73, so 50,000 of them take 3.65 million bytes.
      // Linux usually allows about 2 MiB for arguments and environment together.
      files.push_back(fmt::format("{}an-object-file-with-a-rather-long-name-{:04}.o", name, file));
      // O_EXCL fails on a file that already exists, so a name made twice would stop the test.
      int fd = ::open((repo_ / files.back()).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    folders.push_back(name);
  }
  ASSERT_TRUE(apply(clean(files, folders)).ok());
  for (const auto& folder : folders) EXPECT_FALSE(fs::exists(repo_ / folder)) << folder;
}

// The batches of a large clean run side by side; one that git fails fails the job with git's
// words, and the folders, which the job removes only after every batch, stay.
TEST_F(Jobs, AFailedBatchOfALargeCleanFailsTheJobAndKeepsTheFolders) {
  std::vector<std::string> files;
  for (int file = 0; file < 20000; ++file) {
    files.push_back(fmt::format("out/an-object-file-with-a-rather-long-name-{:05}.o", file));
  }
  fs::create_directory(repo_ / "out");
  for (const auto& file : files) ulvo_test::write_file(repo_ / file, "");
  // git, except for the batch that holds one file, where it fails.
  const fs::path fake = repo_ / ".git" / "failing-git";
  // The script looks for one file among its arguments and fails if it is there; otherwise it
  // becomes the real git. Doubled braces are fmt's way to write single ones. The name may stand
  // unquoted in the script because it holds no character special to the shell.
  ulvo_test::write_fake_git(fake, fmt::format("for a in \"$@\"; do [ \"$a\" = {} ] && {{ echo 'cannot clean' >&2; exit 1; }}; "
                                              "done\nexec {} \"$@\"\n",
                                              files[15000], ulvo_test::test_git()));
  const Job job = clean(files, {"out/"});
  auto cleaned = apply_job(git::GitProgram{fake.string()}, repo_.dir(), job, job_argv(job, true));
  ASSERT_FALSE(cleaned.ok());
  EXPECT_NE(cleaned.error().text().find("cannot clean"), std::string::npos) << cleaned.error().text();
  // The failing batch stopped before the real git ran, so its file is still there, and the folder
  // with it. What the other batches removed is not checked.
  EXPECT_TRUE(fs::exists(repo_ / files[15000]));
  EXPECT_TRUE(fs::is_directory(repo_ / "out"));
}

}  // namespace
}  // namespace ulvo_tree::work
