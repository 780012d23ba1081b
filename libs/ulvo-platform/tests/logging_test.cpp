/*
 * Checks the log filter, the line format, the size trim and the start of logging, the first three
 * by direct calls and the last mostly through forked children. Those cases point XDG_DATA_HOME at
 * a temporary folder before the fork so that the child inherits it, let the child start logging,
 * and read ulvo.log in the parent once the child is gone. A child tells the parent which step
 * failed through its exit code.
 */
#include "libs/ulvo-platform/logging.h"

#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/fork_child.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::logging {
namespace {

namespace fs = std::filesystem;
using ulvo_base::log::Level;

TEST(LogFilter, TheLongestMatchingModulePathDecides) {
  struct Case {
    std::string directives;
    std::string target;
    Level level;
  };
  // A bare level is the default for targets that no path matches, and without one they are Off. A
  // bare path means Trace for that path and what lies below it. Names and levels are trimmed, and
  // WARN reads like warn. In "ulvo_tree=loud,info" the unknown level drops only its own directive,
  // so ulvo_tree falls to info. An empty string gives Error.
  const Case cases[] = {
      {"info", "ulvo_tree::hist", Level::Info},
      {"WARN", "ulvo_tree::hist", Level::Warn},
      {"off", "ulvo_tree", Level::Off},
      {"ulvo_platform=debug,ulvo_platform::settings=error,warn", "ulvo_platform::settings", Level::Error},
      {"ulvo_platform=debug,ulvo_platform::settings=error,warn", "ulvo_platform::settings::x", Level::Error},
      {"ulvo_platform=debug,ulvo_platform::settings=error,warn", "ulvo_platform::logging", Level::Debug},
      {"ulvo_platform=debug,ulvo_platform::settings=error,warn", "ulvo_tree", Level::Warn},
      {"ulvo_platform::set=trace", "ulvo_platform::settings", Level::Off},  // a prefix of a name is no path
      {"ulvo_tree", "ulvo_tree::diff", Level::Trace},
      {"ulvo_tree", "ulvo_platform", Level::Off},
      {" ulvo_tree = debug , info ", "ulvo_tree", Level::Debug},
      {"ulvo_tree=loud,info", "ulvo_tree", Level::Info},
      {"", "ulvo_tree", Level::Error},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogFilter::parse(c.directives).level_for(c.target), c.level) << c.directives << " / " << c.target;
  }
  LogFilter warn = LogFilter::parse("warn");
  // A filter lets through its own level and the more severe ones: warn passes Error and Warn and
  // stops Info.
  EXPECT_TRUE(warn.enabled(Level::Error, "x"));
  EXPECT_TRUE(warn.enabled(Level::Warn, "x"));
  EXPECT_FALSE(warn.enabled(Level::Info, "x"));
}

TEST(FormatLine, BracketedUtcTimePaddedLevelTargetThenTheMessageIndented) {
  const std::time_t when = 1740820542;  // 2025-03-01 09:15:42 UTC
  // INFO and WARN are padded to five characters, the width of ERROR, so the targets line up.
  // Further message lines get four spaces, which lets a reader tell them from a new record. An
  // empty message still leaves the space after the bracket.
  EXPECT_EQ(format_line(when, {Level::Info, "ulvo_platform::logging", "UlvoTree 0.1.8 started"}),
            "[2025-03-01T09:15:42Z INFO  ulvo_platform::logging] UlvoTree 0.1.8 started\n");
  EXPECT_EQ(format_line(when, {Level::Error, "ulvo_tree", "panic: panicked at a.cpp:1:2:\nboom\nagain"}),
            "[2025-03-01T09:15:42Z ERROR ulvo_tree] panic: panicked at a.cpp:1:2:\n    boom\n    again\n");
  EXPECT_EQ(format_line(when, {Level::Warn, "t", ""}), "[2025-03-01T09:15:42Z WARN  t] \n");
}

TEST(TrimLogFile, CutsFilesAboveEightMebibytesAtALineStartInTheLastFour) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "ulvo.log";
  const std::size_t limit = 8u << 20;

  // A file of exactly 8,388,608 bytes is still within the limit and stays whole.
  std::string exact(limit, 'x');
  ulvo_test::write_file(path, exact);
  ASSERT_TRUE(trim_log_file(path).ok());
  EXPECT_EQ(fs::file_size(path), limit);

  // Line feeds at 4,194,304 (before the start) and 4,194,310 (after it).
  std::string over(limit + 1, 'x');
  // The file has 8,388,609 bytes, so its last 4 MiB start at offset 4,194,305. The feed at
  // 4,194,304 lies one byte before that and must not count. The next one, at 4,194,310, ends the
  // cut line, and the kept text starts at 4,194,311.
  over[(4u << 20)] = '\n';
  over[(4u << 20) + 6] = '\n';
  ulvo_test::write_file(path, over);
  ASSERT_TRUE(trim_log_file(path).ok());
  EXPECT_EQ(ulvo_test::read_file(path), over.substr((4u << 20) + 7));

  // The only line feed is at offset 1, outside the last 4 MiB. No line starts in the part to be
  // kept, so the file ends up empty rather than beginning in the middle of a line.
  std::string no_feed = "a\n" + std::string(limit, 'x');
  ulvo_test::write_file(path, no_feed);
  ASSERT_TRUE(trim_log_file(path).ok());
  EXPECT_EQ(fs::file_size(path), 0u);

  // A missing log is no error, as on a first start.
  EXPECT_TRUE(trim_log_file(dir / "missing.log").ok());
}

// start_logging installs the process logger once per process: each case runs in a child.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status); }

TEST(StartLogging, AFirstStartCreatesTheFolderAndWritesOneStartedLine) {
  ulvo_test::TempDir data;
  ulvo_test::ScopedEnv env;
  env.set("XDG_DATA_HOME", data.path().string()).unset("ULVO_LOG");
  const fs::path log_file = data / "UlvoOffice" / "ulvo-tree" / "ulvo.log";
  // Exit codes 2 to 5 each name one failed step. A child ended by a signal gives 100 plus the
  // signal number, for example 106 for SIGABRT, which cannot be mistaken for one of them.
  int status = ulvo_test::wait_child(ulvo_test::fork_child([&] {
    if (log_path()) return 2;
    ulvo_base::Status started = start_logging(apps::App::UlvoTree);
    if (!started) return 3;
    if (log_path() != log_file) return 4;
    ulvo_base::Status again = start_logging(apps::App::UlvoTree);
    if (again || again.error().text() != "a logger is already set") return 5;
    return 0;
  }));
  ASSERT_EQ(exit_code_of(status), 0);
  std::string content = ulvo_test::read_file(log_file);
  // regex_match must cover the whole content, so a second line, such as one from the refused
  // second start, would fail here.
  EXPECT_TRUE(std::regex_match(content, std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ INFO  ulvo_platform::logging\] UlvoTree 0\.1\.8 started\n)")))
      << content;
}

TEST(StartLogging, TheFilterComesFromUlvoLogAndThreadsWriteWholeLines) {
  ulvo_test::TempDir data;
  ulvo_test::ScopedEnv env;
  env.set("XDG_DATA_HOME", data.path().string()).set("ULVO_LOG", "warn,ulvo_tree::loud=trace");
  int status = ulvo_test::wait_child(ulvo_test::fork_child([&] {
    if (!start_logging(apps::App::UlvoDoc)) return 3;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
      writers.emplace_back([t] {
        // The message spans two lines and repeats i in the second, so a record torn apart by
        // another thread shows up as a mismatch.
        for (int i = 0; i < 200; ++i) ulvo_base::log::debug("ulvo_tree::loud", "writer {} line {}\nsecond {}", t, i, i);
        ulvo_base::log::info("ulvo_tree::quiet", "not written");
      });
    }
    for (auto& writer : writers) writer.join();
    return 0;
  }));
  ASSERT_EQ(exit_code_of(status), 0);
  std::string content = ulvo_test::read_file(data / "UlvoOffice" / "ulvo-doc" / "ulvo.log");
  // The started line is an Info record of ulvo_platform::logging, which falls under the default
  // warn and is dropped.
  EXPECT_EQ(content.find("started"), std::string::npos);
  EXPECT_EQ(content.find("not written"), std::string::npos);
  // The back reference \2 demands the same number in both lines of a record. Four writers with 200
  // records each give 800 matches and 1600 line feeds, and the second count rules out stray lines
  // between the records.
  std::regex record(R"(\[[^ ]+ DEBUG ulvo_tree::loud\] writer (\d) line (\d+)\n    second \2\n)");
  std::size_t records = std::distance(std::sregex_iterator(content.begin(), content.end(), record), std::sregex_iterator());
  EXPECT_EQ(records, 800u);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1600);
}

TEST(StartLogging, AFolderThatCannotBeMadeIsNamedWithItsCause) {
  ulvo_test::TempDir data;
  // A regular file takes the place of the UlvoOffice folder, so the folders below it cannot be
  // created. This start runs in the test process itself, and log_path must stay empty after the
  // failure.
  ulvo_test::write_file(data / "UlvoOffice", "a file in the way");
  ulvo_test::ScopedEnv env("XDG_DATA_HOME", data.path().string());
  ulvo_base::Status started = start_logging(apps::App::UlvoTree);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().text(), "cannot create " + (data / "UlvoOffice" / "ulvo-tree").string());
  ASSERT_NE(started.error().cause(), nullptr);
  EXPECT_FALSE(log_path().has_value());
}

TEST(StartLogging, AnOversizedLogIsTrimmedBeforeTheStartedLine) {
  ulvo_test::TempDir data;
  ulvo_test::ScopedEnv env;
  env.set("XDG_DATA_HOME", data.path().string()).unset("ULVO_LOG");
  const fs::path log_file = data / "UlvoOffice" / "ulvo-tree" / "ulvo.log";
  // The old log has 8,388,620 bytes, 12 above the limit. Its last 4 MiB start at offset 4,194,316,
  // inside the first line of 5 MiB, so the cut moves on to the next line start, which is "kept
  // line".
  std::string old = std::string(5u << 20, 'o') + "\nkept line\n" + std::string(3u << 20, 'k') + "\n";
  ulvo_test::write_file(log_file, old);
  int status = ulvo_test::wait_child(ulvo_test::fork_child([&] { return start_logging(apps::App::UlvoTree) ? 0 : 3; }));
  ASSERT_EQ(exit_code_of(status), 0);
  std::string content = ulvo_test::read_file(log_file);
  EXPECT_EQ(content.rfind("kept line\n", 0), 0u);
  EXPECT_NE(content.find("UlvoTree 0.1.8 started\n"), std::string::npos);
}

}  // namespace
}  // namespace ulvo_platform::logging
