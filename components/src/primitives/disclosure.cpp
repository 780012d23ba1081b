/*
 * Draws an expand chevron whose angle follows the open flag, using a change count kept under the
 * widget's id to tell a first showing from a later flip.
 */
#include "components/src/primitives/disclosure.h"

#include <numbers>

#include "components/src/motion/changes.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/animation.h"

namespace ulvo_components::primitives::disclosure {

using icon::Icon;
using icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

namespace {

constexpr auto kTurn = std::chrono::milliseconds(120);
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

}  // namespace

AnyElement Disclosure::render(Window& window, App& app) {
  std::uint64_t turns = motion::changes::change_count(ElementId(id_, "turns"), open_, window, app);
  ulvo_gui::Hsla color = color_.value_or(app.global<theme::Theme>().palette.fg_subtle);
  std::uint8_t size = size_;
  auto chevron = [color, size](float rotation) {
    return Icon(IconName::ChevronRight).size(size).color(color).scale(1).rotation(rotation);
  };
  if (turns == 0) return AnyElement(chevron(open_ ? kQuarterTurn : 0));
  bool open = open_;
  ulvo_gui::Animation turn{motion::motion_duration(kTurn, app), false, motion::ease_out_cubic};
  // The count is part of the animation's id, so each flip is a new animation starting from e = 0
  // rather than the finished one of the flip before.
  return AnyElement(ulvo_gui::with_animation(ElementId(id_, ulvo_gui::element_id("turn-{}", turns)), std::move(turn),
                                             [chevron, open](float e) {
                                               // Closing runs the same curve backwards: at e = 0.25
                                               // an opening chevron stands at 0.25 of the quarter
                                               // turn, a closing one at 0.75.
                                               return chevron((open ? e : 1 - e) * kQuarterTurn);
                                             }));
}

}  // namespace ulvo_components::primitives::disclosure
