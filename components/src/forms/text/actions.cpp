/*
 * Connects the input actions of a container to the editing functions. Each listener holds a weak
 * handle to the input, enters an update of it and runs one operation there, so the operations get
 * the input and its context but neither the action nor the window. Submitting changes no state: it
 * writes a log line and emits an event for the owner to act on.
 */
#include "components/src/forms/text/actions.h"

#include <utility>

#include "components/src/actions.h"
#include "components/src/forms/text/edit.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/input_method.h"

namespace ulvo_components::forms::text::actions {

namespace {

namespace input_actions = ulvo_components::actions::ulvo_input;
using ulvo_gui::App;
using ulvo_gui::Div;
using ulvo_gui::Window;
using ulvo_gui::WeakEntity;

constexpr std::string_view kTarget = "ulvo_components::forms::text::actions";

// A listener for action A that runs `op(input, cx)` in an update of the input.
template <class A, class Op>
Div listen(Div container, const WeakEntity<TextInput>& input, Op op) {
  // The handle and the operation are copied into the listener, which may outlive this call; `op`
  // therefore has to be callable repeatedly.
  return std::move(container).on_action<A>([input, op](const A&, Window&, App& app) {
    input.update(app, [&](TextInput& self, TextInputContext& cx) { op(self, cx); });
  });
}

}  // namespace

void submit(TextInput&, TextInputContext& cx) {
  // The log line says only that a submit happened and leaves out what was typed.
  ulvo_base::log::info(kTarget, "text input: submitted");
  cx.emit(TextInputEvent::Submitted);
}

void enter(TextInput& input, TextInputContext& cx) {
  if (input.multi_line()) edit::newline(input, cx);
  else submit(input, cx);
}

Div with_action_listeners(Div container, WeakEntity<TextInput> input) {
  namespace a = input_actions;
  // The container is passed through by value: every `listen` takes it over and hands it back, so
  // `c` must be reassigned each time, while `input` is copied for each listener.
  Div c = std::move(container);
  c = listen<a::Backspace>(std::move(c), input, edit::backspace);
  c = listen<a::Delete>(std::move(c), input, edit::delete_next);
  c = listen<a::DeleteWordLeft>(std::move(c), input, edit::delete_word_left);
  c = listen<a::Left>(std::move(c), input, edit::move_left);
  c = listen<a::Right>(std::move(c), input, edit::move_right);
  c = listen<a::Up>(std::move(c), input, edit::move_up);
  c = listen<a::Down>(std::move(c), input, edit::move_down);
  c = listen<a::SelectLeft>(std::move(c), input, edit::select_left);
  c = listen<a::SelectRight>(std::move(c), input, edit::select_right);
  c = listen<a::SelectUp>(std::move(c), input, edit::select_up);
  c = listen<a::SelectDown>(std::move(c), input, edit::select_down);
  c = listen<a::WordLeft>(std::move(c), input, edit::word_left);
  c = listen<a::WordRight>(std::move(c), input, edit::word_right);
  c = listen<a::SelectWordLeft>(std::move(c), input, edit::select_word_left);
  c = listen<a::SelectWordRight>(std::move(c), input, edit::select_word_right);
  c = listen<a::Home>(std::move(c), input, edit::home);
  c = listen<a::End>(std::move(c), input, edit::end);
  c = listen<a::SelectHome>(std::move(c), input, edit::select_home);
  c = listen<a::SelectEnd>(std::move(c), input, edit::select_end);
  c = listen<a::SelectAll>(std::move(c), input, edit::select_all);
  // `copy` takes the app instead of the input's context, so it needs this adapter to fit `listen`.
  c = listen<a::Copy>(std::move(c), input, [](TextInput& self, TextInputContext& cx) { edit::copy(self, cx.app()); });
  c = listen<a::Cut>(std::move(c), input, edit::cut);
  c = listen<a::Paste>(std::move(c), input, edit::paste);
  c = listen<a::Undo>(std::move(c), input, text_input_undo);
  c = listen<a::Redo>(std::move(c), input, text_input_redo);
  // These three differ by kind of input: Enter inserts a line feed or submits, Newline does
  // nothing in a single-line input, and Submit emits the event in both kinds.
  c = listen<a::Enter>(std::move(c), input, enter);
  c = listen<a::Newline>(std::move(c), input, edit::newline);
  c = listen<a::Submit>(std::move(c), input, submit);
  // Registered directly because it needs the window, which `listen` does not pass on, and does not
  // touch the input.
  return std::move(c).on_action<a::ShowCharacterPalette>(
      [](const a::ShowCharacterPalette&, Window& window, App&) { ulvo_gui::show_character_palette(window); });
}

}  // namespace ulvo_components::forms::text::actions
