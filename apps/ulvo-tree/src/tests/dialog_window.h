#pragma once
// The workspace window with its standing dialog drawn over it, as the main window places it, and
// the few moves a user makes in a dialog: typing into a field, clicking a control by its id,
// pressing a ready-made dialog's own buttons.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "apps/ulvo-tree/src/asks.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "components/src/forms/text.h"

namespace ulvo_tree::tree {

class DialogWindow : public Workspace {
 public:
  DialogWindow() { draw_dialogs = true; }

  // The standing dialog when it is of variant A.
  template <class A>
  const A* standing() {
    return tree().ask ? std::get_if<A>(&*tree().ask) : nullptr;
  }
  // Replaces the text of a dialog's field, as typing it would.
  void type(const asks::Input& field, std::string_view text) {
    field.update(app(), [&](ulvo_components::forms::text::TextInput& input, ulvo_components::forms::text::TextInputContext& cx) {
      ulvo_components::forms::text::text_input_set_text(input, text, cx);
    });
    settle();
  }
  // Draws the window as it stands now, without waiting for the background reads to end.
  void draw_now() {
    w->view.update(app(), [](ulvo_gui::testing::FnView& view, ulvo_gui::Context<ulvo_gui::testing::FnView>& cx) {
      ++view.version;
      cx.notify();
    });
    while (app().scheduler()->run_posted()) {
    }
  }
  bool drawn(ulvo_gui::ElementId id) { return w->harness.bounds(id).has_value(); }
  void click(ulvo_gui::ElementId id) {
    if (!drawn(id)) ADD_FAILURE() << "nothing drawn as " << id.text();
    w->input.click(id);
    settle();
  }
  // The confirm, cancel and OK buttons of the ready-made dialogs sit under the dialog's id.
  void press(ulvo_gui::ElementId dialog, ulvo_gui::ElementId button) { click(ulvo_gui::ElementId(dialog, button)); }
  // Whether the frame shows a text (a label, a message, a button) by that name.
  bool shows(std::string_view name) { return w->accessible_named(name) != nullptr; }
};

}  // namespace ulvo_tree::tree
