/*
 * Turns a shortcut text into a row of key caps. The text is split at white space into keystrokes,
 * the `keys` functions turn each into labels, and `groups` arranges these as pieces, with "+"
 * between them in the word styles. `render` then draws one inner row per keystroke, using `keycap`
 * for labels and plain text for the "+". Label style, colours and scales are read from the app's
 * global theme on each render.
 */
#include "components/src/typography/inlines.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "libs/ulvo-gui/app.h"

namespace ulvo_components::typography::inlines {

// At a text scale of 1 the text is 0.6875 rem and the least width 1.8 × 0.6875 = 1.2375 rem, so
// both grow with the text scale while the padding does not. Borders are in pixels and follow
// neither scale.
KeycapStyle keycap_style(const theme::Theme& theme) {
  float text_size = 11.0f / 16.0f * theme.text_scale;
  return KeycapStyle{
      .text_size = text_size,
      .font_weight = 500,
      .min_width = 1.8f * text_size,
      .padding_x = 0.25f,
      .radius = 0.25f * theme.radius_scale,
      .border_px_top = 1,
      .border_px_left = 1,
      .border_px_right = 1,
      .border_px_bottom = 2,
      .text = theme.palette.fg_muted,
      .fill = theme.palette.surface,
      .border = theme.palette.border_strong,
  };
}

// The pieces are views into `text`, which must outlive them. Runs of white space yield no empty
// pieces, and an empty or blank text yields none at all.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::int32_t at = 0;
  std::int32_t length = static_cast<std::int32_t>(text.size());
  // -1 means that no piece is open.
  std::int32_t start = -1;
  while (at < length) {
    // `U8_NEXT` moves `at` past the character, so its first byte is kept here: a piece must end
    // before the space, however many bytes that takes.
    std::int32_t here = at;
    UChar32 c;
    U8_NEXT(text.data(), at, length, c);
    // Malformed UTF-8 gives a negative `c`, which counts as part of a piece.
    bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && start >= 0) {
      pieces.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(here - start)));
      start = -1;
    } else if (!space && start < 0) {
      start = here;
    }
  }
  // A text that does not end in white space leaves its last piece open.
  if (start >= 0) pieces.push_back(text.substr(static_cast<std::size_t>(start)));
  return pieces;
}

// "ctrl-k ctrl-s" gives {Ctrl, +, K} and {Ctrl, +, S} in the word styles, {⌃, K} and {⌃, S} in the
// symbol style.
std::vector<std::vector<KbdPiece>> KbdCombo::groups(keys::KeyHintStyle style) const {
  std::vector<std::vector<KbdPiece>> groups;
  for (std::string_view text : split_white_space(shortcut_)) {
    std::vector<KbdPiece> pieces;
    for (auto& label : keys::modifier_label(keys::keystroke_parts(text, style), style)) {
      if (!pieces.empty() && style != keys::kSymbolStyle) pieces.push_back({"+", true});
      pieces.push_back({std::move(label), false});
    }
    groups.push_back(std::move(pieces));
  }
  return groups;
}

ulvo_gui::Div keycap(std::string label, ulvo_gui::App& app) {
  using ulvo_gui::px;
  using ulvo_gui::rems;
  KeycapStyle cap = keycap_style(app.global<theme::Theme>());
  return ulvo_gui::div()
      .flex()
      .justify_center()
      .text_size(rems(cap.text_size))
      .font_weight(cap.font_weight)
      .text_color(cap.text)
      .min_w(rems(cap.min_width))
      .padding_x(rems(cap.padding_x))
      .bg(cap.fill)
      .border_color(cap.border)
      .border_t(px(cap.border_px_top))
      .border_l(px(cap.border_px_left))
      .border_r(px(cap.border_px_right))
      .border_b(px(cap.border_px_bottom))
      .rounded(rems(cap.radius))
      .child(ulvo_gui::text(std::move(label)));
}

ulvo_gui::AnyElement KbdCombo::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  using ulvo_gui::rems;
  const theme::Theme& theme = app.global<theme::Theme>();
  auto row = ulvo_gui::div().flex().flex_row().items_center().gap(rems(kKeystrokeGap));
  // Inner ids only under an id of the combo's own: two combos without one side by side would
  // otherwise give their caps the same global ids.
  bool named = id().has_value();
  std::int64_t keystroke_index = 0, cap_index = 0;
  for (auto& group : groups(theme.window_controls)) {
    auto keystroke = ulvo_gui::div().flex().flex_row().items_center().gap(rems(kCapGap));
    if (named) keystroke = std::move(keystroke).id(ulvo_gui::ElementId("keystroke", keystroke_index++));
    for (auto& piece : group) {
      if (piece.separator) {
        keystroke = std::move(keystroke).child(
            ulvo_gui::div().text_color(theme.palette.fg_subtle).child(ulvo_gui::text(std::move(piece.label))));
        continue;
      }
      auto cap = keycap(std::move(piece.label), app);
      // Separators take no number, and the count runs on across keystrokes: in "ctrl-k ctrl-s" the
      // caps of the second keystroke are 2 and 3.
      if (named) cap = std::move(cap).id(ulvo_gui::ElementId("keycap", cap_index++));
      keystroke = std::move(keystroke).child(std::move(cap));
    }
    row = std::move(row).child(std::move(keystroke));
  }
  return row;
}

}  // namespace ulvo_components::typography::inlines
