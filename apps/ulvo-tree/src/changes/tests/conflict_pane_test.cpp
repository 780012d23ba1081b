// The conflict view over real merges and rebases: taking sides per conflict in the result, the
// refusals, saving and marking resolved; the whole-file conflicts with their buttons; the side
// labels of the operation in progress.
#include "apps/ulvo-tree/src/changes/conflict_pane.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/merge_records.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "components/src/editor/cursor.h"
#include "components/src/editor/edit.h"
#include "components/src/git/merging.h"

namespace ulvo_tree::tree {
namespace {

using conflict_pane::ConflictChoice;
using diff::ChangeKind;
using testing::ChangePane;
using ulvo_components::editor::state::CodeEditor;
using ulvo_gui::element_id;

// Six lines apart, git keeps the three changes as three conflicts.
constexpr const char* kKeep = "keep a\nkeep b\nkeep c\nkeep d\nkeep e\nkeep f\n";

std::string sides(const std::string& word) {
  const std::string tail = word.empty() ? "" : " " + word;
  return "one" + tail + "\n" + kKeep + "two" + tail + "\n" + kKeep + "three" + tail + "\n";
}
const std::string kBase = sides("");

class ConflictView : public ChangePane {
 protected:
  // main and topic change the same three lines; topic is merged into main.
  void merge_three_conflicts() {
    stop_a_merge(repo, {.base = kBase, .ours = sides("ours"), .theirs = sides("theirs")});
    open(repo.dir());
    show("f.txt", ChangeKind::Conflicted);
  }
  std::string result() { return tree().result_editor.read(app()).text.text(); }
  void set_result(std::string text) {
    act([&](Ruvo& state, TreeContext& cx) {
      state.result_editor.update(cx.app(), [&](CodeEditor& editor, ulvo_gui::Context<CodeEditor>& ecx) {
        ulvo_components::editor::state::code_editor_set_text(editor, text, ecx);
      });
    });
  }
  void take(std::size_t index, ConflictChoice choice) {
    act([&](Ruvo& state, TreeContext& cx) { conflict_pane::take_conflict_side(state, index, choice, cx); });
  }
  std::size_t blocks() { return ulvo_components::git::merging::find_conflicts(result(), 7).size(); }
  bool toasted(std::string_view text) {
    for (const auto& toast : toasts())
      if (toast == text) return true;
    return false;
  }

  // A click on the file's row in the changes list (or its Open file button).
  void open_row(const std::string& path, ChangeSection section) {
    act([&](Ruvo& state, TreeContext& cx) { change_action(state, path, section, ChangeAction::Open, cx); });
  }
  std::vector<std::uint8_t> choices() { return tree().shown->merge ? tree().shown->merge->choices : std::vector<std::uint8_t>{}; }
  // The standing confirmation's Go: its held job, with what follows it, goes to its repository.
  void press_go() {
    const asks::Confirm held = std::get<asks::Confirm>(*tree().ask);
    act([&](Ruvo& state, TreeContext& cx) {
      state.ask.reset();
      work::enqueue_job(state, held.repo, held.job, cx, held.after);
    });
  }

  ulvo_test::TestRepo repo;
};

// A line typed with Return, a Tab and a paste into the merge result of a file with CRLF endings,
// with tab indentation or named as a makefile end and indent as the file's other lines do; a file
// of LF lines and space indentation keeps them. The saved file holds no ending or indent of
// another kind.
TEST_F(ConflictView, WhatIsTypedIntoTheResultEndsAndIndentsAsTheFileDoes) {
  struct Case {
    const char* file;
    std::string base, ours, theirs;
    std::string typed_line;  // what Return after the first line, Tab and a paste of "x\ny" add
  };
  const std::vector<Case> cases{
      {"crlf.c", "int a;\r\nbase\r\n", "int a;\r\nours\r\n", "int a;\r\ntheirs\r\n", "\r\n    x\r\ny"},
      {"tabs.c", "f() {\n\tbase;\n}\n", "f() {\n\tours;\n}\n", "f() {\n\ttheirs;\n}\n", "\n\t\tx\ny"},
      {"Makefile", "all:\n    base\n", "all:\n    ours\n", "all:\n    theirs\n", "\n\t\tx\ny"},
      {"sub/rules.mk", "all:\n    base\n", "all:\n    ours\n", "all:\n    theirs\n", "\n\t\tx\ny"},
      {"lf.py", "def f():\n    base\n", "def f():\n    ours\n", "def f():\n    theirs\n", "\n        x\ny"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.file);
    ulvo_test::TestRepo merged;
    stop_a_merge(merged, {.file = one.file, .base = one.base, .ours = one.ours, .theirs = one.theirs});
    if (!w) open(merged.dir());
    else act([&](Ruvo& state, TreeContext& cx) { open_folder(state, merged.dir(), cx); });
    show(one.file, ChangeKind::Conflicted);
    ASSERT_TRUE(tree().shown->merge);
    take(0, ConflictChoice::Theirs);
    const std::string taken = result();
    const std::size_t first_end = taken.find(one.theirs.find("\r\n") != std::string::npos ? "\r\n" : "\n");
    act([&](Ruvo& state, TreeContext& cx) {
      state.result_editor.update(cx.app(), [&](CodeEditor& editor, ulvo_gui::Context<CodeEditor>& ecx) {
        namespace edit = ulvo_components::editor::edit;
        ulvo_components::editor::state::set_cursors(editor, {ulvo_components::editor::cursor::cursor_at(first_end)}, ecx);
        edit::insert_newline(editor, ecx);
        edit::indent_or_accept_ghost(editor, ecx);
        edit::paste_text(editor, "x\ny", ecx);
      });
    });
    EXPECT_EQ(result(), taken.substr(0, first_end) + one.typed_line + taken.substr(first_end));
    click("tree-merge-save");
    EXPECT_EQ(merged.read(one.file), taken.substr(0, first_end) + one.typed_line + taken.substr(first_end));
  }
}

TEST(ResultTextForm, TheLineBreakAndIndentOfTheFileAsMostOfItsLinesHaveThem) {
  struct Case {
    const char* path;
    std::string text;
    pick::TextForm form;
  };
  const std::vector<Case> cases{
      {"a.txt", "", {"\n", false}},
      {"a.txt", "one\r\ntwo\r\nthree\n", {"\r\n", false}},
      {"a.txt", "one\r\ntwo\nthree\n", {"\n", false}},
      {"a.c", "\tx\n\ty\n  z\n", {"\n", true}},
      {"a.c", "\tx\n  y\n  z\n", {"\n", false}},
      {"Makefile", "all:\n    x\n", {"\n", true}},
      {"build/GNUmakefile", "", {"\n", true}},
      {"x/y.mk", "a\r\n", {"\r\n", true}},
      {"Makefile.txt", "", {"\n", false}},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.path + (" " + one.text));
    EXPECT_EQ(pick::text_form(one.path, one.text), one.form);
  }
}

TEST_F(ConflictView, TakingSidesSavingAndMarkingResolvedEndTheConflict) {
  merge_three_conflicts();
  ASSERT_TRUE(tree().shown->merge);
  EXPECT_EQ(tree().shown->merge->choices, (std::vector<std::uint8_t>{3, 3, 3}));
  EXPECT_TRUE(drawn("tree-merge-save"));
  EXPECT_TRUE(drawn("tree-merge-done"));
  EXPECT_TRUE(drawn("tree-merge-ours"));
  EXPECT_TRUE(drawn("tree-merge-theirs"));
  EXPECT_FALSE(drawn("tree-merge-delete"));
  w->save("conflict_merge_view");

  click(element_id("take-{}-{}", 1, "Theirs"));
  click(element_id("take-{}-{}", 0, "Ours"));
  EXPECT_EQ(tree().shown->merge->choices, (std::vector<std::uint8_t>{0, 1, 3}));
  EXPECT_EQ(blocks(), 1u);
  EXPECT_THAT(result(), ::testing::StartsWith("one ours\n" + std::string(kKeep) + "two theirs\n" + kKeep));
  w->save("conflict_merge_view_taken");

  const std::string before = result();
  take(1, ConflictChoice::Ours);
  EXPECT_TRUE(toasted("This conflict is settled; change it in the result."));
  EXPECT_EQ(result(), before);

  click("tree-merge-done");
  EXPECT_TRUE(toasted("Save the result first."));
  EXPECT_FALSE(tree().ask);

  click("tree-merge-save");
  EXPECT_EQ(repo.read("f.txt"), before);
  // The saved file was read again: its one block is the conflict now, not yet taken.
  ASSERT_TRUE(tree().shown->merge);
  EXPECT_EQ(tree().shown->merge->choices, (std::vector<std::uint8_t>{3}));

  // Markers left: marking resolved asks first.
  click("tree-merge-done");
  ASSERT_TRUE(tree().ask);
  const auto* confirm = std::get_if<asks::Confirm>(&*tree().ask);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Mark f.txt resolved?");
  EXPECT_EQ(confirm->message, "f.txt still has conflict markers.");
  EXPECT_EQ(confirm->go, "Mark Resolved");
  EXPECT_EQ(std::get<job::GitJob>(confirm->job).args, (std::vector<std::string>{"add", "--", "f.txt"}));
  act([](Ruvo& state, TreeContext& cx) { asks::dismiss_ask(state, cx); });

  // A marker line deleted by hand: the blocks no longer match the choices.
  std::string edited = before;
  edited.erase(edited.find("=======\n"), 8);
  set_result(edited);
  take(0, ConflictChoice::Ours);
  EXPECT_TRUE(toasted("The result was edited by hand; settle the rest in the result."));
  EXPECT_EQ(result(), edited);

  set_result(before);
  take(0, ConflictChoice::Ours);
  EXPECT_EQ(blocks(), 0u);
  const std::string resolved = result();
  click("tree-merge-save");
  EXPECT_EQ(repo.read("f.txt"), resolved);
  (void)runs("");
  click("tree-merge-done");
  EXPECT_EQ(runs("add -- f.txt").size(), 1u);
  EXPECT_EQ(repo.git({"ls-files", "-u"}), "");
  EXPECT_THAT(repo.git({"diff", "--cached"}), ::testing::HasSubstr("+two theirs"));
  EXPECT_FALSE(tree().shown->selected_change);
}

TEST_F(ConflictView, WholeFileConflictsOfferTheirSidesAndUseIncomingChecksItOut) {
  repo.commit_file("f.txt", kBase, "base");
  repo.branch("topic");
  repo.git({"rm", "-q", "f.txt"});
  repo.commit_all("delete on main");
  repo.checkout("topic");
  repo.commit_file("f.txt", sides("theirs"), "change on topic");
  repo.checkout("main");
  EXPECT_FALSE(repo.merge("topic"));
  open(repo.dir());
  show("f.txt", ChangeKind::Conflicted);
  const auto* gone = w->accessible_named("The current side removed this file");
  ASSERT_TRUE(gone);
  EXPECT_TRUE(drawn("tree-merge-done"));
  EXPECT_TRUE(drawn("tree-merge-theirs"));
  EXPECT_TRUE(drawn("tree-merge-delete"));
  EXPECT_FALSE(drawn("tree-merge-ours"));
  EXPECT_FALSE(drawn("tree-merge-save"));
  w->save("conflict_whole_file");

  // Resolve as Deleted asks, in place of whatever dialog stands.
  act([](Ruvo& state, TreeContext&) { state.ask = asks::Failed{"Earlier", "dialog"}; });
  click("tree-merge-delete");
  ASSERT_TRUE(tree().ask);
  const auto* confirm = std::get_if<asks::Confirm>(&*tree().ask);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Resolve f.txt as deleted?");
  EXPECT_EQ(confirm->message, "f.txt is removed from the work tree and the index.");
  EXPECT_EQ(confirm->go, "Delete");
  EXPECT_EQ(std::get<job::GitJob>(confirm->job).args, (std::vector<std::string>{"rm", "--", "f.txt"}));

  (void)runs("");
  click("tree-merge-theirs");
  EXPECT_EQ(runs("checkout --theirs -- f.txt").size(), 1u);
  EXPECT_EQ(repo.read("f.txt"), sides("theirs"));
}

TEST_F(ConflictView, AFileDeletedByTheIncomingSideOffersOnlyOurs) {
  repo.commit_file("f.txt", kBase, "base");
  repo.branch("topic");
  repo.commit_file("f.txt", sides("ours"), "change on main");
  repo.checkout("topic");
  repo.git({"rm", "-q", "f.txt"});
  repo.commit_all("delete on topic");
  repo.checkout("main");
  EXPECT_FALSE(repo.merge("topic"));
  open(repo.dir());
  show("f.txt", ChangeKind::Conflicted);
  EXPECT_TRUE(w->accessible_named("The incoming side removed this file"));
  EXPECT_TRUE(drawn("tree-merge-done"));
  EXPECT_TRUE(drawn("tree-merge-ours"));
  EXPECT_FALSE(drawn("tree-merge-theirs"));
  EXPECT_FALSE(drawn("tree-merge-delete"));
  // Without merged text the result is empty, so Mark Resolved stages at once.
  (void)runs("");
  click("tree-merge-done");
  EXPECT_EQ(runs("add -- f.txt").size(), 1u);
}

TEST_F(ConflictView, SideLabelsFollowTheOperationInProgress) {
  repo.commit_file("f.txt", kBase, "base");
  repo.branch("topic");
  repo.commit_file("f.txt", sides("ours"), "ours");
  repo.checkout("topic");
  repo.commit_file("f.txt", sides("theirs"), "theirs");
  EXPECT_NE(repo.git_result({"rebase", "main"}).exit_code, 0);
  open(repo.dir());
  show("f.txt", ChangeKind::Conflicted);
  const OpenRepo* open_repo = find_repo(tree(), *tree().current);
  ASSERT_TRUE(open_repo);
  const auto* operation = std::get_if<std::optional<ops::OperationState>>(&open_repo->operation);
  ASSERT_TRUE(operation && *operation);
  const auto [ours, theirs] = conflict_pane::conflict_side_labels(*operation, app());
  EXPECT_THAT(ours, ::testing::StartsWith("New base, "));
  EXPECT_THAT(theirs, ::testing::StartsWith("Commit replayed, "));
  const auto [current, incoming] = conflict_pane::conflict_side_labels(std::nullopt, app());
  EXPECT_EQ(current, "Current");
  EXPECT_EQ(incoming, "Incoming");
}

TEST_F(ConflictView, AnUnsavedResultSurvivesShowingTheFileAgainAndAnotherFileAndBack) {
  merge_three_conflicts();
  repo.write("note.txt", "a note\n");
  refresh();
  click(element_id("take-{}-{}", 1, "Theirs"));
  std::string edited = result();
  edited.insert(0, "typed by hand\n");
  set_result(edited);
  const auto taken = std::vector<std::uint8_t>{3, 1, 3};

  // The same row again, then another file and back, each read through to its end.
  open_row("f.txt", ChangeSection::Conflicted);
  EXPECT_EQ(choices(), taken);
  EXPECT_EQ(result(), edited);
  open_row("note.txt", ChangeSection::Untracked);
  EXPECT_FALSE(tree().shown->merge);
  EXPECT_FALSE(drawn("tree-merge-save"));
  open_row("f.txt", ChangeSection::Conflicted);
  EXPECT_EQ(choices(), taken);
  EXPECT_EQ(result(), edited);
  EXPECT_TRUE(drawn("tree-merge-save"));
  EXPECT_TRUE(toasts().empty());

  // The file rewritten on disk while another change was shown: the result is still kept, and
  // the user is told.
  open_row("note.txt", ChangeSection::Untracked);
  repo.write("f.txt", sides("rewritten"));
  open_row("f.txt", ChangeSection::Conflicted);
  EXPECT_EQ(result(), edited);
  EXPECT_TRUE(toasted("The file changed on disk; your unsaved result is kept."));

  // Once the file is no longer unmerged, what was set aside for it stays, for when it conflicts
  // again.
  open_row("note.txt", ChangeSection::Untracked);
  repo.git({"add", "f.txt"});
  refresh();
  EXPECT_TRUE(find_repo(tree(), *tree().current)->merges->kept_merges.contains("f.txt"));
}

TEST_F(ConflictView, AFailedStatusReadKeepsTheShownMergeAndItsResult) {
  merge_three_conflicts();
  click(element_id("take-{}-{}", 0, "Ours"));
  const std::string taken = result();
  // A corrupt index makes git status fail; the conflict itself stays on disk.
  const std::string saved_index = repo.read(".git/index");
  repo.write(".git/index", "not an index");
  refresh();
  const OpenRepo* open_repo = find_repo(tree(), *tree().current);
  ASSERT_TRUE(open_repo);
  // The state read before stays as it was (the failure is a notice beside it).
  ASSERT_TRUE(std::holds_alternative<status::WorkStatus>(open_repo->status));
  ASSERT_TRUE(tree().shown->selected_change);
  EXPECT_EQ(choices(), (std::vector<std::uint8_t>{0, 3, 3}));
  EXPECT_EQ(result(), taken);

  repo.write(".git/index", saved_index);
  refresh();
  ASSERT_TRUE(tree().shown->selected_change);
  EXPECT_EQ(choices(), (std::vector<std::uint8_t>{0, 3, 3}));
  EXPECT_EQ(result(), taken);
}

TEST_F(ConflictView, TakingAWholeSideOverASavedResultAsksFirst) {
  merge_three_conflicts();
  click(element_id("take-{}-{}", 0, "Theirs"));
  click("tree-merge-save");
  const std::string saved = repo.read("f.txt");
  for (const bool ours : {true, false}) {
    act([](Ruvo& state, TreeContext&) { state.ask = asks::Failed{"Earlier", "dialog"}; });
    (void)runs("");
    click(ours ? "tree-merge-ours" : "tree-merge-theirs");
    EXPECT_TRUE(runs("checkout").empty());
    EXPECT_EQ(repo.read("f.txt"), saved);
    ASSERT_TRUE(tree().ask);
    const auto* confirm = std::get_if<asks::Confirm>(&*tree().ask);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title, ours ? "Use the current file for f.txt?" : "Use the incoming file for f.txt?");
    EXPECT_EQ(confirm->go, ours ? "Use Current File" : "Use Incoming File");
    EXPECT_EQ(std::get<job::GitJob>(confirm->job).args,
              (std::vector<std::string>{"checkout", ours ? "--ours" : "--theirs", "--", "f.txt"}));
  }
}

// Use Incoming File over hand edits: asked first, and once confirmed the incoming side is the
// loaded text, so Save writes it and nothing of the edits comes back.
TEST_F(ConflictView, TakingAWholeSideOverUnsavedEditsAsksFirstAndThenShowsThatSide) {
  merge_three_conflicts();
  set_result("typed by hand\n" + result());
  (void)runs("");
  click("tree-merge-theirs");
  EXPECT_TRUE(runs("checkout").empty());
  ASSERT_TRUE(tree().ask);
  const auto* confirm = std::get_if<asks::Confirm>(&*tree().ask);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title, "Use the incoming file for f.txt?");
  EXPECT_EQ(confirm->message, "The unsaved result of f.txt is replaced by the incoming side.");
  press_go();
  EXPECT_EQ(repo.read("f.txt"), sides("theirs"));
  EXPECT_EQ(result(), sides("theirs"));
  EXPECT_FALSE(toasted("The file changed on disk; your unsaved result is kept."));
  click("tree-merge-save");
  EXPECT_EQ(repo.read("f.txt"), sides("theirs"));
  (void)runs("");
  click("tree-merge-done");
  EXPECT_EQ(runs("add -- f.txt").size(), 1u);
}

// The shown file resolved in a shell: the unsaved result is kept, with a word, and offered again
// once the file conflicts again; resolving it as deleted is the user's word that it goes.
TEST_F(ConflictView, AResultKeptWhileItsFileIsResolvedOutsideIsOfferedAgainWhenItConflictsAgain) {
  merge_three_conflicts();
  click(element_id("take-{}-{}", 0, "Ours"));
  const std::string edited = result() + "typed line\n";
  set_result(edited);
  repo.git({"checkout", "--theirs", "f.txt"});
  repo.git({"add", "f.txt"});
  refresh();
  EXPECT_FALSE(tree().shown->selected_change);
  EXPECT_TRUE(toasted("The file was resolved outside; your unsaved result is kept."));

  repo.git({"checkout", "-m", "f.txt"});
  refresh();
  show("f.txt", ChangeKind::Conflicted);
  EXPECT_EQ(result(), edited);
  EXPECT_EQ(choices(), (std::vector<std::uint8_t>{0, 3, 3}));

  act([](Ruvo& state, TreeContext& cx) { conflict_pane::resolve_as_deleted(state, cx); });
  ASSERT_TRUE(tree().ask);
  press_go();
  EXPECT_FALSE(tree().shown->selected_change);
  EXPECT_TRUE(find_repo(tree(), *tree().current)->merges->kept_merges.empty());
}

// The file rewritten on disk under an unsaved result: the result is kept, and Save asks before
// it writes over that change.
TEST_F(ConflictView, SavingOverAChangeOnDiskTheResultWasKeptOverAsksFirst) {
  merge_three_conflicts();
  click(element_id("take-{}-{}", 0, "Ours"));
  const std::string taken = result();
  repo.write("f.txt", sides("rewritten"));
  refresh();
  EXPECT_TRUE(toasted("The file changed on disk; your unsaved result is kept."));
  ASSERT_EQ(result(), taken);

  click("tree-merge-save");
  EXPECT_EQ(repo.read("f.txt"), sides("rewritten"));
  ASSERT_TRUE(tree().ask);
  const asks::Confirm held = std::get<asks::Confirm>(*tree().ask);
  EXPECT_EQ(held.title, "Save over f.txt?");
  EXPECT_EQ(held.message, "f.txt changed on disk since your result was read; saving replaces that change.");
  EXPECT_EQ(held.go, "Save");
  press_go();
  EXPECT_EQ(repo.read("f.txt"), taken);
  EXPECT_EQ(result(), taken);

  // Read again and saved over, the file is the result's: Save goes at once.
  set_result(taken + "more\n");
  click("tree-merge-save");
  EXPECT_FALSE(tree().ask);
  EXPECT_EQ(repo.read("f.txt"), taken + "more\n");
}

// Two changes a line apart, which git's default style writes as one block without a base
// section: the Base column holds all three base lines of the block.
TEST_F(ConflictView, TheBaseColumnShowsEveryBaseLineOfABlockWrittenWithoutOne) {
  stop_a_merge(repo, {.file = "plain.txt",
                      .base = "alpha\nbeta\ngamma\n",
                      .ours = "ALPHA6\nbeta\nGAMMA6\n",
                      .theirs = "ALPHA7\nbeta\nGAMMA7\n"});
  open(repo.dir());
  show("plain.txt", ChangeKind::Conflicted);
  // A row reads out as "{ours}: … · Base: … · {theirs}: …".
  const std::string between = " \u00b7 ";
  std::vector<std::string> bases;
  for (const auto& node : ulvo_gui::accessibility_tree(w->window())) {
    const std::string& name = node.properties.name;
    const auto at = name.find(between + "Base: ");
    if (at == std::string::npos) continue;
    const auto from = at + between.size();
    bases.push_back(name.substr(from, name.find(between, from) - from));
  }
  EXPECT_THAT(bases, ::testing::ElementsAre("Base: alpha", "Base: beta", "Base: gamma"));
  w->save("conflict_block_base");
}

}  // namespace
}  // namespace ulvo_tree::tree
