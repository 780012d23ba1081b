// The commit box while an interrupted merge, cherry-pick or rebase waits for its commit, over real
// repositories stopped by git on their conflicts.
#include <gtest/gtest.h>

#include <string>

#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

using ulvo_test::TestRepo;
namespace text = ulvo_components::forms::text;

class OperationMessage : public Workspace {
 public:
  std::string subject() { return tree().commit_subject.read(app()).text; }
  std::string body() { return tree().commit_body.read(app()).text; }
  void type(const std::string& subject_text, const std::string& body_text) {
    for (auto [input, value] : {std::pair(tree().commit_subject, subject_text), std::pair(tree().commit_body, body_text)}) {
      input.update(app(), [&](text::TextInput& state, text::TextInputContext& cx) { text::text_input_set_text(state, value, cx); });
    }
    settle();
  }
  void refresh() {
    act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, *state.current, cx); });
  }
  void continue_it(ops::OperationKind kind) {
    act([kind](Ruvo& state, TreeContext& cx) { moves::continue_operation(state, kind, cx); });
  }
};

// f.txt is changed on main, on side and on other, each its own way.
struct ThreeWays {
  TestRepo repo;
  ThreeWays() {
    repo.commit_file("f.txt", "base\n", "base");
    repo.branch("side");
    repo.branch("other");
    repo.commit_file("f.txt", "main\n", "on main");
    repo.checkout("side");
    repo.commit_file("f.txt", "side\n", "on side");
    repo.checkout("other");
    repo.commit_file("f.txt", "other\n", "Pick this one\n\nwith its body");
    repo.checkout("main");
  }
  void resolve(const std::string& text) {
    repo.write("f.txt", text);
    repo.git({"add", "f.txt"});
  }
};

TEST(OperationMessages, AMergeContinuedWithATypedMessageAndACherryPickAfterItEachCommitTheirOwn) {
  OperationMessage ws;
  ThreeWays three;
  TestRepo& repo = three.repo;
  ws.open({repo.dir().string()});
  ws.type("My draft", "typed before");

  EXPECT_NE(repo.git_result({"merge", "side"}).exit_code, 0);
  ws.refresh();
  EXPECT_EQ(ws.subject(), "Merge branch 'side'");
  EXPECT_EQ(ws.body(), "");
  three.resolve("merged\n");
  ws.type("Merge side settings", "");
  ws.refresh();
  EXPECT_EQ(ws.subject(), "Merge side settings") << "a read of the same message keeps the edit";
  ws.continue_it(ops::OperationKind::Merge);
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%s"}), "Merge side settings");
  EXPECT_EQ(repo.git_line({"rev-list", "--count", "--merges", "HEAD"}), "1");
  EXPECT_EQ(ws.subject(), "My draft");
  EXPECT_EQ(ws.body(), "typed before");

  // The next operation's commit, made with the commit button, gets that operation's message.
  EXPECT_NE(repo.git_result({"cherry-pick", "other"}).exit_code, 0);
  ws.refresh();
  EXPECT_EQ(ws.subject(), "Pick this one");
  EXPECT_EQ(ws.body(), "with its body");
  three.resolve("picked\n");
  ws.refresh();
  ws.act([](Ruvo& state, TreeContext& cx) { committing::commit_inputs(state, cx); });
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%B"}), "Pick this one\n\nwith its body");
  EXPECT_FALSE(ws.tree().ask);
  EXPECT_EQ(ws.subject(), "My draft");
  EXPECT_EQ(ws.body(), "typed before");
}

// A rebase takes a stop's message from a file of its own; an operation ended in a shell gives the
// box its draft back, and a repository not shown keeps its draft apart the same way.
TEST(OperationMessages, ARebaseStopTakesTheEditAndAnOperationEndedOutsideGivesTheDraftBack) {
  OperationMessage ws;
  ThreeWays three;
  TestRepo& repo = three.repo;
  TestRepo second;
  second.commit_file("g.txt", "g\n", "g");
  ws.open({repo.dir().string(), second.dir().string()});
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  ws.type("Draft", "");

  repo.checkout("side");
  EXPECT_NE(repo.git_result({"rebase", "main"}).exit_code, 0);
  ws.refresh();
  EXPECT_EQ(ws.subject(), "on side");
  three.resolve("rebased\n");
  ws.type("on side, rebased", "");
  ws.continue_it(ops::OperationKind::Rebase);
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%s"}), "on side, rebased");
  EXPECT_EQ(repo.git_line({"log", "-1", "--format=%s", "HEAD~1"}), "on main");
  EXPECT_EQ(ws.subject(), "Draft");

  EXPECT_NE(repo.git_result({"merge", "other"}).exit_code, 0);
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 2, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  repo.git({"merge", "--abort"});
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, 1, cx); });
  ws.act([](Ruvo& state, TreeContext& cx) { switch_repo(state, 1, cx); });
  EXPECT_EQ(ws.subject(), "Draft");
}

// An amend draft set aside while a cherry-pick of two commits waits comes back with the message
// its own amend read, whatever amend read meanwhile: once HEAD moves on, the user's texts come back
// in place of that message, as when no operation came between.
TEST(OperationMessages, AnAmendDraftSetAsideComesBackWithTheMessageItsAmendRead) {
  OperationMessage ws;
  TestRepo repo;
  repo.write("f.txt", "base\n");
  repo.write("g.txt", "base\n");
  repo.commit_all("base");
  repo.branch("picks");
  repo.write("f.txt", "main\n");
  repo.write("g.txt", "main\n");
  const std::string amended = repo.commit_all("on main");
  repo.checkout("picks");
  repo.commit_file("f.txt", "first\n", "Pick the first");
  repo.commit_file("g.txt", "second\n", "Pick the second");
  repo.checkout("main");
  ws.open({repo.dir().string()});
  ws.type("My draft", "typed before");
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  ASSERT_EQ(ws.subject(), "on main");

  EXPECT_NE(repo.git_result({"cherry-pick", "main..picks"}).exit_code, 0);
  ws.refresh();
  ASSERT_EQ(ws.subject(), "Pick the first");
  repo.write("f.txt", "first\n");
  repo.git({"add", "f.txt"});
  EXPECT_NE(repo.git_result({"-c", "core.editor=true", "cherry-pick", "--continue"}).exit_code, 0);
  ws.refresh();
  ASSERT_EQ(ws.subject(), "Pick the second");
  // Amend meanwhile reads the first pick's message, and goes off when the abort moves HEAD back.
  ws.act([](Ruvo& state, TreeContext& cx) { committing::set_amend(state, true, cx); });
  ASSERT_EQ(ws.subject(), "Pick the first");
  repo.git({"cherry-pick", "--abort"});
  ASSERT_EQ(repo.head(), amended);
  ws.refresh();
  EXPECT_TRUE(ws.tree().inputs->amend.on);
  EXPECT_EQ(ws.tree().inputs->amend.oid, amended);
  EXPECT_EQ(ws.subject(), "on main");

  repo.commit_file("h.txt", "h\n", "made outside");
  ws.refresh();
  EXPECT_FALSE(ws.tree().inputs->amend.on);
  EXPECT_EQ(ws.subject(), "My draft");
  EXPECT_EQ(ws.body(), "typed before");
}

}  // namespace
}  // namespace ulvo_tree::tree
