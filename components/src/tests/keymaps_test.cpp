/*
 * Installs the library's key bindings on a test app and checks them in two ways: how many belong
 * to each context, and which action a key press runs for a given stack of contexts. Stacks are
 * written from the root inwards, so the last entry is the nearest one and is preferred when
 * several contexts bind the same keys. Adding a binding, or moving it to another context, changes
 * the counts expected here.
 */
#include "components/src/keymaps.h"

#include <map>

#include <gtest/gtest.h>

#include "components/src/actions.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_components::keymaps {
namespace {

using ulvo_gui::KeyContext;

class KeymapsTest : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so the bindings are added once to a fresh app and
  // never pile up.
  KeymapsTest() {
    bind_focus_keys(app_.app());
    bind_text_input_keys(app_.app());
    bind_code_editor_keys(app_.app());
    bind_terminal_keys(app_.app());
    bind_rich_text_keys(app_.app());
    bind_markdown_document_keys(app_.app());
  }

  // The name of the action that `keys` runs with the contexts `stack` (root first), or "".
  std::string dispatched(std::string_view keys, std::vector<std::string_view> stack) {
    std::vector<KeyContext> contexts;
    // The order of the names is kept, because the position in the list is what makes a context
    // nearer or farther.
    for (auto name : stack) contexts.push_back(KeyContext::parse(name).value());
    auto typed = ulvo_gui::parse_keystrokes(keys).value();
    auto match = app_->keymap().match(typed, contexts);
    // No match gives an empty string, which the table below uses for keys that must do nothing.
    return match.binding ? std::string(match.binding->action()->name()) : "";
  }

  ulvo_gui::testing::TestApp app_;
};

TEST_F(KeymapsTest, TheCountsPerContext) {
  std::map<std::string, int> per_context;
  for (const auto& binding : app_->keymap().bindings()) {
    // No binding may apply everywhere: one without a context stops the test here, before its text
    // is read.
    ASSERT_TRUE(binding.context().has_value());
    // Groups by the full text of the condition, so "MarkdownDocument > UlvoInput" is counted apart
    // from both of its parts.
    ++per_context[binding.context()->text()];
  }
  EXPECT_EQ(per_context, (std::map<std::string, int>{{"MarkdownDocument", 4},
                                                     {"MarkdownDocument > UlvoInput", 2},
                                                     {"UlvoEditor", 43},
                                                     {"UlvoFocus", 4},
                                                     {"UlvoForm", 1},
                                                     {"UlvoInput", 29},
                                                     {"UlvoRichText", 3},
                                                     {"UlvoTerminal", 8}}));
  // The counts above add up to this: 4 + 2 + 43 + 4 + 1 + 29 + 3 + 8 = 94. The start-up test
  // expects the same total, so both change together.
  EXPECT_EQ(app_->keymap().bindings().size(), 94u);
}

TEST_F(KeymapsTest, TheNearestContextWins) {
  const std::vector<std::string_view> editor{"UlvoFocus", "UlvoEditor"};
  // UlvoFocus is the outermost context, so its keys act only where nothing nearer takes them: tab
  // indents in the editor but moves the focus from an input.
  const std::vector<std::string_view> input{"UlvoFocus", "UlvoInput"};
  const std::vector<std::string_view> form{"UlvoFocus", "UlvoForm", "UlvoInput"};
  // The parent changes the outcome for an input: tab gives Indent here and FocusNext in the plain
  // input stack, yet secondary-v still runs the input's own Paste.
  const std::vector<std::string_view> markdown{"UlvoFocus", "MarkdownDocument", "UlvoInput"};
  const std::vector<std::string_view> terminal{"UlvoFocus", "UlvoTerminal"};
  struct Case {
    std::string_view keys;
    std::vector<std::string_view> stack;
    std::string action;
  };
  // Rows with an empty action matter as much as the others: shift-backspace deletes in the editor
  // but not in an input, and secondary-c does nothing in a terminal, where ctrl-shift-c copies.
  Case cases[] = {
      {"tab", editor, "ulvo_editor::Indent"},
      {"shift-tab", editor, "ulvo_editor::Outdent"},
      {"tab", input, "ulvo::FocusNext"},
      {"shift-tab", input, "ulvo::FocusPrev"},
      {"f6", editor, "ulvo::FocusNext"},
      {"shift-f6", editor, "ulvo::FocusPrev"},
      {"f6", input, "ulvo::FocusNext"},
      {"secondary-shift-z", input, "ulvo_input::Redo"},
      {"ctrl-y", input, "ulvo_input::Redo"},
      {"secondary-shift-z", editor, "ulvo_editor::Redo"},
      {"ctrl-y", editor, "ulvo_editor::Redo"},
      {"ctrl-y", {"MarkdownDocument"}, "markdown_document::Redo"},
      {"secondary-shift-z", {"MarkdownDocument"}, "markdown_document::Redo"},
      {"backspace", editor, "ulvo_editor::Backspace"},
      {"shift-backspace", editor, "ulvo_editor::Backspace"},
      {"shift-backspace", input, ""},
      {"enter", input, "ulvo_input::Enter"},
      {"shift-enter", input, "ulvo_input::Newline"},
      {"secondary-enter", input, "ulvo_input::Submit"},
      {"secondary-enter", {"UlvoForm"}, "ulvo_input::Submit"},
      {"enter", editor, "ulvo_editor::Newline"},
      {"escape", editor, "ulvo_editor::SingleCursor"},
      {"escape", input, ""},
      {"ctrl-shift-c", terminal, "ulvo_terminal::Copy"},
      {"ctrl-shift-v", terminal, "ulvo_terminal::Paste"},
      {"secondary-c", terminal, ""},
      {"tab", terminal, "ulvo_terminal::SendTab"},
      {"ctrl-left", input, "ulvo_input::WordLeft"},
      {"ctrl-left", editor, "ulvo_editor::WordLeft"},
      {"ctrl-shift-left", input, "ulvo_input::SelectWordLeft"},
      {"ctrl-shift-left", editor, "ulvo_editor::SelectWordLeft"},
      {"ctrl-backspace", input, "ulvo_input::DeleteWordLeft"},
      {"tab", markdown, "markdown_document::Indent"},
      {"shift-tab", markdown, "markdown_document::Outdent"},
      {"secondary-v", markdown, "ulvo_input::Paste"},
      {"secondary-/", editor, "ulvo_editor::ToggleComment"},
      {"secondary-alt-]", editor, "ulvo_editor::Unfold"},
      {"ctrl-alt-down", editor, "ulvo_editor::AddCursorBelow"},
      {"ctrl-shift-end", editor, "ulvo_editor::SelectDocumentEnd"},
      {"secondary-k", {"UlvoRichText"}, "ulvo_rich_text::EditLink"},
      {"secondary-enter", form, "ulvo_input::Submit"},
  };
  // A failed row does not end the loop, so one run reports all wrong rows. The message prints only
  // the keys, which several rows share; the expected action helps to tell them apart.
  for (const auto& c : cases) EXPECT_EQ(dispatched(c.keys, c.stack), c.action) << c.keys;
}

}  // namespace
}  // namespace ulvo_components::keymaps
