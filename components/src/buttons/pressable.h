#pragma once
// What the text button and the icon button share about the pointer and the keyboard: the
// unavailable state, the tab stop, hover and pressed fills, the focus ring and the left-press
// mark. Used by the buttons' own files only.

#include <optional>

#include "components/src/buttons/button.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::buttons {

struct Pressable {
  ulvo_gui::ElementId id;
  button::ButtonColors colors;
  bool unavailable = false;
  bool busy = false;     // focusable, but no hover, no pressed fill and no click
  bool underline = false;  // underlined while hovered (links)
  std::optional<ulvo_gui::FocusHandle> focus;
  button::ClickFn on_click;
};

// `root` with the states of `how`; the description of an unavailable one goes to `description`.
ulvo_gui::Div pressable(ulvo_gui::Div root, Pressable how, std::string& description, ulvo_gui::Window& window,
                        ulvo_gui::App& app);

}  // namespace ulvo_components::buttons
