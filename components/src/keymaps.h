#pragma once
// The library's default key bindings: 94 in seven key contexts. Each function builds its list
// in table order and installs it with one bind call. The word-wise keystrokes are formed from one
// word modifier, "ctrl" on this platform.

#include <string_view>
#include <vector>

#include "libs/ulvo-gui/keymap.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_components::keymaps {

// The modifier of the word-wise moves ("ctrl-left", "ctrl-backspace", …).
inline constexpr std::string_view kWordModifier = "ctrl";

// The lists the functions below install, for those that need to see them.
std::vector<ulvo_gui::KeyBinding> focus_bindings();
std::vector<ulvo_gui::KeyBinding> text_input_bindings();
std::vector<ulvo_gui::KeyBinding> code_editor_bindings();
std::vector<ulvo_gui::KeyBinding> terminal_bindings();
std::vector<ulvo_gui::KeyBinding> rich_text_bindings();
std::vector<ulvo_gui::KeyBinding> markdown_document_bindings();

// UlvoFocus: tab and f6 to the next focus stop, their shifted forms to the previous one.
void bind_focus_keys(ulvo_gui::App& app);
// UlvoInput (29) and UlvoForm (1).
void bind_text_input_keys(ulvo_gui::App& app);
// UlvoEditor (43).
void bind_code_editor_keys(ulvo_gui::App& app);
// UlvoTerminal (8).
void bind_terminal_keys(ulvo_gui::App& app);
// UlvoRichText (3).
void bind_rich_text_keys(ulvo_gui::App& app);
// MarkdownDocument and "MarkdownDocument > UlvoInput" (6).
void bind_markdown_document_keys(ulvo_gui::App& app);

}  // namespace ulvo_components::keymaps
