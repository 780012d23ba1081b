/*
 * Checks how git is run and found: which exit statuses count as success, how a failure's text is
 * built from git's two output streams, what is logged, and how a running read is listed and
 * stopped. A test here mostly puts a small shell script where the git program should be, runs it
 * through one of the runners, and compares the result with exact text. Tests whose answer depends
 * on real git behaviour use the test git and a fresh repository instead. Environment variables set
 * along the way belong to the whole process, so they are unset before another test can see them.
 */
#include "apps/ulvo-tree/src/git/git.h"

#include <stdlib.h>

#include <functional>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "libs/ulvo-base/text.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::git {
namespace {

using ulvo_base::ErrorKind;
using ulvo_base::log::Level;
using ulvo_test::TempDir;
using ulvo_test::write_fake_git;

// The search passes over options and name=value settings, so -c core.quotePath=false clean gives
// clean. The empty argument after -C is neither, so it ends the search: the answer there is empty
// and not log.
TEST(GitCommandName, IsTheFirstArgumentThatIsNoOptionOrSetting) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {{"-c", "core.quotePath=false", "clean", "-n", "-d"}, "clean"},
      {{"stash", "list", "-z"}, "stash"},
      {{"-c", "diff.suppressBlankEmpty=false", "diff", "--no-color"}, "diff"},
      {{"--version"}, ""},
      {{"-C", "", "log"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(command_name(c.args), c.name);
}

// Each runner against a fake git: which statuses pass, and the exact text of those that fail.
TEST(GitRunners, ExitPoliciesAndFailureTexts) {
  // The script is rewritten at this one path for each case, so a single GitProgram serves the
  // whole table.
  TempDir dir;
  GitProgram program{dir / "git"};
  using Runner = std::function<ulvo_base::Result<std::string>(const std::vector<std::string>&)>;
  // The table below stores pointers to these three runners, so they must stay alive and in place
  // until the loop is done.
  Runner plain = [&](const auto& args) { return run_git(program, dir.path(), args); };
  Runner or_1 = [&](const auto& args) { return run_git_or_1(program, dir.path(), args); };
  Runner with_input = [&](const auto& args) { return run_git_with_input(program, dir.path(), args, "in"); };
  // Failure texts are a header line, then stdout and stderr with outer blanks trimmed and empty
  // pieces dropped: "echo a; echo b >&2; exit 2" reads as the header, a, b. With both streams
  // empty the header still keeps its newline. Output of a successful run is returned raw, leading
  // space and final newline included. run_git_or_1 turns status 1 into an empty success and drops
  // what stderr said, but 128 fails as usual.
  struct Case {
    const char* label;
    Runner* runner;
    std::vector<std::string> args;
    std::string script;
    bool ok;
    std::string text;  // the output, or the error text
  } cases[] = {
      {"plain success keeps raw output", &plain, {"log"}, "printf ' a\\n'; echo noise >&2", true, " a\n"},
      {"plain exit 1", &plain, {"log"}, "echo out; exit 1", false, "git log (exit status: 1):\nout"},
      {"blank stdout, indented error", &plain, {"log", "x"}, "echo \"  fatal: bad revision 'x'\" >&2; exit 128",
       false, "git log (exit status: 128):\nfatal: bad revision 'x'"},
      {"both pieces", &plain, {"log"}, "echo a; echo b >&2; exit 2", false, "git log (exit status: 2):\na\nb"},
      {"both streams empty", &plain, {"status"}, "exit 5", false, "git status (exit status: 5):\n"},
      {"invalid UTF-8 in the error", &plain, {"log"}, "printf 'a\\377b' >&2; exit 1", false,
       "git log (exit status: 1):\na\xEF\xBF\xBD" "b"},
      {"or_1 exit 0", &or_1, {"config", "--get", "x"}, "echo v", true, "v\n"},
      {"or_1 exit 1", &or_1, {"config", "--get", "x"}, "echo quiet >&2; exit 1", true, ""},
      {"or_1 exit 128", &or_1, {"rev-parse", "--verify", "-q", "x"}, "echo fatal >&2; exit 128", false,
       "git rev-parse (exit status: 128):\nfatal"},
      {"plain killed", &plain, {"merge-file", "-p"}, "kill -9 $$", false, "git merge-file (signal: 9 (SIGKILL)):\n"},
      {"input reaches git", &with_input, {"commit", "-F", "-"}, "cat", true, "in"},
      {"input run fails", &with_input, {"commit", "-F", "-"}, "cat >&2; exit 1", false,
       "git commit (exit status: 1):\nin"},
  };
  for (const auto& c : cases) {
    write_fake_git(dir / "git", c.script);
    auto result = (*c.runner)(c.args);
    // Stops the test on a mismatch, because the checks below read either the value or the error,
    // and only one of them exists.
    ASSERT_EQ(result.ok(), c.ok) << c.label << ": " << (result.ok() ? *result : result.error().text());
    if (c.ok) {
      EXPECT_EQ(*result, c.text) << c.label;
    } else {
      // A git that ran and failed has the kind Other; NotFound is left for a git that could not be
      // started.
      EXPECT_EQ(result.error().kind(), ErrorKind::Other) << c.label;
      EXPECT_EQ(result.error().text(), c.text) << c.label;
    }
  }
}

TEST(GitRunners, LogADoneLineOnlyThroughTheCommonTail) {
  TempDir dir;
  GitProgram program{dir / "git"};
  // Capturing starts before the first run, since the records are counted and read by position.
  ulvo_test::LogCapture log;
  write_fake_git(dir / "git", "exit 0");
  ASSERT_TRUE(run_git_or_1(program, dir.path(), {"show-ref", "x"}).ok());
  ASSERT_TRUE(run_git(program, dir.path(), {"--no-pager", "--version"}).ok());
  write_fake_git(dir / "git", "exit 1");
  ASSERT_TRUE(run_git_or_1(program, dir.path(), {"show-ref", "y"}).ok());
  ASSERT_FALSE(run_git(program, dir.path(), {"fetch"}).ok());
  auto records = log.records();
  // Four runs leave three records. The one without a record is show-ref y: its status 1 is
  // accepted by run_git_or_1, yet it is logged neither as done nor as failed.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, Level::Debug);
  EXPECT_EQ(records[0].target, "ulvo_tree::git");
  EXPECT_EQ(records[0].message, "tree: git show-ref done");
  // Both arguments are options, so the command name is empty and two spaces remain in the message.
  EXPECT_EQ(records[1].message, "tree: git  done");
  EXPECT_EQ(records[2].level, Level::Warn);
  EXPECT_EQ(records[2].message, "tree: git fetch failed, exit status: 1");
}

// A missing working folder and a missing program give the same kind. The first half has a working
// script, so only the folder can be the cause.
TEST(GitRunners, AStartFailureIsTheSystemError) {
  TempDir dir;
  write_fake_git(dir / "git", "exit 0");
  auto missing_folder = run_git(GitProgram{dir / "git"}, dir / "nowhere", {"status"});
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_EQ(missing_folder.error().kind(), ErrorKind::NotFound);
  auto missing_git = run_git_with_input(GitProgram{dir / "none"}, dir.path(), {"apply"}, "x");
  ASSERT_FALSE(missing_git.ok());
  EXPECT_EQ(missing_git.error().kind(), ErrorKind::NotFound);
}

// A read has no time limit: one that git answers late is waited for and answers. While it runs
// it is listed for its folder by its command's name, the oldest first; a stop of its folder ends
// it.
TEST(GitRunners, AReadIsWaitedForListedWhileItRunsAndEndedByAStopOfItsFolder) {
  TempDir dir;
  // With exec the sleep takes the place of the shell, so ending the run's process ends the sleep
  // too and leaves no child holding the output pipes open.
  write_fake_git(dir / "git", "[ \"$1\" = blame ] && exec sleep 600\nsleep 1.2; echo answered");
  const GitProgram slow{dir / "git"};
  EXPECT_FALSE(oldest_read_in(dir.path()));
  std::thread late([&] {
    auto answered = run_git(slow, dir.path(), {"status"});
    ASSERT_TRUE(answered.ok()) << answered.error().chain();
    EXPECT_EQ(*answered, "answered\n");
  });
  // The two threads may start in either order, so the check made while both run accepts either
  // name as the oldest.
  std::thread hung([&] { EXPECT_FALSE(run_git(slow, dir.path(), {"blame", "a.txt"}).ok()); });
  // Long enough for both runs to be listed, and well short of the 1.2 seconds after which the
  // status run answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto waiting = oldest_read_in(dir.path());
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(waiting->name == "status" || waiting->name == "blame") << waiting->name;
  EXPECT_FALSE(oldest_read_in(dir / "elsewhere"));
  // Once the status run has returned it must be off the list, which leaves blame as the oldest for
  // certain.
  late.join();
  ASSERT_TRUE(oldest_read_in(dir.path()));
  EXPECT_EQ(oldest_read_in(dir.path())->name, "blame");
  // Must come before the join: without a stop the blame run would sleep for 600 seconds and the
  // join would wait with it.
  stop_reads_in(dir.path());
  hung.join();
  EXPECT_FALSE(oldest_read_in(dir.path()));
}

TEST(GitRunners, MegabytesOnAllThreeStreamsAtOnceComplete) {
  TempDir dir;
  // tee copies its input to stdout and to stderr, so 4 MiB pass through three pipes at once. A
  // runner that wrote all the input before reading, or read one stream to its end before the
  // other, would lock up as soon as a pipe was full.
  write_fake_git(dir / "git", "tee /dev/stderr");
  std::string input(4 << 20, 'x');
  // Breaks the input into 1,024 lines of 4,096 bytes each, the newline being the first byte of
  // each block.
  for (std::size_t i = 0; i < input.size(); i += 4096) input[i] = '\n';
  auto result = run_git_with_input(GitProgram{dir / "git"}, dir.path(), {"apply"}, input);
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(*result, input);
}

// 4 MiB is more than a pipe holds, so the write cannot finish before the script exits. The run
// fails although git's status is 0, because the input was not delivered in full.
TEST(GitRunners, InputThatGitNeverReadIsABrokenPipe) {
  TempDir dir;
  write_fake_git(dir / "git", "exit 0");
  auto result = run_git_with_input(GitProgram{dir / "git"}, dir.path(), {"apply"}, std::string(4 << 20, 'x'));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::BrokenPipe);
}

// hash-object reads until its input ends, so empty input must still close the pipe, or the run
// would wait forever. The expected id is the one git gives a tree without entries under SHA-1.
TEST(GitRunners, EmptyInputIsEndOfInputAtOnce) {
  ulvo_test::TestRepo repo;
  auto tree = run_git_with_input(GitProgram{ulvo_test::test_git()}, repo.dir(),
                                 {"hash-object", "-t", "tree", "--stdin"}, "");
  ASSERT_TRUE(tree.ok()) << tree.error().text();
  EXPECT_EQ(*tree, "4b825dc642cb6eb9a060e54bf8d69288fbee4904\n");
}

TEST(GitRunners, AnInheritedGitDirDoesNotRedirectTheRun) {
  ulvo_test::TestRepo repo;
  ulvo_test::TestRepo other;
  repo.commit_file("a.txt", "a\n", "first");
  // A child process inherits these, and git would then answer for the other repository whatever
  // folder it is started in.
  setenv("GIT_DIR", (other.dir() / ".git").c_str(), 1);
  setenv("GIT_WORK_TREE", other.dir().c_str(), 1);
  auto top = run_git(GitProgram{ulvo_test::test_git()}, repo.dir(), {"rev-parse", "--show-toplevel"});
  // Unset before the first assertion, which may leave the test early and would otherwise pass the
  // variables on to later tests.
  unsetenv("GIT_DIR");
  unsetenv("GIT_WORK_TREE");
  ASSERT_TRUE(top.ok()) << top.error().text();
  // Drops git's final newline. Git prints the path with symbolic links resolved, so the expected
  // side is made canonical to match when the temporary folder is reached through a link.
  EXPECT_EQ(std::filesystem::path(top->substr(0, top->size() - 1)), std::filesystem::canonical(repo.dir()));
}

// The bundled git reads the system-wide configuration from where the system's own git reads it
// (/etc/gitconfig), so that what the machine's administrator set there (an LFS filter, credential
// helpers, safe.directory) applies in the program as it does in a shell: both list the same
// settings from the same file, or fail alike to read the same missing file.
TEST(BundledGit, ReadsTheSystemConfigurationWhereTheSystemsGitDoes) {
  const std::string system_git = "/usr/bin/git";
  if (!std::filesystem::exists(system_git)) GTEST_SKIP() << "no system git at " << system_git;
  ulvo_test::ProcessOptions options;
  // Either variable would turn off or move the system file for both gits, and their agreement
  // would then prove nothing.
  options.unset_env = {"GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_SYSTEM"};
  // --show-origin puts the file's path beside each setting, so equal settings read from two
  // different files still differ.
  const std::vector<std::string> args{"config", "--system", "--show-origin", "--list"};
  auto listed = [&](const std::string& git) {
    std::vector<std::string> argv{git};
    argv.insert(argv.end(), args.begin(), args.end());
    return ulvo_test::run_process(argv, options);
  };
  const auto bundled = listed(ulvo_test::test_git());
  const auto system = listed(system_git);
  EXPECT_EQ(bundled.exit_code, system.exit_code);
  EXPECT_EQ(bundled.out, system.out);
  EXPECT_EQ(bundled.err, system.err);
}

// ULVO_GIT names the git, so find_git's tests need no settings file or installed copy.
class FindGit : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a test that ends early does not leave its git named for
  // the next one.
  void TearDown() override { unsetenv("ULVO_GIT"); }
  void name_git(const std::filesystem::path& path) { setenv("ULVO_GIT", path.c_str(), 1); }
  TempDir dir_;
};

TEST_F(FindGit, ANamedPathThatIsNoFileIsReportedWithTheSettingHint) {
  // A folder, a path where nothing is, and an empty path. A variable set to nothing still counts
  // as a named git: it gets the same error, with two spaces where the path would stand.
  for (const std::filesystem::path& path : {dir_.path(), dir_ / "missing", std::filesystem::path()}) {
    name_git(path);
    auto found = find_git();
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(found.error().text(), "no Git at " + path.string() + " (check ULVO_GIT or the Git setting)");
  }
}

// The script exists and runs, so the kind is Unsupported and not NotFound. The test only fixes
// that 2.39.9 is too old, not where the limit lies.
TEST_F(FindGit, ANamedGitMustBeNewEnough) {
  write_fake_git(dir_ / "git", "echo 'git version 2.39.9'");
  name_git(dir_ / "git");
  auto found = find_git();
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().kind(), ErrorKind::Unsupported);
}

TEST_F(FindGit, LogsTheVersionAndKindOfAGoodGit) {
  name_git(ulvo_test::test_git());
  ulvo_test::LogCapture log;
  auto found = find_git();
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_EQ(found->path, ulvo_test::test_git());
  auto messages = log.messages("ulvo_tree::git");
  // A successful search writes exactly one line, and a git named through ULVO_GIT is logged there
  // as "(system)".
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("tree: git version 2.")) << messages[0];
  EXPECT_TRUE(messages[0].ends_with(" at " + ulvo_test::test_git() + " (system)")) << messages[0];
}

TEST(GitRunners, AFailedRunQuotesMegabytesOfOutputByTheirFirstBytes) {
  TempDir dir;
  GitProgram program{dir / "git"};
  // Makes 2 MiB of one letter for each stream, without any newline, so the cut has to be made by
  // bytes and not by lines.
  write_fake_git(dir / "git", "head -c 2097152 /dev/zero | tr '\\0' 'o'; head -c 2097152 /dev/zero | tr '\\0' 'e' >&2; exit 2");
  auto result = run_git(program, dir.path(), {"fetch"});
  ASSERT_FALSE(result.ok());
  // Each stream is cut on its own and reports its own remainder, which is the same number twice
  // because both are 2,097,152 bytes long.
  const std::size_t rest = 2097152 - ulvo_base::kReadableBytes;
  EXPECT_EQ(result.error().text(), "git fetch (exit status: 2):\n" + std::string(ulvo_base::kReadableBytes, 'o') + " (and " +
                                       std::to_string(rest) + " more bytes)\n" +
                                       std::string(ulvo_base::kReadableBytes, 'e') + " (and " + std::to_string(rest) +
                                       " more bytes)");
}

// What a failed run says is git's own text when that is a few lines, and only what reads of it
// when it is not: the last state of a progress redraw, the head and tail of many lines, and
// bytes that are no text escaped.
TEST(GitRunners, AFailedRunQuotesGitsFewLinesWholeAndCutsOnlyWhatDoesNotRead) {
  TempDir dir;
  GitProgram program{dir / "git"};
  // The script replays two files that lie beside it. The cases can then hold quotes, NUL bytes and
  // megabytes without passing through shell quoting.
  write_fake_git(dir / "git", "cat \"$(dirname \"$0\")/out\"; cat \"$(dirname \"$0\")/err\" >&2; exit 1");
  // Fills in the format for each number from first to last, both included, and ends each line with
  // a newline.
  auto lines = [](std::string_view format, int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += fmt::format(fmt::runtime(format), n) + "\n";
    return text;
  };
  const std::string identity =
      "Author identity unknown\n\n*** Please tell me who you are.\n\nRun\n\n"
      "  git config --global user.email \"you@example.com\"\n  git config --global user.name \"Your Name\"\n\n"
      "to set your account's default identity.\nOmit --global to set the identity only in this repository.\n\n"
      "fatal: unable to auto-detect email address (got 'someone@host.(none)')";
  // The 37 redraws are one line to git, parted by carriage returns. Only the last state, 37/150,
  // is to be quoted, and the error after it starts on a new line.
  std::string rebasing;
  for (int step = 1; step <= 37; ++step) rebasing += fmt::format("Rebasing ({}/150)\r", step);
  const std::string record = "1 .M N... 100644 100644 100644 " + std::string(40, 'a') + " " + std::string(40, 'b') + " f{}";
  // Long output keeps its first 12 and last 10 lines. The hook prints 100,000 checks and one
  // message, so 100,001 - 22 = 99,979 lines are left out, and the tail is checks 99,992 to 100,000
  // plus the message. The records give 200,000 - 22 = 199,978. The junk string is built with its
  // length of 10, since it would otherwise end at its first NUL; only that stream is escaped,
  // while git's message beside it stays as it is.
  struct Case {
    std::string what, out, err, said;
  } cases[] = {
      {"a message longer than a quote of junk", "", identity + "\n", identity},
      {"progress redrawn by carriage returns", "",
       rebasing + "error: could not apply 1234567... c37\nhint: Resolve all conflicts manually\n",
       "Rebasing (37/150)\nerror: could not apply 1234567... c37\nhint: Resolve all conflicts manually"},
      {"a hook's long output, whose end says why", "", lines("check {} passed", 1, 100000) + "hook: no ticket in the message\n",
       lines("check {} passed", 1, 12) + "\u2026 99979 lines left out \u2026\n" + lines("check {} passed", 99992, 100000) +
           "hook: no ticket in the message"},
      {"a flood of plausible records", lines(record, 1, 200000), "",
       lines(record, 1, 12) + "\u2026 199978 lines left out \u2026\n" + lines(record, 199991, 199999) +
           fmt::format(fmt::runtime(record), 200000)},
      {"bytes that are no text beside git's message", std::string("PK\x03\x04\0\0junk", 10), "fatal: bad object\n",
       "\"PK\\u{3}\\u{4}\\0\\0junk\"\nfatal: bad object"},
  };
  for (const Case& c : cases) {
    ulvo_test::write_file(dir / "out", c.out);
    ulvo_test::write_file(dir / "err", c.err);
    auto result = run_git(program, dir.path(), {"commit"});
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error().text(), "git commit (exit status: 1):\n" + c.said) << c.what;
  }
}

}  // namespace
}  // namespace ulvo_tree::git
