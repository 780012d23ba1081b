/*
 * Builds dispatch trees by hand and checks how actions and keystrokes travel through them.
 * push_node opens a child of the current node, the calls that follow add contexts, focus handles
 * and listeners to the open node, and pop_node returns to its parent. KeyDispatcher matches a key
 * event with the app's bindings, using the key contexts from the focused node up, and sends the
 * resulting action through the tree; a keystroke without a binding goes to the key listeners. The
 * last tests join this with WindowFocus and draw a new frame after each key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/tests/test_actions.h"

namespace ulvo_gui {
namespace {

namespace actions = test_actions;
using Log = std::vector<std::string>;

// The text must be a valid keystroke, since the parse result is dereferenced unchecked. `typed` is
// the text the key produces, and the last field is the repeat flag, off here.
KeyDownEvent key(std::string_view text, std::string typed = {}) {
  return KeyDownEvent{*Keystroke::parse(text), std::move(typed), false};
}

// Listeners that log "<phase> <name>" and answer as told.
enum class Answer { Go, Stop, NotHandled };
// Go leaves the propagation alone, which means opposite things in the two phases: capture
// continues to the next node, while bubbling ends because the action counts as handled. The log is
// held by reference and must outlive the listener; name and phase are copied.
ActionListener logging(Log& log, std::string name, DispatchPhase phase, Answer answer) {
  return [&log, name, phase, answer](const Action&, Propagation& p) {
    log.push_back(std::string(phase == DispatchPhase::Capture ? "capture " : "bubble ") + name);
    if (answer == Answer::Stop) p.stop_propagation();
    if (answer == Answer::NotHandled) p.propagate();
  };
}

TEST(DispatchTest, ActionsCaptureRootToTargetThenBubbleBackWithStopAndNotHandled) {
  struct Case {
    const char* name;
    // Answers of capture outer, middle, inner, then bubble inner, middle, outer.
    std::vector<Answer> answers;
    Log expected;
    bool handled;
  };
  const std::vector<Case> cases = {
      {"nobody handles it: it reaches the app",
       {Answer::Go, Answer::Go, Answer::Go, Answer::NotHandled, Answer::NotHandled, Answer::NotHandled},
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle", "bubble outer", "global"},
       true},
      {"the target handles it",
       {Answer::Go, Answer::Go, Answer::Go, Answer::Go, Answer::Go, Answer::Go},
       {"capture outer", "capture middle", "capture inner", "bubble inner"},
       true},
      {"not handled at the target goes on to the middle",
       {Answer::Go, Answer::Go, Answer::Go, Answer::NotHandled, Answer::Go, Answer::Go},
       {"capture outer", "capture middle", "capture inner", "bubble inner", "bubble middle"},
       true},
      {"capture at the middle stops it",
       {Answer::Go, Answer::Stop, Answer::Go, Answer::Go, Answer::Go, Answer::Go},
       {"capture outer", "capture middle"},
       true},
      {"stop in the bubble phase wins over not handled",
       {Answer::Go, Answer::Go, Answer::Go, Answer::Stop, Answer::Go, Answer::Go},
       {"capture outer", "capture middle", "capture inner", "bubble inner"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp t;
    Log log;
    // This listener runs only if all three bubble listeners call propagate(); it does not call it
    // itself, so the action ends as handled.
    auto global = on_global_action<actions::editor::Indent>(t.app(), [&](const auto&, App&, Propagation&) {
      log.push_back("global");
    });
    FocusHandle target;
    DispatchTree tree;
    const char* names[] = {"outer", "middle", "inner"};
    for (int level = 0; level < 3; ++level) {
      // No pop_node follows in the loop, so each level becomes a child of the one before, and
      // after the loop "inner" is still the open node that set_focusable marks.
      tree.push_node();
      tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Capture,
                     logging(log, names[level], DispatchPhase::Capture, c.answers[level]));
      // Bubble answers are listed from the inside out, so the index runs backwards: outer (level
      // 0) takes answers[5] and inner (level 2) takes answers[3].
      tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble,
                     logging(log, names[level], DispatchPhase::Bubble, c.answers[5 - level]));
      // Listeners of other actions are not called.
      tree.on_action(typeid(actions::editor::Paste), DispatchPhase::Bubble,
                     logging(log, "wrong action", DispatchPhase::Bubble, Answer::Go));
    }
    tree.set_focusable(target);
    EXPECT_EQ(dispatch_action_at_focus(t.app(), tree, target.id(), actions::editor::Indent{}), c.handled);
    EXPECT_EQ(log, c.expected);
  }
}

TEST(DispatchTest, WithNothingFocusedActionsStartAtTheRootElement) {
  testing::TestApp t;
  Log log;
  auto note = [&](std::string name, bool handles) {
    return [&log, name, handles](const Action&, Propagation& p) {
      log.push_back(name);
      if (!handles) p.propagate();
    };
  };
  DispatchTree tree;
  // With no node pushed yet, this listener belongs to the tree's base node, which stands for the
  // window.
  tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble, note("window", false));
  tree.push_node();
  tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble, note("root element", false));
  tree.push_node();
  tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble, note("inside", true));
  tree.pop_node();
  tree.pop_node();
  // "inside" would handle the action but lies below the starting point, so it is not called. The
  // other two pass it on and no global listener is registered, hence false.
  EXPECT_FALSE(dispatch_action_at_focus(t.app(), tree, std::nullopt, actions::editor::Indent{}));
  EXPECT_EQ(log, (Log{"root element", "window"}));

  // Two outermost elements: neither is the root element, so the action starts at the window.
  log.clear();
  tree.push_node();
  tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble, note("sibling", true));
  tree.pop_node();
  EXPECT_FALSE(dispatch_action_at_focus(t.app(), tree, std::nullopt, actions::editor::Indent{}));
  EXPECT_EQ(log, (Log{"window"}));
}

TEST(DispatchTest, KeystrokesResolveThroughTheKeyMapFromTheFocusedNodeUp) {
  testing::TestApp t;
  t->bind_keys({
      KeyBinding("tab", actions::focus::FocusNext{}, "Workspace"),
      KeyBinding("tab", actions::editor::Indent{}, "Editor"),
      KeyBinding("ctrl-k ctrl-c", actions::editor::ToggleComment{}, "Editor"),
  });
  Log log;
  FocusHandle editor, sidebar;
  DispatchTree tree;
  tree.push_node();
  tree.set_key_context(*KeyContext::parse("Workspace"));
  tree.on_action(typeid(actions::focus::FocusNext), DispatchPhase::Bubble, [&](const Action&, Propagation&) {
    log.push_back("workspace: focus next");
  });
  tree.push_node();
  tree.set_key_context(*KeyContext::parse("Editor"));
  tree.set_focusable(editor);
  tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble, [&](const Action&, Propagation&) {
    log.push_back("editor: indent");
  });
  tree.on_action(typeid(actions::editor::ToggleComment), DispatchPhase::Bubble, [&](const Action&, Propagation&) {
    log.push_back("editor: comment");
  });
  tree.on_key(DispatchPhase::Bubble, [&](const KeyDownEvent* down, const KeyUpEvent* up, Propagation& p) {
    if (down) log.push_back("editor key down: " + down->keystroke.text() + " \"" + down->text + "\"" +
                            (down->repeat ? " repeat" : ""));
    if (up) log.push_back("editor key up: " + up->keystroke.text());
    // Only the typed "a" is stopped here, which is what makes its key_down report handled without
    // an action; other keys are logged and passed on.
    if (down && down->text == "a") p.stop_propagation();
  });
  tree.pop_node();
  tree.push_node();
  // The sidebar has no key context of its own, so from here a tab matches only the Workspace
  // binding of its parent, whereas in the editor the deeper Editor binding wins.
  tree.set_focusable(sidebar);
  tree.pop_node();
  tree.pop_node();

  KeyDispatcher keys;
  auto in_editor = keys.key_down(t.app(), tree, editor.id(), key("tab"));
  EXPECT_TRUE(in_editor.handled);
  EXPECT_TRUE(in_editor.action && (*in_editor.action)->equals(actions::editor::Indent{}));
  auto in_sidebar = keys.key_down(t.app(), tree, sidebar.id(), key("tab"));
  EXPECT_TRUE(in_sidebar.handled);

  // A chord waits for its second keystroke; a keystroke that does not continue it is taken alone.
  EXPECT_TRUE(keys.key_down(t.app(), tree, editor.id(), key("ctrl-k")).pending);
  EXPECT_TRUE(keys.key_down(t.app(), tree, editor.id(), key("ctrl-c")).handled);
  EXPECT_TRUE(keys.key_down(t.app(), tree, editor.id(), key("ctrl-k")).pending);
  // The pending ctrl-k is dropped and "a" is looked up afresh: it has no binding, so it goes to
  // the key listener, which stops it.
  auto broken = keys.key_down(t.app(), tree, editor.id(), key("a", "a"));
  EXPECT_TRUE(broken.handled);
  EXPECT_FALSE(broken.action);
  EXPECT_TRUE(keys.pending().empty());

  // Unbound keys reach the key listeners with their text and repeat flag; what they leave is
  // not handled (the window makes typed text of it).
  KeyDownEvent held = key("shift-b", "B");
  held.repeat = true;
  EXPECT_FALSE(keys.key_down(t.app(), tree, editor.id(), held).handled);
  EXPECT_FALSE(keys.key_up(tree, editor.id(), KeyUpEvent{*Keystroke::parse("shift-b")}));

  // Neither tab nor the chord's keystrokes show up as "editor key down": keys consumed by a
  // binding do not reach the key listeners.
  EXPECT_EQ(log, (Log{"editor: indent", "workspace: focus next", "editor: comment", "editor key down: a \"a\"",
                      "editor key down: shift-b \"B\" repeat", "editor key up: shift-b"}));
}

TEST(DispatchTest, AChordThatTimesOutRunsTheBindingOfItsPrefix) {
  testing::TestApp t;
  t->bind_keys({
      KeyBinding("ctrl-k", actions::editor::SingleCursor{}),
      KeyBinding("ctrl-k ctrl-c", actions::editor::ToggleComment{}),
  });
  int single = 0;
  DispatchTree tree;
  tree.on_action(typeid(actions::editor::SingleCursor), DispatchPhase::Bubble,
                 [&](const Action&, Propagation&) { ++single; });
  KeyDispatcher keys;
  // ctrl-k is bound by itself but also begins a longer binding, so its action is held back until
  // the next keystroke or a flush decides.
  EXPECT_TRUE(keys.key_down(t.app(), tree, std::nullopt, key("ctrl-k")).pending);
  EXPECT_EQ(single, 0);
  auto flushed = keys.flush_pending(t.app(), tree, std::nullopt);
  EXPECT_TRUE(flushed.handled);
  EXPECT_EQ(single, 1);
  EXPECT_FALSE(keys.flush_pending(t.app(), tree, std::nullopt).action);
}

TEST(DispatchTest, ARaisedMenuReceivesKeysThroughTheElementThatOpenedIt) {
  testing::TestApp t;
  t->bind_keys({
      KeyBinding("right", actions::editor::Indent{}, "MenuBar"),
      KeyBinding("enter", actions::input::Submit{}, "Menu"),
  });
  Log log;
  FocusHandle item;
  DispatchTree tree;
  // The menu bar, then the rest of the window; the open menu is prepared after everything, in
  // the place where the bar declared it.
  auto bar = tree.push_node();
  tree.set_key_context(*KeyContext::parse("MenuBar"));
  tree.on_action(typeid(actions::editor::Indent), DispatchPhase::Bubble, [&](const Action&, Propagation&) {
    log.push_back("bar: next menu");
  });
  tree.pop_node();
  tree.push_node();
  tree.set_key_context(*KeyContext::parse("Workspace"));
  tree.pop_node();
  // Reopens the bar's node, so the menu becomes its child although it is declared last; this is
  // why two pop_node calls follow, one for the menu and one for the bar.
  tree.enter(bar);
  tree.push_node();
  tree.set_key_context(*KeyContext::parse("Menu"));
  tree.set_focusable(item);
  tree.on_action(typeid(actions::input::Submit), DispatchPhase::Bubble, [&](const Action&, Propagation&) {
    log.push_back("menu: choose");
  });
  tree.pop_node();
  tree.pop_node();

  EXPECT_EQ(tree.context_stack(*tree.focus_node(item.id())).size(), 2u);
  KeyDispatcher keys;
  // The item is focused, yet "right" matches through the MenuBar context, and the action bubbles
  // up from the menu to the bar.
  EXPECT_TRUE(keys.key_down(t.app(), tree, item.id(), key("right")).handled);
  EXPECT_TRUE(keys.key_down(t.app(), tree, item.id(), key("enter")).handled);
  EXPECT_EQ(log, (Log{"bar: next menu", "menu: choose"}));
}

// ---- Focus scopes driven by keys

// A window in miniature: a root scope with two fields, and while `dialog_open` a trapping
// dialog scope with two fields. Scopes move focus on FocusNext/FocusPrev as the component
// library's do: a trap walks the tab stops until focus rests inside it.
struct FocusWindow {
  App& app;
  WindowFocus focus;
  DispatchTree frame;
  KeyDispatcher keys;
  FocusHandle root, first, second, dialog, dialog_first, dialog_second;
  bool dialog_open = false;
  Log log;

  explicit FocusWindow(App& a) : app(a) {
    for (auto* handle : {&first, &second, &dialog_first, &dialog_second}) handle->tab_stop(true);
  }

  // Without a trap this is a single step. With one it steps through the whole window until focus
  // rests on something inside the scope other than the scope's own handle, and gives up after one
  // full round, putting focus back where it started.
  void move_focus(const FocusHandle& scope, bool trap, bool forward) {
    auto step = [&] { forward ? focus.focus_next(frame) : focus.focus_previous(frame); };
    if (!trap) return step();
    auto start = focus.focused();
    std::optional<FocusHandle> first_seen;
    for (;;) {
      step();
      auto now = focus.focused();
      if (focus.contains_focused(scope, frame) && now && *now != scope) return;
      if (!now || (start && *now == *start)) break;
      // If focus started on something that is no tab stop, such as the dialog handle, the walk
      // does not come back to it; the first stop reached then marks the round. With only `first`
      // and `second` as stops it goes first, second, first and ends.
      if (!first_seen) first_seen = now;
      else if (*now == *first_seen) break;
    }
    log.push_back("trap holds no tab stop");
    if (start) focus.focus(*start);
  }

  // Children are declared between push and pop, so they nest inside the scope. Its listeners do
  // not propagate, so with the dialog open the inner scope answers Tab and the root scope does not
  // move focus a second time. They hold `this`, so the window must stay at its address while the
  // frame has them.
  void scope(const FocusHandle& handle, bool trap, const std::function<void()>& children) {
    frame.push_node();
    frame.set_key_context(*KeyContext::parse("UlvoFocus"));
    frame.set_focusable(handle);
    frame.on_action(typeid(actions::focus::FocusNext), DispatchPhase::Bubble,
                    [this, handle, trap](const Action&, Propagation&) { move_focus(handle, trap, true); });
    frame.on_action(typeid(actions::focus::FocusPrev), DispatchPhase::Bubble,
                    [this, handle, trap](const Action&, Propagation&) { move_focus(handle, trap, false); });
    children();
    frame.pop_node();
  }

  void field(const FocusHandle& handle) {
    frame.push_node();
    frame.set_focusable(handle);
    frame.pop_node();
  }

  // Drops the old frame with its listeners and declares it again according to dialog_open.
  // frame_rendered comes last so that WindowFocus sees the complete tree; a focused element
  // missing from it sets off the on_focus_lost listener.
  void render() {
    frame.clear();
    scope(root, false, [&] {
      field(first);
      field(second);
      if (dialog_open) scope(dialog, true, [&] {
          field(dialog_first);
          field(dialog_second);
        });
    });
    focus.frame_rendered(frame);
  }

  // Each keystroke of `text` in turn, a frame after each.
  void type(std::string_view text) {
    auto keystrokes = parse_keystrokes(text);
    for (auto& keystroke : *keystrokes) {
      std::optional<FocusId> focused;
      if (focus.focused()) focused = focus.focused()->id();
      keys.key_down(app, frame, focused, KeyDownEvent{keystroke, {}, false});
      render();
    }
  }

  const FocusHandle& focused() const { return *focus.focused(); }
};

TEST(DispatchTest, TabTraversalWrapsAndATrapKeepsFocusInsideItsScope) {
  testing::TestApp t;
  t->bind_keys({
      KeyBinding("tab", actions::focus::FocusNext{}, "UlvoFocus"),
      KeyBinding("shift-tab", actions::focus::FocusPrev{}, "UlvoFocus"),
  });
  FocusWindow w(t.app());
  w.render();
  // Nothing is focused yet, so the action starts at the root scope, the one outermost element, and
  // steps to the first tab stop.
  w.type("tab");
  EXPECT_EQ(w.focused(), w.first);
  w.type("tab tab");
  EXPECT_EQ(w.focused(), w.first);  // wrapped
  w.type("shift-tab");
  EXPECT_EQ(w.focused(), w.second);

  w.dialog_open = true;
  w.render();
  w.focus.focus(w.dialog_second);
  // From the last stop the walk wraps through first and second, both outside the dialog, and rests
  // on dialog_first.
  w.type("tab");
  EXPECT_EQ(w.focused(), w.dialog_first);  // the fields outside are skipped
  w.type("shift-tab");
  EXPECT_EQ(w.focused(), w.dialog_second);
  w.type("shift-tab shift-tab");
  EXPECT_EQ(w.focused(), w.dialog_second);
  EXPECT_TRUE(w.log.empty());

  // A trap without tab stops of its own leaves focus where it was.
  w.dialog_first.tab_stop(false);
  w.dialog_second.tab_stop(false);
  w.focus.focus(w.dialog);
  // No frame is drawn between the tab_stop calls and this key, so the walk has to see the changed
  // setting through the handles the frame already holds.
  w.type("tab");
  EXPECT_EQ(w.focused(), w.dialog);
  EXPECT_EQ(w.log, (Log{"trap holds no tab stop"}));
}

TEST(DispatchTest, FocusIsRepairedWhenTheFocusedElementDisappears) {
  testing::TestApp t;
  t->bind_keys({
      KeyBinding("tab", actions::focus::FocusNext{}, "UlvoFocus"),
      KeyBinding("escape", actions::input::Submit{}, "UlvoFocus"),
  });
  FocusWindow w(t.app());
  auto repair = w.focus.on_focus_lost([&] { w.focus.focus(w.root); });
  w.dialog_open = true;
  w.render();
  w.focus.focus(w.dialog_first);
  // Escape closes the dialog through an app-wide listener; the next frame lacks the field.
  auto close = on_global_action<actions::input::Submit>(t.app(), [&](const auto&, App&, Propagation&) {
    w.dialog_open = false;
  });
  // The key is dispatched in the old frame, where nothing handles Submit, so it reaches the global
  // listener; the render that follows lacks dialog_first, and the repair moves focus to root.
  w.type("escape");
  EXPECT_EQ(w.focused(), w.root);
  w.type("tab");
  EXPECT_EQ(w.focused(), w.first);
}

}  // namespace
}  // namespace ulvo_gui
