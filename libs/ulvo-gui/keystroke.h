#pragma once
// Keystrokes in the key-binding syntax: modifier words and a key joined by "-", modifiers
// first ("secondary-shift-z", "ctrl-alt-up", "f6", "pageup", "["). "secondary" is the
// platform's main shortcut modifier, Control on Linux. Key names are lower-case words
// ("enter", "tab", "escape", "backspace", "delete", "home", "end", "pageup", "pagedown", arrow
// keys, "space", "f1".."f24") or one printable character.

#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_gui {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;  // the logo key
  bool function = false;

  bool any() const { return control || alt || shift || super || function; }
  bool operator==(const Modifiers&) const = default;
};

struct Keystroke {
  Modifiers modifiers;
  std::string key;

  // One keystroke; an error of kind InvalidInput that names the text and the bad word.
  static ulvo_base::Result<Keystroke> parse(std::string_view text);

  // The canonical text: "ctrl-alt-shift-super-fn-" in this order, then the key.
  std::string text() const;

  bool operator==(const Keystroke&) const = default;
};

// Keystrokes separated by white space, a chord such as "ctrl-k ctrl-c".
ulvo_base::Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text);
// The chord's canonical text, keystrokes joined by one space.
std::string keystrokes_text(const std::vector<Keystroke>& keystrokes);

}  // namespace ulvo_gui
