#pragma once
// Keyboard shortcuts as labels: a keystroke text such as "secondary-shift-z" becomes the labels
// of its key caps, in the symbol style (⌃ ⌥ ⇧ ⌘), the Windows word style or the Linux word style.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-gui/keystroke.h"

namespace ulvo_components::typography::keys {

// The theme's window-controls byte: 0 symbols, 1 Windows words, anything else Linux words.
using KeyHintStyle = std::uint8_t;
inline constexpr KeyHintStyle kSymbolStyle = 0;
inline constexpr KeyHintStyle kWindowsStyle = 1;
inline constexpr KeyHintStyle kLinuxStyle = 2;

// The parsed keystroke, with "secondary" read as "cmd" in the symbol style and as "ctrl" in the
// word styles. Shortcut texts are constants of the program: one that does not parse stops it.
ulvo_gui::Keystroke keystroke_parts(std::string_view text, KeyHintStyle style);

// The labels of the set modifiers (control, alt, shift, platform, function), then the key's.
std::vector<std::string> modifier_label(const ulvo_gui::Keystroke& keystroke, KeyHintStyle style);

std::string key_label(std::string_view key, KeyHintStyle style);

}  // namespace ulvo_components::typography::keys
