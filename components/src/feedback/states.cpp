/*
 * Lays out the states that fill a pane. Both full forms turn their picture into one element and
 * pass it with their texts to `state_content`, which stacks the pieces and plays the entrance over
 * the whole column. The compact form skips that path and has no entrance. Rendering moves the
 * texts and actions out of the record, so each record is rendered once.
 */
#include "components/src/feedback/states.h"

#include "components/src/motion/timing.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::feedback::states {

namespace {

using primitives::icon::Icon;
using ulvo_gui::px;
using ulvo_gui::rems;

// The full length of the entrance; `motion_duration` adapts it to the app's motion setting before
// use.
constexpr std::chrono::milliseconds kEntrance{320};

// A block centred in a full-width row, at most 20 rem wide.
ulvo_gui::Div centred_block(ulvo_gui::Div block) {
  // The block fills the row up to its cap and the row centres what is left over: 13 rem of room
  // gives a 13 rem block, 40 rem gives a 20 rem block with 10 rem on each side. The zero minimum
  // width lets long words shrink with a narrow pane.
  return ulvo_gui::div().flex().flex_row().w_full().justify_center().child(
      std::move(block).flex_1().min_w(px(0)).max_w(rems(20)));
}

}  // namespace

// The tile grows with the text scale: 3 rem, or 48 px at scale 1 and 16 px to the rem. It does not
// shrink in a tight pane, which keeps it a circle.
ulvo_gui::AnyElement state_icon_tile(IconName icon, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  return ulvo_gui::AnyElement(ulvo_gui::div()
                                  .flex_none()
                                  .size(rems(3 * theme.text_scale))
                                  .flex()
                                  .items_center()
                                  .justify_center()
                                  .rounded_full()
                                  .bg(theme.palette.sunken)
                                  .child(Icon(icon).size(3).color(theme.palette.fg_subtle)));
}

// Gathers the pieces from top to bottom (picture, words, detail, actions) and hands them to the
// animated column. An absent detail or action list adds no piece, so it leaves no empty gap. `id`
// serves only as the key of the entrance.
ulvo_gui::AnyElement state_content(ulvo_gui::ElementId id, ulvo_gui::AnyElement picture, StateTexts texts,
                                   ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  float ts = theme.text_scale;

  // A column, so that each text takes the block's width and its rows centre in it.
  auto words = ulvo_gui::div().flex().flex_col().text_center().child(ulvo_gui::div()
                                                                          .flex()
                                                                          .flex_col()
                                                                          .text_size(rems(ts))
                                                                          .font_weight(600)
                                                                          .text_color(palette.fg)
                                                                          .child(ulvo_gui::text(texts.title)));
  if (texts.description) {
    words = std::move(words).child(ulvo_gui::div()
                                       .flex()
                                       .flex_col()
                                       .mt(rems(0.25f))
                                       .text_size(rems(13.0f / 16.0f * ts))
                                       .text_color(palette.fg_muted)
                                       .child(ulvo_gui::text(*texts.description)));
  }

  // The column is built again at every step of the entrance; the pieces move in once.
  auto pieces = std::make_shared<std::vector<ulvo_gui::AnyElement>>();
  pieces->push_back(std::move(picture));
  pieces->push_back(ulvo_gui::AnyElement(centred_block(std::move(words))));
  if (texts.detail) {
    pieces->push_back(ulvo_gui::AnyElement(centred_block(ulvo_gui::div()
                                                             .flex()
                                                             .flex_col()
                                                             .padding_y(rems(0.5f))
                                                             .padding_x(rems(0.75f))
                                                             .rounded(rems(6.0f / 16.0f * theme.radius_scale))
                                                             .bg(palette.sunken)
                                                             .font_family(theme.mono_font)
                                                             .text_size(rems(11.0f / 16.0f * ts))
                                                             .text_color(palette.fg_muted)
                                                             .child(ulvo_gui::text(*texts.detail)))));
  }
  // The actions go in without `centred_block`: the column centres the row at its own width, which
  // the 20 rem cap does not limit.
  if (!texts.actions.empty()) {
    auto row = ulvo_gui::div().flex().flex_row().gap(rems(0.5f));
    for (auto& action : texts.actions) row = std::move(row).child(std::move(action));
    pieces->push_back(ulvo_gui::AnyElement(std::move(row)));
  }

  ulvo_gui::Animation entrance{motion::motion_duration(kEntrance, app), false, motion::ease_out_cubic};
  // The shared pointer lets the lambda empty the vector although its captures are const inside the
  // call.
  return ulvo_gui::AnyElement(ulvo_gui::with_animation(id, std::move(entrance), [pieces](float e) {
    // `e` is the eased progress from 0 to 1. At 160 ms of 320 the cubic ease gives 1 - 0.5³ =
    // 0.875, so the column is 87.5% opaque and 1 px below its resting place; it starts 8 px low
    // and unseen. The offset is a margin, so the bounds of the content move with it.
    auto column = ulvo_gui::div()
                      .flex()
                      .flex_col()
                      .items_center()
                      .gap(rems(1))
                      .padding_y(rems(2))
                      .padding_x(rems(1.5f))
                      .opacity(e)
                      .mt(px((1 - e) * 8));
    return std::move(column).children(std::move(*pieces));
  }));
}

// The compact row carries the id itself, while the full form passes it on to key the animation.
ulvo_gui::AnyElement EmptyState::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  if (compact_) {
    // Its description, detail and actions need the whole block: a compact state shows its title.
    const theme::Theme& theme = app.global<theme::Theme>();
    return ulvo_gui::AnyElement(ulvo_gui::div()
                                    .id(id_)
                                    .flex()
                                    .flex_row()
                                    .items_center()
                                    .justify_center()
                                    .gap(rems(0.5f))
                                    .padding_y(rems(0.75f))
                                    .padding_x(rems(1))
                                    .text_size(rems(13.0f / 16.0f * theme.text_scale))
                                    .text_color(theme.palette.fg_muted)
                                    .child(Icon(icon_).color(theme.palette.fg_subtle))
                                    .child(ulvo_gui::text(texts_.title)));
  }
  return state_content(id_, state_icon_tile(icon_, app), std::move(texts_), app);
}

// Only the picture differs from an `EmptyState`: it is settled first, then the shared body takes
// it over.
ulvo_gui::AnyElement ErrorView::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  ulvo_gui::AnyElement picture;
  // The variant holds one of two types, so when it is not an icon the `std::get` below finds the
  // string.
  if (const auto* icon = std::get_if<IconName>(&picture_)) {
    picture = state_icon_tile(*icon, app);
  } else {
    const theme::Theme& theme = app.global<theme::Theme>();
    // Tabular figures have equal widths, so error numbers with as many digits take the same room.
    picture = ulvo_gui::AnyElement(ulvo_gui::div()
                                       .text_size(rems(2 * theme.text_scale))
                                       .font_weight(300)
                                       .text_color(theme.palette.fg_subtle)
                                       .tabular_figures()
                                       .child(ulvo_gui::text(std::get<std::string>(picture_))));
  }
  return state_content(id_, std::move(picture), std::move(texts_), app);
}

}  // namespace ulvo_components::feedback::states
