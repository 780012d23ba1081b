// The picked commit's details and touched files read in the background and drawn by the commit
// details pane, over real repositories: staleness, merges, stashes, signatures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/history/commit_pane.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_records.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-ui/i18n.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using ulvo_gui::ElementId;

// The History pane alone in the window, the way the main window places it beside History.
class CommitPane : public ::testing::Test {
 protected:
  // The content callback is in place before the window opens, and it renders the pane from the
  // tree's state whenever it is called. The closing redraw brings the window up to date with the
  // repository just opened, so that a test can look for elements at once.
  void open(const ulvo_test::TestRepo& repo) {
    ws.content = [](const MainWindow& main, ulvo_gui::Window& window, ulvo_gui::App& app) {
      ulvo_gui::AnyElement pane;
      main.tree.update(app, [&](Ruvo& state, TreeContext& cx) { pane = render_history_pane(state, window, cx); });
      return pane;
    };
    ws.open();
    ws.open_path(repo.dir());
    ws.w->redraw();
  }
  // Tests read details() directly after this, so they count on act() returning with the background
  // read already landed. The redraw is for drawn(), shows() and row(), which look at the window
  // and not at the state.
  void pick(DetailsKind kind, std::string oid) {
    ws.act([&](Ruvo& state, TreeContext& cx) { load_commit_details(state, kind, oid, cx); });
    ws.w->redraw();
  }
  // The index is a position in the files of the details already shown for the same kind, so pick()
  // or another selection of that kind has to come first.
  void pick_file(DetailsKind kind, std::size_t index) {
    ws.act([&](Ruvo& state, TreeContext& cx) { load_commit_file(state, kind, index, cx); });
    ws.w->redraw();
  }
  const look::CommitDetails& details(DetailsKind kind = DetailsKind::Commit) {
    // ADD_FAILURE records the failure but does not leave the function, so a reference still has to
    // be returned. The static empty value outlives the call, and the caller's own checks then fail
    // on empty fields instead of reading a missing value.
    static const look::CommitDetails none;
    const auto& view = commit_view_of(ws.current(), kind);
    if (!view.details || !std::holds_alternative<look::CommitDetails>(*view.details)) {
      ADD_FAILURE() << "no details were read";
      return none;
    }
    return std::get<look::CommitDetails>(*view.details);
  }
  // An element has bounds when it was built in the last draw, so this is false for a list row
  // scrolled out of view as well as for a part the pane leaves out.
  bool drawn(ElementId id) { return ws.w->harness.bounds(id).has_value(); }
  // A first commit of a.txt, and a second that changes it and adds `added`: their ids.
  static std::pair<std::string, std::string> two_commits(const ulvo_test::TestRepo& repo, const std::string& added) {
    // Git lists touched files by path, so with an added name that sorts after a.txt, as b.txt and
    // new.txt do, the second commit has a.txt at index 0 and the added file at index 1. The first
    // commit touches one file.
    const std::string first = repo.commit_file("a.txt", "one\ntwo\n", "first");
    repo.write("a.txt", "one\nthree\n");
    repo.write(added, "new\n");
    return {first, repo.commit_all("second")};
  }
  bool shows(std::string_view text) { return ws.w->accessible_named(text) != nullptr; }
  // Whether a header row "{label}: …" is drawn.
  bool row(std::string_view label) {
    // Matching the start of the name lets a test ask for a row whose value it does not know, such
    // as the author of the test repository. The colon and space keep a longer label with the same
    // beginning from matching.
    const std::string start = std::string(label) + ": ";
    for (const auto& node : ulvo_gui::accessibility_tree(ws.w->window()))
      if (node.properties.name.starts_with(start)) return true;
    return false;
  }

  Workspace ws;
};

// What the pane shows is read again when it changes: a branch made at the shown commit joins
// its refs, and an amend of the shown commit shows the commit that replaced it.
TEST_F(CommitPane, ABranchMadeAtTheShownCommitAndAnAmendOfItAreShown) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  const std::string head = repo.commit_file("b.txt", "b\n", "second");
  open(repo);
  ws.act([&](Ruvo& state, TreeContext& cx) { show_in_history(state, head, cx); });
  ASSERT_EQ(details().oid, head);
  // Without this check a name that was there from the start would let the later one pass with no
  // second read.
  EXPECT_EQ(details().decorations.find("feature"), std::string::npos);
  // No pick follows the command: the new ref can reach the details only if running the command
  // makes the pane read the shown commit again.
  ws.act([&](Ruvo& state, TreeContext& cx) { moves::run_ref_command(state, {"branch", "feature", head}, cx); });
  EXPECT_NE(details().decorations.find("feature"), std::string::npos) << details().decorations;

  repo.write("c.txt", "c\n");
  repo.git({"add", "c.txt"});
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { committing::commit_inputs(state, cx); });
  const std::string amended = repo.head();
  // If the amend had failed, the head would still be the old id and the comparison of the shown
  // commit below would prove nothing.
  ASSERT_NE(amended, head);
  EXPECT_EQ(details().oid, amended);
  std::vector<std::string> files;
  for (const auto& file : details().files) files.push_back(file.path);
  // The amended commit is compared with the first one: b.txt comes from the commit it replaced,
  // c.txt from the staged addition, and a.txt is unchanged between them.
  EXPECT_THAT(files, ElementsAre("b.txt", "c.txt"));
}

TEST_F(CommitPane, APickMadeBeforeTheLastOnesDetailsArriveIsTheOneShown) {
  ulvo_test::TestRepo repo;
  const std::string a = repo.commit_file("a.txt", "a\n", "commit A");
  const std::string b = repo.commit_file("b.txt", "b\n", "commit B");
  open(repo);
  EXPECT_TRUE(drawn("tree-commit-none"));
  // Both loads are started inside one act, so the second pick is made before the first one's
  // details can be shown. In two separate acts the details of A would land first and no late
  // result would be tested.
  ws.act([&](Ruvo& state, TreeContext& cx) {
    load_commit_details(state, DetailsKind::Commit, a, cx);
    load_commit_details(state, DetailsKind::Commit, b, cx);
  });
  ws.w->redraw();
  EXPECT_EQ(ws.current().history->commit_view.oid, b);
  EXPECT_EQ(details().oid, b);
  EXPECT_EQ(details().message, "commit B");
  EXPECT_TRUE(shows("Commit: " + b));
  // A stash pick leaves History's pick alone.
  EXPECT_FALSE(ws.current().places_state->place_view.oid);
}

TEST_F(CommitPane, TheHeaderShowsTheAuthorTheUnsignedStateAndNoCommitterOrRefsRowsWhenTheyAddNothing) {
  ulvo_test::TestRepo repo;
  const std::string first = repo.commit_file("a.txt", "a\n", "Subject line\n\n  The body.  \n");
  open(repo);
  pick(DetailsKind::Commit, first);
  EXPECT_TRUE(drawn("tree-commit-subject"));
  EXPECT_TRUE(drawn("tree-commit-head"));
  EXPECT_TRUE(drawn("tree-commit-body"));
  EXPECT_TRUE(shows("Signature: Not signed"));
  EXPECT_TRUE(shows("Commit: " + first));
  EXPECT_TRUE(row("Author"));
  EXPECT_FALSE(row("Committer"));
  // This commit is the tip of main, so it has refs to show. The missing row is checked further
  // down, on a commit that no branch reaches.
  EXPECT_TRUE(shows("Refs: HEAD -> main"));
  EXPECT_TRUE(drawn("tree.commit.pick_it-button"));
  EXPECT_TRUE(drawn("tree.ref.tag_here-button"));
  EXPECT_TRUE(drawn("tree-file-none"));

  // The other author makes author and committer differ, which brings up the Committer row, and the
  // one-line message leaves no body to draw. Nothing is staged, so git needs --allow-empty.
  repo.git({"commit", "--allow-empty", "-q", "-m", "one line", "--author=Someone Else <else@example.com>"});
  const std::string second = repo.head();
  repo.git({"reset", "-q", "--hard", first});  // no ref points at it any more
  pick(DetailsKind::Commit, second);
  EXPECT_TRUE(row("Committer"));
  EXPECT_FALSE(drawn("tree-commit-body"));
  EXPECT_FALSE(row("Refs"));
}

TEST(CommitPaneTexts, SignatureStatusesAndMessagesSplitAsTheHeaderShowsThem) {
  // No repository is needed here. The small window supplies the App that signature_text takes,
  // with the English catalog installed so that the expected texts can be compared word for word.
  ulvo_components::testing::WidgetWindow w([](ulvo_gui::Window&, ulvo_gui::App&) { return ulvo_gui::AnyElement(ulvo_gui::div()); },
                                           {100, 100}, [](ulvo_gui::App& app) { ulvo_ui::i18n::install_catalogs("en-US", app); });
  struct Case {
    char status;
    std::string signer;
    std::string text;
  };
  // The letters are those git prints for a signature's status. The question mark is not one of
  // them and checks the fallback to "Not signed". A signer is joined after a comma, and an empty
  // one leaves no comma behind.
  for (const Case& c : {Case{'G', "Ada <ada@example.com>", "Good signature, Ada <ada@example.com>"},
                        Case{'B', "", "Bad signature"}, Case{'U', "", "Good signature, unknown validity"},
                        Case{'X', "", "Good signature, expired"}, Case{'Y', "", "Good signature, expired key"},
                        Case{'R', "", "Good signature, revoked key"}, Case{'E', "", "Signature cannot be checked"},
                        Case{'N', "", "Not signed"}, Case{'?', "", "Not signed"}}) {
    EXPECT_EQ(signature_text(c.status, c.signer, w.app()), c.text) << c.status;
  }
  EXPECT_EQ(message_subject("first\r\nsecond"), "first");
  EXPECT_EQ(message_subject(""), "");
  EXPECT_EQ(message_body("first"), "");
  // A body of nothing but blank space counts as none, so the header has no empty block to draw.
  EXPECT_EQ(message_body("first\n\n  \n"), "");
  EXPECT_EQ(message_body("first\n\nbody\nmore\n"), "body\nmore");
  // What would turn the text round or hide a character shows escaped.
  EXPECT_EQ(message_subject("fix \u202Etxt.exe"), "fix \\u{202e}txt.exe");
  // Line breaks in the body stay as they are, while a backslash is doubled, so that one typed in a
  // message cannot be taken for the start of an escape.
  EXPECT_EQ(message_body("s\n\nsigned\u200B\nby a\\b"), "signed\\u{200b}\nby a\\\\b");
}

TEST_F(CommitPane, AMergeLinksBothParentsAndAParentClickShowsThatCommit) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  // The branch starts at the base commit and each side then gets a commit of its own, so the merge
  // cannot be a fast-forward and has two parents.
  repo.branch("side");
  const std::string ours = repo.commit_file("b.txt", "b\n", "on main");
  repo.checkout("side");
  const std::string theirs = repo.commit_file("c.txt", "c\n", "on side");
  repo.checkout("main");
  ASSERT_TRUE(repo.merge("side", "merge side"));
  const std::string merge = repo.head();
  open(repo);
  pick(DetailsKind::Commit, merge);
  // Git records the branch merged into as the first parent, so the commit on main comes before the
  // one on side.
  EXPECT_THAT(details().parents, ElementsAre(ours, theirs));
  EXPECT_TRUE(drawn(ElementId("tree-parent-" + ours)));
  EXPECT_TRUE(drawn(ElementId("tree-parent-" + theirs)));
  EXPECT_TRUE(shows(theirs.substr(0, 7)));
  ws.w->input.click(ElementId("tree-parent-" + theirs));
  // The click goes through window input instead of act(), so the read it starts has to be waited
  // for before the details are compared.
  ws.settle();
  ws.w->redraw();
  EXPECT_EQ(ws.current().history->commit_view.oid, theirs);
  EXPECT_EQ(details().oid, theirs);
}

TEST_F(CommitPane, ACommitOfManyFilesDrawsOnlyTheTouchedFilesInView) {
  ulvo_test::TestRepo repo;
  repo.commit_file("seed.txt", "seed\n", "seed");
  // The zero-padded numbers make path order equal to number order: f000.txt is at index 0 and
  // f399.txt at index 399, the last row.
  for (int i = 0; i < 400; ++i) repo.write(fmt::format("many/f{:03}.txt", i), fmt::format("{}\n", i));
  const std::string wide = repo.commit_all("four hundred files");
  open(repo);
  pick(DetailsKind::Commit, wide);
  ASSERT_EQ(details().files.size(), 400u);
  EXPECT_TRUE(drawn(ElementId("tree-touched", 0)));
  EXPECT_FALSE(drawn(ElementId("tree-touched", 399))) << "rows out of view are not built";
  // A row far down is picked like any other.
  pick_file(DetailsKind::Commit, 399);
  EXPECT_EQ(ws.current().history->commit_view.file_index, 399u);
  EXPECT_TRUE(drawn(ElementId("tree-commit-diff", 399)));
}

// The touched files' list is as high as its rows once they are measured: the last row of a
// two-file commit shows whole, its second line too, at the first pick and at a later one.
TEST_F(CommitPane, TheTouchedFilesListTakesTheHeightItsRowsNeed) {
  ulvo_test::TestRepo repo;
  const auto [first, second] = two_commits(repo, "b.txt");
  open(repo);
  // The middle pick has one touched file, so the list has to shrink to one row and grow back to
  // two. A height kept from the commit before would show at the last pick.
  for (const std::string& oid : {second, first, second}) {
    pick(DetailsKind::Commit, oid);
    ws.settle();
    if (oid != second) continue;
    const ulvo_gui::Bounds list = ws.w->bounds("tree-touched");
    const ulvo_gui::Bounds last = ws.w->bounds(ElementId("tree-touched", 1));
    EXPECT_LE(last.bottom(), list.bottom() + 0.5f) << "the last row is cut";
    EXPECT_NEAR(list.size.height, 2 * ws.w->bounds(ElementId("tree-touched", 0)).size.height, 1);
  }
}

TEST_F(CommitPane, ATouchedFilesDiffIsReadAndItsRowMarkedUntilAnotherCommitIsPicked) {
  ulvo_test::TestRepo repo;
  const auto [first, second] = two_commits(repo, "new.txt");
  open(repo);
  pick(DetailsKind::Commit, second);
  ASSERT_EQ(details().files.size(), 2u);
  EXPECT_TRUE(drawn(ElementId("tree-touched", 1)));
  pick_file(DetailsKind::Commit, 0);
  // This refers to the live state, not to a copy, so the checks after the next picks fetch the
  // view again.
  const auto& view = ws.current().history->commit_view;
  ASSERT_TRUE(std::holds_alternative<ChangeView>(view.file_diff));
  const auto* text = std::get_if<diff::TextDisplay>(&std::get<ChangeView>(view.file_diff));
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->raw);
  // The second commit turns the line "two" into "three", so the added line proves that the diff
  // belongs to a.txt and not to new.txt.
  EXPECT_THAT(*text->raw, ::testing::HasSubstr("+three"));
  EXPECT_TRUE(drawn(ElementId("tree-commit-diff", 0)));
  EXPECT_TRUE(ws.w->accessible_named("a.txt") != nullptr);
  // A file past the last one, and a pick of another commit, clear nothing they should not.
  pick_file(DetailsKind::Commit, 9);
  // The commit has two files, so index 9 names none of them: the request is ignored and a.txt
  // stays picked.
  EXPECT_EQ(ws.current().history->commit_view.file_index, 0u);
  pick(DetailsKind::Commit, first);
  EXPECT_TRUE(std::holds_alternative<NoFile>(ws.current().history->commit_view.file_diff));
  EXPECT_TRUE(drawn("tree-file-none"));
}

TEST_F(CommitPane, AStashsUntrackedFilesAreDiffedAgainstTheEmptyTree) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "base");
  repo.write("a.txt", "changed\n");
  repo.write("fresh.txt", "brand new\nfile\n");
  // With --include-untracked git keeps the untracked files in a separate commit, the stash's third
  // parent. A comparison of the stash with its base alone would show a.txt but not fresh.txt.
  repo.git({"stash", "push", "--include-untracked", "-m", "with untracked"});
  const std::string stash = repo.git_line({"rev-parse", "stash@{0}"});
  open(repo);
  ws.act([&](Ruvo& state, TreeContext& cx) { select_place(state, StashPlace{stash}, cx); });
  const auto& read = details(DetailsKind::Stash);
  // The list's size stands for "not found", and the ASSERT_LT after the loop stops the test before
  // that value is used as an index.
  std::size_t fresh = read.files.size();
  for (std::size_t i = 0; i < read.files.size(); ++i)
    if (read.files[i].path == "fresh.txt") fresh = i;
  ASSERT_LT(fresh, read.files.size());
  // The file carries the commit it comes from, since its content is not in the stash commit's own
  // tree.
  EXPECT_TRUE(read.files[fresh].source_commit);
  pick_file(DetailsKind::Stash, fresh);
  const auto& view = ws.current().places_state->place_view;
  ASSERT_TRUE(std::holds_alternative<ChangeView>(view.file_diff));
  const auto* text = std::get_if<diff::TextDisplay>(&std::get<ChangeView>(view.file_diff));
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->raw);
  EXPECT_THAT(*text->raw, ::testing::HasSubstr("new file mode"));
  EXPECT_THAT(*text->raw, ::testing::HasSubstr("+brand new"));
  // History's pick is another record.
  EXPECT_FALSE(ws.current().history->commit_view.oid);
}

}  // namespace
}  // namespace ulvo_tree::tree
