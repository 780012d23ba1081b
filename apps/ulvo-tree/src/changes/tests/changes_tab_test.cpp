// The Changes tab over real repositories: the status sorted into the list's sections, the row
// and section buttons ending in git runs, the commit button with amend, and the identity line.
#include "apps/ulvo-tree/src/changes/changes_tab.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"

namespace ulvo_tree::tree {
namespace {

namespace changes = ulvo_components::git::changes;
using changes::ChangeSection;
using testing::ChangePane;
using ulvo_components::git::badges::GitStatus;
using ulvo_gui::element_id;

class ChangesTab : public ChangePane {
 protected:
  ChangesTab() {
    content = [](const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window, ulvo_gui::App& app) {
      return ulvo_gui::AnyElement(ulvo_gui::div().w(ulvo_gui::px(380)).h_full().flex().flex_col().child(
          render_changes_tab(tree, window, app)));
    };
  }
  // The sections of the current repository's status as the tab sorts them.
  changes::ChangeLists sections() {
    const OpenRepo* repo = tree().current ? find_repo(tree(), *tree().current) : nullptr;
    const auto* status = repo ? std::get_if<status::WorkStatus>(&repo->status) : nullptr;
    if (!status) {
      ADD_FAILURE() << "no status was read";
      return {};
    }
    return change_sections(*status);
  }
  std::optional<changes::ChangeEntry> find(ChangeSection section, std::string_view path) {
    const changes::ChangeLists lists = sections();
    for (const auto& entry : lists[static_cast<std::size_t>(section)])
      if (entry.path == path) return entry;
    return std::nullopt;
  }
  ulvo_gui::ElementId commit_button() { return ulvo_gui::ElementId(ulvo_gui::ElementId("tree-commit"), "commit"); }

  ulvo_test::TestRepo repo;
};

TEST_F(ChangesTab, ANewFileStagedThenEditedIsListedOnBothSidesWithItsOwnCounts) {
  repo.commit_file("old.txt", "one\ntwo\n", "first");
  repo.write(".gitignore", "*.log\n");
  repo.commit_all("ignore logs");
  repo.write("new.txt", "a\nb\n");
  repo.git({"add", "new.txt"});
  repo.write("new.txt", "a\nb\nc\n");
  repo.git({"mv", "old.txt", "renamed.txt"});
  repo.write("loose.txt", "x\n");
  repo.write("debug.log", "y\n");
  open(repo.dir());
  w->save("changes_tab");

  const auto staged = find(ChangeSection::Staged, "new.txt");
  const auto unstaged = find(ChangeSection::Unstaged, "new.txt");
  ASSERT_TRUE(staged && unstaged);
  EXPECT_EQ(staged->status, GitStatus::Added);
  EXPECT_EQ(staged->stat, (std::pair<std::uint64_t, std::uint64_t>{2, 0}));
  EXPECT_EQ(unstaged->status, GitStatus::Modified);
  EXPECT_EQ(unstaged->stat, (std::pair<std::uint64_t, std::uint64_t>{1, 0}));
  const auto renamed = find(ChangeSection::Staged, "renamed.txt");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->status, GitStatus::Renamed);
  const auto loose = find(ChangeSection::Untracked, "loose.txt");
  const auto ignored = find(ChangeSection::Ignored, "debug.log");
  ASSERT_TRUE(loose && ignored);
  EXPECT_EQ(loose->status, GitStatus::Untracked);
  EXPECT_EQ(ignored->status, GitStatus::Untracked);
  EXPECT_EQ(sections()[static_cast<std::size_t>(ChangeSection::Staged)].size(), 2u);

  for (const char* row : {"row-Staged-new.txt", "row-Unstaged-new.txt", "row-Staged-renamed.txt", "row-Untracked-loose.txt",
                          "row-Ignored-debug.log"})
    EXPECT_TRUE(drawn(ulvo_gui::ElementId(std::string_view(row)))) << row;
  EXPECT_TRUE(w->accessible_named("Commit to main"));
}

TEST_F(ChangesTab, AStageClickRunsGitOnceWithoutOpeningAndTheSectionButtonsMoveEverything) {
  repo.commit_file("a.txt", "a\n", "first");
  repo.write("a.txt", "a\nchanged\n");
  repo.write("loose.txt", "x\n");
  open(repo.dir());
  (void)runs("");

  click(element_id("stage-Untracked-loose.txt"));
  EXPECT_EQ(runs("add").size(), 1u);
  EXPECT_FALSE(tree().shown->selected_change);
  ASSERT_TRUE(find(ChangeSection::Staged, "loose.txt"));
  EXPECT_TRUE(drawn(element_id("row-Staged-loose.txt")));

  click("all-Unstaged");
  EXPECT_TRUE(find(ChangeSection::Staged, "a.txt"));
  EXPECT_TRUE(sections()[static_cast<std::size_t>(ChangeSection::Unstaged)].empty());
  click("all-Staged");
  EXPECT_TRUE(sections()[static_cast<std::size_t>(ChangeSection::Staged)].empty());
  EXPECT_TRUE(find(ChangeSection::Unstaged, "a.txt"));

  // A click on the row itself shows the change, selected in the list.
  click(element_id("row-Unstaged-a.txt"));
  ASSERT_TRUE(tree().shown->selected_change);
  EXPECT_EQ(tree().shown->selected_change->path, "a.txt");
  const auto* row = w->accessible_named("a.txt");
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->properties.selected.value_or(false));
}

// The shown file staged by its row's stage stays shown, now on its staged side, and selected
// there; unstaged again it comes back to its unstaged side.
TEST_F(ChangesTab, TheShownFileStagedByItsRowStaysShownOnItsNewSide) {
  repo.commit_file("a.txt", "a\n", "first");
  repo.write("a.txt", "a\nchanged\n");
  open(repo.dir());
  click(element_id("row-Unstaged-a.txt"));
  ASSERT_TRUE(tree().shown->selected_change);
  click(element_id("stage-Unstaged-a.txt"));
  ASSERT_TRUE(tree().shown->selected_change);
  EXPECT_EQ(tree().shown->selected_change->path, "a.txt");
  EXPECT_EQ(tree().shown->selected_change->kind, diff::ChangeKind::Staged);
  const auto* row = w->accessible_named("a.txt");
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->properties.selected.value_or(false));
  click(element_id("unstage-Staged-a.txt"));
  ASSERT_TRUE(tree().shown->selected_change);
  EXPECT_EQ(tree().shown->selected_change->kind, diff::ChangeKind::Unstaged);
}

// A name with a line feed is drawn whole, the line feed as "\n" on a ground of its own, wider
// than its part before the line feed; the same name spelt with a backslash and an n is drawn as
// it is, with no ground, so the two never look alike.
TEST_F(ChangesTab, ANameWithALineFeedIsDrawnWholeWithTheControlEscaped) {
  repo.commit_file("a.txt", "a\n", "first");
  for (const char* name : {"new\nline.txt", "new\\nline.txt", "new"}) repo.write(name, "x\n");
  open(repo.dir());
  auto width = [&](std::string_view path) {
    auto bounds = w->harness.bounds(element_id("name-Untracked-{}", path));
    EXPECT_TRUE(bounds) << path;
    return bounds ? bounds->size.width : 0.0f;
  };
  EXPECT_GT(width("new\nline.txt"), width("new") * 3);
  w->window().keep_drawn_texts(true);
  w->redraw();
  std::vector<bool> grounded;  // of each line that reads "new\nline.txt": whether a run has a ground
  std::size_t line = 0;
  for (const auto& primitive : w->window().scene().primitives) {
    const auto* glyphs = std::get_if<ulvo_gui::GlyphsPrimitive>(&primitive.shape);
    if (!glyphs) continue;
    ASSERT_LT(line, w->window().scene().texts.size());
    if (w->window().scene().texts[line++].text != "new\\nline.txt") continue;
    grounded.push_back(std::any_of(glyphs->runs.begin(), glyphs->runs.end(), [](const auto& run) { return run.background.has_value(); }));
  }
  EXPECT_THAT(grounded, ::testing::UnorderedElementsAre(true, false));
}

TEST_F(ChangesTab, AmendWithNothingStagedOffersAmendingTheBranch) {
  repo.commit_file("a.txt", "a\n", "The first commit");
  open(repo.dir());
  EXPECT_TRUE(w->accessible_named("Commit to main"));
  (void)runs("");
  click(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-commit"), "amend"));
  EXPECT_TRUE(tree().inputs->amend.on);
  EXPECT_FALSE(tree().inputs->amend_reading);
  EXPECT_TRUE(w->accessible_named("Amend main"));
  EXPECT_EQ(tree().commit_subject.read(app()).text, "The first commit");
  click(commit_button());
  EXPECT_EQ(runs("--amend").size(), 1u);
}

// A rebase stopped on a conflict leaves HEAD detached: the commit button says so on one line
// inside the button, in a tab as wide as the sidebar, cut at its end if it must be.
TEST_F(ChangesTab, DuringARebaseTheCommitButtonSaysWhereItCommitsOnOneLine) {
  repo.commit_file("a.txt", "base\n", "base");
  repo.branch("side");
  repo.commit_file("a.txt", "main\n", "main's change");
  repo.checkout("side");
  repo.commit_file("a.txt", "side\n", "side's change");
  ASSERT_NE(repo.git_result({"rebase", "main"}).exit_code, 0);  // stops on the conflict
  repo.write("a.txt", "both\n");
  repo.git({"add", "a.txt"});
  content = [](const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window, ulvo_gui::App& app) {
    return ulvo_gui::AnyElement(ulvo_gui::div().w(ulvo_gui::px(220)).h_full().flex().flex_col().child(
        render_changes_tab(tree, window, app)));
  };
  open(repo.dir());
  const std::string label = "Commit to Detached at " + repo.head().substr(0, 7);
  ASSERT_TRUE(w->accessible_named(label));
  const ulvo_gui::Bounds button = w->bounds(commit_button());
  std::vector<const ulvo_gui::GlyphsPrimitive*> lines;
  for (const auto& primitive : w->window().scene().primitives) {
    const auto* glyphs = std::get_if<ulvo_gui::GlyphsPrimitive>(&primitive.shape);
    if (glyphs && button.contains({glyphs->origin.x + 1, glyphs->origin.y + 1})) lines.push_back(glyphs);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0]->origin.x + lines[0]->line->width, button.right());
  EXPECT_LT(lines[0]->origin.y + lines[0]->line_height, button.bottom());
  w->save("changes_tab_rebase");
}

TEST_F(ChangesTab, TheIdentityLineShowsItsThreeFormsAndTheSigningFormat) {
  repo.commit_file("a.txt", "a\n", "first");
  repo.git({"config", "user.name", "Ada Lovelace"});
  repo.git({"config", "user.email", "ada@example.org"});
  open(repo.dir());
  EXPECT_TRUE(w->accessible_named("Ada Lovelace <ada@example.org>"));
  EXPECT_FALSE(w->accessible_named("Signs with openpgp"));

  repo.git({"config", "--unset", "user.email"});
  repo.git({"config", "commit.gpgsign", "true"});
  refresh();
  EXPECT_TRUE(w->accessible_named("Identity not set"));
  const auto line = identity_line(tree(), app());
  EXPECT_EQ(line.signing, "Signs with openpgp");

  act([](Ruvo& state, TreeContext&) { current_repo(state)->identity = ReadFailed{"config unreadable"}; });
  EXPECT_TRUE(w->accessible_named("Identity unreadable: config unreadable"));
  click("tree-me");
  ASSERT_TRUE(tree().ask);
  EXPECT_TRUE(std::holds_alternative<asks::Identity>(*tree().ask));
}

// The open, the end of its status read and the window's activation each ask for the identity;
// one read answers them all at open, and one more follows a change made outside and an activation.
TEST_F(ChangesTab, OneIdentityReadAtOpenAndOneAfterAnOutsideChangeAndAnActivation) {
  repo.commit_file("a.txt", "a\n", "first");
  repo.git({"config", "user.name", "Ada Lovelace"});
  repo.git({"config", "user.email", "ada@example.org"});
  auto identity_runs = [&] {
    return run_log_.runs_where([](std::string_view run) {
      return run.find("user.name") != std::string_view::npos || run.find("user.email") != std::string_view::npos;
    });
  };
  open(repo.dir());
  EXPECT_THAT(identity_runs(), ::testing::ElementsAre(::testing::HasSubstr("user.name"), ::testing::HasSubstr("user.email")));
  EXPECT_TRUE(w->accessible_named("Ada Lovelace <ada@example.org>"));

  repo.git({"config", "user.name", "Ada King"});
  w->window().set_active(false);
  w->window().set_active(true);
  settle();
  EXPECT_THAT(identity_runs(), ::testing::ElementsAre(::testing::HasSubstr("user.name"), ::testing::HasSubstr("user.email")));
  EXPECT_TRUE(w->accessible_named("Ada King <ada@example.org>"));
}

TEST_F(ChangesTab, AFailedStatusShowsNeitherTheListNorTheCommitBox) {
  repo.commit_file("a.txt", "a\n", "first");
  repo.write("a.txt", "b\n");
  open(repo.dir());
  EXPECT_TRUE(drawn("tree-commit"));
  act([](Ruvo& state, TreeContext&) { current_repo(state)->status = ReadFailed{"status unreadable"}; });
  EXPECT_FALSE(drawn("tree-commit"));
  EXPECT_FALSE(drawn(element_id("row-Unstaged-a.txt")));
}

}  // namespace
}  // namespace ulvo_tree::tree
