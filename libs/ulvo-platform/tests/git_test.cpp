/*
 * Exercises the Git version check, the command builder and the search for a Git program, with
 * small shell scripts as fakes where the output must be controlled. The version tests go from
 * parsing a text, through running a program with --version, to comparing the result with the
 * minimum. The LocateGit tests share a fixture that points the data folder at the test's own, and
 * they follow the search order: the variable, the setting, then the copy of the build tree.
 */
#include "libs/ulvo-platform/git.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "libs/ulvo-base/process.h"
#include "tests/support/git_repo.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::git {
namespace {

using ulvo_base::ErrorKind;
using ulvo_test::TempDir;
using ulvo_test::write_fake_git;

TEST(GitVersionParse, AcceptsVersionLinesAndRejectsTheRest) {
  struct Case {
    std::string_view text;
    std::optional<GitVersionNumber> number;
  };
  // Both a major and a minor part are needed, and what follows the minor is ignored. Leading zeros
  // drop out, so 007.040 gives 7 and 40. A part may reach 4294967295, the largest 32-bit value;
  // one more gives no number instead of wrapping to 0.
  const Case cases[] = {
      {"git version 2.43.0", GitVersionNumber{2, 43}},
      {"  git version 2.40.1.windows.1\n", GitVersionNumber{2, 40}},
      {"git version 2.39.3 (Apple Git-146)", GitVersionNumber{2, 39}},
      {"git version 3.0", GitVersionNumber{3, 0}},
      {"git version 007.040", GitVersionNumber{7, 40}},
      {"git version 2\u00e940", GitVersionNumber{2, 40}},  // one separator, however many bytes
      {"git version 4294967295.1", GitVersionNumber{4294967295u, 1}},
      {"git version 4294967296.1", std::nullopt},
      {"git version 2", std::nullopt},
      {"git version 2.", std::nullopt},
      {"git version 2..40", std::nullopt},
      {"git version .40", std::nullopt},
      {"Git version 2.45.0", std::nullopt},
      {"git  version 2.45.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_git_version(c.text), c.number) << c.text;
  }
}

TEST(GitVersionCheck, PassesFrom240AndNamesTheMinimumOtherwise) {
  TempDir dir;
  struct Case {
    std::string output;
    std::optional<ErrorKind> kind;
    std::string text;  // the error text, or the version text on success
  };
  const std::string git = (dir / "git").string();
  // Quoted output is cut to 300 characters and an ellipsis. In the last row the 17 characters of
  // the version part leave room for 283 of the x's. The size of 40000 leaves out the newline that
  // the fake prints after the text.
  const Case cases[] = {
      {"git version 2.40.0", std::nullopt, "git version 2.40.0"},
      {"git version 3.0", std::nullopt, "git version 3.0"},
      {"git version 2.39.9", ErrorKind::Unsupported, "git version 2.39.9 at " + git + " is older than 2.40"},
      {"git version 1.99", ErrorKind::Unsupported, "git version 1.99 at " + git + " is older than 2.40"},
      {"git version 2", ErrorKind::Other, git + " is no Git: \"git version 2\""},
      {"Git version 2.45.0", ErrorKind::Other, git + " is no Git: \"Git version 2.45.0\""},
      {"", ErrorKind::Other, git + " is no Git: \"\""},
      {"say \\\"hi\\\"", ErrorKind::Other, git + " is no Git: \"say \\\"hi\\\"\""},
      // Output of any length is quoted by its start, with its size.
      {std::string(40000, 'x'), ErrorKind::Other,
       git + " is no Git: \"" + std::string(300, 'x') + "\u2026\" (40000 bytes)"},
      {"git version 2.39 " + std::string(40000, 'x'), ErrorKind::Unsupported,
       "git version 2.39 " + std::string(283, 'x') + "\u2026 at " + git + " is older than 2.40"},
  };
  for (const auto& c : cases) {
    // The shell reads the text inside double quotes, so a backslash and quote in a row come out as
    // a plain quote, which the error text then escapes again.
    write_fake_git(dir / "git", "printf '%s\\n' \"" + c.output + "\"");
    auto checked = check_git_version(dir / "git");
    if (!c.kind) {
      ASSERT_TRUE(checked.ok()) << c.output << ": " << checked.error().text();
      EXPECT_EQ(*checked, c.text);
    } else {
      ASSERT_FALSE(checked.ok()) << c.output;
      EXPECT_EQ(checked.error().kind(), *c.kind) << c.output;
      EXPECT_EQ(checked.error().text(), c.text);
    }
  }
}

TEST(GitVersionProbe, ReportsAFailedRunWithItsStatusAndError) {
  TempDir dir;
  const std::string git = (dir / "git").string();
  write_fake_git(dir / "git", "echo '  fatal: broken  ' >&2; exit 128");
  auto probed = probe_git_version(dir / "git");
  ASSERT_FALSE(probed.ok());
  EXPECT_EQ(probed.error().kind(), ErrorKind::Other);
  EXPECT_EQ(probed.error().text(), git + " --version failed (exit status: 128): fatal: broken");

  // $$ is the shell's own process id, so the program itself ends by the signal. It wrote no error,
  // hence the text that stops after the colon and space.
  write_fake_git(dir / "git", "kill -9 $$");
  probed = probe_git_version(dir / "git");
  ASSERT_FALSE(probed.ok());
  EXPECT_EQ(probed.error().text(), git + " --version failed (signal: 9 (SIGKILL)): ");

  probed = probe_git_version(dir / "missing");
  ASSERT_FALSE(probed.ok());
  EXPECT_EQ(probed.error().kind(), ErrorKind::NotFound);
}

TEST(GitVersionProbe, AProgramThatWritesWithoutEndIsReadNoFurtherThanTheLimit) {
  TempDir dir;
  const std::string git = (dir / "git").string();
  // Were they read whole, both would run into the time limit with all of it in memory.
  const char* floods[] = {"exec yes 'git version 2.43.0'", "yes 'fatal: no' >&2"};
  // The first flood repeats a valid version line and is still refused, so output over the limit is
  // not judged by its start. The second floods the error stream and gets the same answer.
  for (const char* flood : floods) {
    write_fake_git(dir / "git", flood);
    // A minute is far more than the floods need to reach the limit. The kind Other below, not
    // TimedOut, shows that the size ended the run and not the clock.
    auto probed = probe_git_version(dir / "git", std::chrono::seconds(60));
    ASSERT_FALSE(probed.ok()) << flood;
    EXPECT_EQ(probed.error().kind(), ErrorKind::Other) << flood;
    const std::string text = probed.error().text();
    EXPECT_TRUE(text.starts_with(git + " is no Git: \"")) << text.substr(0, 400);
    EXPECT_TRUE(text.ends_with("\u2026\" (over 65536 bytes)")) << text.substr(0, 400);
    EXPECT_LT(text.size(), 1000u);
  }
  EXPECT_EQ(kVersionOutputLimit, 65536u);
}

// Gone, or a zombie waiting for its new parent to collect it.
bool process_ended(pid_t pid) {
  // Up to 400 looks 10 ms apart, about four seconds, because the end of a killed process may show
  // only a little later.
  for (int i = 0; i < 400; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat(std::istreambuf_iterator<char>(in), {});
    // The program name stands in parentheses and may hold a closing one itself, so the last one is
    // taken; the state letter follows it after a space. An empty text means the file could not be
    // read, which counts as gone.
    std::size_t close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(GitVersionProbe, AProgramThatNeverAnswersIsEndedWithWhatItStarted) {
  TempDir dir;
  const std::string git = (dir / "git").string();
  // A helper of its own keeps running too, as a wrapper script's would.
  write_fake_git(dir / "git", "sleep 600 & echo $! > " + (dir / "helper").string() + "; exec sleep 600");
  auto probed = probe_git_version(dir / "git", std::chrono::milliseconds(200));
  ASSERT_FALSE(probed.ok());
  EXPECT_EQ(probed.error().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(probed.error().text(), git + " did not answer \"--version\" within 0.2 s");
  // The script stores the helper's id before it goes to sleep itself, so the id can be read after
  // the time limit has passed.
  const pid_t helper = std::stoi(ulvo_test::read_file(dir / "helper"));
  EXPECT_TRUE(process_ended(helper));

  auto checked = check_git_version(dir / "git", std::chrono::milliseconds(200));
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(kVersionProbeLimit, std::chrono::seconds(10));
}

TEST(GitVersionProbe, ReadsTheBundledGit) {
  auto probed = probe_git_version(ulvo_test::test_git());
  ASSERT_TRUE(probed.ok()) << probed.error().text();
  EXPECT_TRUE(probed->text.starts_with("git version ")) << probed->text;
  EXPECT_GE(probed->major, 2u);
}

TEST(GitCommand, SetsTheFixedEnvironmentAndDropsRepositoryOverrides) {
  TempDir dir;
  // Prints the working folder and the arguments, each closed by a bar, then the variables. The
  // eval builds an expansion such as ${GIT_DIR-unset}, which gives the word unset only for a
  // variable that does not exist; one set to nothing would show as empty.
  write_fake_git(dir / "git",
                 "printf '%s|' \"$PWD\" \"$@\"; echo;"
                 "for v in GIT_OPTIONAL_LOCKS GIT_LITERAL_PATHSPECS GIT_TERMINAL_PROMPT GIT_EDITOR "
                 "GIT_SEQUENCE_EDITOR LC_ALL GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY "
                 "GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_COMMON_DIR GIT_NAMESPACE ULVO_KEPT; do "
                 "eval \"printf '%s=%s\\n' $v \\\"\\${$v-unset}\\\"\"; done");
  const char* overrides[] = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                             "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE"};
  for (const char* name : overrides) setenv(name, "/elsewhere", 1);
  setenv("ULVO_KEPT", "kept", 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  ulvo_base::Command command = git_command(dir / "git", dir.path(), {"log", "-z", "a b"});
  auto output = ulvo_base::run(command);
  // Cleared before the first assertion, since a failed ASSERT leaves the test at once and would
  // leave the variables to later tests.
  for (const char* name : overrides) unsetenv(name);
  unsetenv("ULVO_KEPT");
  unsetenv("LC_ALL");
  ASSERT_TRUE(output.ok()) << output.error().text();
  EXPECT_EQ(output->out,
            dir.path().string() + "|log|-z|a b|\n"
            "GIT_OPTIONAL_LOCKS=0\nGIT_LITERAL_PATHSPECS=1\nGIT_TERMINAL_PROMPT=0\nGIT_EDITOR=true\n"
            "GIT_SEQUENCE_EDITOR=true\nLC_ALL=C\nGIT_DIR=unset\nGIT_WORK_TREE=unset\n"
            "GIT_INDEX_FILE=unset\nGIT_OBJECT_DIRECTORY=unset\nGIT_ALTERNATE_OBJECT_DIRECTORIES=unset\n"
            "GIT_COMMON_DIR=unset\nGIT_NAMESPACE=unset\nULVO_KEPT=kept\n");
}

TEST(GitCommand, ARelativeGitIsTheFileBelowOurWorkingFolderNeverTheRepositorysOrOnPath) {
  TempDir launch;
  TempDir repo;
  write_fake_git(launch / "git", "echo ours");
  write_fake_git(repo / "git", "echo the repository's");
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(launch.path());
  ulvo_base::Command command = git_command("git", repo.path(), {});
  // Put back before the run, so a name resolved only at launch would miss the launch folder. The
  // program has to be made absolute while git_command builds the command.
  std::filesystem::current_path(before);
  EXPECT_EQ(command.program, (launch / "git").string());
  auto output = ulvo_base::run(command);
  ASSERT_TRUE(output.ok()) << output.error().text();
  EXPECT_EQ(output->out, "ours\n");
}

TEST(GitLocator, AppCandidatesKeepTheParentStepAndTheFirstFileWins) {
  TempDir dir;
  auto candidates = app_git_candidates("/opt/ulvo/bin");
  EXPECT_EQ(candidates[0], "/opt/ulvo/bin/git/bin/git");
  EXPECT_EQ(candidates[1], "/opt/ulvo/bin/../Resources/git/bin/git");

  // The folder must exist for the second candidate to work, because the system walks through bin
  // before it takes the parent step.
  std::filesystem::create_directories(dir / "app/bin");
  EXPECT_EQ(find_app_git({dir / "app/bin"}), std::nullopt);
  // A folder where the file should be does not count.
  std::filesystem::create_directories(dir / "app/bin/git/bin/git");
  EXPECT_EQ(find_app_git({dir / "app/bin"}), std::nullopt);
  ulvo_test::write_file(dir / "real-git", "");
  std::filesystem::create_directories(dir / "app/Resources/git/bin");
  std::filesystem::create_symlink(dir / "real-git", dir / "app/Resources/git/bin/git");
  // The result is the candidate as built, with neither the parent step nor the link resolved. The
  // folder in the first candidate's place is passed over.
  EXPECT_EQ(find_app_git({dir / "elsewhere", dir / "app/bin"}), dir / "app/bin/../Resources/git/bin/git");
  std::filesystem::remove(dir / "app/bin/git/bin/git");
  ulvo_test::write_file(dir / "app/bin/git/bin/git", "");
  EXPECT_EQ(find_app_git({dir / "app/bin"}), dir / "app/bin/git/bin/git");
}

// Each case gets its own data folder, so the settings file is the test's own.
class LocateGit : public ::testing::Test {
 protected:
  // ULVO_GIT is cleared because a value from the caller's environment would win over what the
  // tests write.
  LocateGit() { env_.set("XDG_DATA_HOME", data_.path().string()).unset("ULVO_GIT"); }
  void write_settings(const std::string& json) {
    ulvo_test::write_file(data_ / "UlvoOffice/ulvo-tree/settings.json", json);
  }
  // Declared before env_, so it is made first and outlives the environment that names it.
  TempDir data_;
  ulvo_test::ScopedEnv env_;
};

TEST_F(LocateGit, TheEnvironmentVariableWinsAsGivenEvenWhenMissing) {
  write_settings(R"({"git": "/from/settings"})");
  // Even an empty value counts as given, and the trailing space is kept. An empty setting, by
  // contrast, counts as none.
  for (const char* named : {"relative/missing git ", ""}) {
    env_.set("ULVO_GIT", named);
    auto located = locate_git();
    ASSERT_TRUE(located.ok()) << located.error().text();
    EXPECT_EQ(located->path, named);
    EXPECT_FALSE(located->app_copy);
  }
}

TEST_F(LocateGit, TheSettingComesNextAsStored) {
  write_settings(R"({"version": 1, "git": " /opt/git "})");
  auto located = locate_git();
  ASSERT_TRUE(located.ok()) << located.error().text();
  EXPECT_EQ(located->path, " /opt/git ");
  EXPECT_FALSE(located->app_copy);
  auto setting = read_git_setting();
  ASSERT_TRUE(setting.ok()) << setting.error().text();
  EXPECT_EQ(*setting, std::filesystem::path(" /opt/git "));
}

// An empty, cut or wrong-typed settings file, or a "git" value that is no text: the reader says
// why, and the search goes on as without a setting, to the copy of the build tree.
TEST_F(LocateGit, AnUnreadableSettingIsReportedAndCountsAsNone) {
  const std::string file = (data_ / "UlvoOffice/ulvo-tree/settings.json").string();
  struct Case {
    std::string json;
    std::string error;  // the whole text, or its start when it ends in "…"
  };
  const std::vector<Case> cases = {
      {"{\"git\": 5}", "settings: git cannot be 5"},
      {"{\"git\": null}", "settings: git cannot be null"},
      {"{\"git\": [1, 2]}", "settings: git cannot be [1,2]"},
      {"{\"git\": {\"a\": true}}", "settings: git cannot be {\"a\":true}"},
      {"{\"git\": false}", "settings: git cannot be false"},
      {"[]", file + ": not a JSON object"},
      {"\"/usr/bin/git\"", file + ": not a JSON object"},
      {"{\"version\": 2, \"git\": \"/opt/git\"}", file + ": version 2 is newer than this Ulvo reads"},
      {"", file + ": …"},
      {"{\"git\": \"/opt/gi", file + ": …"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    write_settings(c.json);
    auto setting = read_git_setting();
    ASSERT_FALSE(setting.ok());
    EXPECT_EQ(setting.error().kind(), ErrorKind::InvalidData);
    // The tail after the file name is not compared for these rows; cutting the ellipsis off by its
    // size in bytes leaves the part that must match.
    if (c.error.ends_with("…")) {
      EXPECT_TRUE(setting.error().text().starts_with(c.error.substr(0, c.error.size() - std::string("…").size())))
          << setting.error().text();
    } else {
      EXPECT_EQ(setting.error().text(), c.error);
    }
    auto located = locate_git();
    ASSERT_TRUE(located.ok()) << located.error().text();
    EXPECT_TRUE(located->app_copy);
    // Both sides are made canonical because the candidate may reach the same file by a parent step
    // or a link.
    EXPECT_EQ(std::filesystem::canonical(located->path), std::filesystem::canonical(ulvo_test::test_git()));
  }
}

TEST_F(LocateGit, AnEmptyOrMissingSettingFallsBackToTheCopyOfTheBuildTree) {
  // The null row stands for no settings file and must come first, since each later row leaves its
  // file behind.
  for (const char* settings : std::vector<const char*>{nullptr, "{}", R"({"git": ""})"}) {
    if (settings) write_settings(settings);
    auto located = locate_git();
    ASSERT_TRUE(located.ok()) << located.error().text();
    EXPECT_TRUE(located->app_copy);
    EXPECT_EQ(std::filesystem::canonical(located->path), std::filesystem::canonical(ulvo_test::test_git()));
  }
}

}  // namespace
}  // namespace ulvo_platform::git
