/*
 * Reads a theme's colour text in two passes: the lines become a map of keys to raw strings, then
 * each colour is picked from the map through an ordered list of aliases, with gaps filled from
 * colours already picked. An unusable line costs a warning, but a bad colour under a key that is
 * looked up ends the parse with an error. Order matters in the second pass: the brightness test
 * needs the background, and later defaults need the foreground and the yellow.
 */
#include "libs/ulvo-ui/theme/omarchy/colors.h"

#include <array>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"

namespace ulvo_ui::theme::omarchy::colors {

namespace palette = ulvo_components::theme::palette;

namespace {

using Entries = std::map<std::string, std::string, std::less<>>;
using Keys = std::initializer_list<std::string_view>;

const Color kWhite{0, 0, 1, 1};

ulvo_base::Error invalid(std::string text) { return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, std::move(text)); }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool good_key(std::string_view key) {
  for (char c : key)
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  return true;
}

// Wider than what hex_value takes: rgb(1, 2, 3) gets through here and fails later, if its key is
// looked up. An empty value passes too.
bool good_value(std::string_view value) {
  static constexpr std::string_view kAllowed = "#(),._+/% -";
  for (char c : value)
    if (!is_ascii_alnum(c) && kAllowed.find(c) == std::string_view::npos) return false;
  return true;
}

// A quoted value runs from the first quote of either kind to the next one of either kind; the
// text around the quotes (a comment, say) is dropped.
std::string line_value(std::string_view after) {
  // For "#1a1b26" # night the result is #1a1b26. Without quotes the whole trimmed remainder is the
  // value, and a missing closing quote takes everything up to the line's end.
  std::size_t open = after.find_first_of("\"'");
  if (open == std::string_view::npos) return std::string(trimmed(after));
  std::string_view rest = after.substr(open + 1);
  std::size_t close = rest.find_first_of("\"'");
  return std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
}

void read_line(std::string_view line, Entries& entries) {
  std::size_t equals = line.find('=');
  std::string_view raw_key = equals == std::string_view::npos ? line : line.substr(0, equals);
  std::string key;
  // Quotes and spaces are removed from anywhere in the key, but tabs stay and fail good_key, as do
  // the brackets of a [section] line. A key that then starts with # is a comment and is dropped
  // without a warning.
  for (char c : raw_key)
    if (c != ' ' && c != '"' && c != '\'') key += c;
  if (key.empty() || key.front() == '#') return;
  if (!good_key(key)) {
    ulvo_base::log::warn(kLogTarget, "theme: omarchy colors skip '{}', its name has unsupported characters", key);
    return;
  }
  // A line without an equals sign is stored as a key with an empty value; entry treats that as
  // absent, lookup_color as a bad colour.
  std::string value = equals == std::string_view::npos ? std::string() : line_value(line.substr(equals + 1));
  if (!value.empty() && !good_value(value)) {
    ulvo_base::log::warn(kLogTarget, "theme: omarchy colors skip '{}', its value has unsupported characters", key);
    return;
  }
  // A repeated key overwrites the earlier value; a repeat that was skipped above leaves it in
  // place.
  entries[std::move(key)] = std::move(value);
}

Entries read_entries(std::string_view text) {
  Entries entries;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    read_line(line, entries);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

// Each digit pushes the previous ones up four bits, so #1a1b26 becomes 0x1a1b26, and six digits
// fit in 24 bits. Short forms such as #fff fail the length test.
std::optional<Color> hex_value(std::string_view value) {
  if (value.size() != 7 || value.front() != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (char c : value.substr(1)) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  return palette::hex_color(rgb, false);
}

// The first key of the list that the file has decides, whatever its value.
ulvo_base::Result<std::optional<Color>> lookup_color(const Entries& entries, Keys keys) {
  // There are three outcomes: a colour, an error, or success holding an empty optional when none
  // of the keys is there. With bg = "blue" and color0 = "#000000" the search stops at bg with an
  // error and does not reach color0.
  for (std::string_view key : keys) {
    auto found = entries.find(key);
    if (found == entries.end()) continue;
    if (auto color = hex_value(found->second)) return std::optional<Color>(*color);
    return invalid(fmt::format("'{}' is not #rrggbb", found->second)).wrap(ulvo_base::ErrorKind::InvalidData,
                                                                            fmt::format("key '{}'", key));
  }
  return std::optional<Color>();
}

std::optional<std::string_view> entry(const Entries& entries, std::string_view key) {
  auto found = entries.find(key);
  if (found == entries.end() || found->second.empty()) return std::nullopt;
  return std::string_view(found->second);
}

// An explicit mode wins, then theme_type, then the light marker, and the background's brightness
// decides last. An unknown mode is an error instead of falling through to the next rule.
ulvo_base::Result<bool> theme_is_dark(const Entries& entries, bool light_marker, Color background) {
  auto mode = entry(entries, "mode");
  if (!mode) mode = entry(entries, "theme_type");
  if (mode) {
    if (*mode == "dark") return true;
    if (*mode == "light") return false;
    return invalid(fmt::format("mode is '{}', not dark or light", *mode));
  }
  if (light_marker) return false;
  auto rgba = background.to_rgba();
  // The three channels add up to at most 765, so the limit is about half: #7f7f7f gives 381 and is
  // dark, #808080 gives 384 and is light.
  long sum = std::lround(rgba.r * 255.0f) + std::lround(rgba.g * 255.0f) + std::lround(rgba.b * 255.0f);
  return sum < 383;
}

// The key lists do not own their elements, so a Hue must not be kept longer than the table it is
// written in.
struct Hue {
  Keys plain;
  Keys bright;
  std::optional<Color> OmarchyColors::*plain_field;
  std::optional<Color> OmarchyColors::*bright_field;
};

}  // namespace

ulvo_base::Result<OmarchyColors> parse_colors_toml(std::string_view text, bool light_marker) {
  const Entries entries = read_entries(text);
  OmarchyColors colors;

  auto background = lookup_color(entries, {"background", "bg", "color0"});
  if (!background) return background.error();
  if (!*background) return invalid("'background' is missing");
  colors.background = **background;
  auto foreground = lookup_color(entries, {"foreground", "fg", "color7"});
  if (!foreground) return foreground.error();
  if (!*foreground) return invalid("'foreground' is missing");
  colors.foreground = **foreground;

  const std::array<Hue, 6> hues{{
      {{"red", "color1"}, {"bright_red", "color9"}, &OmarchyColors::red, &OmarchyColors::bright_red},
      {{"green", "color2"}, {"bright_green", "color10"}, &OmarchyColors::green, &OmarchyColors::bright_green},
      {{"yellow", "color3"}, {"bright_yellow", "color11"}, &OmarchyColors::yellow, &OmarchyColors::bright_yellow},
      {{"blue", "color4"}, {"bright_blue", "color12"}, &OmarchyColors::blue, &OmarchyColors::bright_blue},
      {{"magenta", "color5", "purple"},
       {"bright_magenta", "color13", "bright_purple"},
       &OmarchyColors::magenta,
       &OmarchyColors::bright_magenta},
      {{"cyan", "color6"}, {"bright_cyan", "color14"}, &OmarchyColors::cyan, &OmarchyColors::bright_cyan},
  }};
  for (const Hue& hue : hues) {
    auto plain = lookup_color(entries, hue.plain);
    if (!plain) return plain.error();
    auto bright = lookup_color(entries, hue.bright);
    if (!bright) return bright.error();
    colors.*hue.plain_field = *plain;
    // A bright colour in the file stands even without its plain one. With neither, both fields
    // stay empty and omarchy_palette supplies the fallback.
    if (*bright) colors.*hue.bright_field = *bright;
    else if (*plain) colors.*hue.bright_field = palette::mix_colors(**plain, kWhite, 0.2f);
  }

  auto dark = theme_is_dark(entries, light_marker, colors.background);
  if (!dark) return dark.error();
  colors.is_dark = *dark;

  auto bright_foreground = lookup_color(entries, {"bright_foreground", "bright_fg", "color15"});
  if (!bright_foreground) return bright_foreground.error();
  colors.bright_foreground = bright_foreground->value_or(colors.foreground);
  auto accent = lookup_color(entries, {"accent"});
  if (!accent) return accent.error();
  colors.accent = *accent;
  auto selection = lookup_color(entries, {"selection", "selection_background", "color8"});
  if (!selection) return selection.error();
  colors.selection = selection->value_or(colors.background);
  auto orange = lookup_color(entries, {"orange"});
  if (!orange) return orange.error();
  // The yellow is itself optional, so orange can still be empty afterwards.
  colors.orange = *orange ? *orange : colors.yellow;
  return colors;
}

}  // namespace ulvo_ui::theme::omarchy::colors
