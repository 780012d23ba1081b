/*
 * Turns a name and a few options into a small element tree: a tinted face holding a picture, an
 * icon or initials, with an optional status dot over its corner. The name alone decides both the
 * initials and the tint, so a person looks the same wherever they appear. `render` reads the theme
 * afresh on each build and takes its sizes from a table indexed by the size step.
 */
#include "components/src/data_display/avatar.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "components/src/primitives/image.h"
#include "components/src/theme.h"
#include "components/src/typography/inlines.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::data_display::avatar {

namespace {

using ulvo_gui::percent;
using ulvo_gui::px;
using ulvo_gui::rems;

// Each row holds the side in rem and the initials' text size in px, ordered by size step; step 2,
// the default, is 2 rem with 12 px text.
constexpr std::array<AvatarMetrics, 5> kMetrics{{{1.25f, 11}, {1.5f, 11}, {2.0f, 12}, {2.5f, 14}, {3.5f, 16}}};

// The first character of `word`, upper-cased with the root locale's full mapping (ß gives SS).
void append_upper_initial(std::string_view word, std::string& out) {
  // `U8_NEXT` moves `end` past one whole code point, one to four bytes, so a multibyte letter is
  // never cut in half. It reads a byte before any length check, so `word` must not be empty. The
  // root locale keeps the result independent of the user's language.
  std::int32_t end = 0;
  UChar32 c;
  U8_NEXT(word.data(), end, static_cast<std::int32_t>(word.size()), c);
  icu::UnicodeString initial = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), end));
  initial.toUpper(icu::Locale::getRoot()).toUTF8String(out);
}

Color status_color(std::uint8_t status, const theme::palette::Palette& palette) {
  switch (status) {
    case 0: return palette.success;
    case 1: return palette.warning;
    case 2: return palette.danger;
    // Status 3 and any larger number end up here, so an unknown status still gets a muted dot.
    default: return palette.fg_subtle;
  }
}

}  // namespace

std::string avatar_initials(std::string_view name) {
  auto words = typography::inlines::split_white_space(name);
  std::string initials;
  if (words.empty()) return initials;
  append_upper_initial(words.front(), initials);
  // Only the outer words count: "moss old lantern" gives "ML". The size check keeps a single word
  // from giving its initial twice.
  if (words.size() > 1) append_upper_initial(words.back(), initials);
  return initials;
}

std::size_t avatar_color_index(std::string_view name) {
  std::uint32_t hash = 0;
  // The cast keeps non-ASCII bytes positive whether or not `char` is signed, so a name gets the
  // same colour on every platform. Overflow wraps, as unsigned arithmetic defines. For "ab": 97 *
  // 31 + 98 = 3105, and 3105 % 8 = 1.
  for (char byte : name) hash = hash * 31 + static_cast<unsigned char>(byte);
  return hash % 8;
}

Color avatar_color(std::string_view name, const std::array<Color, 8>& categorical) {
  return categorical[avatar_color_index(name)];
}

// Clamps before indexing, so a step of 9 reads the last row and not past the table.
AvatarMetrics avatar_metrics(std::uint8_t size) { return kMetrics[std::min<std::size_t>(size, 4)]; }

ulvo_gui::AnyElement Avatar::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  Color tint = avatar_color(name_, palette.categorical);
  AvatarMetrics metrics = avatar_metrics(size_);
  // The side follows the rem size only: an avatar keeps its place in rows of any text scale.
  auto radius = square_ ? rems(6.0f / 16.0f * theme.radius_scale) : px(ulvo_gui::round_radius);

  auto face = ulvo_gui::div()
                  .size_full()
                  .rounded(radius)
                  .flex()
                  .items_center()
                  .justify_center()
                  .bg(ulvo_gui::fade(tint, 0.16f))
                  .text_color(tint)
                  .font_weight(600)
                  .text_size(rems(metrics.text_px / 16.0f * theme.text_scale));
  // The picture wins over the icon, and the icon over the initials. The source is moved out of the
  // field, which relies on `render` running once for an object.
  if (source_) {
    face = std::move(face).child(primitives::image::Image(ulvo_gui::ElementId(id_, "picture"))
                                     .source(std::move(*source_))
                                     .size_full()
                                     .rounded(radius));
  } else if (icon_ != primitives::icon::IconName::None) {
    face = std::move(face).child(primitives::icon::Icon(icon_).size(2).color(palette.fg_muted));
  } else {
    face = std::move(face).child(ulvo_gui::text(avatar_initials(name_)));
  }
  if (ring_) face = std::move(face).border(px(2)).border_color(ring_color_.value_or(palette.bg));

  // The root is `relative` so that the dot's offsets count from the avatar's box. `flex_none`
  // keeps a crowded row from squeezing it out of square.
  auto root = ulvo_gui::div()
                  .id(id_)
                  .relative()
                  .flex_none()
                  .size(rems(metrics.side))
                  .child(std::move(face));
  // Added after the face so that it is drawn on top. At step 2 the dot is 0.28 * 2 = 0.56 rem
  // across, and its border in the background colour sets it apart from the face.
  if (status_) {
    root = std::move(root).child(ulvo_gui::div()
                                     .absolute()
                                     .right(px(0))
                                     .bottom(px(0))
                                     .size(rems(0.28f * metrics.side))
                                     .rounded_full()
                                     .bg(status_color(*status_, palette))
                                     .border(px(2))
                                     .border_color(palette.bg));
  }
  return root;
}

}  // namespace ulvo_components::data_display::avatar
