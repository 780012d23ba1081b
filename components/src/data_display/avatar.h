#pragma once
// `Avatar`: a person's picture, an icon or their initials in a tinted circle or rounded square,
// coloured by the name, with an optional ring and status dot.
//
//   Avatar("avatar-3", "Moss Lantern").size(2).status(0)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/src/component.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme/palette.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/image.h"

namespace ulvo_components::data_display::avatar {

using primitives::icon::IconName;
using theme::palette::Color;

// The initials of a name: the first character of its first and of its last white-space
// separated word, fully upper-cased (one character may become several); one word gives one
// initial, an empty or all-space name none.
std::string avatar_initials(std::string_view name);

// Which of the palette's eight categorical colours a name gets: a 31-multiplier hash of its
// UTF-8 bytes, modulo 8.
std::size_t avatar_color_index(std::string_view name);
Color avatar_color(std::string_view name, const std::array<Color, 8>& categorical);

// Side (rem) and initials text size (px, times the text scale) of the five size steps.
struct AvatarMetrics {
  float side;
  float text_px;
};
AvatarMetrics avatar_metrics(std::uint8_t size);

class Avatar : public component::Component<Avatar> {
 public:
  // `id` is the parent of the picture's id.
  Avatar(ulvo_gui::ElementId id, std::string name) : id_(id), name_(std::move(name)) {}

  // The picture, shown instead of the icon and the initials.
  Avatar source(ulvo_gui::ImageSource source) && { return set(source_, std::optional(std::move(source))); }
  // Shown when there is no picture, instead of the initials.
  Avatar icon(primitives::icon::IconName icon) && { return set(icon_, icon); }
  Avatar square(bool square = true) && { return set(square_, square); }
  Avatar ring(bool ring = true) && { return set(ring_, ring); }
  // The ring's colour; the palette's `bg` when not set.
  Avatar ring_color(Color color) && { return set(ring_color_, std::optional<Color>(color)); }
  // Size step 0 to 4 (larger values take step 4).
  Avatar size(std::uint8_t size) && { return set(size_, size); }
  // Status dot: 0 success, 1 warning, 2 danger, 3 subtle.
  Avatar status(std::uint8_t status) && { return set(status_, std::optional<std::uint8_t>(status)); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::string name_;
  std::optional<ulvo_gui::ImageSource> source_;
  primitives::icon::IconName icon_ = primitives::icon::IconName::None;
  std::optional<Color> ring_color_;
  bool square_ = false;
  bool ring_ = false;
  std::uint8_t size_ = 2;
  std::optional<std::uint8_t> status_;
};

}  // namespace ulvo_components::data_display::avatar
