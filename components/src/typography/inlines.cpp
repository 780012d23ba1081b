#include "components/src/typography/inlines.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ulvo_components::typography::inlines {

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

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::int32_t at = 0;
  std::int32_t length = static_cast<std::int32_t>(text.size());
  std::int32_t start = -1;
  while (at < length) {
    std::int32_t here = at;
    UChar32 c;
    U8_NEXT(text.data(), at, length, c);
    bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && start >= 0) {
      pieces.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(here - start)));
      start = -1;
    } else if (!space && start < 0) {
      start = here;
    }
  }
  if (start >= 0) pieces.push_back(text.substr(static_cast<std::size_t>(start)));
  return pieces;
}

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

}  // namespace ulvo_components::typography::inlines
