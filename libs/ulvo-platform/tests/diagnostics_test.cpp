/*
 * Checks the diagnostics report from its smallest parts up: replacing paths in a line, replacing
 * names in a whole text, then building a report from log files. Report tests first ask
 * `diagnostics_files` which files to include and how many bytes of each, and hand that list to
 * `diagnostics_report`; the last two write the list by hand to reach cases the first call would
 * not give. A report without a list of names is left unscrubbed.
 */
#include "libs/ulvo-platform/diagnostics.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::diagnostics {
namespace {

namespace fs = std::filesystem;
using apps::App;

constexpr const char* kHeader = "UlvoTree 0.1.8 diagnostics\nsystem: linux x86_64\n";

// The order of the members matters: `env` and `log` are both initialised from `data`, which must
// exist first. The log's path is only computed, so a test that wants a log has to write it.
struct AppFolder {
  ulvo_test::TempDir data;
  ulvo_test::ScopedEnv env{"XDG_DATA_HOME", data.path().string()};
  fs::path log = data / "UlvoOffice" / "ulvo-tree" / "ulvo.log";
};

TEST(ScrubPaths, ReplacesPathLikeTokens) {
  struct Case {
    const char* line;
    const char* scrubbed;
  };
  for (const Case& c : std::vector<Case>{
           {"opened /home/ada/repo for work\n", "opened <path>\n"},
           {"/etc/passwd", "<path>"},
           {"config=\"/home/ada/my file.txt\" was read\n", "config=\"<path>\" was read\n"},
           {"quoted \"/a/\\\"b\\\"/c\" rest", "quoted \"<path>\" rest"},
           {"copy 'C:\\Users\\Ada\\x.txt' done", "copy '<path>' done"},
           {"drive d:/data/x and more", "drive <path>"},
           {"see docs/notes.txt today", "see docs/notes.txt today"},
           {"/", "/"},
           {"/\n", "/\n"},
           {"a / b", "a / b"},
           {"~", "~"},
           {"~ada", "~ada"},
           {"at ~/work/x", "at <path>"},
           {"https://example.com/x y", "<path>"},
           {"remote git+ssh://host/repo.git ok", "remote <path>"},
           {"x://host/p", "<path>"},  // a drive letter, as far as the rules go
           {"1://host/p", "1:<path>"},
           {"url(/img/a.png) end", "url(<path>"},
           {"key:/var/x", "key:<path>"},
           {"a<b /x", "a<b <path>"},
           {"mid/word /x", "mid/word <path>"},
           {"unclosed \"/a b\n", "unclosed \"<path>\n"},
           {"crlf /a/b\r\n", "crlf <path>\n"},
           {"wide\u3000/x/y", "wide\u3000<path>"},
           {"caf\u00e9 /x", "caf\u00e9 <path>"},
           {"", ""},
       }) {
    EXPECT_EQ(scrub_paths(c.line), c.scrubbed) << c.line;
  }
}

TEST(ScrubReport, ReplacesNamesLongestFirstAndKeepsLines) {
  struct Case {
    std::vector<std::string> names;
    const char* text;
    const char* scrubbed;
  };
  // Longest first matters: replacing `Ada` before `Ada Lovelace` would leave the surname behind.
  // Names are trimmed, blank ones are skipped, and matching is case-sensitive and also hits inside
  // words. Paths are replaced before names, so the name `path` turns `/x` into `<path>` and then
  // `<<user>>`; the `user` in that inserted text is not replaced again.
  for (const Case& c : std::vector<Case>{
           {{"Ada", "Ada Lovelace"}, "by Ada Lovelace, also Ada\n", "by <user>, also <user>\n"},
           {{"al"}, "totally calm\n", "tot<user>ly c<user>m\n"},
           {{"", "   ", "\t"}, "nothing here\n", "nothing here\n"},
           {{"  Ada "}, "Ada\n", "<user>\n"},
           {{"path"}, "in /x\n", "in <<user>>\n"},
           {{"user", "path"}, "in /x\nuser\n", "in <<user>>\n<user>\n"},
           {{}, "a /x\n\n  b\r\nlast /y", "a <path>\n\n  b\r\nlast <path>"},
           {{"ada"}, "Ada ada\n", "Ada <user>\n"},
       }) {
    EXPECT_EQ(scrub_report(c.names, c.text), c.scrubbed) << c.text;
  }
}

TEST(DiagnosticsReport, WithoutALogHasTheHeaderOnly) {
  AppFolder app;
  auto files = diagnostics_files(App::UlvoTree);
  ASSERT_TRUE(files.ok()) << files.error().chain();
  // A missing log is left out of the list and is no error.
  EXPECT_TRUE(files->empty());
  auto report = diagnostics_report(App::UlvoTree, *files, std::nullopt);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(*report, kHeader);
}

TEST(DiagnosticsReport, IncludesASmallLogWholeAndScrubsOnlyWhenAsked) {
  AppFolder app;
  ulvo_test::write_file(app.log, "[t INFO x] opened /home/ada/repo\n[t INFO x] by Ada\n");
  auto files = diagnostics_files(App::UlvoTree);
  ASSERT_TRUE(files.ok()) << files.error().chain();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].path, app.log);
  EXPECT_EQ((*files)[0].max_bytes, fs::file_size(app.log));

  auto plain = diagnostics_report(App::UlvoTree, *files, std::nullopt);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(*plain, std::string(kHeader) + "\n===== ulvo.log =====\n" +
                        "[t INFO x] opened /home/ada/repo\n[t INFO x] by Ada\n");
  auto scrubbed = diagnostics_report(App::UlvoTree, *files, std::vector<std::string>{"Ada"});
  ASSERT_TRUE(scrubbed.ok());
  // The name is gone from the first line because the whole path was replaced, and from the second
  // through the list of names.
  EXPECT_EQ(*scrubbed, std::string(kHeader) + "\n===== ulvo.log =====\n" +
                           "[t INFO x] opened <path>\n[t INFO x] by <user>\n");
}

TEST(DiagnosticsReport, ALargeLogGivesItsEndFromTheFirstFullLine) {
  AppFolder app;
  const std::size_t mib = 1024 * 1024;
  std::string line(99, 'a');
  line += '\n';
  std::string log;
  while (log.size() < 5 * mib) log += line;
  ulvo_test::write_file(app.log, log);
  auto files = diagnostics_files(App::UlvoTree);
  ASSERT_TRUE(files.ok());
  // The limit is the tail size here, where the small log above got its own file size.
  EXPECT_EQ((*files)[0].max_bytes, kLogTailBytes);
  auto report = diagnostics_report(App::UlvoTree, *files, std::nullopt);
  ASSERT_TRUE(report.ok()) << report.error().chain();
  std::string body = report->substr(std::string(kHeader).size() + std::string("\n===== ulvo.log =====\n").size());
  // The cut falls inside a line (4 MiB is no multiple of 100), so that line is dropped.
  std::size_t kept = (kLogTailBytes / line.size()) * line.size();
  // With 4 MiB, or 4194304 bytes, 41943 whole lines fit and make 4194300 bytes. The 4 bytes before
  // them, `aaa` and a newline, are the end of the cut line.
  EXPECT_EQ(body.size(), kept);
  EXPECT_EQ(body, log.substr(log.size() - kept));
}

TEST(DiagnosticsReport, ACutRightAfterANewlineKeepsTheWholeLine) {
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir / "two.log", "first\nsecond\nno end");
  // The file has 19 bytes, so a limit of 13 starts at offset 6. Only the byte before the cut, a
  // newline, shows that `second` is whole. The limit of 3 leaves an empty section that still gets
  // its heading.
  auto report = diagnostics_report(App::UlvoTree, {{dir / "two.log", 13}, {dir / "two.log", 3}}, std::nullopt);
  ASSERT_TRUE(report.ok());
  // 13 bytes start right after "first\n"; 3 bytes fall inside a line without a newline after.
  EXPECT_EQ(*report, std::string(kHeader) + "\n===== two.log =====\nsecond\nno end\n===== two.log =====\n");
}

TEST(DiagnosticsReport, AFileThatCannotBeOpenedEndsTheReport) {
  ulvo_test::TempDir dir;
  // The path is handed over directly, as if the log had vanished after it was listed; here a
  // missing file is an error.
  auto report = diagnostics_report(App::UlvoTree, {{dir / "gone.log", 10}}, std::nullopt);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind(), ulvo_base::ErrorKind::NotFound);
}

}  // namespace
}  // namespace ulvo_platform::diagnostics
