/*
 * Converts between keystroke text and its parsed form, for single keystrokes and for chords.
 * Parsing peels modifier words off the front and checks what is left against the known key names,
 * while writing uses one fixed modifier order. Several spellings therefore come out as one text:
 * "shift-secondary-z" is written back as "ctrl-shift-z".
 */
#include "libs/ulvo-gui/keystroke.h"

#include <cctype>

#include <fmt/format.h>

#include "libs/ulvo-base/text.h"

namespace ulvo_gui {

namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;

constexpr std::string_view kNamedKeys[] = {
    "enter", "tab",    "escape",   "backspace", "delete", "insert", "home", "end",
    "pageup", "pagedown", "left", "right",     "up",     "down",   "space",
};

// Accepts f1 to f24 without leading zeros, so "f0", "f01" and "f25" are refused. The length limit
// also bounds the number before it is computed.
bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
  int number = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return key[1] != '0' && number >= 1 && number <= 24;
}

// Expects a non-empty key, as the last test reads its first byte. A blank is not a graphic
// character, which is why the space bar needs the name "space".
bool is_key_name(std::string_view key) {
  if (key.size() == 1) {
    auto c = static_cast<unsigned char>(key[0]);
    // Upper-case letters are written as shift and the lower-case letter.
    return std::isgraph(c) && !std::isupper(c);
  }
  if (is_function_key(key)) return true;
  for (auto name : kNamedKeys)
    if (key == name) return true;
  // One non-ASCII character (a key of another layout, "é").
  return static_cast<unsigned char>(key[0]) >= 0x80 && ulvo_base::is_valid_utf8(key) &&
         key.size() <= 4;
}

Error bad(std::string_view text, std::string why) {
  return Error(ErrorKind::InvalidInput,
               fmt::format("bad keystroke {}: {}", ulvo_base::quoted(text), why));
}

}  // namespace

ulvo_base::Result<Keystroke> Keystroke::parse(std::string_view text) {
  Keystroke keystroke;
  std::string_view rest = text;
  if (rest.empty()) return bad(text, "it is empty");
  // Every "-" that follows a word separates; a "-" at the end is the minus key itself.
  for (;;) {
    auto dash = rest.find('-');
    // Three ways to stop: no dash is left, the dash comes first and so belongs to the key, or it
    // ends the text. "ctrl--" loses "ctrl-" and leaves "-", the minus key.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) break;
    auto word = rest.substr(0, dash);
    if (word == "ctrl" || word == "control" || word == "secondary")
      keystroke.modifiers.control = true;
    else if (word == "alt")
      keystroke.modifiers.alt = true;
    else if (word == "shift")
      keystroke.modifiers.shift = true;
    else if (word == "super" || word == "cmd" || word == "win")
      keystroke.modifiers.super = true;
    else if (word == "fn")
      keystroke.modifiers.function = true;
    else
      return bad(text, fmt::format("unknown modifier {}", ulvo_base::quoted(word)));
    rest.remove_prefix(dash + 1);
  }
  // Catches "ctrl-", where the loop stopped at the final dash with the word still in front of it.
  // A lone "-" is too short for this test and passes on as a key.
  if (rest.size() > 1 && rest.back() == '-' && rest[rest.size() - 2] != '-')
    return bad(text, "a modifier without a key");
  if (!is_key_name(rest)) return bad(text, fmt::format("unknown key {}", ulvo_base::quoted(rest)));
  keystroke.key = std::string(rest);
  return keystroke;
}

std::string Keystroke::text() const {
  std::string text;
  if (modifiers.control) text += "ctrl-";
  if (modifiers.alt) text += "alt-";
  if (modifiers.shift) text += "shift-";
  if (modifiers.super) text += "super-";
  if (modifiers.function) text += "fn-";
  return text + key;
}

// Runs of blanks count as one separator. The first bad keystroke fails the whole chord, and text
// without any keystroke is an error, so a successful result holds at least one.
ulvo_base::Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text) {
  std::vector<Keystroke> keystrokes;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    auto end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    auto keystroke = Keystroke::parse(text.substr(at, end - at));
    if (!keystroke) return std::move(keystroke).error();
    keystrokes.push_back(std::move(keystroke).value());
    at = end;
  }
  if (keystrokes.empty()) return bad(text, "it is empty");
  return keystrokes;
}

std::string keystrokes_text(const std::vector<Keystroke>& keystrokes) {
  std::string text;
  for (const auto& keystroke : keystrokes) {
    if (!text.empty()) text += ' ';
    text += keystroke.text();
  }
  return text;
}

}  // namespace ulvo_gui
