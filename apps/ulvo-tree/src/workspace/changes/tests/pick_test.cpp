// The shown change read and applied, and partial staging through the change pane, over real
// repositories: what `git diff --cached` shows after each pick is what was picked.
#include "apps/ulvo-tree/src/workspace/changes/pick.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/changes/staging.h"
#include "components/src/editor/state.h"
#include "tests/support/log_capture.h"

namespace ulvo_tree::tree {
namespace {

using diff::ChangeKind;
using testing::ChangePane;
using ulvo_components::editor::state::code_editor_set_text;
using ulvo_components::editor::state::CodeEditor;
using ::testing::Contains;
using ::testing::HasSubstr;
using ulvo_components::git::diff::DiffLineKind;
using ulvo_gui::Modifiers;
using ulvo_gui::MouseButton;

constexpr DiffLineKind kAdded = DiffLineKind::Added;
constexpr DiffLineKind kRemoved = DiffLineKind::Removed;

// Both ends are included; a `from` above `to` gives an empty string.
std::string numbered(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

// The +/- lines of a diff, without its headers and hunk headers.
std::vector<std::string> changed_lines(const std::string& diff) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < diff.size()) {
    std::size_t end = diff.find('\n', at);
    if (end == std::string::npos) end = diff.size();
    std::string line = diff.substr(at, end - at);
    // The file headers also start with + or -, so they are ruled out by their three signs. The
    // backslash line that marks a missing final newline is kept, so a test would notice a change
    // in it.
    if ((line.starts_with('+') && !line.starts_with("+++")) || (line.starts_with('-') && !line.starts_with("---")) ||
        line.starts_with('\\'))
      out.push_back(line);
    at = end + 1;
  }
  return out;
}

// Works on a real repository, so each test can compare what the pane says with what git finds in
// the index.
class Staging : public ChangePane {
 protected:
  // A committed file of twelve lines whose lines 3, 4 and 5 are rewritten in the work tree and
  // which gains a line after line 8.
  void edit_file() {
    repo.commit_file("f.txt", numbered(1, 12), "first");
    // Three unchanged lines lie between the rewrite and the added line, few enough for git to keep
    // both in one hunk. The range and hunk tests depend on that.
    repo.write("f.txt", numbered(1, 2) + "three\nfour\nfive\n" + numbered(6, 8) + "eight and a half\n" + numbered(9, 12));
    open(repo.dir());
    show("f.txt", ChangeKind::Unstaged);
  }
  std::string cached() { return repo.git({"diff", "--cached"}); }

  ulvo_test::TestRepo repo;
};

TEST_F(Staging, AClickAShiftClickAndTheLinesButtonStageExactlyThePickedLines) {
  edit_file();
  click(line("line 3", kRemoved));
  click(line("line 4", kRemoved), true);
  EXPECT_EQ(shown().picks.size(), 2u);
  ASSERT_TRUE(w->accessible_named("Stage 2 Lines"));
  click_named("Stage 2 Lines");
  EXPECT_EQ(changed_lines(cached()), (std::vector<std::string>{"-line 3", "-line 4"}));
  // The job's refresh brought another diff: the picks are gone.
  EXPECT_TRUE(shown().picks.empty());
  EXPECT_FALSE(w->accessible_named("Stage 2 Lines"));
}

TEST_F(Staging, AShiftRangeOverContextCountsOnlyItsChangedLines) {
  edit_file();
  // From the last added line of the rewrite down to the added line after line 8: context between.
  click(line("five", kAdded));
  click(line("eight and a half", kAdded), true);
  EXPECT_GT(shown().picks.size(), 2u);
  ASSERT_TRUE(w->accessible_named("Stage 2 Lines"));
  click_named("Stage 2 Lines");
  EXPECT_EQ(changed_lines(cached()), (std::vector<std::string>{"+five", "+eight and a half"}));
}

TEST_F(Staging, PicksToggleAndAShiftClickInAnotherHunkOnlyMovesTheAnchor) {
  repo.commit_file("f.txt", numbered(1, 30), "first");
  repo.write("f.txt", "one\n" + numbered(2, 4) + "five\n" + numbered(6, 25) + "twenty-six\n" + numbered(27, 30));
  open(repo.dir());
  show("f.txt", ChangeKind::Unstaged);
  click(line("line 1", kRemoved));
  click(line("line 5", kRemoved), true);
  const std::size_t range = shown().picks.size();
  EXPECT_EQ(range, 6u);  // line 1 removed, one added, lines 2 to 4, line 5 removed
  click(line("one", kAdded));
  // A plain click on a picked line takes it out, and still moves the anchor to that line in the
  // first hunk.
  EXPECT_EQ(shown().picks.size(), range - 1);
  click(line("twenty-six", kAdded), true);
  // The anchor is in the other hunk, so Shift picks just the clicked line: 5 picks become 6, not a
  // range.
  EXPECT_EQ(shown().picks.size(), range);
  ASSERT_TRUE(shown().anchor);
  EXPECT_EQ(ulvo_gui::element_id("line-{}-{}", shown().anchor->first, shown().anchor->second), line("twenty-six", kAdded));
}

TEST_F(Staging, StageHunkThenUnstageHunkOnTheStagedSideLeavesTheIndexAtHead) {
  edit_file();
  click(first_hunk());
  EXPECT_EQ(changed_lines(cached()),
            (std::vector<std::string>{"-line 3", "-line 4", "-line 5", "+three", "+four", "+five", "+eight and a half"}));
  show("f.txt", ChangeKind::Staged);
  ASSERT_TRUE(w->accessible_named("Unstage Hunk"));
  click(first_hunk());
  // The staged side applies the same patch in reverse, so the index is back at HEAD. The work tree
  // keeps the edits, because only the index was touched.
  EXPECT_EQ(cached(), "");
  EXPECT_EQ(repo.read("f.txt"), numbered(1, 2) + "three\nfour\nfive\n" + numbered(6, 8) + "eight and a half\n" + numbered(9, 12));
}

TEST_F(Staging, AFileEditedAfterPickingIsRefusedAndTheIndexStaysAsItWas) {
  edit_file();
  click(line("line 3", kRemoved));
  // Written without a refresh, so the pane still shows the old diff and the pick is staged against
  // an outdated snapshot.
  repo.write("f.txt", numbered(1, 12) + "edited elsewhere\n");
  click_named("Stage 1 Line");
  EXPECT_EQ(cached(), "");
  EXPECT_THAT(toasts(), Contains(HasSubstr("the file changed since it was shown; nothing was staged")));
  // The refresh after the failed job shows the new diff, and the picks are gone with the old one.
  EXPECT_TRUE(shown().picks.empty());
}

TEST_F(Staging, ALastLineWithoutANewlineAndAnAddedLineStageTogether) {
  repo.commit_file("f.txt", "a\nb", "first");
  repo.write("f.txt", "a\nb\nc\n");
  open(repo.dir());
  show("f.txt", ChangeKind::Unstaged);
  click(line("b", kRemoved));
  click(line("c", kAdded), true);
  // The final "b" gains a newline, so git reports it as removed and added again. With "c" that
  // makes three changed lines; the marker for the missing newline is not counted.
  click_named("Stage 3 Lines");
  EXPECT_EQ(repo.git({"show", ":f.txt"}), "a\nb\nc\n");
  EXPECT_EQ(repo.git({"diff"}), "");
}

TEST_F(Staging, ContextAloneQueuesNothingAndSaysSo) {
  edit_file();
  ulvo_test::LogCapture log;
  // Calls the staging function directly with picks that cover no changed line. `build_patch` then
  // has nothing to give, and the function returns before a job is queued.
  act([](Ruvo& state, TreeContext& cx) { pick::stage_picked_lines(state, {{1, 0}, {1, 1}}, cx); });
  EXPECT_THAT(log.messages(pick::kLogTarget), Contains("tree: no changed line was picked"));
  EXPECT_EQ(cached(), "");
}

TEST_F(Staging, ReloadingTheSameDiffKeepsPicksAndGapsAndAnotherDiffClearsThem) {
  edit_file();
  click(line("line 3", kRemoved));
  // Put in by hand, since the test is about whether the list survives a reload and not about how a
  // gap is opened.
  act([](Ruvo& state, TreeContext&) { state.shown->selected_change->expanded_gaps.push_back(0); });
  const auto raw_before = std::get<diff::TextDisplay>(*shown().view).raw;
  refresh();
  EXPECT_EQ(shown().picks.size(), 1u);
  EXPECT_EQ(shown().expanded_gaps, std::vector<std::size_t>{0});
  EXPECT_NE(std::get<diff::TextDisplay>(*shown().view).raw, raw_before);  // a new read, the same text

  repo.write("f.txt", numbered(1, 12) + "more\n");
  refresh();
  EXPECT_TRUE(shown().picks.empty());
  EXPECT_FALSE(shown().anchor);
  EXPECT_TRUE(shown().expanded_gaps.empty());
}

TEST_F(Staging, OnlyTheLatestReadIsAppliedWhateverOrderReadsEnd) {
  edit_file();
  // A real, successful read serves as the late one: if it were applied after all, the view would
  // be a text diff instead of the error.
  const auto first = pick::change_read_body(*git_program(tree()), repo.dir(), pick::find_shown_entry(tree())->entry,
                                            ChangeKind::Unstaged, diff::WhitespaceMode::Exact, true);
  act([&](Ruvo& state, TreeContext& cx) {
    state.shown->selected_change->read_number = 7;
    // Read 7 ends before read 6. The view is replaced by the first call, and the second must leave
    // it alone because its number no longer matches.
    pick::finish_change_view(state, 7, ReadResult<pick::LoadedChange>(std::string("the later read")), cx);
    pick::finish_change_view(state, 6, first, cx);
  });
  ASSERT_TRUE(shown().view);
  ASSERT_TRUE(std::holds_alternative<Unreadable>(*shown().view));
  EXPECT_EQ(std::get<Unreadable>(*shown().view).error, "the later read");
}

class Conflicts : public ChangePane {
 protected:
  void conflict() {
    stop_a_merge(repo, {.file = "c.txt"});
    open(repo.dir());
    show("c.txt", ChangeKind::Conflicted);
  }
  std::string editor_text() { return tree().result_editor.read(app()).text.text(); }
  // Replaces the whole editor text, standing in for the user's edits. The merge's `loaded_text`
  // stays as it was, and that difference is what marks the result as unsaved.
  void type(std::string text) {
    act([&](Ruvo& state, TreeContext& cx) {
      state.result_editor.update(cx.app(), [&](CodeEditor& editor, ulvo_gui::Context<CodeEditor>& ecx) {
        code_editor_set_text(editor, text, ecx);
      });
    });
  }

  ulvo_test::TestRepo repo;
};

TEST_F(Conflicts, ARewrittenConflictKeepsTheUnsavedResultWithAToastUntilTheResultIsBackToWhatWasLoaded) {
  conflict();
  ASSERT_TRUE(tree().shown->merge);
  const std::string loaded = tree().shown->merge->loaded_text;
  EXPECT_EQ(editor_text(), loaded);
  // The conflict view takes the pane.
  EXPECT_TRUE(drawn("tree-merge-done"));

  // An unchanged conflict read again changes nothing.
  refresh();
  EXPECT_TRUE(toasts().empty());

  type("my result\n");
  repo.write("c.txt", loaded + "written by another program\n");
  refresh();
  EXPECT_EQ(editor_text(), "my result\n");
  // The refused read must not touch `loaded_text` either: it is the baseline for the next check,
  // and a new one would make "my result" be compared with a text never shown.
  EXPECT_EQ(tree().shown->merge->loaded_text, loaded);
  EXPECT_THAT(toasts(), Contains("The file changed on disk; your unsaved result is kept."));

  // With the editor back at the loaded text there are no edits to lose, so the next refresh may
  // take the file from disk.
  type(loaded);
  refresh();
  EXPECT_EQ(tree().shown->merge->loaded_text, loaded + "written by another program\n");
  EXPECT_EQ(editor_text(), loaded + "written by another program\n");
}

}  // namespace
}  // namespace ulvo_tree::tree
