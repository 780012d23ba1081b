/*
 * Attaches the editor's actions to its root element by passing one `Div` through a chain of
 * registrations, each of which consumes it and hands it back. Three helpers build on each other:
 * `motion` wraps `simple`, which wraps `listen`, and `listen` alone touches the element and the
 * weak handle. When an action fires, control runs back through those layers to a function in
 * `moves`, `edit` or `prose`, which gets the live editor and its context. Nothing is stored here:
 * what a listener needs is captured in its closure.
 */
#include "components/src/editor/actions.h"

#include "components/src/actions.h"
#include "components/src/editor/edit.h"
#include "components/src/editor/moves.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::editor::actions {

namespace {

namespace names = ulvo_components::actions::ulvo_editor;
using cursor::CursorMotion;
using state::CodeEditor;
using state::Context;
using ulvo_gui::Div;
using ulvo_gui::Propagation;
using ulvo_gui::WeakEntity;
using ulvo_gui::Window;

// `run(editor, window, cx, propagation)` on the editor while it lives.
template <class A, class Run>
Div listen(Div root, const WeakEntity<CodeEditor>& weak, Run run) {
  // `weak` and `run` are captured by value because the listener is called long after this function
  // has returned; a reference to either parameter would dangle by then.
  return std::move(root).on_action<A>([weak, run](const A&, Propagation& propagation, Window& window,
                                                  ulvo_gui::App& app) {
    // The upgrade happens at each dispatch, not at registration, so the element's listeners don't
    // keep the editor alive between actions.
    auto editor = weak.upgrade();
    if (!editor) return;
    editor.update(app, [&](CodeEditor& e, Context<CodeEditor>& cx) { run(e, window, cx, propagation); });
  });
}

// For operations that need only the editor and its context. The window and the propagation are
// dropped here, so an `op` bound this way can't pass its action on outwards; one that must do so,
// or that needs the window, goes through `listen`.
template <class A, class Op>
Div simple(Div root, const WeakEntity<CodeEditor>& weak, Op op) {
  return listen<A>(std::move(root), weak, [op](CodeEditor& e, Window&, Context<CodeEditor>& cx, Propagation&) { op(e, cx); });
}

// `count` matters to the page actions, which pass a signed number of lines; the other motions
// leave it at 0.
template <class A>
Div motion(Div root, const WeakEntity<CodeEditor>& weak, CursorMotion m, bool extend, std::int64_t count = 0) {
  return simple<A>(std::move(root), weak, [m, extend, count](CodeEditor& e, Context<CodeEditor>& cx) {
    moves::run_cursor_motion(e, m, count, extend, cx);
  });
}

}  // namespace

// `root` is moved into each call and assigned from its result, so a registration whose result is
// not assigned back would lose the element with all listeners added so far.
Div register_editor_actions(Div root, WeakEntity<CodeEditor> editor) {
  using M = CursorMotion;
  // A page is 20 lines, whatever the height of the view.
  constexpr std::int64_t page = 20;
  root = motion<names::Left>(std::move(root), editor, M::Left, false);
  root = motion<names::Right>(std::move(root), editor, M::Right, false);
  root = motion<names::Up>(std::move(root), editor, M::Up, false);
  root = motion<names::Down>(std::move(root), editor, M::Down, false);
  // The Select actions reuse the plain motions and differ only in `extend`, so a change to a
  // motion reaches both variants.
  root = motion<names::SelectLeft>(std::move(root), editor, M::Left, true);
  root = motion<names::SelectRight>(std::move(root), editor, M::Right, true);
  root = motion<names::SelectUp>(std::move(root), editor, M::Up, true);
  root = motion<names::SelectDown>(std::move(root), editor, M::Down, true);
  root = motion<names::WordLeft>(std::move(root), editor, M::WordLeft, false);
  root = motion<names::WordRight>(std::move(root), editor, M::WordRight, false);
  root = motion<names::SelectWordLeft>(std::move(root), editor, M::WordLeft, true);
  root = motion<names::SelectWordRight>(std::move(root), editor, M::WordRight, true);
  root = motion<names::LineStart>(std::move(root), editor, M::LineStart, false);
  root = motion<names::LineEnd>(std::move(root), editor, M::LineEnd, false);
  root = motion<names::SelectLineStart>(std::move(root), editor, M::LineStart, true);
  root = motion<names::SelectLineEnd>(std::move(root), editor, M::LineEnd, true);
  root = motion<names::DocumentStart>(std::move(root), editor, M::DocumentStart, false);
  root = motion<names::DocumentEnd>(std::move(root), editor, M::DocumentEnd, false);
  root = motion<names::SelectDocumentStart>(std::move(root), editor, M::DocumentStart, true);
  root = motion<names::SelectDocumentEnd>(std::move(root), editor, M::DocumentEnd, true);
  // The sign gives the direction: PageUp runs `Lines` with -20, PageDown with 20.
  root = motion<names::PageUp>(std::move(root), editor, M::Lines, false, -page);
  root = motion<names::PageDown>(std::move(root), editor, M::Lines, false, page);
  root = simple<names::Backspace>(std::move(root), editor, edit::delete_backward);
  root = simple<names::Delete>(std::move(root), editor, edit::delete_forward);
  root = simple<names::DeleteWordLeft>(std::move(root), editor, edit::delete_word_left);
  root = simple<names::DeleteLineLeft>(std::move(root), editor, edit::delete_line_left);
  // Enter belongs to the editor only while the editor itself has focus: from the inline chat's
  // input (or anything else inside) it goes on outwards.
  root = listen<names::Newline>(std::move(root), editor,
                                [](CodeEditor& e, Window& window, Context<CodeEditor>& cx, Propagation& propagation) {
                                  if (e.focus_handle.is_focused(window)) edit::insert_newline(e, cx);
                                  else propagation.propagate();
                                });
  root = simple<names::Indent>(std::move(root), editor, edit::indent_or_accept_ghost);
  root = simple<names::Outdent>(std::move(root), editor, edit::outdent_lines);
  root = simple<names::Undo>(std::move(root), editor, prose::editor_undo);
  root = simple<names::Redo>(std::move(root), editor, prose::editor_redo);
  root = simple<names::SelectAll>(std::move(root), editor, moves::select_all);
  root = simple<names::Copy>(std::move(root), editor, edit::copy_selections);
  root = simple<names::Cut>(std::move(root), editor, edit::cut_selections);
  root = simple<names::Paste>(std::move(root), editor, [](CodeEditor& e, Context<CodeEditor>& cx) {
    // When the clipboard yields no text, `paste_text` is not called and the editor stays as it is.
    if (auto text = ulvo_gui::read_clipboard_text(cx.app())) edit::paste_text(e, *text, cx);
  });
  // The flag passed to `add_cursor_vertically` is the direction: false adds above, true below.
  root = simple<names::AddCursorAbove>(std::move(root), editor,
                                       [](CodeEditor& e, Context<CodeEditor>& cx) { moves::add_cursor_vertically(e, false, cx); });
  root = simple<names::AddCursorBelow>(std::move(root), editor,
                                       [](CodeEditor& e, Context<CodeEditor>& cx) { moves::add_cursor_vertically(e, true, cx); });
  root = simple<names::SelectNext>(std::move(root), editor, moves::select_next_occurrence);
  // Bound through `listen` because `single_cursor` takes the window, which `simple` doesn't hand
  // on.
  root = listen<names::SingleCursor>(std::move(root), editor,
                                     [](CodeEditor& e, Window& window, Context<CodeEditor>& cx, Propagation&) {
                                       moves::single_cursor(e, window, cx);
                                     });
  root = simple<names::ToggleComment>(std::move(root), editor, edit::toggle_line_comment);
  root = simple<names::Fold>(std::move(root), editor, moves::fold_at_cursor);
  root = simple<names::Unfold>(std::move(root), editor, moves::unfold_at_cursor);
  return root;
}

}  // namespace ulvo_components::editor::actions
