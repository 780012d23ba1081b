/*
 * Gives each command its own empty struct, so that a command is told apart by its C++ type and
 * carries a fixed text name beside it. The macro writes the struct and its name, and the
 * `PlainAction` base supplies the rest, including the `build` function that the table points to.
 * Declaring a struct here does not register it: without a row in the table it still compiles, but
 * `declare_actions` passes it over. The table lists the types in the same order as here, which
 * makes the two easy to compare.
 */
#pragma once
// The library's actions: 89 data-less commands in six namespaces. Key maps bind keystrokes to
// them; the focused element that listens for a type runs it. They reach the framework's registry
// through the explicit table of `action_declarations` (no load-time constructors, which a static
// link may drop): `declare_actions` hands the table over before the app is made.

#include <span>
#include <string_view>

#include "libs/ulvo-gui/action.h"

// A data-less action type `Type` named `full_name`; registered only through the table.
#define ULVO_COMPONENTS_ACTION(Type, full_name)                \
  struct Type final : ::ulvo_gui::PlainAction<Type> {          \
    static constexpr std::string_view action_name = full_name; \
  }

namespace ulvo_components::actions {

namespace ulvo {
// The text name starts at the inner namespace: the type is
// `ulvo_components::actions::ulvo::FocusNext`, the name only "ulvo::FocusNext". The macro does not
// derive one from the other, so renaming a type leaves its text unchanged until that is edited
// too.
ULVO_COMPONENTS_ACTION(FocusNext, "ulvo::FocusNext");
ULVO_COMPONENTS_ACTION(FocusPrev, "ulvo::FocusPrev");
}  // namespace ulvo

namespace ulvo_input {
// Short names repeat across the namespaces, and `ulvo_editor` has a `Backspace` too. They are
// unrelated types, so a listener for one does not receive the other.
ULVO_COMPONENTS_ACTION(Backspace, "ulvo_input::Backspace");
ULVO_COMPONENTS_ACTION(Copy, "ulvo_input::Copy");
ULVO_COMPONENTS_ACTION(Cut, "ulvo_input::Cut");
ULVO_COMPONENTS_ACTION(Delete, "ulvo_input::Delete");
ULVO_COMPONENTS_ACTION(DeleteWordLeft, "ulvo_input::DeleteWordLeft");
ULVO_COMPONENTS_ACTION(Down, "ulvo_input::Down");
ULVO_COMPONENTS_ACTION(End, "ulvo_input::End");
// `Enter`, `Newline` and `Submit` are three separate types; a listener for one of them is not
// reached by the other two.
ULVO_COMPONENTS_ACTION(Enter, "ulvo_input::Enter");
ULVO_COMPONENTS_ACTION(Home, "ulvo_input::Home");
ULVO_COMPONENTS_ACTION(Left, "ulvo_input::Left");
ULVO_COMPONENTS_ACTION(Newline, "ulvo_input::Newline");
ULVO_COMPONENTS_ACTION(Paste, "ulvo_input::Paste");
ULVO_COMPONENTS_ACTION(Redo, "ulvo_input::Redo");
ULVO_COMPONENTS_ACTION(Right, "ulvo_input::Right");
ULVO_COMPONENTS_ACTION(SelectAll, "ulvo_input::SelectAll");
// Extending a selection is a type of its own beside the plain movement, as `SelectDown` is beside
// `Down`, since an action has no field that could hold such a flag.
ULVO_COMPONENTS_ACTION(SelectDown, "ulvo_input::SelectDown");
ULVO_COMPONENTS_ACTION(SelectEnd, "ulvo_input::SelectEnd");
ULVO_COMPONENTS_ACTION(SelectHome, "ulvo_input::SelectHome");
ULVO_COMPONENTS_ACTION(SelectLeft, "ulvo_input::SelectLeft");
ULVO_COMPONENTS_ACTION(SelectRight, "ulvo_input::SelectRight");
ULVO_COMPONENTS_ACTION(SelectUp, "ulvo_input::SelectUp");
ULVO_COMPONENTS_ACTION(SelectWordLeft, "ulvo_input::SelectWordLeft");
ULVO_COMPONENTS_ACTION(SelectWordRight, "ulvo_input::SelectWordRight");
ULVO_COMPONENTS_ACTION(ShowCharacterPalette, "ulvo_input::ShowCharacterPalette");
ULVO_COMPONENTS_ACTION(Submit, "ulvo_input::Submit");
ULVO_COMPONENTS_ACTION(Undo, "ulvo_input::Undo");
ULVO_COMPONENTS_ACTION(Up, "ulvo_input::Up");
ULVO_COMPONENTS_ACTION(WordLeft, "ulvo_input::WordLeft");
ULVO_COMPONENTS_ACTION(WordRight, "ulvo_input::WordRight");
}  // namespace ulvo_input

namespace ulvo_editor {
// Direction is part of the type for the same reason: above and below are two actions, not one with
// an argument.
ULVO_COMPONENTS_ACTION(AddCursorAbove, "ulvo_editor::AddCursorAbove");
ULVO_COMPONENTS_ACTION(AddCursorBelow, "ulvo_editor::AddCursorBelow");
ULVO_COMPONENTS_ACTION(Backspace, "ulvo_editor::Backspace");
ULVO_COMPONENTS_ACTION(Copy, "ulvo_editor::Copy");
ULVO_COMPONENTS_ACTION(Cut, "ulvo_editor::Cut");
ULVO_COMPONENTS_ACTION(Delete, "ulvo_editor::Delete");
ULVO_COMPONENTS_ACTION(DeleteLineLeft, "ulvo_editor::DeleteLineLeft");
ULVO_COMPONENTS_ACTION(DeleteWordLeft, "ulvo_editor::DeleteWordLeft");
ULVO_COMPONENTS_ACTION(DocumentEnd, "ulvo_editor::DocumentEnd");
ULVO_COMPONENTS_ACTION(DocumentStart, "ulvo_editor::DocumentStart");
ULVO_COMPONENTS_ACTION(Down, "ulvo_editor::Down");
ULVO_COMPONENTS_ACTION(Fold, "ulvo_editor::Fold");
ULVO_COMPONENTS_ACTION(Indent, "ulvo_editor::Indent");
ULVO_COMPONENTS_ACTION(Left, "ulvo_editor::Left");
// The line ends are called `LineEnd` and `LineStart` here, where `ulvo_input` has `End` and
// `Home`; a binding written for one set does not name the other.
ULVO_COMPONENTS_ACTION(LineEnd, "ulvo_editor::LineEnd");
ULVO_COMPONENTS_ACTION(LineStart, "ulvo_editor::LineStart");
ULVO_COMPONENTS_ACTION(Newline, "ulvo_editor::Newline");
ULVO_COMPONENTS_ACTION(Outdent, "ulvo_editor::Outdent");
ULVO_COMPONENTS_ACTION(PageDown, "ulvo_editor::PageDown");
ULVO_COMPONENTS_ACTION(PageUp, "ulvo_editor::PageUp");
// `Paste` exists in four of the namespaces, so code that uses the short name must qualify it or be
// clear about which namespace it has opened.
ULVO_COMPONENTS_ACTION(Paste, "ulvo_editor::Paste");
ULVO_COMPONENTS_ACTION(Redo, "ulvo_editor::Redo");
ULVO_COMPONENTS_ACTION(Right, "ulvo_editor::Right");
ULVO_COMPONENTS_ACTION(SelectAll, "ulvo_editor::SelectAll");
ULVO_COMPONENTS_ACTION(SelectDocumentEnd, "ulvo_editor::SelectDocumentEnd");
ULVO_COMPONENTS_ACTION(SelectDocumentStart, "ulvo_editor::SelectDocumentStart");
ULVO_COMPONENTS_ACTION(SelectDown, "ulvo_editor::SelectDown");
ULVO_COMPONENTS_ACTION(SelectLeft, "ulvo_editor::SelectLeft");
ULVO_COMPONENTS_ACTION(SelectLineEnd, "ulvo_editor::SelectLineEnd");
ULVO_COMPONENTS_ACTION(SelectLineStart, "ulvo_editor::SelectLineStart");
ULVO_COMPONENTS_ACTION(SelectNext, "ulvo_editor::SelectNext");
ULVO_COMPONENTS_ACTION(SelectRight, "ulvo_editor::SelectRight");
ULVO_COMPONENTS_ACTION(SelectUp, "ulvo_editor::SelectUp");
ULVO_COMPONENTS_ACTION(SelectWordLeft, "ulvo_editor::SelectWordLeft");
ULVO_COMPONENTS_ACTION(SelectWordRight, "ulvo_editor::SelectWordRight");
ULVO_COMPONENTS_ACTION(SingleCursor, "ulvo_editor::SingleCursor");
ULVO_COMPONENTS_ACTION(ToggleComment, "ulvo_editor::ToggleComment");
ULVO_COMPONENTS_ACTION(Undo, "ulvo_editor::Undo");
ULVO_COMPONENTS_ACTION(Unfold, "ulvo_editor::Unfold");
ULVO_COMPONENTS_ACTION(Up, "ulvo_editor::Up");
ULVO_COMPONENTS_ACTION(WordLeft, "ulvo_editor::WordLeft");
ULVO_COMPONENTS_ACTION(WordRight, "ulvo_editor::WordRight");
}  // namespace ulvo_editor

namespace ulvo_rich_text {
// This group has no editing commands such as `Copy` or `Undo` of its own, only these three.
ULVO_COMPONENTS_ACTION(EditLink, "ulvo_rich_text::EditLink");
ULVO_COMPONENTS_ACTION(ToggleBold, "ulvo_rich_text::ToggleBold");
ULVO_COMPONENTS_ACTION(ToggleItalic, "ulvo_rich_text::ToggleItalic");
}  // namespace ulvo_rich_text

namespace ulvo_terminal {
ULVO_COMPONENTS_ACTION(Clear, "ulvo_terminal::Clear");
ULVO_COMPONENTS_ACTION(Copy, "ulvo_terminal::Copy");
ULVO_COMPONENTS_ACTION(Find, "ulvo_terminal::Find");
ULVO_COMPONENTS_ACTION(PageDown, "ulvo_terminal::PageDown");
ULVO_COMPONENTS_ACTION(PageUp, "ulvo_terminal::PageUp");
ULVO_COMPONENTS_ACTION(Paste, "ulvo_terminal::Paste");
// The two directions of Tab are separate types, each with its own row in the table.
ULVO_COMPONENTS_ACTION(SendBackTab, "ulvo_terminal::SendBackTab");
ULVO_COMPONENTS_ACTION(SendTab, "ulvo_terminal::SendTab");
}  // namespace ulvo_terminal

namespace markdown_document {
// This namespace has no `ulvo_` prefix, and the text names follow it exactly; `Indent` and
// `Outdent` are distinct from the pair in `ulvo_editor`.
ULVO_COMPONENTS_ACTION(Indent, "markdown_document::Indent");
ULVO_COMPONENTS_ACTION(Outdent, "markdown_document::Outdent");
ULVO_COMPONENTS_ACTION(Paste, "markdown_document::Paste");
ULVO_COMPONENTS_ACTION(Redo, "markdown_document::Redo");
// Last type and also last row of the table; an action added after it raises the count of 89 there.
ULVO_COMPONENTS_ACTION(Undo, "markdown_document::Undo");
}  // namespace markdown_document

// One entry per action type of the library, 89 in all.
std::span<const ulvo_gui::ActionDeclaration> action_declarations();

// Adds the table to the framework's list of declared actions, once; call it before the app is
// made, whose registry is filled from that list.
void declare_actions();

}  // namespace ulvo_components::actions
