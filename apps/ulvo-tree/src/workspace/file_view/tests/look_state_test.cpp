// The file view's state over real repositories: a file's history across a rename with the picked
// commit's change, its blame with the commits' ages, and the reads that come back too late (another
// kind opened, another entry picked, the view closed), which change nothing.
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ulvo_components::git::diff::DiffLineKind;
using ulvo_components::git::diff::DiffHunk;

// Null when the view is closed as well as when it shows a blame, so a test that needs to tell
// these apart checks `look` itself.
const FileLog* file_log(const Ruvo& tree) { return tree.file_view->look ? std::get_if<FileLog>(&tree.file_view->look->shown) : nullptr; }
const FileBlame* file_blame(const Ruvo& tree) { return tree.file_view->look ? std::get_if<FileBlame>(&tree.file_view->look->shown) : nullptr; }

const std::vector<hist::FileLogEntry>* entries_of(const Ruvo& tree) {
  const FileLog* log = file_log(tree);
  // Null also while the log is being read or after it failed; asserting on it therefore proves
  // that the read has ended well.
  return log ? std::get_if<std::vector<hist::FileLogEntry>>(&log->log) : nullptr;
}

// The picked change's text diff, or nothing.
const diff::TextDisplay* picked_text(const Ruvo& tree) {
  const FileLog* log = file_log(tree);
  // A picked change that is `Unreadable` or not a text diff gives null too, just like one still
  // being read.
  return log && log->picked ? std::get_if<diff::TextDisplay>(&*log->picked) : nullptr;
}

// The added and removed lines of a text diff as "+text" and "−text".
std::vector<std::string> changed_lines(const diff::TextDisplay& text) {
  std::vector<std::string> out;
  for (const auto& block : *text.blocks) {
    const auto* hunk = std::get_if<DiffHunk>(&block);
    // A block that is not a hunk leaves `hunk` null, and the loop condition then skips it.
    for (std::size_t l = 0; hunk && l < hunk->lines.size(); ++l) {
      const auto& line = hunk->lines[l];
      if (line.kind == DiffLineKind::Added) out.push_back("+" + std::string(line.text));
      if (line.kind == DiffLineKind::Removed) out.push_back("-" + std::string(line.text));
    }
  }
  return out;
}

// A file's six versions, "v1" to "v6", one commit each; the history lists v6 first.
void six_versions(const ulvo_test::TestRepo& repo) {
  // Entry i of the loaded history is therefore version 6 - i: entry 0 is version 6 and entry 5 is
  // version 1.
  for (int v = 1; v <= 6; ++v) repo.commit_file("f.txt", "v" + std::to_string(v) + "\n", "version " + std::to_string(v));
}

TEST(FileViewState, AMovedFilesHistoryCrossesTheRenameAndItsEntriesReadWithTheirKind) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  // Five lines move unchanged in a commit of their own, so git sees a plain rename, and the sixth
  // line comes in a later commit.
  repo.commit_file("old.txt", "one\ntwo\nthree\nfour\nfive\n", "add old");
  repo.git({"mv", "old.txt", "new.txt"});
  repo.commit_all("move it");
  repo.commit_file("new.txt", "one\ntwo\nthree\nfour\nfive\nsix\n", "grow it");
  ws.open({repo.dir().string()});
  ulvo_test::LogCapture log;

  // `act` lets the background read finish before it returns, which is why the entries can be
  // checked right after it.
  ws.act([](Ruvo& state, TreeContext& cx) { load_file_log(state, "new.txt", cx); });
  ASSERT_TRUE(entries_of(ws.tree()));
  const auto& entries = *entries_of(ws.tree());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].entry.subject, "move it");
  EXPECT_EQ(entries[1].old_path, std::optional<std::string>("old.txt"));
  // From the rename backwards the entry carries the file's name of that time, which the later pick
  // of this entry needs to find the file in its commit.
  EXPECT_EQ(entries[2].path, "old.txt");
  EXPECT_THAT(log.messages(look::kLogTarget), Contains("tree: file history of new.txt"));
  // The rows are made once, with the list's texts.
  const auto& rows = *file_log(ws.tree())->rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].commit.subject, "grow it");
  EXPECT_EQ(rows[0].commit.hash, entries[0].entry.oid);
  // The last commit added the line "six" and removed nothing, hence 1 and 0.
  EXPECT_EQ(rows[0].stat, (std::optional<std::pair<std::uint64_t, std::uint64_t>>({1, 0})));
  // Compares the length alone, 16 characters, so the test does not depend on the moment the commit
  // was made.
  EXPECT_EQ(rows[0].commit.date.view().size(), std::string_view("2024-03-05 14:07").size());

  // Forgets the git runs of the history read, so that the check of runs below sees those of the
  // pick.
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 1, cx); });
  EXPECT_EQ(file_log(ws.tree())->selected, std::optional<std::size_t>(1));
  ASSERT_TRUE(picked_text(ws.tree()));
  EXPECT_THAT(picked_text(ws.tree())->parsed->headers, Contains("rename from old.txt"));
  EXPECT_THAT(picked_text(ws.tree())->parsed->headers, Contains("rename to new.txt"));
  // A single diff run names both paths. Limited to the new name, git could not pair the two sides
  // and would show the file as added instead of renamed.
  EXPECT_THAT(ws.runs("-c diff.suppressBlankEmpty=false diff"),
              ElementsAre(::testing::EndsWith("-- new.txt old.txt")));

  // The commit that added the file (under its old name) diffs as all added.
  ws.act([](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 2, cx); });
  ASSERT_TRUE(picked_text(ws.tree()));
  // Five added lines and no removed ones: the diff has no old side to compare with, and the header
  // below confirms a new file.
  EXPECT_THAT(changed_lines(*picked_text(ws.tree())), ElementsAre("+one", "+two", "+three", "+four", "+five"));
  EXPECT_THAT(picked_text(ws.tree())->parsed->headers, Contains(::testing::StartsWith("new file mode")));
}

TEST(FileViewState, BlameOpenedWhileTheHistoryIsReadDropsTheHistory) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  six_versions(repo);
  ws.open({repo.dir().string()});

  // Updating the tree directly does not wait for the read, so the history is still being read when
  // the blame opens.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { load_file_log(state, "f.txt", cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { look::load_blame(state, "f.txt", cx); });
  ASSERT_TRUE(file_blame(ws.tree()));
  // The history took number 1 and the blame 2. The view and the counter agree because nothing was
  // opened after the blame.
  EXPECT_EQ(ws.tree().file_view->look->request, 2u);
  EXPECT_EQ(ws.tree().file_view->look_request, 2u);
  const auto* view = std::get_if<ulvo_components::git::blame::BlameView>(&file_blame(ws.tree())->blame);
  ASSERT_TRUE(view);
  // The blame's element id carries the repository's id, which is 1 for the one repository opened
  // here.
  EXPECT_EQ(view->id(), ulvo_gui::ElementId("tree-blame", 1));
  // The file's single line was last written by version 6, so the five older commits own no line
  // and get no annotation.
  ASSERT_EQ(view->lines().annotations.size(), 1u);
  EXPECT_EQ(view->lines().annotations[0].summary, "version 6");
  EXPECT_EQ(view->lines().line(0), "v6");
}

TEST(FileViewState, OfTwoQuickPicksOnlyTheLastOnesChangeIsStored) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  six_versions(repo);
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { load_file_log(state, "f.txt", cx); });
  ASSERT_TRUE(entries_of(ws.tree()));
  // The first pick's read is still out when the second starts; whichever ends first, only the
  // second one's change may land.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 3, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 5, cx); });
  // Both picks belong to the same view and share its request number; the selected index is what
  // separates them.
  EXPECT_EQ(file_log(ws.tree())->selected, std::optional<std::size_t>(5));
  ASSERT_TRUE(picked_text(ws.tree()));
  // Entry 5 is the oldest: version 1, which added the file.
  EXPECT_THAT(changed_lines(*picked_text(ws.tree())), ElementsAre("+v1"));
}

TEST(FileViewState, AViewClosedOrReplacedDuringItsReadsStaysAsItIs) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  six_versions(repo);
  ws.open({repo.dir().string()});

  // Each round starts a read without waiting and then closes the view inside `act`, so the result
  // arrives when there is no view to take it.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { load_file_log(state, "f.txt", cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { look::close_file_view(state, cx); });
  EXPECT_FALSE(ws.tree().file_view->look);

  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { look::load_blame(state, "f.txt", cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { look::close_file_view(state, cx); });
  EXPECT_FALSE(ws.tree().file_view->look);

  // A picked entry's change that lands after the view was closed.
  ws.act([](Ruvo& state, TreeContext& cx) { load_file_log(state, "f.txt", cx); });
  // The history has to be loaded first, since a pick without entries would start no read and the
  // round would prove nothing.
  ws.main->tree.update(ws.app(), [](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 0, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { look::close_file_view(state, cx); });
  EXPECT_FALSE(ws.tree().file_view->look);
  // A dropped result is not reported either: no toast appears for any of the three reads.
  EXPECT_THAT(ws.toasts(), IsEmpty());
}

TEST(FileViewState, FailedReadsKeepTheirTextAndAFailedPickShowsInTheDiffArea) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  six_versions(repo);
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { look::load_blame(state, "missing.txt", cx); });
  // A failed read keeps the view open and stores the error in it, so the blame is still there to
  // be asked for its text.
  const auto* failed = std::get_if<ReadFailed>(&file_blame(ws.tree())->blame);
  ASSERT_TRUE(failed);
  EXPECT_THAT(failed->error, ::testing::HasSubstr("missing.txt"));

  ws.act([](Ruvo& state, TreeContext& cx) { load_file_log(state, "f.txt", cx); });
  // Git is replaced after the history has loaded, so the entries are good and the pick's read is
  // the one that fails.
  ulvo_test::write_fake_git(ws.dir / "git" / "git", "echo 'no repository here' >&2\nexit 128\n");
  ws.act([](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 0, cx); });
  const FileLog* log = file_log(ws.tree());
  ASSERT_TRUE(log && log->picked);
  // The failure is stored as the picked change itself; the log and its entries are not touched by
  // it.
  const auto* unread = std::get_if<Unreadable>(&*log->picked);
  ASSERT_TRUE(unread);
  EXPECT_THAT(unread->error, ::testing::HasSubstr("no repository here"));
}

TEST(FileViewState, WithoutGitEveryLoadAndPickIsRefusedAndTheViewStaysAlone) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  six_versions(repo);
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { load_file_log(state, "f.txt", cx); });
  ASSERT_TRUE(entries_of(ws.tree()));
  // Puts the text alternative into `git`, the state that `refuse_without_git` looks for, while the
  // loaded history stays open.
  ws.act([](Ruvo& state, TreeContext&) { state.git = std::string("no git here"); });

  ws.act([](Ruvo& state, TreeContext& cx) { look::load_blame(state, "f.txt", cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { load_file_log(state, "other.txt", cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { look::select_file_log_entry(state, 0, cx); });
  // One toast for each of the three refused calls, each with the text set above.
  EXPECT_THAT(ws.toasts(), ElementsAre("Git is not available: no git here", "Git is not available: no git here",
                                       "Git is not available: no git here"));
  ASSERT_TRUE(file_log(ws.tree()));
  EXPECT_EQ(ws.tree().file_view->look->path, "f.txt");
  // The refusal comes before the counter is raised and before a new view is made, so path and
  // number are those of the first load.
  EXPECT_EQ(ws.tree().file_view->look->request, 1u);
  // The pick is refused before it marks the entry, so no entry is left selected without a read
  // behind it.
  EXPECT_FALSE(file_log(ws.tree())->selected);
}

// blame_age_range: the file's newest commit is 0, its oldest 1, uncommitted lines 0 with the given
// author text; a span under two seconds counts as one.
struct AgeCase {
  // Printed when a check fails, to tell which row of the table it was.
  const char* name;
  std::vector<blame::BlameCommit> commits;
  // One expected age per commit, in the order of `commits`.
  std::vector<float> ages;
};

TEST(BlameAgeRange, AgesRunFromTheNewestToTheOldestCommit) {
  // Forty zeros, the id that git's blame gives to lines not committed yet.
  const std::string zeros(40, '0');
  const std::vector<AgeCase> cases{
      {"three commits", {{"a", "A", "s", 1000}, {"b", "B", "s", 1500}, {"c", "C", "s", 2000}}, {1.0f, 0.5f, 0.0f}},
      {"one commit", {{"a", "A", "s", 1000}}, {0.0f}},
      {"a second apart", {{"a", "A", "s", 1000}, {"b", "B", "s", 1001}}, {1.0f, 0.0f}},
      {"uncommitted beside", {{zeros, "Not Committed Yet", "", 5000}, {"a", "A", "s", 100}, {"b", "B", "s", 300}},
       {0.0f, 1.0f, 0.0f}},
      {"only uncommitted", {{zeros, "Not Committed Yet", "", 5000}}, {0.0f}},
  };
  for (const auto& c : cases) {
    const auto rows = look::blame_age_range(c.commits, "Not committed yet");
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(rows.size(), c.ages.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_FLOAT_EQ(rows[i].age, c.ages[i]) << c.name << " row " << i;
      // Rows keep the order of the commits, uncommitted ones included; the owners of the blame's
      // lines depend on it.
      EXPECT_EQ(rows[i].commit, c.commits[i].oid) << c.name;
    }
  }
  // The case with uncommitted lines beside two commits. The author text passed in differs from
  // git's own in its capitals, so the check shows which of the two was used.
  const auto rows = look::blame_age_range(cases[3].commits, "Not committed yet");
  EXPECT_EQ(rows[0].author, "Not committed yet");
  EXPECT_EQ(rows[0].date, "");
  EXPECT_EQ(rows[0].summary, "");
  EXPECT_EQ(rows[1].author, "A");
  EXPECT_EQ(rows[1].summary, "s");
  // Formatted by the same function as the row, so the expected text follows whatever format that
  // function gives.
  EXPECT_EQ(rows[1].date, tree::format_commit_date(100));
}

// The change pane's File History and Blame buttons open the file view of the shown file.
class FileViewButtons : public testing::ChangePane {
 protected:
  ulvo_test::TestRepo repo;
};

TEST_F(FileViewButtons, TheChangePaneOpensTheShownFilesHistoryOrBlameButNotForAnUntrackedFile) {
  repo.commit_file("f.txt", "1\n", "first");
  // Changes the tracked file without a commit, which gives the pane an unstaged change to show and
  // leaves the history at one entry.
  repo.write("f.txt", "2\n");
  repo.write("new.txt", "new\n");
  open(repo.dir());
  show("f.txt", diff::ChangeKind::Unstaged);
  click(ulvo_gui::ElementId("tree-file-log"));
  ASSERT_TRUE(entries_of(tree()));
  EXPECT_EQ(tree().file_view->look->path, "f.txt");
  EXPECT_EQ(entries_of(tree())->size(), 1u);
  // Replaces the history opened by the click before; the same view now holds the other kind.
  click(ulvo_gui::ElementId("tree-blame"));
  ASSERT_TRUE(file_blame(tree()));
  EXPECT_TRUE(std::holds_alternative<ulvo_components::git::blame::BlameView>(file_blame(tree())->blame));

  show("new.txt", diff::ChangeKind::Untracked);
  // An untracked file has no commits to list or blame, and its pane draws neither button.
  EXPECT_FALSE(drawn(ulvo_gui::ElementId("tree-file-log")));
  EXPECT_FALSE(drawn(ulvo_gui::ElementId("tree-blame")));
}

}  // namespace
}  // namespace ulvo_tree::tree
