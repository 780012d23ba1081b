// The workspace in its main window, over real repositories in temporary folders and a git that
// logs every run it is asked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/actions.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/job_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "apps/ulvo-tree/src/workspace/watch.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/settings.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ulvo_gui::ElementId;


TEST(WorkspaceTest, ALaunchPathOpensAsATabAndTheViewShowsItsSummary) {
  Workspace ws;
  ulvo_test::TestRepo a, b;
  a.commit_file("a.txt", "a\n", "first");
  b.commit_file("b.txt", "b\n", "first");
  b.write("new.txt", "new\n");
  ulvo_test::LogCapture log;
  ws.open({a.dir().string(), b.dir().string(), a.dir().string()});
  // The same repository twice is one tab and one watcher; the second ask makes it current again.
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(a.dir()), real(b.dir())}));
  // Each watcher logs from its own background walk, in whichever order the walks end.
  EXPECT_THAT(log.messages(watch::kLogTarget),
              UnorderedElementsAre("tree: watching " + real(a.dir()).string(), "tree: watching " + real(b.dir()).string()));
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(1));
  EXPECT_TRUE(ws.w->harness.bounds("tree-tabs"));
  EXPECT_TRUE(ws.w->harness.bounds(ElementId("tree-summary", 1)));
  EXPECT_TRUE(std::holds_alternative<status::WorkStatus>(ws.current().status));
  ws.w->save("tree-summary-a");

  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  EXPECT_TRUE(ws.w->harness.bounds(ElementId("tree-summary", 2)));
  EXPECT_FALSE(ws.w->harness.bounds(ElementId("tree-summary", 1)));
  ws.w->save("tree-summary-b");
}

TEST(WorkspaceTest, OpeningARepositoryRemovesWhatAKilledSaveLeftInItsGitFolder) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  const fs::path stale = repo / ".git" / "ulvo-saves" / ".tmpQ1w2E3";
  ulvo_test::write_file(stale, "half of a save");
  ws.open({repo.dir().string()});
  EXPECT_FALSE(fs::exists(stale));
  const auto* status = std::get_if<status::WorkStatus>(&ws.current().status);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->entries.empty());
}

TEST(WorkspaceTest, FoldersFilesAndPathsOutsideARepositoryOpenOrSayWhy) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("docs/guide.md", "# guide\n", "first");
  ulvo_test::TempDir outside;
  ws.open();

  ws.open_path(repo.dir() / "docs");
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(repo.dir())}));
  EXPECT_FALSE(ws.tree().file_view->look);

  // A file opens its repository and asks for its history.
  ws.open_path(repo.dir() / "docs" / "guide.md");
  EXPECT_EQ(ws.tabs().size(), 1u);
  ASSERT_TRUE(ws.tree().file_view->look);
  EXPECT_EQ(ws.tree().file_view->look->path, "docs/guide.md");
  EXPECT_EQ(ws.tree().file_view->look->repo, 1u);

  ulvo_test::LogCapture log;
  for (const fs::path& bad : {outside.path(), outside / "missing"}) {
    ws.open_path(bad);
    ASSERT_FALSE(ws.toasts().empty());
    EXPECT_THAT(ws.toasts().back(), StartsWith(bad.string() + " could not be opened: ")) << bad;
  }
  EXPECT_EQ(ws.tabs().size(), 1u);
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(1));
  EXPECT_THAT(log.messages(kLogTarget), ::testing::Contains(StartsWith("tree: " + outside.path().string() + " could not")));
}

// A repository whose core.worktree names a folder of another repository (an archive can carry
// it) is not opened: nothing of the other repository is shown, and nothing there changes.
TEST(WorkspaceTest, AWorkTreeInsideAnotherRepositoryIsRefusedAndThatRepositoryStaysAsItWas) {
  Workspace ws;
  ulvo_test::TestRepo other, repo;
  other.commit_file("o.txt", "o\n", "first");
  other.commit_file("sub/o.txt", "sub\n", "second");
  other.write("o.txt", "changed\n");
  other.write("sub/o.txt", "changed too\n");
  repo.git({"config", "core.worktree", (other / "sub").string()});
  ws.open({repo.dir().string()});
  EXPECT_TRUE(ws.tabs().empty());
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_EQ(ws.toasts()[0], repo.dir().string() + " could not be opened: its work tree " + real(other / "sub").string() +
                                " is found by Git as part of " + real(other / ".git").string() + ", not " +
                                real(repo / ".git").string());
  EXPECT_EQ(other.read("o.txt"), "changed\n");
  EXPECT_EQ(other.read("sub/o.txt"), "changed too\n");
  EXPECT_EQ(other.git_line({"status", "--porcelain"}), " M o.txt\n M sub/o.txt");
}

// Dotfiles kept in a git folder apart from the home folder they track (core.worktree; git finds
// nothing from the home folder itself): the folder opens, its status is read and a change shows,
// and the recent list keeps the git folder, which opens it again.
TEST(WorkspaceTest, AGitFolderKeptApartFromItsWorkTreeOpensAndIsRememberedByItself) {
  Workspace ws;
  ulvo_test::TempDir root;
  const fs::path home = root / "home";
  const ulvo_test::TestRepo dotfiles = ulvo_test::kept_apart_repo(root / "dotfiles", home);
  ulvo_test::write_file(home / ".bashrc", "changed\n");
  ws.open({dotfiles.dir().string()});
  ASSERT_EQ(ws.tabs().size(), 1u) << (ws.toasts().empty() ? "" : ws.toasts()[0]);
  EXPECT_EQ(ws.current().paths.work_tree, real(home));
  ASSERT_TRUE(ws.wait_until([&] { return std::holds_alternative<status::WorkStatus>(ws.current().status); }));
  const auto& entries = std::get<status::WorkStatus>(ws.current().status).entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, ".bashrc");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.tree().recent.empty(); }));
  EXPECT_EQ(ws.tree().recent.front(), real(dotfiles.dir()));
}

TEST(WorkspaceTest, RepositoryNumbersAreNeverReusedAndClosingPicksTheNeighbour) {
  Workspace ws;
  std::vector<std::unique_ptr<ulvo_test::TestRepo>> repos;
  for (int i = 0; i < 4; ++i) repos.push_back(std::make_unique<ulvo_test::TestRepo>());
  ws.open({repos[0]->dir().string(), repos[1]->dir().string(), repos[2]->dir().string()});
  ASSERT_EQ(ws.tabs().size(), 3u);
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });

  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 2, cx); });
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(3));  // the one after it moves up
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("tree: closed " + real(repos[1]->dir()).string()));

  ws.open_path(repos[3]->dir());
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(4));
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 4, cx); });  // the last: the new last
  EXPECT_EQ(ws.tree().current, std::optional<RepoId>(3));
  ws.act([](Ruvo& state, TreeContext& cx) {
    close_repo(state, 3, cx);
    close_repo(state, 1, cx);
  });
  EXPECT_EQ(ws.tree().current, std::nullopt);
  EXPECT_TRUE(ws.w->harness.bounds("tree-start"));
}

TEST(WorkspaceTest, EachRepositoryKeepsItsOwnCommitDraft) {
  Workspace ws;
  ulvo_test::TestRepo a, b;
  ws.open({a.dir().string(), b.dir().string()});
  auto type = [&](const std::string& subject) {
    ws.act([&](Ruvo& state, TreeContext& cx) {
      state.commit_subject.update(cx.app(), [&](auto& input, auto& icx) {
        ulvo_components::forms::text::text_input_set_text(input, subject, icx);
      });
    });
  };
  auto subject = [&] { return ws.tree().commit_subject.read(ws.app()).text; };
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  type("Fix the parser");
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  EXPECT_EQ(subject(), "");
  type("Docs");
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  EXPECT_EQ(subject(), "Fix the parser");
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  EXPECT_EQ(subject(), "Docs");
  // A closed repository's draft leaves the box with it (it is kept for when it opens again).
  ws.act([](Ruvo& state, TreeContext& cx) {
    close_repo(state, 1, cx);
    close_repo(state, 2, cx);
  });
  EXPECT_EQ(subject(), "");
}

TEST(WorkspaceTest, TheOpenPanelOpensEveryChosenFolderInItsOrderByKeyAndFromTheFileMenu) {
  Workspace ws;
  std::vector<std::unique_ptr<ulvo_test::TestRepo>> repos;
  for (int i = 0; i < 3; ++i) repos.push_back(std::make_unique<ulvo_test::TestRepo>());
  std::vector<std::string> chosen;
  for (const auto& repo : repos) chosen.push_back(repo->dir().string());
  ws.open();
  ulvo_test::LogCapture log;
  ws.w->input.keystrokes("secondary-o");
  ASSERT_EQ(ws.desktop->prompts().size(), 1u);
  EXPECT_TRUE(ws.desktop->prompts()[0].paths.directories);
  EXPECT_FALSE(ws.desktop->prompts()[0].paths.files);
  EXPECT_TRUE(ws.desktop->prompts()[0].paths.multiple);
  ws.desktop->answer_paths(std::optional<std::vector<std::string>>(chosen));
  ws.settle();
  std::vector<fs::path> expected;
  for (const auto& repo : repos) expected.push_back(real(repo->dir()));
  EXPECT_EQ(ws.tabs(), expected);
  // The root still records the command.
  EXPECT_THAT(log.messages(ulvo_ui::shell::root::kLogTarget), ElementsAre("command: file.open ran in UlvoTree"));

  // File ▸ Open…, then a cancel: only a log line.
  ws.w->input.click(ElementId("title", 1));
  ws.w->harness.advance_ms(300);
  ws.w->input.click(ElementId("row", 1));
  ws.settle();
  ASSERT_EQ(ws.desktop->prompts().size(), 2u);
  ws.desktop->answer_paths(std::optional<std::vector<std::string>>());
  ws.settle();
  EXPECT_THAT(log.messages(kMenuLogTarget), ElementsAre("tree: the folder panel was cancelled"));
  EXPECT_TRUE(ws.toasts().empty());

  ws.w->input.keystrokes("secondary-o");
  ws.desktop->answer_paths(ulvo_base::Error(ulvo_base::ErrorKind::Other, "no portal"));
  ws.settle();
  EXPECT_THAT(ws.toasts(), ElementsAre("The folder panel failed: no portal"));
}

TEST(WorkspaceTest, NewMakesTheMissingFolderARepositoryAndOpensIt) {
  Workspace ws;
  ulvo_test::TempDir parent;
  const fs::path folder = parent / "deep" / "er" / "project";
  ws.open();
  ws.w->input.keystrokes("secondary-n");
  ASSERT_EQ(ws.desktop->prompts().size(), 1u);
  EXPECT_FALSE(ws.desktop->prompts()[0].paths.multiple);
  ws.desktop->answer_paths(std::optional<std::vector<std::string>>({folder.string()}));
  ws.settle();
  EXPECT_TRUE(fs::is_directory(folder / ".git"));
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(folder)}));
  EXPECT_THAT(ws.runs("init"), ElementsAre("init --quiet"));
}

TEST(WorkspaceTest, TheRecentListFollowsOpensAndADeletedEntryLeavesIt) {
  Workspace ws;
  auto gone = std::make_unique<ulvo_test::TestRepo>();
  ulvo_test::TestRepo kept;
  ws.open({gone->dir().string(), kept.dir().string()});
  const std::string gone_path = real(gone->dir()).string();
  const std::string kept_path = real(kept.dir()).string();
  EXPECT_EQ(ulvo_test::read_file(ws.recent_file()), "[\"" + kept_path + "\",\"" + gone_path + "\"]");
  EXPECT_EQ(ws.tree().recent, (std::vector<fs::path>{kept_path, gone_path}));

  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  gone.reset();  // its folder is deleted
  ws.open_path(gone_path);
  EXPECT_EQ(ws.tree().recent, (std::vector<fs::path>{kept_path}));
  EXPECT_EQ(ulvo_test::read_file(ws.recent_file()), "[\"" + kept_path + "\"]");
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], StartsWith(gone_path + " could not be opened and left the recent list: "));
}

TEST(WorkspaceTest, AnUnreadableRecentListIsReportedOnceAndLeftByteForByte) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  ulvo_test::write_file(ws.recent_file(), R"({"a":1})");
  ws.open();
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], StartsWith("The recent list: " + ws.recent_file().string() + ": "));
  EXPECT_TRUE(ws.tree().recent.empty());
  ws.open_path(repo.dir());
  EXPECT_EQ(ws.tabs().size(), 1u);
  EXPECT_EQ(ulvo_test::read_file(ws.recent_file()), R"({"a":1})");
}

TEST(WorkspaceTest, WithoutGitTheWindowOpensAndOpeningIsRefused) {
  Workspace ws;
  ws.env.set("ULVO_GIT", (ws.dir / "nowhere" / "git").string());
  ulvo_test::TestRepo repo;
  ulvo_test::LogCapture log;
  ws.open({repo.dir().string()});
  std::vector<std::string> errors;
  for (const auto& record : log.records())
    if (record.level == ulvo_base::log::Level::Error) errors.push_back(record.message);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], StartsWith("tree: "));
  EXPECT_TRUE(ws.tabs().empty());
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], StartsWith("Git is not available: "));
  EXPECT_TRUE(ws.w->harness.bounds("tree-no-git"));
  // Work queued anyway never starts, and refreshing reads nothing.
  ws.act([](Ruvo& state, TreeContext& cx) {
    refresh_repo(state, 1, cx);
    work::run_next_job(state, 1, cx);
  });
  EXPECT_FALSE(fs::exists(ws.git_log));
}

// An empty, cut or wrong-typed app settings file, or a "git" value that is no text: the setting
// counts as none, so the copy that comes with the program runs and the repository opens; the
// settings window learns why, as it does of every app setting that cannot be read.
TEST(WorkspaceTest, AnUnreadableGitSettingCountsAsNoneAndIsRecordedForTheSettingsWindow) {
  for (const std::string settings : {"", "{\"git\": \"/opt/gi", "[]", "{\"git\": 42}"}) {
    SCOPED_TRACE(settings);
    Workspace ws;
    ws.env.unset("ULVO_GIT");
    const fs::path file = ws.dir / "data" / "UlvoOffice" / "ulvo-tree" / "settings.json";
    ulvo_test::write_file(file, settings);
    ulvo_test::TestRepo repo;
    ulvo_test::LogCapture log;
    ws.open({repo.dir().string()});

    const auto* program = std::get_if<git::GitProgram>(&ws.tree().git);
    ASSERT_TRUE(program) << std::get<std::string>(ws.tree().git);
    EXPECT_EQ(fs::canonical(program->path), fs::canonical(ulvo_test::test_git()));
    EXPECT_EQ(ws.tabs().size(), 1u);
    EXPECT_TRUE(ws.toasts().empty());

    const auto& unreadable = ws.app().global<ulvo_ui::settings::Current>().app_unreadable;
    ASSERT_EQ(unreadable.count("git"), 1u);
    const std::string why = unreadable.at("git");
    EXPECT_THAT(why, settings == "{\"git\": 42}" ? StartsWith("settings: git cannot be 42") : StartsWith(file.string() + ": "));
    std::vector<std::string> errors;
    for (const auto& record : log.records())
      if (record.level == ulvo_base::log::Level::Error) errors.push_back(record.message);
    EXPECT_THAT(errors, ElementsAre("tree: the Git setting is unreadable and counts as none: " + why));
  }
}

// The version check runs beside the first open: this git answers --version only once the open's
// probe has started, which a check standing before the open would wait for in vain.
TEST(WorkspaceTest, TheVersionCheckRunsBesideTheFirstOpenWhichEndsAfterIt) {
  Workspace ws;
  const std::string git = "'" + ulvo_test::test_git() + "'";
  const std::string log_file = "'" + ws.git_log.string() + "'";
  ulvo_test::write_fake_git(ws.dir / "git" / "git",
                            "echo \"$*\" >> " + log_file + "\n"
                            "if [ \"$1\" = --version ]; then\n"
                            "  for i in $(seq 100); do grep -q '^rev-parse' " + log_file + " && exec " + git + " \"$@\"; sleep 0.1; done\n"
                            "  exit 1\n"
                            "fi\n"
                            "exec " + git + " \"$@\"\n");
  ulvo_test::TestRepo repo;
  ws.open({repo.dir().string()});
  const std::vector<std::string> runs = ws.runs("");
  EXPECT_THAT(runs, ::testing::Contains("--version"));
  EXPECT_THAT(runs, ::testing::Contains(StartsWith("rev-parse")));
  EXPECT_TRUE(std::holds_alternative<git::GitProgram>(ws.tree().git));
  EXPECT_EQ(ws.tabs().size(), 1u);
  EXPECT_TRUE(ws.toasts().empty());
}

// A git found too old once the window stands: the open asked meanwhile is refused as without git.
TEST(WorkspaceTest, AnOpenAskedWhileTheVersionIsReadIsRefusedWhenTheGitIsTooOld) {
  Workspace ws;
  ulvo_test::write_fake_git(ws.dir / "git" / "git", "echo 'git version 2.39.9'\n");
  ulvo_test::TestRepo repo;
  ulvo_test::LogCapture log;
  ws.open({repo.dir().string()});
  EXPECT_TRUE(std::holds_alternative<std::string>(ws.tree().git));
  EXPECT_TRUE(ws.tabs().empty());
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], StartsWith("Git is not available: "));
  EXPECT_TRUE(ws.w->harness.bounds("tree-no-git"));
  std::vector<std::string> errors;
  for (const auto& record : log.records())
    if (record.level == ulvo_base::log::Level::Error) errors.push_back(record.message);
  EXPECT_THAT(errors, ElementsAre(HasSubstr("is older than 2.40")));
}

// Whether every open asked but that of `stalled` has ended or has its answer waiting its turn.
bool answered_but(Workspace& ws, const fs::path& stalled) {
  for (const auto& [number, batch] : ws.tree().open_order.waiting) {
    for (const auto& [place, path] : batch.waiting) {
      if (!batch.arrived.contains(place) && path != stalled) return false;
    }
  }
  return true;
}

// Whether the window shows a text that begins with `start` (a count of seconds after it).
bool shows_starting(Workspace& ws, std::string_view start) {
  for (const auto& node : ulvo_gui::accessibility_tree(ws.w->window())) {
    if (node.properties.name.starts_with(start)) return true;
  }
  return false;
}

// The workspace's git never answers the open's question about `stalled` (a dead network mount):
// the probe writes its process id to the file returned and waits.
fs::path stall_opens_of(Workspace& ws, const fs::path& stalled) {
  const fs::path probe_pid = ws.dir / "probe.pid";
  ulvo_test::write_fake_git(ws.dir / "git" / "git",
                            "if [ \"$1\" = rev-parse ] && [ \"$(pwd -P)\" = '" + real(stalled).string() + "' ]; then\n"
                            "  echo $$ > '" + probe_pid.string() + "'; exec sleep 600\n"
                            "fi\n"
                            "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  return probe_pid;
}

// A folder whose git never answers (a dead network mount) holds back no open asked on its own,
// and those asked with it (the launch paths, one answer of the folder panel) only for the short
// hold that keeps answers a moment apart in order: then they show, and the one still waiting
// holds a tab with its name in the place asked for it. It fails on no time limit (a slow file
// system answers late and soundly): it waits until the × of its tab stops its git.
TEST(WorkspaceTest, AnOpenThatNeverAnswersHoldsBackNoOtherAndWaitsUntilItsTabIsClosed) {
  enum class Asked { OneByOne, OnePanelAnswer, AtStart };
  for (Asked asked : {Asked::OneByOne, Asked::OnePanelAnswer, Asked::AtStart}) {
    const bool together = asked != Asked::OneByOne;
    SCOPED_TRACE(static_cast<int>(asked));
    Workspace ws;
    ulvo_test::TempDir dir;
    fs::create_directories(dir / "stalled");
    const fs::path stalled = dir / "stalled";
    const fs::path probe_pid = stall_opens_of(ws, stalled);
    ulvo_test::TestRepo answering;
    // The stalled probe holds its background work until the limit stops it.
    ws.patience = std::chrono::milliseconds(20);
    ws.open(asked == Asked::AtStart ? std::vector<std::string>{stalled.string(), answering.dir().string()}
                                    : std::vector<std::string>{});
    if (asked == Asked::OnePanelAnswer) {
      ws.w->input.keystrokes("secondary-o");
      ws.desktop->answer_paths(std::optional<std::vector<std::string>>({stalled.string(), answering.dir().string()}));
    } else if (asked == Asked::OneByOne) {
      ws.open_path(stalled);
      ws.open_path(answering.dir());
    }
    ASSERT_TRUE(ws.wait_until([&] { return fs::exists(probe_pid) && !ulvo_test::read_file(probe_pid).empty(); }));
    const pid_t probe = std::stoi(ulvo_test::read_file(probe_pid));
    if (!together) {
      ASSERT_TRUE(ws.wait_until([&] { return ws.tabs().size() == 1; }));
    }
    ASSERT_TRUE(ws.wait_until([&] { return answered_but(ws, stalled); }));
    ws.advance_ms(kOpenOrderHold.count());
    ASSERT_EQ(ws.tabs().size(), 1u);
    EXPECT_EQ(ws.current().paths.work_tree, real(answering.dir()));
    const auto waiting = ws.w->harness.bounds(ulvo_gui::element_id("editor-tab-{}", waiting_tabs(ws.tree()).at(0).key));
    const auto shown = ws.w->harness.bounds(ulvo_gui::element_id("editor-tab-{}", ws.current().id));
    ASSERT_TRUE(waiting && shown);
    // Asked together, the waiting one keeps its place before the other; asked on its own, it
    // comes after the tabs standing, as its repository's tab will.
    if (together) {
      EXPECT_LT(waiting->origin.x, shown->origin.x);
    } else {
      EXPECT_GT(waiting->origin.x, shown->origin.x);
    }
    EXPECT_TRUE(ws.w->accessible_named("stalled"));
    ws.advance_ms(60'000);
    EXPECT_EQ(ws.tabs().size(), 1u);
    EXPECT_TRUE(ws.toasts().empty());
    EXPECT_TRUE(group_alive(probe));

    ws.w->input.click(ElementId("close", together ? 0 : 1));
    ws.advance_ms(kOpenOrderHold.count());
    EXPECT_TRUE(ws.toasts().empty()) << "a stop the user asked for is no failure";
    EXPECT_TRUE(ws.wait_until([&] { return !group_alive(probe); })) << "the probe's git was not stopped";
    EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(answering.dir())}));
    EXPECT_TRUE(waiting_tabs(ws.tree()).empty());
    EXPECT_FALSE(ws.w->accessible_named("stalled"));
    EXPECT_TRUE(ws.tree().open_order.waiting.empty());
  }
}

// The one asked first but answering last takes the tab it waited in, before the other, which
// stays current: the tabs are in the order asked, and so is the current one.
// The only folder asked at the start, whose git does not answer: its tab stands at once, with its
// name and a spinner, and its × stops that open, leaving the start screen.
TEST(WorkspaceTest, AHungOpenThatIsTheOnlyOneHasItsTabAtOnceAndItsCloseStopsIt) {
  Workspace ws;
  ulvo_test::TempDir dir;
  fs::create_directories(dir / "stalled");
  const fs::path stalled = dir / "stalled";
  const fs::path probe_pid = stall_opens_of(ws, stalled);
  ws.patience = std::chrono::milliseconds(20);
  ws.open({stalled.string()});
  ASSERT_TRUE(ws.wait_until([&] { return fs::exists(probe_pid) && !ulvo_test::read_file(probe_pid).empty(); }));
  const pid_t probe = std::stoi(ulvo_test::read_file(probe_pid));
  ws.advance_ms(500);  // the entrance of what the body shows
  ASSERT_EQ(waiting_tabs(ws.tree()).size(), 1u);
  EXPECT_TRUE(ws.drawn(ulvo_gui::element_id("editor-tab-{}", waiting_tabs(ws.tree())[0].key)));
  EXPECT_TRUE(ws.w->accessible_named("stalled"));
  EXPECT_TRUE(ws.drawn("tree-launching"));
  EXPECT_FALSE(ws.drawn("tree-open-stop"));
  // Past two seconds it says which git run it waits for and for how long (kept as a render), with
  // a Stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ws.advance_ms(1500);
  EXPECT_TRUE(ws.drawn("tree-open-stop"));
  ws.w->save("tree-open-waiting-alone");
  ws.w->input.click(ElementId("close", 0));
  ws.advance_ms(100);
  EXPECT_TRUE(waiting_tabs(ws.tree()).empty());
  EXPECT_TRUE(ws.wait_until([&] { return !group_alive(probe); })) << "the probe's git was not stopped";
  EXPECT_TRUE(ws.tabs().empty());
  EXPECT_TRUE(ws.toasts().empty());
  EXPECT_TRUE(ws.drawn("tree-start"));
}

TEST(WorkspaceTest, AnOpenOfABatchThatAnswersLastTakesItsPlaceBeforeTheOthers) {
  Workspace ws;
  ulvo_test::TestRepo slow, quick;
  ulvo_test::write_fake_git(ws.dir / "git" / "git",
                            "if [ \"$1\" = rev-parse ] && [ \"$(pwd -P)\" = '" + real(slow.dir()).string() + "' ]; then\n"
                            "  sleep 3\n"
                            "fi\n"
                            "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  // The quick open's own reads go on past the check below, and a settle waits for each that
  // posts: the slow one answers seconds later so that the check still finds it waiting.
  ws.patience = std::chrono::milliseconds(20);
  ws.open({slow.dir().string(), quick.dir().string()});
  ASSERT_TRUE(ws.wait_until([&] {
    const auto& batches = ws.tree().open_order.waiting;
    return !batches.empty() && !batches.begin()->second.arrived.empty();
  }));
  EXPECT_TRUE(ws.tabs().empty()) << "an answer a moment early waits for the one asked before it";
  ws.advance_ms(kOpenOrderHold.count());
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(quick.dir())}));
  ASSERT_EQ(waiting_tabs(ws.tree()).size(), 1u);
  EXPECT_EQ(waiting_tabs(ws.tree())[0].before, std::optional<RepoId>(ws.current().id));
  ASSERT_TRUE(ws.wait_until([&] { return ws.tabs().size() == 2; }));
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(slow.dir()), real(quick.dir())}));
  EXPECT_EQ(ws.current().paths.work_tree, real(quick.dir()));
  EXPECT_TRUE(waiting_tabs(ws.tree()).empty());
}

TEST(WorkspaceTest, CloseByKeyAndMenuClosesTheCurrentTabUnlessItsJobsWait) {
  Workspace ws;
  ulvo_test::TestRepo a, b;
  ws.open({a.dir().string(), b.dir().string()});
  // A network job of the current repository runs, slowly.
  ws.slow("fetch", 30);
  ws.act([](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 2, job::RemoteJob{{"fetch"}}, cx); });
  ws.w->input.keystrokes("secondary-w");
  ws.settle();
  EXPECT_EQ(ws.tabs().size(), 2u);
  EXPECT_THAT(ws.toasts(), ElementsAre("Wait for this repository's changes to finish."));
  ws.act([](Ruvo& state, TreeContext& cx) { stop_remote_run(state, 2, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().queue->job_running; }));

  ws.w->input.keystrokes("secondary-w");
  ws.settle();
  EXPECT_EQ(ws.tabs(), (std::vector<fs::path>{real(a.dir())}));
  // Repository ▸ Close Repository.
  ASSERT_EQ(ws.app().menus().size(), 3u);
  EXPECT_EQ(ws.app().menus()[2].name, "Repository");
  ws.w->input.click(ElementId("title", 2));
  ws.w->harness.advance_ms(300);
  ws.w->save("tree-repository-menu");
  ws.w->input.click(ElementId("row", 1));
  ws.settle();
  EXPECT_TRUE(ws.tabs().empty());
  // With none current the key does nothing.
  ws.w->input.keystrokes("secondary-w");
  ws.settle();
  EXPECT_THAT(ws.toasts(), ElementsAre("Wait for this repository's changes to finish.", "Stopped"));
}

TEST(WorkspaceTest, TheRepositoryMenuListsItsItemsInEveryLocale) {
  Workspace ws;
  ws.open();
  const auto& menu = ws.app().menus()[2];
  std::vector<std::string> labels;
  for (const auto& item : menu.items) {
    if (const auto* action = std::get_if<ulvo_gui::MenuAction>(&item.kind)) labels.push_back(action->label);
    else labels.push_back("-");
  }
  EXPECT_THAT(labels, ElementsAre("Clone…", "Close Repository", "-", "Fetch", "Pull", "Push", "Force Push…", "-",
                                  "Show in Folder", "Clean Untracked Files…", "Choose Editor…"));
  for (std::string_view name : {"tree::Pull", "tree::Push", "tree::Fetch", "tree::Reveal", "tree::ForcePush",
                                "tree::ChooseEditor", "tree::OpenTerminal", "tree::CleanUntracked",
                                "tree::CloneRepository", "tree::CloseRepository"}) {
    EXPECT_TRUE(ws.app().actions().contains(name)) << name;
  }
  ulvo_ui::i18n::install_catalogs("zh-CN", ws.app());
  EXPECT_EQ(repository_menu(ws.app())[0].name, "仓库");
}

TEST(WorkspaceTest, QueuedJobsRunInOrderAndAFailureDropsTheRest) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    for (const char* name : {"one", "two", "three"}) work::enqueue_job(state, 1, asks::git_job({"tag", name}), cx);
  });
  const auto ran = ws.runs("");
  std::vector<std::string> tags;
  std::copy_if(ran.begin(), ran.end(), std::back_inserter(tags), [](const std::string& run) { return run.starts_with("tag"); });
  EXPECT_THAT(tags, ElementsAre("tag one", "tag two", "tag three"));
  // Every job's end refreshed the repository: a status read after each tag.
  EXPECT_EQ(std::count_if(ran.begin(), ran.end(), [](const std::string& run) { return run.starts_with("status"); }), 3);
  EXPECT_FALSE(ws.current().queue->job_running);

  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) {
    work::enqueue_job(state, 1, asks::git_job({"tag", "four"}), cx);
    work::enqueue_job(state, 1, asks::git_job({"tag", "one"}), cx);  // exists already: fails
    work::enqueue_job(state, 1, asks::git_job({"tag", "five"}), cx);
  });
  EXPECT_THAT(ws.runs("tag"), ElementsAre("tag four", "tag one"));
  EXPECT_TRUE(ws.current().queue->jobs.empty());
  ASSERT_TRUE(ws.tree().ask);
  const auto* failed = std::get_if<asks::Failed>(&*ws.tree().ask);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->title, "Git did not do it");
  EXPECT_THAT(failed->message, HasSubstr("already exists"));
  EXPECT_THAT(log.messages(kWorkLogTarget), ::testing::Contains("tree: Some(\"tag\") in " + real(repo.dir()).string()));
}

TEST(WorkspaceTest, ALockFileGivesTheLockDialogAndRetryRunsTheSameJob) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  repo.write("a.txt", "changed\n");
  ws.open({repo.dir().string()});
  ulvo_test::write_file(repo.dir() / ".git" / "index.lock", "");
  ws.act([](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, job::StageAllJob{}, cx); });
  ASSERT_TRUE(ws.tree().ask);
  const auto* locked = std::get_if<asks::Locked>(&*ws.tree().ask);
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->repo, 1u);
  EXPECT_THAT(locked->detail, HasSubstr("index.lock"));
  EXPECT_EQ(repo.git_line({"diff", "--cached", "--name-only"}), "");  // refused, nothing staged
  fs::remove(repo.dir() / ".git" / "index.lock");
  job::Job held = locked->job.job;
  ws.act([&](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, locked->repo, held, cx); });
  EXPECT_EQ(repo.git_line({"diff", "--cached", "--name-only"}), "a.txt");
}

// A lock met while a dialog stands (the identity form, here) leaves the form as it is and comes
// as an error toast whose Retry runs the job again; the identity's two keys go together, so when
// the first meets the lock, Retry writes both.
TEST(WorkspaceTest, ALockMetWhileADialogStandsIsAToastWhoseRetryRunsTheIdentitysBothKeys) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ulvo_test::write_file(repo.dir() / ".git" / "config.lock", "");
  ws.act([](Ruvo& state, TreeContext& cx) {
    work::enqueue_job(state, 1, job::IdentityJob{"user.name", "Ann"}, cx);
    work::enqueue_job(state, 1, job::IdentityJob{"user.email", "ann@example.org"}, cx);
    state.ask = asks::Ask(asks::Failed{"standing", "a dialog the user reads"});
  });
  ASSERT_TRUE(ws.tree().ask);
  EXPECT_EQ(std::get<asks::Failed>(*ws.tree().ask).title, "standing");
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], StartsWith("Another Git is at work: "));
  EXPECT_TRUE(ws.current().queue->jobs.empty());
  fs::remove(repo.dir() / ".git" / "config.lock");
  const auto& root = ws.main->root.read(ws.app());
  const auto& entry = root.toaster.read(ws.app()).entries.at(0);
  ASSERT_TRUE(entry.toast.action);
  EXPECT_EQ(entry.toast.action->label, "Retry");
  const auto press = entry.toast.action->on_press;
  (*press)(ws.w->window(), ws.app());
  ws.settle();
  EXPECT_EQ(repo.git_line({"config", "--local", "user.name"}), "Ann");
  EXPECT_EQ(repo.git_line({"config", "--local", "user.email"}), "ann@example.org");
}

TEST(WorkspaceTest, FailuresAreToldByKindInAnyLocaleOfTheUser) {
  for (const char* lang : {"C", "de_DE.UTF-8"}) {
    Workspace ws;
    ws.env.set("LANG", lang);
    ulvo_test::TestRepo repo;
    commit_conflicting_changes(repo, {.branch = "side"});
    ws.open({repo.dir().string()});
    ws.act([](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, asks::git_job({"merge", "side"}), cx); });
    EXPECT_THAT(ws.toasts(), ElementsAre("Stopped on conflicts. Resolve them, then continue.")) << lang;
    EXPECT_FALSE(ws.tree().ask) << lang;
    // A commit that fails is a dialog of its own, never the conflict toast.
    ws.act([](Ruvo& state, TreeContext& cx) {
      work::enqueue_job(state, 1, job::CommitJob{""}, cx);
    });
    ASSERT_TRUE(ws.tree().ask) << lang;
    ASSERT_TRUE(std::holds_alternative<asks::Failed>(*ws.tree().ask)) << lang;
    EXPECT_EQ(std::get<asks::Failed>(*ws.tree().ask).title, "The commit did not go in") << lang;
    // The same lock check in this locale, with no dialog standing (one that stands stays, and
    // the lock comes as a toast then).
    ws.act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
    ulvo_test::write_file(repo.dir() / ".git" / "index.lock", "");
    ws.act([](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, job::StageAllJob{}, cx); });
    ASSERT_TRUE(ws.tree().ask) << lang;
    EXPECT_TRUE(std::holds_alternative<asks::Locked>(*ws.tree().ask)) << lang;
  }
}

TEST(WorkspaceTest, TenRefreshesDuringOneReadGiveOneMoreRead) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    for (int i = 0; i < 11; ++i) refresh_repo(state, 1, cx);
    EXPECT_TRUE(find_repo(state, 1)->read_again);
  });
  EXPECT_EQ(ws.runs("status").size(), 2u);
  EXPECT_FALSE(ws.current().reading);
  EXPECT_FALSE(ws.current().read_again);
  // The interrupted operation was read after each status.
  EXPECT_TRUE(std::holds_alternative<std::optional<ops::OperationState>>(ws.current().operation));
}

TEST(WorkspaceTest, AFailedReadIsShownAndAClosedRepositorysReadIsDropped) {
  Workspace ws;
  auto repo = std::make_unique<ulvo_test::TestRepo>();
  ws.open({repo->dir().string()});
  const std::string path = real(repo->dir()).string();
  repo.reset();
  ulvo_test::LogCapture log;
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  ASSERT_TRUE(std::holds_alternative<ReadFailed>(ws.current().status));
  EXPECT_THAT(log.messages(kLogTarget), ::testing::Contains(StartsWith("tree: reading " + path + " failed: ")));
  ws.act([](Ruvo& state, TreeContext& cx) {
    refresh_repo(state, 1, cx);
    close_repo(state, 1, cx);
  });
  EXPECT_TRUE(ws.tabs().empty());
}

// A repository whose config includes a FIFO nobody writes: every git run there waits for ever.
struct HangingConfig {
  explicit HangingConfig(Workspace& ws) {
    repo.commit_file("a.txt", "a\n", "first");
    ws.open({repo.dir().string()});
    ws.w->harness.test_app().set_background_patience(std::chrono::milliseconds(20));
    EXPECT_EQ(::mkfifo((repo / ".git" / "hang").c_str(), 0600), 0);
    std::ofstream(repo / ".git" / "config", std::ios::app) << "[include]\n\tpath = hang\n";
  }
  ulvo_test::TestRepo repo;
};

// A status that git answers late is waited for, with no time limit: after two seconds the
// repository says which git run it waits for and for how long, while the state read before stays
// with its sidebar; the answer then replaces it.
TEST(WorkspaceTest, AReadThatGitAnswersLateIsWaitedForAndSaysWhichRunItWaitsFor) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ASSERT_TRUE(std::holds_alternative<status::WorkStatus>(ws.current().status));
  ws.w->harness.test_app().set_background_patience(std::chrono::milliseconds(20));
  repo.write("a.txt", "changed\n");
  ws.slow("status", 6);
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  // The banner comes two seconds after git status started, which a sanitized build on busy cores
  // reaches later than the refresh: it is awaited, well before the status answers.
  EXPECT_TRUE(ws.wait_until([&] {
    ws.advance_ms(250);
    return ws.drawn("tree-read") || !ws.current().reading;
  }));
  EXPECT_TRUE(ws.drawn("tree-read"));
  EXPECT_TRUE(shows_starting(ws, "Waiting for git status… ")) << "the run waited for and its seconds";
  EXPECT_TRUE(std::holds_alternative<status::WorkStatus>(ws.current().status)) << "the state read before stays";
  ws.w->save("tree-read-waiting");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().reading; }));
  const auto* read = std::get_if<status::WorkStatus>(&ws.current().status);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->entries.size(), 1u);
  EXPECT_TRUE(ws.toasts().empty());
  ws.advance_ms(1000);
  EXPECT_FALSE(ws.drawn("tree-read"));
}

// Stop ends a read that never answers (its whole process group): the tab stays as it was, with a
// notice that offers to read again; a first read that fails shows its page with a Refresh.
TEST(WorkspaceTest, StopEndsAReadThatNeverAnswersAndTheTabStaysAsItWas) {
  Workspace ws;
  HangingConfig hanging(ws);
  const fs::path folder = real(hanging.repo.dir());
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  ASSERT_TRUE(ws.wait_until([&] { return !ulvo_test::processes_in(folder).empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ws.advance_ms(2000);
  ASSERT_TRUE(ws.drawn("tree-read-stop"));
  ulvo_test::LogCapture log;
  ws.w->input.click("tree-read-stop");
  ASSERT_TRUE(ws.wait_until([&] { return !ws.current().reading; }));
  EXPECT_TRUE(std::holds_alternative<status::WorkStatus>(ws.current().status));
  ASSERT_EQ(ws.toasts().size(), 1u);
  EXPECT_THAT(ws.toasts()[0], StartsWith(folder.string() + " could not be read again: "));
  EXPECT_THAT(log.messages(), ::testing::Contains(StartsWith("tree: reading " + folder.string() + " failed: ")));
  // The reads that follow a refresh wait on the same configuration; closing ends them all.
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  EXPECT_TRUE(ws.wait_until([&] { return ulvo_test::processes_in(folder).empty(); }));

  // A repository whose first read is stopped has only that failure to show, with a way to read
  // again; once git answers, Refresh shows the state.
  Workspace second;
  ulvo_test::TestRepo other;
  other.commit_file("b.txt", "b\n", "first");
  second.patience = std::chrono::milliseconds(20);
  second.slow("status", 600);
  second.open({other.dir().string()});
  const fs::path other_folder = real(other.dir());
  ASSERT_TRUE(second.wait_until([&] { return git::oldest_read_in(other_folder).has_value(); }));
  git::stop_reads_in(other_folder);
  ASSERT_TRUE(second.wait_until([&] { return std::holds_alternative<ReadFailed>(second.current().status); }));
  second.advance_ms(500);
  ASSERT_TRUE(second.drawn("tree-read-again"));
  fs::remove(second.dir / "slow" / "status");
  second.w->input.click("tree-read-again");
  EXPECT_TRUE(second.wait_until([&] { return std::holds_alternative<status::WorkStatus>(second.current().status); }));
}

// The reads still waiting are stopped when their repository closes and when the program quits:
// no git is left waiting on the FIFO.
TEST(WorkspaceTest, ReadsThatNeverAnswerAreStoppedAtCloseAndAtQuit) {
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "close");
    Workspace ws;
    HangingConfig hanging(ws);
    const fs::path folder = real(hanging.repo.dir());
    ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
    ASSERT_TRUE(ws.wait_until([&] { return !ulvo_test::processes_in(folder).empty(); }));
    if (quit) {
      ws.app().quit();
    } else {
      ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
    }
    EXPECT_TRUE(ws.wait_until([&] { return ulvo_test::processes_in(folder).empty(); })) << "a git was left waiting";
  }
}

TEST(WorkspaceTest, AnOutsideCommitIsOneRefreshAfterItSettlesAndTheRefreshCausesNoOther) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  ws.let_events_arrive();
  ws.advance_ms(1000);
  ASSERT_TRUE(ws.current().watcher);
  (void)ws.runs("");

  repo.commit_file("b.txt", "b\n", "second");
  ws.let_events_arrive();
  ws.advance_ms(200);  // the settle counts from the first change, which came a little earlier
  ws.advance_ms(300);
  EXPECT_EQ(ws.runs("status").size(), 1u);
  // Quiet seconds after that refresh read nothing more: its own reads write nothing.
  for (int i = 0; i < 10; ++i) {
    ws.let_events_arrive();
    ws.advance_ms(500);
  }
  EXPECT_TRUE(ws.runs("status").empty());
}

TEST(WorkspaceTest, AJobsOwnWritesCostOneStatusReadNotTwo) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open({repo.dir().string()});
  repo.write("a.txt", "changed\n");
  ws.let_events_arrive();
  ws.advance_ms(1000);
  (void)ws.runs("");
  ws.act([](Ruvo& state, TreeContext& cx) { work::enqueue_job(state, 1, job::StageAllJob{}, cx); });
  ws.let_events_arrive();
  ws.advance_ms(1000);
  EXPECT_EQ(ws.runs("status").size(), 1u);
  EXPECT_EQ(repo.git_line({"diff", "--cached", "--name-only"}), "a.txt");
}

TEST(WorkspaceTest, AClosedRepositoryIsNoLongerFollowed) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  (void)ws.runs("");
  repo.write("a.txt", "new\n");
  ws.let_events_arrive();
  ws.advance_ms(1000);
  EXPECT_TRUE(ws.runs("").empty());
}

// A new folder tree (an archive unpacked, a package install) is walked on a thread of its own:
// while that walk is held, a status read still starts and ends, and the repository still closes;
// the UI thread waits for neither.
TEST(WorkspaceTest, AWalkOfNewFoldersThatIsHeldHoldsBackNoStatusReadAndNoClose) {
  struct Hold {
    std::promise<fs::path> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true}, outlasted{false};
  };
  auto hold = std::make_shared<Hold>();
  watch::set_walk_hook_for_tests([hold](const fs::path& folder) {
    if (!hold->first.exchange(false)) return;
    hold->entered.set_value(folder);
    // Long enough to see a wait for it, short enough not to hang the test if there is one.
    if (hold->released.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) hold->outlasted = true;
  });
  Workspace ws;
  ulvo_test::TestRepo repo;
  ws.open({repo.dir().string()});
  fs::create_directories(repo / "unpacked" / "deep");
  auto entered = hold->entered.get_future();
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(entered.get(), real(repo.dir()) / "unpacked");

  const std::uint64_t reads = ws.current().status_reads;
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  EXPECT_EQ(ws.current().status_reads, reads + 1);
  ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, 1, cx); });
  EXPECT_TRUE(ws.tabs().empty());
  EXPECT_FALSE(hold->outlasted) << "the UI thread waited for the walk";
  hold->release.set_value();
  watch::set_walk_hook_for_tests({});
}

}  // namespace
}  // namespace ulvo_tree::tree
