/*
 * Checks undo and redo: which changes join into one step, which stand alone, and what state a step
 * brings back. Tests drive the editor through typing, edit calls and compositions, and move the
 * harness clock to end a typing burst. The step count is the size of the undo list. The last test
 * runs random changes, keeps the text seen at each history depth, and then walks the whole history
 * back and forth against those texts.
 */
#include "components/src/editor/prose.h"

#include <map>
#include <random>

#include "components/src/editor/edit.h"
#include "components/src/editor/tests/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::editor::testing {
namespace {

using state::CodeEditorEvent;

class UndoTest : public EditorTest {
 protected:
  void undo() { update([](CodeEditor& e, Context<CodeEditor>& cx) { prose::editor_undo(e, cx); }); }
  void redo() { update([](CodeEditor& e, Context<CodeEditor>& cx) { prose::editor_redo(e, cx); }); }
  std::size_t steps() { return read().history.undo.size(); }
  // Counts the `Changed` events of the editor from now on.
  void count_changes() {
    // The handle is kept in a field so that the subscription lives on after this helper returns.
    changes_ = app().subscribe<CodeEditorEvent>(editor_, [this](auto, const CodeEditorEvent& event, ulvo_gui::App&) {
      if (event.kind == CodeEditorEvent::Kind::Changed) ++changed_;
    });
  }
  ulvo_gui::Subscription changes_;
  int changed_ = 0;
};

TEST_F(UndoTest, TypingJoinsOneStepUntilAPauseOfAWholeWindow) {
  open("x|");
  for (char c : std::string("abc")) {
    type(std::string(1, c));
    // The three waits add up to 1500 ms, yet no single gap between keys reaches the window of 1000
    // ms.
    harness_.advance_ms(500);  // measured from the latest key, so the burst goes on
  }
  EXPECT_EQ(steps(), 1u);
  undo();
  EXPECT_EQ(shown(), "x|");
  redo();
  EXPECT_EQ(shown(), "xabc|");

  open("|");
  type("ab");
  // A gap of exactly 1000 ms already ends the burst, so 'c' opens a second step.
  harness_.advance_ms(1000);
  type("c");
  undo();
  EXPECT_EQ(shown(), "ab|");
  undo();
  EXPECT_EQ(shown(), "|");
}

TEST_F(UndoTest, EveryOtherChangeIsAStepOfItsOwnAndEndsTheBurst) {
  open("|");
  type("ab");
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::insert_newline(e, cx); });
  type("c");
  // "ab", the line break and 'c' are one step each: 'c' cannot join "ab" across the line break,
  // though no time has passed.
  EXPECT_EQ(steps(), 3u);
  undo();
  undo();
  EXPECT_EQ(shown(), "ab|");
  undo();
  EXPECT_EQ(text(), "");

  open("abc|");
  for (int i = 0; i < 3; ++i) update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::delete_backward(e, cx); });
  // Deletes do not join as typing does, even with no pause between them.
  EXPECT_EQ(steps(), 3u);
  // An edit after an undo empties redo.
  undo();
  // One undo has brought back "a" and left a step to redo. Typing drops that step, so the redo
  // below changes nothing.
  type("z");
  EXPECT_TRUE(read().history.redo.empty());
  redo();
  EXPECT_EQ(shown(), "az|");
}

TEST_F(UndoTest, WholeTextReplacementIsOneStepAndTheSameTextNone) {
  open("old te|xt");
  count_changes();
  update([](CodeEditor& e, Context<CodeEditor>& cx) {
    e.folds = {0};
    state::code_editor_set_text(e, "old text", cx);
  });
  EXPECT_EQ(steps(), 0u);
  EXPECT_EQ(changed_, 0);
  EXPECT_EQ(shown(), "|old text");
  EXPECT_TRUE(read().folds.empty());
  update([](CodeEditor& e, Context<CodeEditor>& cx) { state::code_editor_set_text(e, "new", cx); });
  harness_.run_until_idle();
  EXPECT_EQ(changed_, 1);
  undo();
  EXPECT_EQ(shown(), "|old text");
  EXPECT_EQ(changed_, 2);
}

TEST_F(UndoTest, ACompositionIsOneStepBackToTheStateBeforeIt) {
  open("a|");
  // With no range given, each call replaces the text marked by the call before, so "nih" ends up
  // in the text once.
  for (std::string_view composing : {"n", "ni", "nih"})
    update([&](CodeEditor& e, Context<CodeEditor>& cx) { edit::input_replace_and_mark(e, std::nullopt, composing, std::nullopt, cx); });
  EXPECT_EQ(shown(), "anih|");
  EXPECT_EQ(read().marked_range, (buffer::ByteRange{1, 4}));
  // No step is added while the composition is open; the commit adds one that covers it from start
  // to end.
  EXPECT_EQ(steps(), 0u);
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::input_replace_text(e, std::nullopt, "你", cx); });
  EXPECT_EQ(shown(), "a你|");
  EXPECT_FALSE(read().marked_range);
  EXPECT_EQ(steps(), 1u);
  undo();
  EXPECT_EQ(shown(), "a|");
}

TEST_F(UndoTest, TheBudgetDropsTheFarthestStepsWithALogLine) {
  open(std::string(40 * 1024 * 1024, 'x') + "|");
  ulvo_test::LogCapture log;
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::delete_backward(e, cx); });
  EXPECT_TRUE(log.messages("ulvo_components::editor::prose").empty());
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::delete_backward(e, cx); });
  EXPECT_EQ(log.messages("ulvo_components::editor::prose"),
            (std::vector<std::string>{"code editor: 1 far undo steps dropped"}));
  EXPECT_EQ(steps(), 1u);
}

TEST_F(UndoTest, ReadOnlyUndoChangesNothing) {
  open("|");
  type("ab");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.read_only = true; });
  undo();
  EXPECT_EQ(shown(), "ab|");
  // The step is kept rather than used up, and nothing moves to the redo list.
  EXPECT_EQ(steps(), 1u);
  EXPECT_TRUE(read().history.redo.empty());
}

// Steps keep edits, not texts: whatever mix of changes came before, every undo and redo must give
// back exactly the text the editor showed when the history was last at that depth.
TEST_F(UndoTest, RandomChangesUndoAndRedoToTheTextsSeenAtEachDepth) {
  std::mt19937 random(11);
  for (int round = 0; round < 4; ++round) {
    open("fn main() {\n  let a = 1;|\n  let b = 2;\n}\n");
    std::map<std::size_t, std::string> seen{{0, text()}};
    // A change that opens a new branch leaves the depths above it unknown until they are reached
    // again (one change can open two steps: a composition's, then the typing that ended it).
    auto note = [&](std::size_t depth_before) {
      // With redo empty, the depths above the starting point belong to a branch that is gone. For
      // example, after undoing from 5 to 3 and typing, the texts noted for 4 and 5 are erased
      // before the new text is noted at 4. While redo still holds steps, those texts stay valid.
      if (read().history.redo.empty()) seen.erase(seen.upper_bound(std::min(depth_before, steps())), seen.end());
      seen[steps()] = text();
    };
    for (int op = 0; op < 120; ++op) {
      // Taken before the change, as note needs the depth from which a new branch may start.
      const std::size_t depth_before = steps();
      std::size_t size = text().size();
      std::size_t a = random() % (size + 1), b = random() % (size + 1);
      switch (random() % 9) {
        case 0: type("x"); break;
        case 1: type("(ab"); break;
        case 2: update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::delete_backward(e, cx); }); break;
        case 3: update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::insert_newline(e, cx); }); break;
        case 4:  // two cursors, one of them a selection
          update([&](CodeEditor& e, Context<CodeEditor>& cx) {
            auto fit = [&](std::size_t at) {
              at = std::min(at, e.text.text().size());
              while (!chars::is_char_boundary(e.text.text(), at)) --at;
              return at;
            };
            // The second cursor stands at one end of the selection, so the two touch in each such
            // round.
            state::set_cursors(e, {EditorCursor{std::nullopt, fit(std::min(a, b)), fit(std::max(a, b))}, cursor::cursor_at(fit(b))}, cx);
          });
          break;
        case 5:
          update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::paste_text(e, "p\nq", cx); });
          break;
        case 6:  // a composition, committed or left open for the next change to end
          for (std::string_view composing : {"n", "ni"})
            update([&](CodeEditor& e, Context<CodeEditor>& cx) { edit::input_replace_and_mark(e, std::nullopt, composing, std::nullopt, cx); });
          if (random() % 2) update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::input_replace_text(e, std::nullopt, "你", cx); });
          break;
        case 7:
          if (random() % 4 == 0) {
            // A replacement keeps an open composition's text in the state it steps back to.
            if (read().composition_snapshot) note(depth_before);
            update([](CodeEditor& e, Context<CodeEditor>& cx) { state::code_editor_set_text(e, "whole\nnew", cx); });
          } else {
            undo();
          }
          break;
        case 8: redo(); break;
      }
      // About one change in three is followed by a full pause, so the history gets both joined and
      // separate typing steps.
      if (random() % 3 == 0) harness_.advance_ms(1000);
      // The text of an open composition belongs to no depth yet, so it is not noted until
      // something ends it.
      if (!read().composition_snapshot) note(depth_before);
    }
    // Committing can add a step, so the depth is read first and note can tell where that step
    // began.
    const std::size_t open_depth = steps();
    update([](CodeEditor& e, Context<CodeEditor>& cx) { prose::commit_composition(e, cx); });
    note(open_depth);
    // Redoing to the top first makes the walk below start from the full history and fills in
    // depths that had no text.
    while (!read().history.redo.empty()) {
      redo();
      note(steps());
    }
    const std::string last = text();
    const std::size_t depth = steps();
    std::size_t checked = 0;
    while (steps() > 0) {
      undo();
      // Depths passed over when one change opened two steps have no known text and are skipped.
      if (!seen.count(steps())) continue;
      ASSERT_EQ(text(), seen[steps()]) << "round " << round << ", undone to depth " << steps();
      ++checked;
    }
    // More than half of the depths must have been compared, so the skipping above cannot leave the
    // test with little to check.
    EXPECT_GT(checked, depth / 2) << "round " << round;
    while (!read().history.redo.empty()) redo();
    EXPECT_EQ(steps(), depth);
    EXPECT_EQ(text(), last) << "round " << round;
  }
}

}  // namespace
}  // namespace ulvo_components::editor::testing
