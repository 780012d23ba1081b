#pragma once
// Shared by the code editor's window tests: an editor in a harness window under a root element
// that carries the editor's key context, focus and actions (as the view's root does), with the
// theme, the editor's key bindings and an in-memory clipboard; and a text notation for cursors:
// "|" an empty cursor, "[" a selection's anchor and "]" its head.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "components/src/actions.h"
#include "components/src/editor/actions.h"
#include "components/src/editor/edit.h"
#include "components/src/editor/chars.h"
#include "components/src/editor/state.h"
#include "components/src/keymaps.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_components::editor::testing {

using state::CodeEditor;
using state::Context;
using state::EditorCursor;

// Text with cursor marks, as the editor would show them; the newest cursor is the last mark.
struct Marked {
  std::string text;
  std::vector<EditorCursor> cursors;
};

inline Marked parse_marks(std::string_view marked) {
  Marked out;
  std::optional<std::size_t> anchor, head;  // "]" before "[" is a selection whose head comes first
  for (char c : marked) {
    std::size_t at = out.text.size();
    if (c == '|') out.cursors.push_back(cursor::cursor_at(at));
    else if (c == '[' && head) out.cursors.push_back(EditorCursor{std::nullopt, at, *std::exchange(head, std::nullopt)});
    else if (c == '[') anchor = at;
    else if (c == ']' && anchor) out.cursors.push_back(EditorCursor{std::nullopt, *std::exchange(anchor, std::nullopt), at});
    else if (c == ']') head = at;
    else out.text += c;
  }
  return out;
}

inline std::string show_marks(const std::string& text, const std::vector<EditorCursor>& cursors) {
  std::string out;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    for (const auto& c : cursors) {
      if (c.is_empty() && c.head == at) out += '|';
      if (!c.is_empty() && c.head == at && c.head < c.anchor) out += ']';
      if (!c.is_empty() && c.anchor == at) out += '[';
      if (!c.is_empty() && c.head == at && c.head > c.anchor) out += ']';
    }
    if (at < text.size()) out += text[at];
  }
  return out;
}

// The root the view gives the editor: key context, focus and the editor's actions.
struct EditorHost {
  ulvo_gui::Entity<CodeEditor> editor;
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<EditorHost>& cx) {
    if (!editor) return ulvo_gui::AnyElement(ulvo_gui::div());
    const auto& handle = editor.read(cx.app()).focus_handle;
    auto root = ulvo_gui::div().id("code-editor").key_context("UlvoEditor").track_focus(handle).size_full();
    return ulvo_gui::AnyElement(actions::register_editor_actions(std::move(root), editor.downgrade()));
  }
};

class EditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ulvo_components::actions::declare_actions(); }

  EditorTest() {
    theme::theme_init(app());
    keymaps::bind_code_editor_keys(app());
    ulvo_gui::set_desktop(app(), desktop_);
    window_ = &harness_.open([this](ulvo_gui::Window&, ulvo_gui::App& app) {
      host_ = app.new_entity<EditorHost>(EditorHost{});
      return ulvo_gui::AnyView(host_);
    });
  }

  ulvo_gui::App& app() { return harness_.app(); }
  ulvo_gui::Window& window() { return *window_; }

  // A new editor over the marked text, shown and focused.
  void open(std::string_view marked) {
    Marked parsed = parse_marks(marked);
    editor_ = state::code_editor_new(parsed.text, window(), app());
    if (!parsed.cursors.empty())
      editor_.update(app(), [&](CodeEditor& e, Context<CodeEditor>&) { e.cursors = cursor::normalize_cursors(parsed.cursors); });
    host_.update(app(), [&](EditorHost& host, ulvo_gui::Context<EditorHost>& cx) {
      host.editor = editor_;
      cx.notify();
    });
    harness_.run_until_idle();
    focus();
  }
  void focus() {
    read().focus_handle.focus(window());
    harness_.run_until_idle();
  }

  const CodeEditor& read() { return editor_.read(app()); }
  template <class F>
  decltype(auto) update(F&& fn) {
    return editor_.update(app(), std::forward<F>(fn));
  }
  std::string shown() { return show_marks(read().text.text(), read().cursors); }
  std::string text() { return read().text.text(); }

  // Each char of `text` typed as the input method hands it over.
  void type(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t length = chars::char_at(text, at).length;
      update([&](CodeEditor& e, Context<CodeEditor>& cx) { edit::input_replace_text(e, std::nullopt, text.substr(at, length), cx); });
      at += length;
    }
  }
  void keys(std::string_view keystrokes) { input_.keystrokes(keystrokes); }
  // Dispatches the action registered under `name` from the focused element.
  bool dispatch(std::string_view name) {
    auto action = app().actions().build(name, nlohmann::ordered_json());
    EXPECT_TRUE(action.ok()) << name;
    bool handled = ulvo_gui::dispatch_action(window(), **action);
    harness_.run_until_idle();
    return handled;
  }

  ulvo_gui::testing::WindowHarness harness_;
  std::shared_ptr<ulvo_gui::testing::FakeDesktop> desktop_ = std::make_shared<ulvo_gui::testing::FakeDesktop>();
  ulvo_gui::testing::SimulatedInput input_{harness_};
  ulvo_gui::Window* window_ = nullptr;
  ulvo_gui::Entity<EditorHost> host_;
  ulvo_gui::Entity<CodeEditor> editor_;
};

}  // namespace ulvo_components::editor::testing
