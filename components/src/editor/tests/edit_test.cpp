#include "components/src/editor/edit.h"

#include "components/src/editor/tests/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::editor::testing {
namespace {

using EditOp = void (*)(CodeEditor&, Context<CodeEditor>&);

struct TypingCase {
  const char* before;
  const char* typed;
  const char* after;
};

class EditTest : public EditorTest {
 protected:
  void run(EditOp op) { update([op](CodeEditor& e, Context<CodeEditor>& cx) { op(e, cx); }); }
};

TEST_F(EditTest, TypingPairsBracketsAndStepsOverClosers) {
  const TypingCase cases[] = {
      {"| x", "(", "(|) x"},           // before white space: the pair, the caret inside
      {"|x", "(", "(|x"},              // before a letter: the bracket alone
      {"a|", "[", "a[|]"},             // at the end
      {"(|)", ")", "()|"},             // over the closer that is there
      {"(|) (|)", ")", "()| ()|"},     // over it at every cursor
      {"(|) |x", ")", "()|) )|x"},     // not every cursor before one: typed plainly
      {"|\"", "\"", "\"|"},            // over a quote
      {"| ", "'", "'|' "},             // a quote pairs with itself
      {"[ab]", "\"", "\"|"},           // a selection is replaced by the one char
      {"a|b", "xy", "axy|b"},          // more than one char: plain
  };
  for (const auto& c : cases) {
    open(c.before);
    std::size_t steps = read().history.undo.size();
    type(c.typed);
    EXPECT_EQ(shown(), c.after) << c.before << " + " << c.typed;
    if (std::string_view(c.typed) == ")" && std::string_view(c.after) == "()|") {
      EXPECT_EQ(read().history.undo.size(), steps) << "stepping over records no undo step";
    }
  }
}

TEST_F(EditTest, LineBreaksKeepTheIndentAndOpenBlocks) {
  open("  {|}");
  run(edit::insert_newline);
  EXPECT_EQ(shown(), "  {\n      |\n  }");
  open("if x:|");
  run(edit::insert_newline);
  EXPECT_EQ(shown(), "if x:\n    |");
  open("\tab|cd");
  run(edit::insert_newline);
  EXPECT_EQ(shown(), "\tab\n\t|cd");
}

TEST_F(EditTest, TabGoesToTheNextStopOrIndentsTheSelectedLines) {
  open("abcdef|");
  run(edit::indent_or_accept_ghost);
  EXPECT_EQ(shown(), "abcdef  |");
  open("a[bc]d");
  run(edit::indent_or_accept_ghost);
  EXPECT_EQ(shown(), "a   |d");
  // Over three lines with a blank middle: the blank one is left; the start stays at the line start.
  open("[one\n\nthree]");
  run(edit::indent_or_accept_ghost);
  EXPECT_EQ(shown(), "[    one\n\n    three]");
  run(edit::outdent_lines);
  EXPECT_EQ(shown(), "[one\n\nthree]");
  // A ghost text is taken instead.
  open("ab|");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.ghost_text = state::GhostText{"cd", 2}; });
  run(edit::indent_or_accept_ghost);
  EXPECT_EQ(shown(), "abcd|");
  EXPECT_FALSE(read().ghost_text);
}

// An editor told its text's line break and indent unit types and pastes them: Return, Tab,
// Shift-Tab and a paste over text with CRLF endings or tab indentation add no line ending or
// indent of another kind; a lone carriage return pasted stays as it is.
TEST_F(EditTest, ReturnTabAndPasteFollowTheTextsOwnLineBreakAndIndent) {
  struct Case {
    const char* name;
    const char* before;
    std::optional<std::string> line_break;
    bool tabs;
    EditOp op;  // none: a paste of `pasted`
    const char* pasted;
    const char* after;
  };
  const std::vector<Case> cases{
      {"Return in CRLF", "one|\r\ntwo", "\r\n", false, edit::insert_newline, "", "one\r\n|\r\ntwo"},
      {"Return in a CRLF block", "f() {|}\r\n", "\r\n", false, edit::insert_newline, "", "f() {\r\n    |\r\n}\r\n"},
      {"Return with tabs", "\tif (x) {|\n", "\n", true, edit::insert_newline, "", "\tif (x) {\n\t\t|\n"},
      {"Tab with tabs", "a\n  |b", "\n", true, edit::indent_or_accept_ghost, "", "a\n  \t|b"},
      {"Tab over lines with tabs", "[a\nb]", "\n", true, edit::indent_or_accept_ghost, "", "[\ta\n\tb]"},
      {"Shift-Tab with tabs", "\t\t[a]", "\n", true, edit::outdent_lines, "", "\t[a]"},
      {"Tab with spaces", "ab|", "\n", false, edit::indent_or_accept_ghost, "", "ab  |"},
      {"LF pasted into CRLF", "x|\r\n", "\r\n", false, nullptr, "a\nb\r\nc", "xa\r\nb\r\nc|\r\n"},
      {"CRLF pasted into LF", "x|\n", "\n", false, nullptr, "a\r\nb", "xa\nb|\n"},
      {"a lone CR pasted", "x|", "\r\n", false, nullptr, "a\rb", "xa\rb|"},
      {"no break set: a paste as it is", "x|", std::nullopt, false, nullptr, "a\r\nb", "xa\r\nb|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.before);
    update([&](CodeEditor& e, Context<CodeEditor>&) {
      e.line_break = c.line_break;
      e.indent_with_tabs = c.tabs;
    });
    if (c.op) {
      run(c.op);
    } else {
      update([&](CodeEditor& e, Context<CodeEditor>& cx) { edit::paste_text(e, c.pasted, cx); });
    }
    EXPECT_EQ(shown(), c.after);
  }
  // Cursors as many as the pasted lines take one line each, split at the editor's own break.
  open("|1 |2");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.line_break = "\r\n"; });
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::paste_text(e, "x\r\ny", cx); });
  EXPECT_EQ(shown(), "x|1 y|2");
}

TEST_F(EditTest, CommentsGoAtTheSmallestIndentAndComeOffAgain) {
  open("  [a\n\n    b]");
  run(edit::toggle_line_comment);
  EXPECT_EQ(text(), "  // a\n\n  //   b");
  run(edit::toggle_line_comment);
  EXPECT_EQ(text(), "  a\n\n    b");
  open("//x|");
  run(edit::toggle_line_comment);
  EXPECT_EQ(text(), "x");
}

TEST_F(EditTest, DeletionAtEveryCursorMergesOverlaps) {
  const std::pair<EditOp, std::pair<const char*, const char*>> cases[] = {
      {edit::delete_backward, {"a|b|c", "|c"}},
      {edit::delete_backward, {"|ab", "|ab"}},
      {edit::delete_forward, {"a|bc|", "a|c|"}},
      {edit::delete_forward, {"é|é", "é|"}},
      {edit::delete_word_left, {"foo bar|", "foo |"}},
      {edit::delete_line_left, {"x\nab|cd", "x\n|cd"}},
      {edit::delete_backward, {"[ab]c", "|c"}},
  };
  for (const auto& [op, texts] : cases) {
    open(texts.first);
    run(op);
    EXPECT_EQ(shown(), texts.second) << texts.first;
  }
}

TEST_F(EditTest, TheClipboardCopiesLinesCutsAndPastesByCursor) {
  open("one\ntw|o");
  run(edit::copy_selections);
  EXPECT_EQ(desktop_->read_clipboard_text(), "two");
  run(edit::cut_selections);
  EXPECT_EQ(shown(), "one\n|");
  open("a[b]c\n|d");
  run(edit::copy_selections);
  EXPECT_EQ(desktop_->read_clipboard_text(), "b\nd");

  open("|1 |2");
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::paste_text(e, "x\ny", cx); });
  EXPECT_EQ(shown(), "x|1 y|2");
  open("|1 |2 |3");
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::paste_text(e, "x\ny", cx); });
  EXPECT_EQ(shown(), "x\ny|1 x\ny|2 x\ny|3");
}

TEST_F(EditTest, ReadOnlyDropsEditsSilentlyAndApplyEditsLogsOnce) {
  open("ab|");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.read_only = true; });
  ulvo_test::LogCapture log;
  for (EditOp op : {edit::delete_backward, edit::insert_newline, edit::indent_or_accept_ghost, edit::outdent_lines,
                    edit::toggle_line_comment, edit::cut_selections})
    run(op);
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::paste_text(e, "x", cx); });
  EXPECT_EQ(shown(), "ab|");
  EXPECT_TRUE(log.messages().empty());
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::apply_edits(e, {{0, 1, ""}}, false, cx); });
  EXPECT_EQ(text(), "ab");
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].level, ulvo_base::log::Level::Debug);
  EXPECT_EQ(log.records()[0].message, "code editor: read only, edit dropped");
  run(edit::copy_selections);
  EXPECT_EQ(desktop_->read_clipboard_text(), "ab");
}

TEST_F(EditTest, DecorationsAndStoredOffsetsFollowTheEdits) {
  open("abcdef|");
  update([](CodeEditor& e, Context<CodeEditor>& cx) {
    e.highlights = {{{4, 6}, {}}, {{1, 3}, {}}};
    e.inlay_hints = {{"h", 2}};
    e.stored_offsets = {2, 0, 5};
    edit::apply_edits(e, {{2, 2, "XY"}, {0, 1, ""}}, false, cx);
  });
  EXPECT_EQ(text(), "bXYcdef");
  ASSERT_EQ(read().highlights.size(), 2u);
  EXPECT_EQ(read().highlights[0].range, (buffer::ByteRange{5, 7}));
  EXPECT_EQ(read().highlights[1].range, (buffer::ByteRange{0, 4}));  // its start was where 'a' went
  EXPECT_EQ(read().inlay_hints[0].offset, 3u);
  // An insertion at a stored offset moves it after the text; a deletion starting at it clears it.
  EXPECT_EQ(read().stored_offsets, (std::vector<std::optional<std::size_t>>{3, std::nullopt, 6}));
}

}  // namespace
}  // namespace ulvo_components::editor::testing
