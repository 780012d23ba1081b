#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/keymap.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/tests/test_actions.h"

namespace ulvo_gui {
namespace {

namespace actions = test_actions;

std::vector<KeyContext> stack_of(std::initializer_list<const char*> texts) {
  std::vector<KeyContext> stack;
  for (const char* text : texts) stack.push_back(*KeyContext::parse(text));
  return stack;
}

// A small key map in the shape of the component library's: a focus root around inputs and an
// editor, and a markdown document around inputs.
KeyMap sample_keymap() {
  KeyMap keymap;
  keymap.add({
      KeyBinding("tab", actions::focus::FocusNext{}, "UlvoFocus"),
      KeyBinding("shift-tab", actions::focus::FocusPrev{}, "UlvoFocus"),
      KeyBinding("f6", actions::focus::FocusNext{}, "UlvoFocus"),
  });
  keymap.add({
      KeyBinding("secondary-v", actions::input::Paste{}, "UlvoInput"),
      KeyBinding("secondary-shift-z", actions::input::Redo{}, "UlvoInput"),
      KeyBinding("ctrl-y", actions::input::Redo{}, "UlvoInput"),
      KeyBinding("secondary-enter", actions::input::Submit{}, "UlvoInput"),
      KeyBinding("secondary-enter", actions::input::Submit{}, "UlvoForm"),
  });
  keymap.add({
      KeyBinding("tab", actions::editor::Indent{}, "UlvoEditor"),
      KeyBinding("secondary-v", actions::editor::Paste{}, "UlvoEditor"),
      KeyBinding("escape", actions::editor::SingleCursor{}, "UlvoEditor && !UlvoInput"),
      KeyBinding("secondary-k secondary-c", actions::editor::ToggleComment{}, "UlvoEditor"),
  });
  keymap.add({KeyBinding("tab", actions::document::Indent{}, "MarkdownDocument > UlvoInput")});
  return keymap;
}

std::string winner(const KeyMap& keymap, const char* typed, const std::vector<KeyContext>& stack) {
  auto keystrokes = parse_keystrokes(typed);
  EXPECT_TRUE(keystrokes) << typed;
  auto match = keymap.match(*keystrokes, stack);
  if (!match.binding) return match.pending ? "(pending)" : "(none)";
  return std::string(match.binding->action()->name());
}

TEST(KeyMapTest, TheBindingOfTheNearestContextWins) {
  KeyMap keymap = sample_keymap();
  struct Case {
    const char* typed;
    std::vector<KeyContext> stack;
    const char* action;
  };
  const Case cases[] = {
      // Nearer context wins: the editor indents, the focus root would move focus.
      {"tab", stack_of({"UlvoFocus", "Pane", "UlvoEditor"}), "test_editor::Indent"},
      // Only the outer context binds it: a text input's tab moves the focus.
      {"tab", stack_of({"UlvoFocus", "UlvoInput"}), "test_focus::FocusNext"},
      {"shift-tab", stack_of({"UlvoFocus", "UlvoEditor"}), "test_focus::FocusPrev"},
      {"f6", stack_of({"UlvoFocus", "UlvoEditor"}), "test_focus::FocusNext"},
      // `>`: an input inside a markdown document indents; elsewhere it does not.
      {"tab", stack_of({"UlvoFocus", "MarkdownDocument", "UlvoInput"}), "test_document::Indent"},
      {"tab", stack_of({"MarkdownDocument", "UlvoFocus"}), "test_focus::FocusNext"},
      // The same keystroke means different actions by context.
      {"secondary-v", stack_of({"UlvoFocus", "UlvoInput"}), "test_input::Paste"},
      {"ctrl-v", stack_of({"UlvoFocus", "UlvoEditor"}), "test_editor::Paste"},
      {"ctrl-shift-z", stack_of({"UlvoInput"}), "test_input::Redo"},
      {"ctrl-y", stack_of({"UlvoInput"}), "test_input::Redo"},
      // A context's bindings reach everything inside it.
      {"secondary-enter", stack_of({"UlvoForm", "Row"}), "test_input::Submit"},
      {"secondary-enter", stack_of({"Row", "UlvoForm"}), "test_input::Submit"},
      // `!`: an element that is an input as well as an editor does not get the editor's escape.
      {"escape", stack_of({"UlvoFocus", "UlvoEditor"}), "test_editor::SingleCursor"},
      {"escape", stack_of({"UlvoFocus", "UlvoEditor UlvoInput"}), "(none)"},
      {"escape", stack_of({"UlvoFocus", "UlvoInput"}), "(none)"},
      // No binding at all.
      {"shift-backspace", stack_of({"UlvoFocus", "UlvoInput"}), "(none)"},
      {"tab", {}, "(none)"},
      // Chords: the first keystroke waits, the second completes.
      {"ctrl-k", stack_of({"UlvoEditor"}), "(pending)"},
      {"ctrl-k ctrl-c", stack_of({"UlvoEditor"}), "test_editor::ToggleComment"},
      {"ctrl-k ctrl-c", stack_of({"UlvoInput"}), "(none)"},
  };
  for (const auto& c : cases) {
    std::string where;
    for (const auto& context : c.stack) where += context.names().front() + " ";
    SCOPED_TRACE(std::string(c.typed) + " in " + where);
    EXPECT_EQ(winner(keymap, c.typed, c.stack), c.action);
  }
}

TEST(KeyMapTest, OfEquallyNearBindingsTheOneBoundLastWins) {
  KeyMap keymap = sample_keymap();
  keymap.add({KeyBinding("tab", actions::editor::SingleCursor{}, "UlvoEditor")});
  EXPECT_EQ(winner(keymap, "tab", stack_of({"UlvoFocus", "UlvoEditor"})), "test_editor::SingleCursor");
  // Bindings without a context apply everywhere, but below every context's bindings.
  keymap.add({KeyBinding("f6", actions::input::Submit{})});
  EXPECT_EQ(winner(keymap, "f6", stack_of({"Anything"})), "test_input::Submit");
  EXPECT_EQ(winner(keymap, "f6", {}), "test_input::Submit");
  EXPECT_EQ(winner(keymap, "f6", stack_of({"UlvoFocus"})), "test_focus::FocusNext");
  EXPECT_EQ(winner(keymap, "f6", stack_of({"UlvoFocus", "UlvoEditor"})), "test_focus::FocusNext");
}

TEST(KeyMapTest, TheBindingOfAnActionAsText) {
  KeyMap keymap = sample_keymap();
  auto text = [&](const Action& action, const std::vector<KeyContext>& stack) {
    return keymap.keystroke_text_for_action(action, stack).value_or("(none)");
  };
  EXPECT_EQ(text(actions::input::Redo{}, stack_of({"UlvoInput"})), "ctrl-y") << "the last bound";
  EXPECT_EQ(text(actions::editor::ToggleComment{}, stack_of({"UlvoEditor"})), "ctrl-k ctrl-c");
  EXPECT_EQ(text(actions::editor::ToggleComment{}, stack_of({"UlvoInput"})), "(none)");
  // Inside the editor "tab" indents, so it is not the binding of focus-next there.
  EXPECT_EQ(text(actions::focus::FocusNext{}, stack_of({"UlvoFocus", "UlvoEditor"})), "f6");
  EXPECT_EQ(text(actions::focus::FocusNext{}, stack_of({"UlvoFocus"})), "f6");
}

TEST(KeyMapTest, BadBindingsAreErrors) {
  auto keystroke = KeyBinding::make("ctrl-nope", actions::input::Paste{}, "UlvoInput");
  ASSERT_FALSE(keystroke);
  EXPECT_EQ(keystroke.error().text(), "bad keystroke \"ctrl-nope\": unknown key \"nope\"");
  EXPECT_FALSE(KeyBinding::make("tab", actions::input::Paste{}, "UlvoInput &&"));
}

TEST(KeyMapTest, AppBindsKeysAndHoldsTheMenus) {
  testing::TestApp t;
  t->bind_keys({KeyBinding("tab", actions::focus::FocusNext{}, "UlvoFocus")});
  t->bind_keys({KeyBinding("shift-tab", actions::focus::FocusPrev{}, "UlvoFocus")});
  EXPECT_EQ(t->keymap().bindings().size(), 2u);

  Menu file{"File", {MenuItem::action("Paste", actions::input::Paste{}), MenuItem::separator(),
                     MenuItem::submenu(Menu{"Recent", {}}), MenuItem::system("Services")}};
  t->set_menus({file});
  ASSERT_EQ(t->menus().size(), 1u);
  const auto& item = std::get<MenuAction>(t->menus()[0].items[0].kind);
  EXPECT_EQ(item.label, "Paste");
  EXPECT_TRUE(item.action->equals(actions::input::Paste{}));
  EXPECT_FALSE(item.unavailable);
}

}  // namespace
}  // namespace ulvo_gui
