// What was typed and not committed or saved, kept beyond a closed tab and a quit: the commit
// draft and an unsaved merge result over a real merge, the file they are kept in, and what
// happens to a kept result whose file changed meanwhile.
#include "apps/ulvo-tree/src/workspace/drafts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/changes/conflict_pane.h"
#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "libs/ulvo-gui/decorations.h"
#include "libs/ulvo-ui/commands.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::tree {
namespace {

using conflict_pane::ConflictChoice;
using diff::ChangeKind;
using testing::ChangePane;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ulvo_components::editor::state::CodeEditor;
namespace text = ulvo_components::forms::text;
namespace fs = std::filesystem;

constexpr const char* kKept = "The file changed on disk; your unsaved result is kept.";

class KeptDrafts : public ChangePane {
 protected:
  fs::path drafts_file() const { return dir / "data" / "UlvoOffice" / "ulvo-tree" / "drafts.json"; }
  drafts::DraftStore stored() {
    auto read = drafts::read_drafts(drafts_file());
    EXPECT_TRUE(read) << read.error().chain();
    if (read) {
      EXPECT_THAT(read->dropped, ::testing::IsEmpty());
    }
    return read ? read->store : drafts::DraftStore{};
  }
  std::string key(const ulvo_test::TestRepo& repo) { return fs::canonical(repo.dir()).string(); }

  // f.txt conflicts in its one line: topic is merged into main.
  void conflict(const ulvo_test::TestRepo& repo) {
    stop_a_merge(repo);
  }
  void type(const asks::Input& input, const std::string& value) {
    act([&](Ruvo&, TreeContext& cx) {
      input.update(cx.app(), [&](text::TextInput& state, text::TextInputContext& icx) { text::text_input_set_text(state, value, icx); });
    });
  }
  void set_result(const std::string& value) {
    act([&](Ruvo& state, TreeContext& cx) {
      state.result_editor.update(cx.app(), [&](CodeEditor& editor, ulvo_gui::Context<CodeEditor>& ecx) {
        ulvo_components::editor::state::code_editor_set_text(editor, value, ecx);
      });
    });
  }
  std::string result() { return tree().result_editor.read(app()).text.text(); }
  std::string subject() { return tree().commit_subject.read(app()).text; }
  std::string body() { return tree().commit_body.read(app()).text; }
  void close_current() {
    act([](Ruvo& state, TreeContext& cx) { close_repo(state, state.current.value_or(0), cx); });
  }
  void reopen(const ulvo_test::TestRepo& repo) {
    act([&](Ruvo& state, TreeContext& cx) { open_folder(state, repo.dir(), cx); });
  }
};

// Closed with a draft and an edited result, opened again: both come back while the file holds
// what it held; a file changed meanwhile is read fresh, without the toast of an edit kept over it,
// and its result is no longer kept.
TEST_F(KeptDrafts, ADraftAndAnUnsavedResultComeBackWhenTheClosedRepositoryOpensAgain) {
  for (const bool changed_meanwhile : {false, true}) {
    SCOPED_TRACE(changed_meanwhile);
    ulvo_test::TestRepo repo;
    conflict(repo);
    if (!w) {
      open(repo.dir());
    } else {
      reopen(repo);
    }
    show("f.txt", ChangeKind::Conflicted);
    ASSERT_TRUE(tree().shown->merge);
    act([](Ruvo& state, TreeContext& cx) { conflict_pane::take_conflict_side(state, 0, ConflictChoice::Theirs, cx); });
    const std::string edited = result() + "a line of my own\n";
    set_result(edited);
    type(tree().commit_subject, "Merge topic");
    type(tree().commit_body, "Keeps their line.");
    close_current();
    ASSERT_TRUE(tree().repos.empty());
    EXPECT_EQ(subject(), "");

    // While the merge waits, what the box holds is the merge's message as edited, kept with the
    // message git prepared; the draft it stands in for was empty.
    const drafts::DraftStore kept = stored();
    ASSERT_TRUE(kept.contains(key(repo)));
    ASSERT_TRUE(kept.at(key(repo)).operation);
    const std::string merge_message = repo.read(".git/MERGE_MSG");
    EXPECT_EQ(kept.at(key(repo)).operation->prepared.substr(0, merge_message.find('\n')),
              merge_message.substr(0, merge_message.find('\n')));
    EXPECT_EQ(kept.at(key(repo)).operation->subject, "Merge topic");
    EXPECT_EQ(kept.at(key(repo)).subject, "");
    ASSERT_TRUE(kept.at(key(repo)).merges.contains("f.txt"));
    EXPECT_EQ(kept.at(key(repo)).merges.at("f.txt").result, edited);

    std::string on_disk = repo.read("f.txt");
    if (changed_meanwhile) {
      on_disk += "written in a shell\n";
      repo.write("f.txt", on_disk);
    }
    reopen(repo);
    EXPECT_EQ(subject(), "Merge topic");
    EXPECT_EQ(body(), "Keeps their line.");
    show("f.txt", ChangeKind::Conflicted);
    ASSERT_TRUE(tree().shown->merge);
    EXPECT_THAT(toasts(), Not(Contains(kKept)));
    if (changed_meanwhile) {
      EXPECT_EQ(result(), on_disk);
      EXPECT_EQ(tree().shown->merge->choices, (std::vector<std::uint8_t>{conflict::kUndecided}));
    } else {
      EXPECT_EQ(result(), edited);
      EXPECT_EQ(tree().shown->merge->choices, (std::vector<std::uint8_t>{1}));
    }
    // Closed again: a result read fresh and not edited is not kept any more.
    close_current();
    EXPECT_EQ(stored().at(key(repo)).merges.contains("f.txt"), !changed_meanwhile);
  }
}

// The quit and the window's close keep the drafts of the tabs still open; a commit that went in leaves none, and a
// draft typed with amend on is what the inputs held before amend.
TEST_F(KeptDrafts, AQuitKeepsTheOpenTabsDraftsButNotACommittedMessage) {
  ulvo_test::TestRepo committed, typed;
  committed.commit_file("a.txt", "a\n", "first");
  typed.commit_file("b.txt", "b\n", "the last commit");
  open(committed.dir());
  committed.write("a.txt", "changed\n");
  committed.git({"add", "a.txt"});
  refresh();
  type(tree().commit_subject, "Change a");
  act([](Ruvo& state, TreeContext& cx) { committing::commit_inputs(state, cx); });
  EXPECT_EQ(committed.git_line({"log", "-1", "--format=%s"}), "Change a");
  EXPECT_EQ(subject(), "");

  reopen(typed);
  type(tree().commit_subject, "Half a thought");
  act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  EXPECT_EQ(subject(), "the last commit");
  // Asked to close, the window writes them before it goes; the quit that follows keeps the same.
  EXPECT_TRUE(ulvo_gui::window_should_close(w->window()));
  const drafts::DraftStore closed = stored();
  ASSERT_TRUE(closed.contains(key(typed))) << "the window's close kept no draft of " << key(typed);
  EXPECT_EQ(closed.at(key(typed)).subject, "Half a thought");
  app().quit();

  const drafts::DraftStore kept = stored();
  EXPECT_FALSE(kept.contains(key(committed)));
  ASSERT_TRUE(kept.contains(key(typed))) << "the quit kept no draft of " << key(typed);
  EXPECT_EQ(kept.at(key(typed)).subject, "Half a thought");
}

// A drafts file with entries that do not read (a text of the wrong type, a result naming a file
// outside its folder, an invalid byte, a result of an unknown shape): each costs itself alone. The
// other repositories' drafts come back, the window says what was left out, and the next keep
// writes a file that reads whole.
TEST_F(KeptDrafts, AnEntryThatDoesNotReadCostsThatEntryAlone) {
  struct Case {
    const char* name;
    std::string other;  // another entry, or a merge of the repository's own
    bool in_own_merges;
  };
  const std::vector<Case> cases{
      {"a subject of the wrong type", R"("/elsewhere": {"subject": 3, "body": "", "merges": {}})", false},
      {"an invalid byte", "\"/elsewhere\": {\"subject\": \"caf\xE9\", \"body\": \"\", \"merges\": {}}", false},
      {"a newer shape", R"("/elsewhere": ["subject", "a list"])", false},
      {"a result outside its folder", R"("f.txt": {"kept": "../../../../etc/passwd", "choices": [1]})", true},
      {"a result with an invalid byte", "\"f.txt\": {\"file\": \"\xFF\", \"result\": \"\", \"choices\": [1]}", true},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ulvo_test::TestRepo repo;
    repo.commit_file("a.txt", "a\n", "first");
    const std::string own_merges = one.in_own_merges ? "{" + one.other + "}" : "{}";
    std::string file = "{\"" + key(repo) + "\": {\"subject\": \"Typed before\", \"body\": \"\", \"merges\": " +
                       own_merges + "}";
    if (!one.in_own_merges) file += ", " + one.other;
    ulvo_test::write_file(drafts_file(), file + "}");
    main.reset();
    w.reset();
    open(repo.dir());
    EXPECT_EQ(subject(), "Typed before");
    EXPECT_THAT(toasts(), Contains(HasSubstr("could not be read and is left out")));
    type(tree().commit_subject, "Typed later");
    close_current();
    EXPECT_EQ(stored().at(key(repo)).subject, "Typed later");
    EXPECT_EQ(stored().size(), 1u);
  }
}

// A drafts file that does not read at all (not JSON, not an object of drafts) is moved aside as it
// is and the window says where; the next keep writes a new one and leaves it be.
TEST_F(KeptDrafts, ADraftsFileThatDoesNotReadIsMovedAsideNeverWrittenOver) {
  for (const std::string& unreadable : {std::string("{\"/a\": {\"subject\": \"half"), std::string("[1, 2]")}) {
    SCOPED_TRACE(unreadable);
    ulvo_test::write_file(drafts_file(), unreadable);
    for (const auto& entry : fs::directory_iterator(drafts_file().parent_path()))
      if (entry.path().filename().string().starts_with("drafts.unreadable-")) fs::remove(entry.path());
    ulvo_test::TestRepo repo;
    repo.commit_file("a.txt", "a\n", "first");
    main.reset();
    w.reset();
    open(repo.dir());
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(drafts_file().parent_path()))
      if (entry.path().filename().string().starts_with("drafts.unreadable-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ulvo_test::read_file(aside[0]), unreadable);
    EXPECT_THAT(toasts(), Contains(HasSubstr("could not be read and are kept aside as " + aside[0].string())));
    type(tree().commit_subject, "Later");
    close_current();
    EXPECT_EQ(stored().at(key(repo)).subject, "Later");
    EXPECT_EQ(ulvo_test::read_file(aside[0]), unreadable);
  }
}

// A merge result too large for drafts.json (a large file's, as read and as edited) is kept in a
// file of its own beside it: drafts.json stays small, and the result comes back when the file is
// shown again. A result dropped later takes its file along.
TEST_F(KeptDrafts, ALargeResultIsKeptInAFileOfItsOwnAndComesBack) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += fmt::format("line {} of a file that is large enough\n", i);
  ulvo_test::TestRepo repo;
  stop_a_merge(repo, ConflictingChanges{.base = lines + "base\n", .ours = lines + "ours\n", .theirs = lines + "theirs\n"});
  open(repo.dir());
  show("f.txt", ChangeKind::Conflicted);
  ASSERT_TRUE(tree().shown->merge);
  act([](Ruvo& state, TreeContext& cx) { conflict_pane::take_conflict_side(state, 0, ConflictChoice::Theirs, cx); });
  const std::string edited = result() + "a line of my own\n";
  set_result(edited);
  close_current();
  EXPECT_LT(fs::file_size(drafts_file()), 4096u);
  const fs::path results = drafts::results_folder(drafts_file());
  ASSERT_EQ(std::distance(fs::directory_iterator(results), fs::directory_iterator()), 1);
  EXPECT_EQ(stored().at(key(repo)).merges.at("f.txt").result, edited);

  // The next start reads it back.
  main.reset();
  w.reset();
  open(repo.dir());
  show("f.txt", ChangeKind::Conflicted);
  ASSERT_TRUE(tree().shown->merge);
  EXPECT_EQ(result(), edited);
  // Saved meanwhile, it is no unsaved result any more.
  act([](Ruvo& state, TreeContext& cx) {
    state.result_editor.update(cx.app(), [&](CodeEditor& editor, ulvo_gui::Context<CodeEditor>& ecx) {
      ulvo_components::editor::state::code_editor_set_text(editor, state.shown->merge->loaded_text, ecx);
    });
  });
  close_current();
  EXPECT_FALSE(stored().contains(key(repo)));
  EXPECT_EQ(std::distance(fs::directory_iterator(results), fs::directory_iterator()), 0);
}

// The drafts cannot be written (here drafts.json is a folder): closing the tab asks before the tab
// and its draft go, Cancel keeps both and Close Anyway closes; the user's quit waits with the same
// question, and once the folder is out of the way the quit keeps the draft and ends.
TEST_F(KeptDrafts, AKeepThatFailsIsToldBeforeTheTabOrTheProgramGoes) {
  ulvo_test::TestRepo repo, other;
  repo.commit_file("a.txt", "a\n", "first");
  other.commit_file("b.txt", "b\n", "first");
  open(repo.dir());
  fs::create_directories(drafts_file() / "in the way");
  type(tree().commit_subject, "Not to be lost");
  close_current();
  ASSERT_EQ(tabs().size(), 1u);
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Unkept>(*tree().ask));
  EXPECT_THAT(std::get<asks::Unkept>(*tree().ask).error, HasSubstr(drafts_file().string()));
  act([](Ruvo& state, TreeContext&) { state.ask.reset(); });  // Cancel
  EXPECT_EQ(subject(), "Not to be lost");
  act([](Ruvo& state, TreeContext& cx) { close_repo(state, *state.current, cx, DraftOnClose::Lose); });
  EXPECT_TRUE(tabs().empty());

  reopen(other);
  type(tree().commit_subject, "Typed before the quit");
  // A dialog that stands stays; a toast tells, and the quit waits all the same.
  act([](Ruvo& state, TreeContext&) { state.ask = asks::Ask(asks::Failed{"Standing", "a dialog of its own"}); });
  ulvo_ui::commands::quit_app(app());
  settle();
  EXPECT_FALSE(app().quitting());
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Failed>(*tree().ask));
  EXPECT_THAT(toasts(), Contains(HasSubstr("Your drafts could not be kept: ")));
  act([](Ruvo& state, TreeContext&) { state.ask.reset(); });
  ulvo_ui::commands::quit_app(app());
  settle();
  EXPECT_FALSE(app().quitting());
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Unkept>(*tree().ask));
  EXPECT_FALSE(std::get<asks::Unkept>(*tree().ask).closing);
  EXPECT_FALSE(ulvo_gui::window_should_close(w->window()));
  EXPECT_EQ(subject(), "Typed before the quit");

  fs::remove_all(drafts_file());
  ulvo_ui::commands::quit_app(app());
  EXPECT_TRUE(app().quitting());
  EXPECT_EQ(stored().at(key(other)).subject, "Typed before the quit");
  EXPECT_FALSE(stored().contains(key(repo)));
}

// A draft goes back only into the repository it was typed in: another repository made at the same
// path does not take it, and a draft whose repository is gone is dropped at the next start.
TEST_F(KeptDrafts, ADraftComesBackOnlyIntoTheRepositoryItWasTypedIn) {
  ulvo_test::TestRepo repo, gone;
  repo.commit_file("a.txt", "a\n", "first");
  gone.commit_file("g.txt", "g\n", "first");
  open(gone.dir());
  type(tree().commit_subject, "In a repository soon gone");
  close_current();
  reopen(repo);
  type(tree().commit_subject, "In the first repository");
  close_current();
  ASSERT_TRUE(stored().contains(key(gone)));

  fs::remove_all(repo.dir() / ".git");
  ulvo_test::TestRepo again(repo.dir(), {});
  again.commit_file("a.txt", "another\n", "another first");
  fs::remove_all(gone.dir() / ".git");
  main.reset();
  w.reset();
  open(repo.dir());
  EXPECT_EQ(subject(), "");
  type(tree().commit_subject, "In the second repository");
  close_current();
  const drafts::DraftStore kept = stored();
  EXPECT_FALSE(kept.contains(key(gone)));
  EXPECT_EQ(kept.at(key(repo)).subject, "In the second repository");
}

// drafts.json is the program's own file: readable by the user alone, whatever mode stood, and a
// link in its place is replaced without touching what it pointed to.
TEST_F(KeptDrafts, TheDraftsFileIsWrittenAsAFileOfItsOwnWithModeSixHundred) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link);
    const fs::path elsewhere = dir / "elsewhere.json";
    ulvo_test::write_file(elsewhere, "{}");
    fs::remove(drafts_file());
    if (link) {
      fs::create_symlink(elsewhere, drafts_file());
    } else {
      ulvo_test::write_file(drafts_file(), "{}");
      fs::permissions(drafts_file(), fs::perms(0644));
    }
    ulvo_test::TestRepo repo;
    repo.commit_file("a.txt", "a\n", "first");
    main.reset();
    w.reset();
    open(repo.dir());
    type(tree().commit_subject, "Private");
    close_current();
    EXPECT_FALSE(fs::is_symlink(drafts_file()));
    EXPECT_EQ(fs::status(drafts_file()).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(ulvo_test::read_file(elsewhere), "{}");
    EXPECT_EQ(stored().at(key(repo)).subject, "Private");
  }
}

}  // namespace
}  // namespace ulvo_tree::tree
