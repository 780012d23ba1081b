/*
 * Turns a keystroke text into cap labels in two steps. `keystroke_parts` settles what "secondary"
 * means for the style and parses the result; `modifier_label` lists the modifiers that are set and
 * ends with the key, named by `key_label`. The same style should go to both steps, or the modifier
 * chosen will not match the way it is written.
 */
#include "components/src/typography/keys.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"

namespace ulvo_components::typography::keys {

namespace {

bool symbols(KeyHintStyle style) { return style == kSymbolStyle; }

// The root locale keeps labels the same on every machine; under Turkish rules "i" would become
// "İ".
std::string upper(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

// Only a whole part between dashes is replaced: "secondary-shift-z" becomes "cmd-shift-z" or
// "ctrl-shift-z".
ulvo_gui::Keystroke keystroke_parts(std::string_view text, KeyHintStyle style) {
  std::string_view secondary = symbols(style) ? "cmd" : "ctrl";
  std::string joined;
  std::size_t at = 0;
  for (;;) {
    std::size_t dash = text.find('-', at);
    // Empty parts are kept, so a text ending in a dash, such as "ctrl--", reaches the parser
    // unchanged.
    std::string_view part = text.substr(at, dash == std::string_view::npos ? std::string_view::npos : dash - at);
    joined += part == "secondary" ? secondary : part;
    if (dash == std::string_view::npos) break;
    joined += '-';
    at = dash + 1;
  }
  auto parsed = ulvo_gui::Keystroke::parse(joined);
  if (!parsed.ok()) ulvo_base::fatal(fmt::format("bad keystroke {}: {}", text, parsed.error().chain()));
  return std::move(parsed).value();
}

std::vector<std::string> modifier_label(const ulvo_gui::Keystroke& keystroke, KeyHintStyle style) {
  const auto& m = keystroke.modifiers;
  std::vector<std::string> labels;
  bool sym = symbols(style);
  if (m.control) labels.emplace_back(sym ? "⌃" : "Ctrl");
  if (m.alt) labels.emplace_back(sym ? "⌥" : "Alt");
  if (m.shift) labels.emplace_back(sym ? "⇧" : "Shift");
  if (m.super) labels.emplace_back(sym ? "⌘" : style == kWindowsStyle ? "Win" : "Super");
  if (m.function) labels.emplace_back(sym ? "fn" : "Fn");
  // The key comes last and is added unconditionally, so the list is never empty.
  labels.push_back(key_label(keystroke.key, style));
  return labels;
}

std::string key_label(std::string_view key, KeyHintStyle style) {
  bool sym = symbols(style);
  struct Named {
    std::string_view key;
    std::string_view symbol;
    std::string_view word;
  };
  static constexpr Named kNamed[] = {
      {"up", "↑", "↑"},         {"down", "↓", "↓"},         {"left", "←", "←"},
      {"right", "→", "→"},      {"home", "Home", "Home"},   {"end", "End", "End"},
      {"pageup", "PgUp", "PgUp"}, {"pagedown", "PgDn", "PgDn"}, {"space", "Space", "Space"},
      {"tab", "⇥", "Tab"},      {"enter", "↩", "Enter"},    {"escape", "⎋", "Esc"},
      {"delete", "⌦", "Del"},   {"backspace", "⌫", "Backspace"},
  };
  for (const auto& named : kNamed)
    if (named.key == key) return std::string(sym ? named.symbol : named.word);
  // Keys outside the table show their own name in capitals: "z" as "Z", "f5" as "F5".
  return upper(key);
}

}  // namespace ulvo_components::typography::keys
