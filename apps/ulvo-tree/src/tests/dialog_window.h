#pragma once
// The workspace window with its standing dialog drawn over it, as the main window places it, and
// the few moves a user makes in a dialog: typing into a field, clicking a control by its id,
// pressing a ready-made dialog's own buttons.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/asks.h"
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
  // Twice: what a click posted runs in the first pass, and the second draws what it changed.
  void draw_now() {
    for (int pass = 0; pass < 2; ++pass) {
      w->view.update(app(), [](ulvo_gui::testing::FnView& view, ulvo_gui::Context<ulvo_gui::testing::FnView>& cx) {
        ++view.version;
        cx.notify();
      });
      while (app().scheduler()->run_posted()) {
      }
    }
  }
  void click(ulvo_gui::ElementId id) {
    if (!drawn(id)) {
      ADD_FAILURE() << "nothing drawn as " << id.text();
      return;
    }
    w->input.click(id);
    settle();
  }
  // The confirm, cancel and OK buttons of the ready-made dialogs sit under the dialog's id.
  void press(ulvo_gui::ElementId dialog, ulvo_gui::ElementId button) { click(ulvo_gui::ElementId(dialog, button)); }
  void keys(std::string_view keystrokes) {
    w->input.keystrokes(keystrokes);
    settle();
  }
  // The window once the dialog's entrance has played, saved as `name`.png under the renders.
  void save(const std::string& name) {
    advance_ms(500);
    w->save(name);
  }
  // Whether the frame shows a text (a label, a message, a button) by that name.
  bool shows(std::string_view name) {
    if (w->accessible_named(name)) return true;
    std::string seen;
    for (const auto& node : ulvo_gui::accessibility_tree(w->window())) {
      if (!node.properties.name.empty()) seen += " [" + node.properties.name + "]";
    }
    ADD_FAILURE() << "not shown: " << name << "; shown:" << seen;
    return false;
  }
};

}  // namespace ulvo_tree::tree
