// A user's pass through the main window, driven only by input: keys, clicks on what the window
// draws and typed text. The test reads the workspace, the repositories and the git log to check
// what each step did, and never calls into the workspace to make a step happen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/tests/tracked.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "libs/ulvo-gui/accessibility.h"

// A namespace of its own: the unity build compiles this file together with others that have
// helpers of the same names.
namespace ulvo_tree::tree::user_pass {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ulvo_gui::ElementId;
using ulvo_gui::element_id;

ElementId numbered(const char* name, RepoId id) { return ElementId(name, static_cast<std::int64_t>(id)); }

// The user's hands on the window: every step is input, followed by what the window does with it.
class User {
 public:
  explicit User(Workspace& ws) : ws_(ws) {}

  void press(std::string_view keys) {
    ws_.w->input.keystrokes(keys);
    ws_.settle();
  }
  void type(std::string_view text) {
    ws_.w->input.type_text(text);
    ws_.settle();
  }
  // A click on the element of that id; false (and a failure) when the window does not draw it.
  // A user looks before clicking: what slides or fades in has come to rest by then.
  bool click(ElementId id) {
    ws_.advance_ms(kLook);
    if (!ws_.drawn(id)) {
      ADD_FAILURE() << "nothing drawn to click with the id " << id.text();
      return false;
    }
    ws_.w->input.click(id);
    ws_.settle();
    return true;
  }
  // A click in the middle of what assistive technology knows by that name (a field, a row).
  bool click_named(std::string_view name) {
    ws_.advance_ms(kLook);
    const auto* node = ws_.w->accessible_named(name);
    if (!node) {
      ADD_FAILURE() << "nothing drawn is named " << name;
      return false;
    }
    ws_.w->input.click(node->bounds.center());
    ws_.settle();
    return true;
  }
  // Opens the menu bar's menu titled `menu` and chooses its item labelled `item`.
  bool choose(std::string_view menu, std::string_view item) {
    const auto& menus = ws_.app().menus();
    for (std::size_t m = 0; m < menus.size(); ++m) {
      if (menus[m].name != menu) continue;
      const auto& items = menus[m].items;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* action = std::get_if<ulvo_gui::MenuAction>(&items[i].kind);
        if (!action || action->label != item) continue;
        if (!click(ElementId("title", static_cast<std::int64_t>(m)))) return false;
        ws_.advance_ms(300);  // the menu's entrance
        return click(ElementId("row", static_cast<std::int64_t>(i)));
      }
    }
    ADD_FAILURE() << "no menu item " << menu << " > " << item;
    return false;
  }
  // What the user sees once the window has come to rest, saved as a render of that name.
  void look(const std::string& name) {
    ws_.advance_ms(kLook);
    ws_.w->save(name);
  }
  // The sidebar's tab at `index` (Changes, History, Branches, Repository).
  bool side_tab(std::int64_t index) {
    const bool clicked = click(ElementId("tab", index));
    ws_.advance_ms(300);  // the panel's fade
    return clicked;
  }

 private:
  static constexpr std::int64_t kLook = 500;  // ms, longer than the window's entrances
  Workspace& ws_;
};

// No job queued or running and no network run in the current repository.
bool idle(Workspace& ws) {
  const OpenRepo& repo = ws.current();
  return !repo.queue->job_running && repo.queue->jobs.empty() && !repo.queue->remote_run;
}

bool holds_run(const std::vector<std::string>& runs, std::string_view start) {
  return std::any_of(runs.begin(), runs.end(), [&](const std::string& run) { return run.starts_with(start); });
}

// Whether the file name of a Changes row shows whole in the sidebar: its box ends short of the
// name part, which ends a gap (0.5 rem) before the row's buttons, so it was not narrowed.
bool name_whole(Workspace& ws, std::string_view section, std::string_view path) {
  const auto name = ws.w->harness.bounds(element_id("name-{}-{}", section, path));
  const auto open = ws.w->harness.bounds(element_id("open-{}-{}", section, path));
  return name && open && name->right() < open->left() - 0.5f * ws.w->window().rem_size() - 0.5f;
}

template <class A>
bool standing(Workspace& ws) {
  return ws.tree().ask && std::holds_alternative<A>(*ws.tree().ask);
}

TEST(UserPass, OpenCommitPushFetchLookCloseReopenThenEveryMenuItemAndTab) {
  Workspace ws;
  Tracked first, second;
  second.work.write("notes.md", "# Notes\n");
  ws.open({first.work.dir().string()});
  User user(ws);
  ASSERT_EQ(ws.tabs(), (std::vector<fs::path>{real(first.work.dir())}));

  // Another repository through the Open panel, which the desktop answers.
  user.press("secondary-o");
  ASSERT_EQ(ws.desktop->prompts().size(), 1u);
  EXPECT_TRUE(ws.desktop->prompts()[0].paths.multiple);
  ASSERT_TRUE(ws.desktop->answer_paths(ulvo_gui::PathsAnswer(std::vector<std::string>{second.work.dir().string()})));
  ws.settle();
  ASSERT_EQ(ws.tabs(), (std::vector<fs::path>{real(first.work.dir()), real(second.work.dir())}));
  const RepoId opened = ws.tree().current.value_or(0);
  EXPECT_EQ(ws.current().paths.work_tree, real(second.work.dir()));
  user.look("user-pass-opened");
  EXPECT_TRUE(name_whole(ws, "Untracked", "notes.md"));

  // Stage the new file from its row, type a summary, commit with the keyboard.
  ws.forget_runs();
  ASSERT_TRUE(user.click(element_id("stage-Untracked-notes.md")));
  std::vector<std::string> runs = ws.runs("");
  EXPECT_TRUE(holds_run(runs, "add")) << ::testing::PrintToString(runs);
  ASSERT_TRUE(ws.drawn(element_id("row-Staged-notes.md")));
  EXPECT_TRUE(name_whole(ws, "Staged", "notes.md"));
  ASSERT_TRUE(user.click_named("Summary"));
  user.type("Write the notes down");
  user.look("user-pass-summary");
  EXPECT_EQ(ws.tree().commit_subject.read(ws.app()).text, "Write the notes down");
  user.press("secondary-enter");
  EXPECT_EQ(second.work.git_line({"log", "-1", "--format=%s"}), "Write the notes down");
  EXPECT_EQ(second.work.git_line({"ls-tree", "--name-only", "HEAD", "notes.md"}), "notes.md");
  EXPECT_EQ(ws.tree().commit_subject.read(ws.app()).text, "");
  EXPECT_FALSE(ws.drawn(element_id("row-Staged-notes.md")));

  // Push and fetch from the Repository tab's buttons.
  ASSERT_TRUE(user.side_tab(3));
  ws.forget_runs();
  ASSERT_TRUE(user.click("tree-push"));
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_EQ(second.remote_main(), second.work.head());
  ASSERT_TRUE(user.click("tree-fetch"));
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  runs = ws.runs("");
  EXPECT_TRUE(holds_run(runs, "push")) << ::testing::PrintToString(runs);
  EXPECT_THAT(runs, Contains("fetch --progress -- origin"));
  EXPECT_TRUE(ws.tree().ask == std::nullopt) << "no failure dialog";
  user.look("user-pass-pushed");

  // The file's history, from the change pane of its next edit.
  ASSERT_TRUE(user.side_tab(0));
  second.work.write("notes.md", "# Notes\nmore\n");
  ASSERT_TRUE(ws.wait_until([&] {
    ws.advance_ms(100);  // the watcher's quiet time
    return ws.drawn(element_id("row-Unstaged-notes.md"));
  }));
  ASSERT_TRUE(user.click(element_id("row-Unstaged-notes.md")));
  ASSERT_TRUE(ws.drawn(numbered("tree-change", opened)));
  ASSERT_TRUE(user.click("tree-file-log"));
  ASSERT_TRUE(ws.drawn("tree-look"));
  ASSERT_TRUE(ws.tree().file_view->look);
  const auto* log = std::get_if<FileLog>(&ws.tree().file_view->look->shown);
  ASSERT_TRUE(log);
  const auto* entries = std::get_if<std::vector<hist::FileLogEntry>>(&log->log);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().entry.subject, "Write the notes down");
  user.look("user-pass-file-log");
  ASSERT_TRUE(user.click("tree-look-close"));
  EXPECT_FALSE(ws.drawn("tree-look"));
  EXPECT_FALSE(ws.tree().file_view->look);

  // secondary-w closes the repository, then the first one: the start screen offers both again.
  user.press("secondary-w");
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(first.work.dir())}));
  user.press("secondary-w");
  EXPECT_TRUE(ws.tabs().empty());
  ASSERT_TRUE(ws.drawn("tree-start"));
  user.look("user-pass-start");
  const auto& recent = ws.tree().recent;
  const auto row = std::find(recent.begin(), recent.end(), real(second.work.dir()));
  ASSERT_NE(row, recent.end());
  ASSERT_TRUE(user.click(numbered("tree-recent", static_cast<RepoId>(row - recent.begin()))));
  ASSERT_EQ(ws.tabs(), (std::vector<fs::path>{real(second.work.dir())}));

  // Clone… from a local bare repository into a folder that the desktop's panel names.
  const fs::path target = ws.dir / "cloned";
  ASSERT_TRUE(user.choose("Repository", "Clone…"));
  ASSERT_TRUE(standing<asks::Clone>(ws));
  user.type(second.bare.dir().string());
  user.look("user-pass-clone");
  user.press("enter");
  ASSERT_TRUE(ws.desktop->answer_new_path(ulvo_gui::NewPathAnswer(std::optional<std::string>(target.string()))));
  ASSERT_TRUE(ws.wait_until([&] { return !ws.tree().clone && ws.tabs().size() == 2; }));
  EXPECT_EQ(ws.tabs().back(), real(target));
  EXPECT_EQ(ulvo_test::git_in(target, {"rev-parse", "HEAD"}), second.remote_main() + "\n");
  EXPECT_EQ(ws.current().paths.work_tree, real(target));

  // Pull, in the clone that is now current.
  ws.forget_runs();
  ASSERT_TRUE(user.choose("Repository", "Pull"));
  ASSERT_TRUE(ws.wait_until([&] { return idle(ws); }));
  EXPECT_THAT(ws.runs("pull"), ElementsAre("pull --progress --no-all"));
  EXPECT_FALSE(ws.tree().ask);

  // Force Push… reads its preview and asks first.
  ASSERT_TRUE(user.choose("Repository", "Force Push…"));
  ASSERT_TRUE(ws.wait_until([&] { return standing<asks::ForcePush>(ws); }));
  EXPECT_TRUE(ws.w->accessible_named("Force push?"));
  user.look("user-pass-force-push");
  user.press("escape");
  EXPECT_FALSE(ws.tree().ask);

  // Show in Folder hands the work tree to the desktop.
  ASSERT_TRUE(user.choose("Repository", "Show in Folder"));
  EXPECT_THAT(ws.desktop->opened_folders(), ElementsAre(real(target).string()));

  // Clean Untracked Files… previews what it would delete.
  ulvo_test::write_file(target / "scratch.tmp", "scratch\n");
  ASSERT_TRUE(user.choose("Repository", "Clean Untracked Files…"));
  ASSERT_TRUE(ws.wait_until([&] {
    const auto* clean = ws.tree().ask ? std::get_if<asks::Clean>(&*ws.tree().ask) : nullptr;
    return clean && std::holds_alternative<recover::CleanPreview>(clean->state);
  }));
  EXPECT_THAT(std::get<recover::CleanPreview>(std::get<asks::Clean>(*ws.tree().ask).state).files, ElementsAre("scratch.tmp"));
  EXPECT_TRUE(ws.drawn("tree-clean-paths"));
  user.look("user-pass-clean");
  user.press("escape");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_TRUE(fs::exists(target / "scratch.tmp"));

  // Choose Editor… asks the desktop for the program and keeps it.
  const std::size_t prompts = ws.desktop->prompts().size();
  ASSERT_TRUE(user.choose("Repository", "Choose Editor…"));
  ASSERT_EQ(ws.desktop->prompts().size(), prompts + 1);
  ASSERT_TRUE(ws.desktop->answer_paths(ulvo_gui::PathsAnswer(std::vector<std::string>{"/usr/bin/editor"})));
  ws.settle();
  EXPECT_EQ(ws.tree().tools.editor, std::optional<std::string>("/usr/bin/editor"));
  EXPECT_THAT(ulvo_test::read_file(ws.dir / "data" / "UlvoOffice" / "ulvo-tree" / "tools.json"), HasSubstr("/usr/bin/editor"));

  // Each sidebar tab shows its own pane beside it.
  const RepoId clone = ws.tree().current.value_or(0);
  const std::vector<ElementId> panes{numbered("tree-summary", clone), "tree-commit-none", "tree-ref-none", "tree-place-none"};
  for (std::int64_t tab = 3; tab >= 0; --tab) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(user.side_tab(tab));
    for (std::size_t pane = 0; pane < panes.size(); ++pane)
      EXPECT_EQ(ws.drawn(panes[pane]), static_cast<std::int64_t>(pane) == tab) << panes[pane].text();
    user.look("user-pass-tab-" + std::to_string(tab));
  }
}

}  // namespace
}  // namespace ulvo_tree::tree::user_pass
