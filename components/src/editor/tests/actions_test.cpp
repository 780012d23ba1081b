/*
 * Drives the editor's actions the way a user would, by name, by key press and by direct dispatch,
 * and checks the resulting text, cursors, focus and events. Texts are written with their cursors
 * in them: a bar is a caret and square brackets enclose a selection. Later tests look at where an
 * action ends up when focus is on a child of the editor, when the chat is open, or when the editor
 * no longer exists.
 */
#include "components/src/editor/actions.h"

#include "components/src/editor/tests/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::editor::testing {
namespace {

using state::CodeEditorEvent;

class EditorActionsTest : public EditorTest {};

TEST_F(EditorActionsTest, EveryEditorActionIsHandledWhenDispatchedByName) {
  std::vector<std::string_view> names;
  for (auto name : app().actions().names())
    if (name.starts_with("ulvo_editor::")) names.push_back(name);
  // The count is fixed on purpose: a newly registered editor action makes this fail until the
  // number is raised, and it also keeps the loop below from passing over an empty list.
  EXPECT_EQ(names.size(), 42u);
  for (auto name : names) {
    // The text is opened anew for each name, because the action before may have changed the text
    // or the selection.
    open("fn a() {\n    [b]\n}");
    EXPECT_TRUE(dispatch(name)) << name;
  }
}

TEST_F(EditorActionsTest, KeysRunTheirOperations) {
  struct Case {
    const char* before;
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {"ab|c", "left left", "|abc"},
      {"a|bc", "shift-right shift-right", "a[bc]"},
      {"foo bar|", "ctrl-left", "foo |bar"},
      {"x\nab|", "home", "x\n|ab"},
      {"ab|", "backspace", "a|"},
      {"ab|", "enter", "ab\n|"},
      {"ab|", "secondary-a", "[ab]"},
      {"a|\nb", "ctrl-alt-down", "a|\nb|"},
      {"a [b]", "escape", "a b|"},
      {"ab|", "secondary-/", "// ab|"},
      {"ab|", "backspace secondary-z", "ab|"},
  };
  for (const auto& c : cases) {
    open(c.before);
    keys(c.keys);
    EXPECT_EQ(shown(), c.after) << c.before << " with " << c.keys;
  }
  // A page is twenty lines whatever the window's height.
  std::string lines;
  for (int i = 0; i < 50; ++i) lines += "l\n";
  open("|" + lines);
  keys("pagedown");
  EXPECT_EQ(read().text.line_of(state::newest(read()).head), 20u);
}

// Newline must edit the text only when the editor itself has focus. With focus on the child, the
// action has to pass the editor by, leave ab as it was and reach the outer element.
TEST_F(EditorActionsTest, NewlineFromAnInnerFocusGoesOnOutwards) {
  ulvo_gui::FocusHandle inner;
  bool outer_saw = false;
  // The editor's root inside an outer element, with a focusable child standing in for the chat's input.
  auto& w = harness_.open([&](ulvo_gui::Window& window, ulvo_gui::App& a) {
    auto editor = state::code_editor_new("ab", window, a);
    editor_ = editor;
    struct Outer {
      ulvo_gui::Entity<CodeEditor> editor;
      ulvo_gui::FocusHandle inner;
      bool* saw;
      ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<Outer>& cx) {
        auto root = ulvo_gui::div()
                        .id("code-editor")
                        .key_context("UlvoEditor")
                        .track_focus(editor.read(cx.app()).focus_handle)
                        .size_full()
                        .child(ulvo_gui::div().id("inner").track_focus(inner).size(ulvo_gui::px(10)));
        // The pointer is copied to a local so that the listener captures it alone and not the
        // Outer object it belongs to.
        auto saw_it = saw;
        return ulvo_gui::AnyElement(
            ulvo_gui::div().size_full()
                .on_action<ulvo_components::actions::ulvo_editor::Newline>(
                    [saw_it](const auto&, ulvo_gui::Window&, ulvo_gui::App&) { *saw_it = true; })
                .child(actions::register_editor_actions(std::move(root), editor.downgrade())));
      }
    };
    return ulvo_gui::AnyView(a.new_entity<Outer>(Outer{editor, inner, &outer_saw}));
  });
  harness_.run_until_idle();
  inner.focus(w);
  harness_.run_until_idle();
  EXPECT_TRUE(ulvo_gui::dispatch_action(w, ulvo_components::actions::ulvo_editor::Newline{}));
  EXPECT_TRUE(outer_saw);
  EXPECT_EQ(text(), "ab");
  // Cleared so that the second half proves the editor keeps the action to itself; the caret is at
  // 0, so the line feed lands in front of ab.
  outer_saw = false;
  read().focus_handle.focus(w);
  harness_.run_until_idle();
  ulvo_gui::dispatch_action(w, ulvo_components::actions::ulvo_editor::Newline{});
  EXPECT_FALSE(outer_saw);
  EXPECT_EQ(text(), "\nab");
}

// The same action does two jobs in turn. The first press closes the chat, gives focus back to the
// editor and keeps both cursors; the second leaves a single cursor, the newer one.
TEST_F(EditorActionsTest, EscapeClosesTheChatFirstThenCollapsesTheCursors) {
  open("|a |b");
  std::vector<CodeEditorEvent::Kind> events;
  auto subscription = app().subscribe<CodeEditorEvent>(
      editor_, [&](auto, const CodeEditorEvent& event, ulvo_gui::App&) { events.push_back(event.kind); });
  update([](CodeEditor& e, Context<CodeEditor>&) { e.chat = state::EditorChat{0}; });
  // Focus is taken away first, so that the focus checks below can hold only if closing the chat
  // restores it.
  ulvo_gui::blur(window());
  harness_.run_until_idle();
  EXPECT_TRUE(ulvo_gui::dispatch_action(window(), ulvo_components::actions::ulvo_editor::SingleCursor{}));
  harness_.run_until_idle();
  EXPECT_FALSE(read().chat);
  EXPECT_EQ(read().cursors.size(), 2u);
  EXPECT_TRUE(read().focus_handle.is_focused(window()));
  EXPECT_TRUE(read().focused);
  EXPECT_EQ(events, std::vector<CodeEditorEvent::Kind>{CodeEditorEvent::Kind::ChatClosed});
  keys("escape");
  EXPECT_EQ(shown(), "a |b");
}

// Both the host's handle and the fixture's are released, since either would keep the editor alive.
// The dispatch still counts as handled because the listener is there, but it must do nothing and
// log nothing.
TEST_F(EditorActionsTest, AnActionForADroppedEditorIsIgnoredQuietly) {
  open("ab|");
  ulvo_test::LogCapture log;
  // The frame still holds the listeners; the editor itself is gone.
  host_.update(app(), [](EditorHost& host, ulvo_gui::Context<EditorHost>&) { host.editor = {}; });
  editor_ = {};
  EXPECT_TRUE(ulvo_gui::dispatch_action(window(), ulvo_components::actions::ulvo_editor::Backspace{}));
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace ulvo_components::editor::testing
