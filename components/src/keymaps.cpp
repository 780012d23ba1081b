/*
 * Holds the library's key bindings as lists and hands them to the app. Each entry joins a
 * keystroke, an action and the context it applies in, so one keystroke can stand for different
 * actions: Tab is bound to the next focus stop in one context, to indenting in the code editor and
 * to sending a tab in the terminal. The list functions need no app and share no state; the bind
 * functions at the end build a fresh list and pass it to `bind_keys`.
 */
#include "components/src/keymaps.h"

#include <string>

#include <fmt/format.h>

#include "components/src/actions.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_components::keymaps {

namespace {

using ulvo_gui::KeyBinding;
namespace focus = actions::ulvo;
namespace input = actions::ulvo_input;
namespace editor = actions::ulvo_editor;
namespace terminal = actions::ulvo_terminal;
namespace rich = actions::ulvo_rich_text;
namespace markdown = actions::markdown_document;

// The five word-wise keystrokes, formed from the word modifier.
struct WordKeys {
  // Formed at run time from the shared modifier: were it "alt", `left` would be "alt-left" and
  // `select_left` "alt-shift-left". The text input and the code editor both take their word keys
  // from here, so a change of modifier reaches both.
  std::string left = fmt::format("{}-left", kWordModifier);
  std::string right = fmt::format("{}-right", kWordModifier);
  std::string select_left = fmt::format("{}-shift-left", kWordModifier);
  std::string select_right = fmt::format("{}-shift-right", kWordModifier);
  std::string backspace = fmt::format("{}-backspace", kWordModifier);
};

}  // namespace

std::vector<KeyBinding> focus_bindings() {
  // F6 repeats the actions of Tab. The editor, terminal and markdown lists bind Tab to actions of
  // their own, while no other list here binds F6.
  constexpr std::string_view cx = "UlvoFocus";
  return {
      KeyBinding("tab", focus::FocusNext{}, cx),
      KeyBinding("shift-tab", focus::FocusPrev{}, cx),
      KeyBinding("f6", focus::FocusNext{}, cx),
      KeyBinding("shift-f6", focus::FocusPrev{}, cx),
  };
}

std::vector<KeyBinding> text_input_bindings() {
  constexpr std::string_view cx = "UlvoInput";
  WordKeys word;
  // A caret key and its shifted form come as a pair, one moving and one selecting, so a new
  // movement usually needs two entries. Enter has three forms with separate actions: plain, with
  // shift for a new line, and with secondary to submit. The submit keystroke is listed a second
  // time under "UlvoForm", so that it also applies in a form's context outside an input.
  std::vector<KeyBinding> bindings{
      KeyBinding("backspace", input::Backspace{}, cx),
      KeyBinding("delete", input::Delete{}, cx),
      KeyBinding(word.backspace, input::DeleteWordLeft{}, cx),
      KeyBinding("left", input::Left{}, cx),
      KeyBinding("right", input::Right{}, cx),
      KeyBinding("up", input::Up{}, cx),
      KeyBinding("down", input::Down{}, cx),
      KeyBinding("shift-left", input::SelectLeft{}, cx),
      KeyBinding("shift-right", input::SelectRight{}, cx),
      KeyBinding("shift-up", input::SelectUp{}, cx),
      KeyBinding("shift-down", input::SelectDown{}, cx),
      KeyBinding(word.left, input::WordLeft{}, cx),
      KeyBinding(word.right, input::WordRight{}, cx),
      KeyBinding(word.select_left, input::SelectWordLeft{}, cx),
      KeyBinding(word.select_right, input::SelectWordRight{}, cx),
      KeyBinding("home", input::Home{}, cx),
      KeyBinding("end", input::End{}, cx),
      KeyBinding("shift-home", input::SelectHome{}, cx),
      KeyBinding("shift-end", input::SelectEnd{}, cx),
      KeyBinding("secondary-a", input::SelectAll{}, cx),
      KeyBinding("secondary-c", input::Copy{}, cx),
      KeyBinding("secondary-x", input::Cut{}, cx),
      KeyBinding("secondary-z", input::Undo{}, cx),
      KeyBinding("secondary-shift-z", input::Redo{}, cx),
      KeyBinding("enter", input::Enter{}, cx),
      KeyBinding("shift-enter", input::Newline{}, cx),
      KeyBinding("secondary-enter", input::Submit{}, cx),
      KeyBinding("secondary-enter", input::Submit{}, "UlvoForm"),
  };
  bindings.push_back(KeyBinding("secondary-v", input::Paste{}, cx));
  // A second keystroke for redo, beside "secondary-shift-z". It names ctrl outright, so it does
  // not follow the secondary modifier.
  bindings.push_back(KeyBinding("ctrl-y", input::Redo{}, cx));
  return bindings;
}

std::vector<KeyBinding> code_editor_bindings() {
  constexpr std::string_view cx = "UlvoEditor";
  WordKeys word;
  // Unlike the text input, the editor binds plain Enter straight to a new line and has no submit
  // key. Backspace is listed with and without shift, so that deleting still works while shift is
  // held down. Tab and shift-tab change the indentation here, so they are not focus keys in this
  // list.
  std::vector<KeyBinding> bindings{
      KeyBinding("left", editor::Left{}, cx),
      KeyBinding("right", editor::Right{}, cx),
      KeyBinding("up", editor::Up{}, cx),
      KeyBinding("down", editor::Down{}, cx),
      KeyBinding("shift-left", editor::SelectLeft{}, cx),
      KeyBinding("shift-right", editor::SelectRight{}, cx),
      KeyBinding("shift-up", editor::SelectUp{}, cx),
      KeyBinding("shift-down", editor::SelectDown{}, cx),
      KeyBinding(word.left, editor::WordLeft{}, cx),
      KeyBinding(word.right, editor::WordRight{}, cx),
      KeyBinding(word.select_left, editor::SelectWordLeft{}, cx),
      KeyBinding(word.select_right, editor::SelectWordRight{}, cx),
      KeyBinding("home", editor::LineStart{}, cx),
      KeyBinding("end", editor::LineEnd{}, cx),
      KeyBinding("shift-home", editor::SelectLineStart{}, cx),
      KeyBinding("shift-end", editor::SelectLineEnd{}, cx),
      KeyBinding("pageup", editor::PageUp{}, cx),
      KeyBinding("pagedown", editor::PageDown{}, cx),
      KeyBinding("backspace", editor::Backspace{}, cx),
      KeyBinding("shift-backspace", editor::Backspace{}, cx),
      KeyBinding("delete", editor::Delete{}, cx),
      KeyBinding(word.backspace, editor::DeleteWordLeft{}, cx),
      KeyBinding("enter", editor::Newline{}, cx),
      KeyBinding("tab", editor::Indent{}, cx),
      KeyBinding("shift-tab", editor::Outdent{}, cx),
      KeyBinding("secondary-z", editor::Undo{}, cx),
      KeyBinding("secondary-shift-z", editor::Redo{}, cx),
      KeyBinding("secondary-a", editor::SelectAll{}, cx),
      KeyBinding("secondary-c", editor::Copy{}, cx),
      KeyBinding("secondary-x", editor::Cut{}, cx),
      KeyBinding("secondary-d", editor::SelectNext{}, cx),
      KeyBinding("escape", editor::SingleCursor{}, cx),
      KeyBinding("secondary-/", editor::ToggleComment{}, cx),
      KeyBinding("secondary-alt-[", editor::Fold{}, cx),
      KeyBinding("secondary-alt-]", editor::Unfold{}, cx),
  };
  bindings.push_back(KeyBinding("secondary-v", editor::Paste{}, cx));
  // Home and End alone stay within the line, so the moves to either end of the document add ctrl,
  // and shift on top of that selects. These entries name ctrl outright, unlike the ones above that
  // use secondary.
  std::vector<KeyBinding> document_moves{
      KeyBinding("ctrl-home", editor::DocumentStart{}, cx),
      KeyBinding("ctrl-end", editor::DocumentEnd{}, cx),
      KeyBinding("ctrl-shift-home", editor::SelectDocumentStart{}, cx),
      KeyBinding("ctrl-shift-end", editor::SelectDocumentEnd{}, cx),
      KeyBinding("ctrl-alt-up", editor::AddCursorAbove{}, cx),
      KeyBinding("ctrl-alt-down", editor::AddCursorBelow{}, cx),
      KeyBinding("ctrl-y", editor::Redo{}, cx),
  };
  // The entries are moved one by one to the end of the list, which keeps their order;
  // `document_moves` is not used afterwards.
  for (auto& binding : document_moves) bindings.push_back(std::move(binding));
  return bindings;
}

std::vector<KeyBinding> terminal_bindings() {
  constexpr std::string_view cx = "UlvoTerminal";
  // Copy and paste need shift as well as ctrl. Plain ctrl-c is left unbound in this list, since
  // programs in a terminal conventionally take it as an interrupt. Paging needs shift too, which
  // leaves the plain page keys unbound here.
  return {
      KeyBinding("tab", terminal::SendTab{}, cx),
      KeyBinding("shift-tab", terminal::SendBackTab{}, cx),
      KeyBinding("ctrl-shift-c", terminal::Copy{}, cx),
      KeyBinding("ctrl-shift-v", terminal::Paste{}, cx),
      KeyBinding("ctrl-shift-k", terminal::Clear{}, cx),
      KeyBinding("shift-pageup", terminal::PageUp{}, cx),
      KeyBinding("shift-pagedown", terminal::PageDown{}, cx),
      KeyBinding("ctrl-shift-f", terminal::Find{}, cx),
  };
}

std::vector<KeyBinding> rich_text_bindings() {
  constexpr std::string_view cx = "UlvoRichText";
  // Only formatting keys are listed; caret moves, deleting and the clipboard have to come from the
  // bindings of another context.
  return {
      KeyBinding("secondary-b", rich::ToggleBold{}, cx),
      KeyBinding("secondary-i", rich::ToggleItalic{}, cx),
      KeyBinding("secondary-k", rich::EditLink{}, cx),
  };
}

std::vector<KeyBinding> markdown_document_bindings() {
  constexpr std::string_view cx = "MarkdownDocument";
  constexpr std::string_view in_input = "MarkdownDocument > UlvoInput";
  // Undo, redo and paste belong to the document's context, while the Tab pair applies only to an
  // input inside a document. The text input's own list also binds the undo, redo and paste
  // keystrokes, so a change to one list should be weighed against the other.
  std::vector<KeyBinding> bindings{
      KeyBinding("secondary-z", markdown::Undo{}, cx),
      KeyBinding("secondary-shift-z", markdown::Redo{}, cx),
      KeyBinding("secondary-v", markdown::Paste{}, cx),
      KeyBinding("tab", markdown::Indent{}, in_input),
      KeyBinding("shift-tab", markdown::Outdent{}, in_input),
  };
  bindings.push_back(KeyBinding("ctrl-y", markdown::Redo{}, cx));
  return bindings;
}

// `components_init` calls these six in the order they stand here, after the theme is installed.
void bind_focus_keys(ulvo_gui::App& app) { app.bind_keys(focus_bindings()); }
void bind_text_input_keys(ulvo_gui::App& app) { app.bind_keys(text_input_bindings()); }
void bind_code_editor_keys(ulvo_gui::App& app) { app.bind_keys(code_editor_bindings()); }
void bind_terminal_keys(ulvo_gui::App& app) { app.bind_keys(terminal_bindings()); }
void bind_rich_text_keys(ulvo_gui::App& app) { app.bind_keys(rich_text_bindings()); }
void bind_markdown_document_keys(ulvo_gui::App& app) { app.bind_keys(markdown_document_bindings()); }

}  // namespace ulvo_components::keymaps
