// The external tools through the workspace: tools.json as the start and the editor choice find
// it, the editor started with the one file it is given, the folder shown by the desktop and the
// terminal that is not built.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/actions.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/tools.h"
#include "libs/ulvo-gui/interaction.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using ulvo_gui::ElementId;

// This only builds the path. A test that wants a setting in place writes the file before
// `ws.open()`, because the start is when it is read.
fs::path tools_file(const Workspace& ws) { return ws.dir / "data" / "UlvoOffice" / "ulvo-tree" / "tools.json"; }

// An editor that appends, per start, its number of arguments and then each argument on a line.
void recording_editor(const fs::path& script, const fs::path& record) {
  // The braces put both printf steps under one redirection, and `>>` lets several starts add up in
  // one record. A start with the single argument "/r/a b" gives the two lines "1" and "/r/a b";
  // had the path been split at its space, the first line would be "2". The record path stands in
  // single quotes in the script, so it must not hold one itself.
  ulvo_test::write_file(script, "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '" +
                                    record.string() + "'\n");
  ::chmod(script.c_str(), 0755);
}

// The record once it holds `lines` lines, waiting for the editors (which nobody waits for) to
// write it; what is there after ten seconds otherwise.
std::vector<std::string> wait_for_lines(const fs::path& record, std::size_t lines) {
  std::vector<std::string> out;
  // 500 rounds of 20 ms make the ten seconds.
  for (int i = 0; i < 500; ++i) {
    // Each round reads the record from its beginning, so lines of the round before must go or they
    // would count twice. A record that does not exist yet simply yields no lines.
    out.clear();
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    if (out.size() >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return out;
}

// Children of this process that ended and were never collected.
std::size_t zombie_children() {
  std::size_t zombies = 0;
  const pid_t self = ::getpid();
  // With an error code the iterator does not throw when /proc cannot be opened; the range is then
  // empty and the count 0.
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator("/proc", failed)) {
    const std::string name = entry.path().filename().string();
    // Only the folders whose names are all digits belong to processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is sought. From "42 (a) b) Z 7" the rest is " Z 7", which reads as state Z and parent 7.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;  // gone meanwhile
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == self && state == 'Z') ++zombies;
  }
  return zombies;
}

void choose_editor_by_action(Workspace& ws) {
  ulvo_gui::dispatch_action(ws.w->window(), ChooseEditor{});
  ws.settle();
}

// A failed ASSERT leaves only this helper, before the settle; the calling test goes on.
void answer_panel(Workspace& ws, ulvo_gui::PathsAnswer answer) {
  ASSERT_TRUE(ws.desktop->answer_paths(std::move(answer)));
  ws.settle();
}

TEST(ExternalToolsTest, ToolsJsonAsTheStartAndAChosenEditorFindIt) {
  struct Case {
    std::optional<std::string> bytes;  // none: no file
    // An empty cause still demands the path and the colon, as the toast is compared by its start.
    std::optional<std::string> cause;  // why it does not load, after "{path}: "; "" for a parser's own text
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},
      {"[]", "not an object"},
      {R"({"editor":5})", "editor is 5"},
      {R"({"editor":"/old/editor","theme":"dark"})", std::nullopt},
      {"{\"editor\":", ""},
  };
  for (const auto& c : cases) {
    const std::string label = c.bytes.value_or("(no file)");
    // A new workspace for each case, so the counts of prompts and toasts below start from nothing.
    Workspace ws;
    const fs::path file = tools_file(ws);
    if (c.bytes) ulvo_test::write_file(file, *c.bytes);
    ws.open();
    choose_editor_by_action(ws);
    ASSERT_EQ(ws.desktop->prompts().size(), 1u) << label;
    const auto& options = ws.desktop->prompts()[0].paths;
    EXPECT_TRUE(options.files && !options.directories && !options.multiple && !options.prompt) << label;
    answer_panel(ws, std::optional<std::vector<std::string>>({"/usr/bin/my editor"}));
    if (!c.cause) {
      EXPECT_TRUE(ws.toasts().empty()) << label;
      // The file is written anew with the editor alone: the "theme" of the fourth case is gone
      // afterwards.
      EXPECT_EQ(ulvo_test::read_file(file), R"({"editor":"/usr/bin/my editor"})") << label;
      EXPECT_EQ(ws.tree().tools.editor, "/usr/bin/my editor") << label;
      continue;
    }
    // A file that does not load is told twice, once at the start and once when the chosen editor
    // is to be saved. The choice is then given up, and the file keeps its bytes.
    const std::string error_start = file.string() + ": " + *c.cause;
    ASSERT_EQ(ws.toasts().size(), 2u) << label;
    EXPECT_THAT(ws.toasts()[0], StartsWith("The editor setting could not be read: " + error_start)) << label;
    // The error is cut out of the first toast and expected again in the second, so the parser's
    // own wording need not be spelled out here.
    const std::string error = ws.toasts()[0].substr(std::string("The editor setting could not be read: ").size());
    EXPECT_EQ(ws.toasts()[1], "Could not open it: " + error) << label;
    EXPECT_EQ(ulvo_test::read_file(file), *c.bytes) << label;
    EXPECT_FALSE(ws.tree().tools.editor) << label;
  }
}

TEST(ExternalToolsTest, ACancelOrAFailedPanelOrAPathThatIsNotUtf8SavesNothing) {
  Workspace ws;
  ws.open();
  ulvo_test::LogCapture log;
  choose_editor_by_action(ws);
  answer_panel(ws, std::optional<std::vector<std::string>>());
  // Checked before the other two answers, while the cancel is the only thing logged.
  EXPECT_THAT(log.messages(tools::kLogTarget), ElementsAre("tree: the editor panel was cancelled"));
  choose_editor_by_action(ws);
  answer_panel(ws, ulvo_base::Error(ulvo_base::ErrorKind::Other, "oneshot canceled"));
  choose_editor_by_action(ws);
  // The literal is in two pieces because a hex escape takes every hex digit that follows: in one
  // piece, the "ed" of "edit" would join the \xff.
  answer_panel(ws, std::optional<std::vector<std::string>>({"/usr/bin/\xff" "edit"}));
  // Three answers but two toasts: the cancel is only logged.
  EXPECT_THAT(ws.toasts(), ElementsAre("The folder panel failed: oneshot canceled", "Could not open it: a path that is not UTF-8"));
  EXPECT_FALSE(fs::exists(tools_file(ws)));
  EXPECT_FALSE(ws.tree().tools.editor);
}

// A repository with a file in a folder whose name holds a space, and an editor that records
// how it was started, itself in such a folder.
class RecordingEditor : public ::testing::Test {
 protected:
  // The script is made here but not set as the editor; a test that wants it set from the start
  // calls `keep_editor()` before opening.
  void SetUp() override {
    repo.commit_file("a.txt", "a\n", "first");
    repo.commit_file("sub dir/a file.txt", "b\n", "second");
    recording_editor(editor, record);
  }
  // The editor setting as tools.json holds it at the start.
  void keep_editor() { ulvo_test::write_file(tools_file(ws), "{\"editor\":\"" + editor.string() + "\"}"); }
  void open_in_editor_now(const std::string& file) {
    ws.act([&](Ruvo& state, TreeContext& cx) { open_in_editor(state, file, cx); });
  }

  // Must stay declared before `record` and `editor`, whose initializers read `ws.dir`.
  Workspace ws;
  ulvo_test::TestRepo repo;
  fs::path record = ws.dir / "record";
  fs::path editor = ws.dir / "my tools" / "edit it";
};

TEST_F(RecordingEditor, GetsOneArgumentTheAbsolutePathAlsoWithSpaces) {
  keep_editor();
  ws.open({repo.dir().string()});
  ulvo_test::LogCapture log;
  open_in_editor_now("sub dir/a file.txt");
  EXPECT_THAT(wait_for_lines(record, 2), ElementsAre("1", (real(repo.dir()) / "sub dir" / "a file.txt").string()));
  // The whole message is matched, so the log names the editor but not the file opened.
  EXPECT_THAT(log.messages(tools::kLogTarget), ElementsAre("tree: " + editor.string() + " opens a file"));
  EXPECT_TRUE(ws.toasts().empty());
}

TEST_F(RecordingEditor, WithoutAnEditorThePanelComesFirstThenTheFileOpens) {
  ws.open({repo.dir().string()});
  open_in_editor_now("a.txt");
  ASSERT_EQ(ws.desktop->prompts().size(), 1u);
  // Nothing may start while the panel is still waiting for its answer.
  EXPECT_FALSE(fs::exists(record));
  answer_panel(ws, std::optional<std::vector<std::string>>({editor.string()}));
  EXPECT_EQ(ulvo_test::read_file(tools_file(ws)), "{\"editor\":\"" + editor.string() + "\"}");
  EXPECT_THAT(wait_for_lines(record, 2), ElementsAre("1", (real(repo.dir()) / "a.txt").string()));

  // A cancelled panel opens nothing.
  ws.act([](Ruvo& state, TreeContext&) { state.tools.editor.reset(); });
  // The editor was cleared in the state only and tools.json still names it, yet the panel comes
  // again: the state decides, not the file.
  open_in_editor_now("a.txt");
  answer_panel(ws, std::optional<std::vector<std::string>>());
  // The record already holds two lines, so the wait below returns at once. The pause gives a
  // wrongly started editor time to add its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(wait_for_lines(record, 2).size(), 2u);
}

// The file that waits for the editor choice opens from its own repository, though another one
// is current when the panel answers.
TEST_F(RecordingEditor, AFileWaitingForTheChoiceOpensFromTheRepositoryItCameFrom) {
  // Both repositories hold an a.txt, so only the absolute path in the record tells which one was
  // opened.
  ulvo_test::TestRepo other;
  other.commit_file("a.txt", "other\n", "other");
  ws.open({repo.dir().string(), other.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  open_in_editor_now("a.txt");
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  answer_panel(ws, std::optional<std::vector<std::string>>({editor.string()}));
  EXPECT_THAT(wait_for_lines(record, 2), ElementsAre("1", (real(repo.dir()) / "a.txt").string()));
}

TEST_F(RecordingEditor, TwentyLaunchesLeaveNoZombieAndAMissingEditorIsTold) {
  keep_editor();
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) {
    for (int i = 0; i < 20; ++i) open_in_editor(state, "a.txt", cx);
  });
  // Twenty starts of two lines each.
  EXPECT_EQ(wait_for_lines(record, 40).size(), 40u);
  // An editor that has written its lines may not have ended or been collected yet, so the count
  // gets up to 250 times 20 ms, five seconds, to fall to 0.
  std::size_t zombies = zombie_children();
  for (int i = 0; i < 250 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    zombies = zombie_children();
  }
  EXPECT_EQ(zombies, 0u);

  ws.act([](Ruvo& state, TreeContext& cx) {
    state.tools.editor = "/nonexistent/editor";
    open_in_editor(state, "a.txt", cx);
  });
  // The one toast is the missing editor's, so the twenty starts before it raised none.
  EXPECT_THAT(ws.toasts(), ElementsAre("Could not open it: /nonexistent/editor: No such file or directory (os error 2)"));
}

TEST(ExternalToolsTest, ShowInFolderFromTheMenuBarTheTerminalAndUlvoMark) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  ws.open({repo.dir().string()});
  ws.w->input.click(ElementId("title", 2));
  ws.w->harness.advance_ms(300);
  ws.w->input.click(ElementId("row", 8));  // Show in Folder
  ws.settle();
  EXPECT_THAT(ws.desktop->opened_folders(), ElementsAre(real(repo.dir()).string()));

  ulvo_test::LogCapture log;
  ulvo_gui::dispatch_action(ws.w->window(), OpenTerminal{});
  ws.settle();
  // The log line is written although opening then fails, which the first toast below tells.
  EXPECT_THAT(log.messages(tools::kLogTarget), ElementsAre("tree: terminal at " + real(repo.dir()).string()));
  ws.act([&](Ruvo& state, TreeContext& cx) {
    open_in_mark_app(state, "README.md", cx);
    // Still inside the update, only the terminal's toast is there; the one for UlvoMark has come
    // by the time `act` returns.
    EXPECT_EQ(ws.toasts().size(), 1u) << "the program is looked for off the UI thread";
  });
  EXPECT_THAT(ws.toasts(), ElementsAre("Could not open it: opening a terminal is not built on this platform",
                                       "Could not open it: UlvoMark is not installed"));

  // With no repository current none of them does anything.
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, std::nullopt, cx); });
  ulvo_gui::dispatch_action(ws.w->window(), OpenTerminal{});
  ulvo_gui::dispatch_action(ws.w->window(), Reveal{});
  ws.act([](Ruvo& state, TreeContext& cx) {
    open_in_editor(state, "a.txt", cx);
    open_in_mark_app(state, "README.md", cx);
  });
  // Both counts are those from before the switch.
  EXPECT_EQ(ws.toasts().size(), 2u);
  EXPECT_EQ(ws.desktop->opened_folders().size(), 1u);
  // No editor is set in this test, so with a repository current `open_in_editor` would have
  // brought up the panel.
  EXPECT_TRUE(ws.desktop->prompts().empty());
}

}  // namespace
}  // namespace ulvo_tree::tree
