/*
 * Builds one constant table with a declaration for each action type in the header and copies it
 * into the framework's list of declared actions. Types become rows through `entry`, the table is
 * made on the first call that asks for it, and `declare_actions` appends its rows once per
 * process. A new action needs its struct in the header, a row here and a larger array size.
 */
#include "components/src/actions.h"

#include <array>

namespace ulvo_components::actions {

namespace {

// Needs a type with a static `action_name` and a `build` member; the header's macro writes the
// first and the `PlainAction` base brings the second. A type lacking either fails to compile at
// its row.
template <class A>
ulvo_gui::ActionDeclaration entry() {
  // The type identity keeps equal short names apart: `ulvo_input::Copy`, `ulvo_editor::Copy` and
  // `ulvo_terminal::Copy` give three different rows.
  return {A::action_name, typeid(A), &A::build};
}

}  // namespace

// The span owns nothing; it stays valid after the return because the array behind it has static
// storage.
std::span<const ulvo_gui::ActionDeclaration> action_declarations() {
  // The size is written by hand: 2 + 29 + 42 + 3 + 8 + 5 rows, by namespace, make 89. One row more
  // than the size does not compile, but a missing row is not reported as such, so change the
  // number together with the rows.
  static const std::array<ulvo_gui::ActionDeclaration, 89> table{{
      entry<ulvo::FocusNext>(),
      entry<ulvo::FocusPrev>(),
      entry<ulvo_input::Backspace>(),
      entry<ulvo_input::Copy>(),
      entry<ulvo_input::Cut>(),
      entry<ulvo_input::Delete>(),
      entry<ulvo_input::DeleteWordLeft>(),
      entry<ulvo_input::Down>(),
      entry<ulvo_input::End>(),
      entry<ulvo_input::Enter>(),
      entry<ulvo_input::Home>(),
      entry<ulvo_input::Left>(),
      entry<ulvo_input::Newline>(),
      entry<ulvo_input::Paste>(),
      entry<ulvo_input::Redo>(),
      entry<ulvo_input::Right>(),
      entry<ulvo_input::SelectAll>(),
      entry<ulvo_input::SelectDown>(),
      entry<ulvo_input::SelectEnd>(),
      entry<ulvo_input::SelectHome>(),
      entry<ulvo_input::SelectLeft>(),
      entry<ulvo_input::SelectRight>(),
      entry<ulvo_input::SelectUp>(),
      entry<ulvo_input::SelectWordLeft>(),
      entry<ulvo_input::SelectWordRight>(),
      entry<ulvo_input::ShowCharacterPalette>(),
      entry<ulvo_input::Submit>(),
      entry<ulvo_input::Undo>(),
      entry<ulvo_input::Up>(),
      entry<ulvo_input::WordLeft>(),
      entry<ulvo_input::WordRight>(),
      entry<ulvo_editor::AddCursorAbove>(),
      entry<ulvo_editor::AddCursorBelow>(),
      entry<ulvo_editor::Backspace>(),
      entry<ulvo_editor::Copy>(),
      entry<ulvo_editor::Cut>(),
      entry<ulvo_editor::Delete>(),
      entry<ulvo_editor::DeleteLineLeft>(),
      entry<ulvo_editor::DeleteWordLeft>(),
      entry<ulvo_editor::DocumentEnd>(),
      entry<ulvo_editor::DocumentStart>(),
      entry<ulvo_editor::Down>(),
      entry<ulvo_editor::Fold>(),
      entry<ulvo_editor::Indent>(),
      entry<ulvo_editor::Left>(),
      entry<ulvo_editor::LineEnd>(),
      entry<ulvo_editor::LineStart>(),
      entry<ulvo_editor::Newline>(),
      entry<ulvo_editor::Outdent>(),
      entry<ulvo_editor::PageDown>(),
      entry<ulvo_editor::PageUp>(),
      entry<ulvo_editor::Paste>(),
      entry<ulvo_editor::Redo>(),
      entry<ulvo_editor::Right>(),
      entry<ulvo_editor::SelectAll>(),
      entry<ulvo_editor::SelectDocumentEnd>(),
      entry<ulvo_editor::SelectDocumentStart>(),
      entry<ulvo_editor::SelectDown>(),
      entry<ulvo_editor::SelectLeft>(),
      entry<ulvo_editor::SelectLineEnd>(),
      entry<ulvo_editor::SelectLineStart>(),
      entry<ulvo_editor::SelectNext>(),
      entry<ulvo_editor::SelectRight>(),
      entry<ulvo_editor::SelectUp>(),
      entry<ulvo_editor::SelectWordLeft>(),
      entry<ulvo_editor::SelectWordRight>(),
      entry<ulvo_editor::SingleCursor>(),
      entry<ulvo_editor::ToggleComment>(),
      entry<ulvo_editor::Undo>(),
      entry<ulvo_editor::Unfold>(),
      entry<ulvo_editor::Up>(),
      entry<ulvo_editor::WordLeft>(),
      entry<ulvo_editor::WordRight>(),
      entry<ulvo_rich_text::EditLink>(),
      entry<ulvo_rich_text::ToggleBold>(),
      entry<ulvo_rich_text::ToggleItalic>(),
      entry<ulvo_terminal::Clear>(),
      entry<ulvo_terminal::Copy>(),
      entry<ulvo_terminal::Find>(),
      entry<ulvo_terminal::PageDown>(),
      entry<ulvo_terminal::PageUp>(),
      entry<ulvo_terminal::Paste>(),
      entry<ulvo_terminal::SendBackTab>(),
      entry<ulvo_terminal::SendTab>(),
      entry<markdown_document::Indent>(),
      entry<markdown_document::Outdent>(),
      entry<markdown_document::Paste>(),
      entry<markdown_document::Redo>(),
      entry<markdown_document::Undo>(),
  }};
  return table;
}

void declare_actions() {
  // The initializer of a function-local static runs on the first call only, so a second call
  // appends no duplicates. It also means that a list emptied later is not filled again by calling
  // this.
  static const bool declared = [] {
    auto& list = ulvo_gui::declared_actions();
    // Rows are copied in table order behind whatever the list already holds; nothing here looks
    // for a name that is already present.
    for (const auto& declaration : action_declarations()) list.push_back(declaration);
    return true;
  }();
  (void)declared;
}

}  // namespace ulvo_components::actions
