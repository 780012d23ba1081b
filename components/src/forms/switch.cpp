/*
 * Draws the on/off switch and animates it when its value changes. A render asks for the focus
 * state and for the number of value changes seen under this id. At zero it draws the end state
 * still, and otherwise it plays a blend and a spring keyed by that number. The finished track goes
 * to `toggle_root` together with the caption, the accessible state and the value to ask for.
 * Nothing here stores a new value: the owner's next `checked` does that.
 */
#include "components/src/forms/switch.h"

#include <chrono>
#include <cmath>

#include "components/src/motion/changes.h"
#include "components/src/motion/timing.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::switch_ {

using theme::palette::mix_colors;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Hsla;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr const char* kLogTarget = "ulvo_components::forms::switch";
// The track's width less its height, 2 − 1.125 rem. The thumb is as wide as it is high, so padding
// and border cancel out; a new track size needs a new travel.
constexpr float kThumbTravelRems = 0.875f;  // 14 px

struct SwitchColors {
  Hsla track, thumb;
};
SwitchColors switch_colors(bool on, const theme::Palette& palette) {
  return on ? SwitchColors{palette.accent, palette.on_accent} : SwitchColors{palette.border_strong, palette.fg_muted};
}

}  // namespace

// Starts at 0 with no speed, since 1.13389 · 6.09405 equals 6.91, and peaks near 1.028 at about t
// = 0.52.
float switch_spring(float t) {
  // The curve is still about 0.001 off at t = 1, so the end is set exactly.
  if (t >= 1) return 1;
  return 1 - std::exp(-6.91f * t) * (std::cos(6.09405f * t) + 1.13389f * std::sin(6.09405f * t));
}

AnyElement Switch::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const theme::Palette& palette = theme.palette;
  toggle::ToggleFrame frame = toggle::toggle_frame(id_, disabled_, window, app);
  std::uint64_t n = motion::changes::change_count(ElementId(id_, "changes"), checked_, window, app);

  // With two states, the colours before a change are those of the opposite value, so no old value
  // has to be kept.
  SwitchColors now = switch_colors(checked_, palette), before = switch_colors(!checked_, palette);
  float from = checked_ ? 0 : 1, to = checked_ ? 1 : 0;
  float shadow_alpha = theme.mode == theme::ThemeMode::Dark ? 0.4f : 0.06f;
  Hsla shadow{palette.shadow.h, palette.shadow.s, palette.shadow.l, shadow_alpha};
  // Without focus the border stays but is transparent, so gaining focus moves nothing.
  Hsla ring = frame.focused ? palette.focus : Hsla{0, 0, 0, 0};
  bool disabled = disabled_;
  ElementId track_id(id_, "track"), thumb_id(id_, "thumb");

  // travel: 0 at the left, 1 at the right.
  auto thumb = [=](float travel, Hsla color) {
    return div().id(thumb_id).h(ulvo_gui::percent(100)).aspect_ratio(1).rounded_full().bg(color)
        .shadow(ulvo_gui::BoxShadow{shadow, {0, 1}, 2, 0}).ml(rems(kThumbTravelRems * travel));
  };
  auto track = [=](Hsla color) {
    auto box = div().id(track_id).w(rems(2)).h(rems(1.125f)).flex_none().flex().items_center()
                   .p(rems(0.125f)).rounded_full().border(ulvo_gui::px(1)).border_color(ring).bg(color);
    return disabled ? std::move(box).opacity(0.5f) : std::move(box);
  };

  AnyElement control;
  if (n == 0) {
    control = AnyElement(track(now.track).child(thumb(to, now.thumb)));
  } else {
    auto duration = motion::motion_duration(std::chrono::milliseconds(200), app);
    auto count = static_cast<std::int64_t>(n);
    // The count is part of both ids, so a further change starts new animations instead of finding
    // the finished ones.
    control = AnyElement(ulvo_gui::with_animation(
        ElementId("switch-fill", count), ulvo_gui::Animation{duration, false, {}}, [=](float t) {
          auto moving = ulvo_gui::with_animation(
              ElementId("switch-thumb", count), ulvo_gui::Animation{duration, false, {}}, [=](float u) {
                // The overshoot also works leftwards: going off, 1 − 1.028 gives a margin slightly
                // below 0. The colour follows the linear `u`, which keeps the mix between its two
                // ends.
                return thumb(from + (to - from) * switch_spring(u), mix_colors(before.thumb, now.thumb, u));
              });
          return track(mix_colors(before.track, now.track, t)).child(std::move(moving));
        }));
  }
  // `!checked_` is the value a toggle asks for. A caption, when present, wins over `name_` as the
  // accessible name.
  return toggle::toggle_root(std::move(control),
                             toggle::ToggleRoot{id_, frame.focus, label_, label_ ? *label_ : name_.value_or(""),
                                                ulvo_gui::AccessibleRole::Switch,
                                                checked_ ? ulvo_gui::Toggled::True : ulvo_gui::Toggled::False,
                                                disabled_, !checked_, kLogTarget, "switch", on_change_},
                             app);
}

}  // namespace ulvo_components::forms::switch_
