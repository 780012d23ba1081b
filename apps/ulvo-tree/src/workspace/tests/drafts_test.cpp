// What was typed and not committed or saved, kept beyond a closed tab and a quit: the commit
// draft and an unsaved merge result over a real merge, the file they are kept in, and what
// happens to a kept result whose file changed meanwhile.
#include "apps/ulvo-tree/src/workspace/drafts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/changes/conflict_pane.h"
#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "apps/ulvo-tree/src/workspace/committing_state.h"
#include "apps/ulvo-tree/src/workspace/shown_records.h"
#include "libs/ulvo-gui/decorations.h"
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
    return read ? *read : drafts::DraftStore{};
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
  EXPECT_EQ(stored().at(key(typed)).subject, "Half a thought");
  app().quit();

  const drafts::DraftStore kept = stored();
  EXPECT_FALSE(kept.contains(key(committed)));
  ASSERT_TRUE(kept.contains(key(typed)));
  EXPECT_EQ(kept.at(key(typed)).subject, "Half a thought");
}

// A drafts file that does not read is passed over with a log line: the window opens, and the
// next keep writes a readable one.
TEST_F(KeptDrafts, AnUnreadableDraftsFileIsIgnoredWithALogLine) {
  ulvo_test::write_file(drafts_file(), R"({"/a": {"subject": 3}})");
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ulvo_test::LogCapture log;
  open(repo.dir());
  EXPECT_THAT(log.messages(kLogTarget), Contains(HasSubstr("tree: the kept drafts are ignored: ")));
  EXPECT_EQ(subject(), "");
  type(tree().commit_subject, "Later");
  close_current();
  EXPECT_EQ(stored().at(key(repo)).subject, "Later");
}

}  // namespace
}  // namespace ulvo_tree::tree
