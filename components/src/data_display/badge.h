#pragma once
// `Badge`: a short label on a tone's tint, optionally led by a dot; `Tag`: a chip in the same
// tones with an optional icon and remove control.
//
//   div().child(text("Remotes")).child(Badge("3").tone(BadgeTone::Accent))

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/src/component.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme/palette.h"

namespace ulvo_components::data_display::badge {

using theme::palette::Color;
using theme::palette::Palette;

enum class BadgeTone : std::uint8_t { Neutral = 0, Accent = 1, Info = 2, Success = 3, Warning = 4, Danger = 5 };

struct ToneColors {
  Color background;
  Color foreground;  // a tag's text and icon; a badge's text except when neutral
  Color badge_foreground;
  Color dot;
};
ToneColors tone_colors(BadgeTone tone, const Palette& palette);

class Badge : public component::Component<Badge> {
 public:
  explicit Badge(std::string label) : label_(std::move(label)) {}
  Badge tone(BadgeTone tone) && {
    tone_ = tone;
    return std::move(*this);
  }
  Badge dot(bool dot = true) && {
    dot_ = dot;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::string label_;
  BadgeTone tone_ = BadgeTone::Neutral;
  bool dot_ = false;
};

// Height of a badge (rem) for the theme's size class 0, 1 or 2.
float badge_height(std::uint8_t density);

// A coloured chip: an optional icon, a one-line label and, with `on_remove`, a remove control
// (its element id is the tag's) whose click does not reach the elements around the tag.
class Tag : public component::Component<Tag> {
 public:
  using RemoveFn = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;

  Tag(ulvo_gui::ElementId id, std::string label) : id_(id), label_(std::move(label)) {}
  Tag tone(BadgeTone tone) && {
    tone_ = tone;
    return std::move(*this);
  }
  Tag icon(primitives::icon::IconName icon) && {
    icon_ = icon;
    return std::move(*this);
  }
  Tag on_remove(RemoveFn callback) && {
    on_remove_ = std::move(callback);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::string label_;
  RemoveFn on_remove_;
  primitives::icon::IconName icon_ = primitives::icon::IconName::None;
  BadgeTone tone_ = BadgeTone::Neutral;
};

// Height of a tag (rem) for the theme's size class 0, 1 or 2.
float tag_height(std::uint8_t density);

}  // namespace ulvo_components::data_display::badge
