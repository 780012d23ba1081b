/*
 * Draws a check box from the state its owner passes in and leaves focus, label and press handling
 * to the shared toggle code. `render` picks the colours and the glyph, then builds either a still
 * box or an animated one, depending on whether the state has changed under this id. The box never
 * changes its own state; a press only reports the requested value through `on_change_`.
 */
#include "components/src/forms/check.h"

#include <chrono>

#include "components/src/motion/changes.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::check {

using primitives::icon::Icon;
using primitives::icon::IconName;
using theme::palette::mix_colors;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Hsla;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr const char* kLogTarget = "ulvo_components::forms::check";

ulvo_gui::Toggled toggled(CheckState state) {
  switch (state) {
    case CheckState::Unchecked: return ulvo_gui::Toggled::False;
    case CheckState::Checked: return ulvo_gui::Toggled::True;
    case CheckState::Mixed: return ulvo_gui::Toggled::Mixed;
  }
  return ulvo_gui::Toggled::False;
}

}  // namespace

AnyElement Checkbox::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const theme::Palette& palette = theme.palette;
  toggle::ToggleFrame frame = toggle::toggle_frame(id_, disabled_, window, app);
  // The count serves twice: 0 selects the still drawing, so a box does not animate when it first
  // appears, and any other value becomes part of the animation ids.
  std::uint64_t n = motion::changes::change_count(ElementId(id_, "changes"), state_, window, app);

  bool on = state_ != CheckState::Unchecked;
  Hsla border = frame.focused ? palette.focus : on ? palette.accent : palette.border_strong;
  // Mixed counts as on here, so it shares the accent fill with Checked. Going from Unchecked to
  // Checked blends from `surface` to `accent`.
  Hsla fill = on ? palette.accent : palette.surface, previous_fill = on ? palette.surface : palette.accent;
  IconName glyph = state_ == CheckState::Checked ? IconName::Check : IconName::Minus;
  Hsla ink = palette.on_accent;
  auto radius = ulvo_gui::px(4 * theme.radius_scale);
  // A local copy, because using `disabled_` in the `[=]` lambda would capture `this` instead of
  // the value.
  bool disabled = disabled_;
  ElementId box_id(id_, "box");

  auto box = [=](Hsla background) {
    auto square = div().id(box_id).size(rems(1)).flex_none().flex().items_center().justify_center().rounded(radius)
                      .border(ulvo_gui::px(1)).border_color(border).bg(background);
    return disabled ? std::move(square).opacity(0.5f) : std::move(square);
  };
  // p: the glyph's entrance, 0 to 1.
  auto mark = [=](float p) {
    // At p = 0.5 the glyph has half its alpha and a scale of 0.8; at 1 it has its full colour and
    // size.
    return Icon(glyph).size(0).color(Hsla{ink.h, ink.s, ink.l, ink.a * p}).scale(0.6f + 0.4f * p);
  };

  AnyElement control;
  if (n == 0) {
    auto still = box(fill);
    control = on ? AnyElement(std::move(still).child(mark(1))) : AnyElement(std::move(still));
  } else {
    auto duration = motion::motion_duration(std::chrono::milliseconds(120), app);
    auto count = static_cast<std::int64_t>(n);
    // A new count gives new ids, so each change plays from the start rather than finding the
    // earlier animation finished.
    control = AnyElement(ulvo_gui::with_animation(
        ElementId("check-fill", count), ulvo_gui::Animation{duration, false, {}}, [=](float t) {
          auto blended = box(mix_colors(previous_fill, fill, t));
          // Turning off only blends the fill; the glyph is gone from the first frame.
          if (!on) return blended;
          return std::move(blended).child(ulvo_gui::with_animation(
              ElementId("check-glyph", count), ulvo_gui::Animation{duration, false, motion::ease_out_cubic}, mark));
        }));
  }
  // The label goes in twice, as the optional caption and as the accessible name, which is empty
  // without a label.
  return toggle::toggle_root(std::move(control),
                             toggle::ToggleRoot{id_, frame.focus, label_, label_.value_or(""),
                                                ulvo_gui::AccessibleRole::CheckBox, toggled(state_), disabled_,
                                                state_ != CheckState::Checked, kLogTarget, "checkbox", on_change_},
                             app);
}

}  // namespace ulvo_components::forms::check
