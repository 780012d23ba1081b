/*
 * Turns a message record into an element tree, with sizes and palette read from the theme global
 * and the tint, icon and accessible role read from the message's tone. Each render builds its
 * texts first, sets them beside the icon in a tinted root, adds the dismiss button when there is a
 * callback, and wraps the root in an accessible node named by the message. Rendering uses the
 * record up: action and button elements are moved out of their vectors into the tree, so a record
 * is good for one render.
 */
#include "components/src/feedback/messages.h"

#include <algorithm>
#include <array>

#include "components/src/buttons/button.h"
#include "components/src/buttons/icon_button.h"
#include "components/src/feedback/tone.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "components/src/typography/fit.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::feedback::messages {

namespace {

using buttons::button::ButtonSize;
using buttons::button::ButtonVariant;
using primitives::icon::Icon;
using primitives::icon::IconName;
using ulvo_gui::px;
using ulvo_gui::rems;

// A button's click calling a message's callback.
buttons::button::ClickFn calling(Callback callback) {
  // The lambda keeps its own handle to the callback and drops the click event. A null callback
  // makes the press do nothing, so `action` may be given one.
  return [callback = std::move(callback)](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& app) {
    if (callback) (*callback)(window, app);
  };
}

// The least height in rem for a density step: at 16 px to the rem, steps 0, 1 and 2 give 28, 32
// and 36 px.
float banner_min_height(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{1.75f, 2.0f, 2.25f};
  // A step above 2 counts as 2, which keeps the index inside the table: 5 gives 2.25.
  return kHeights[std::min<std::size_t>(density, 2)];
}

}  // namespace

// The negative margins take a quarter rem off the button's claim on its row above and below, half
// a rem in all. Its id is nested under the message's, so several messages on one page have
// distinct dismiss ids.
ulvo_gui::AnyElement message_dismiss_button(ulvo_gui::ElementId parent, Callback on_dismiss) {
  return ulvo_gui::AnyElement(ulvo_gui::div().mt(rems(-0.25f)).mb(rems(-0.25f)).child(
      buttons::icon_button::IconButton(ulvo_gui::ElementId(parent, "dismiss"), IconName::X)
          .variant(ButtonVariant::Ghost)
          .size(ButtonSize::Small)
          .on_click(calling(std::move(on_dismiss)))));
}

ulvo_gui::AnyElement Alert::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  tone::ToneLook look = tone::tone_look(kind_, palette);

  // The column takes the width the icon and dismiss button leave, which also pushes that button to
  // the right edge. Its zero minimum width lets a long title wrap instead of forcing the row
  // wider.
  auto body = ulvo_gui::div()
                  .flex()
                  .flex_col()
                  .flex_1()
                  .min_w(px(0))
                  .gap(rems(0.25f))
                  .child(ulvo_gui::div().font_weight(500).text_color(palette.fg).child(ulvo_gui::text(title_)));
  if (description_)
    body = std::move(body).child(ulvo_gui::div().text_color(palette.fg_muted).child(ulvo_gui::text(*description_)));
  // The row is built only when there are actions: an empty one would still add the column's gap
  // and its own top padding, 0.5 rem together.
  if (!actions_.empty()) {
    auto row = ulvo_gui::div().flex().flex_row().gap(rems(0.5f)).pt(rems(0.25f));
    for (auto& action : actions_) row = std::move(row).child(std::move(action));
    body = std::move(body).child(std::move(row));
  }

  auto root = ulvo_gui::div()
                  .id(id_)
                  .flex()
                  .flex_row()
                  .items_start()
                  .p(rems(0.75f))
                  .gap(rems(0.75f))
                  .rounded(rems(0.5f * theme.radius_scale))
                  .bg(look.tint)
                  .text_size(rems(13.0f / 16.0f * theme.text_scale))
                  .child(ulvo_gui::div().mt(rems(0.125f)).child(Icon(look.icon).size(2).color(look.color)))
                  .child(std::move(body));
  if (on_dismiss_) root = std::move(root).child(message_dismiss_button(id_, on_dismiss_));
  // An alert announces itself as a banner of its tone does.
  return ulvo_gui::AnyElement(ulvo_gui::accessible(std::move(root), tone::tone_role(kind_))
                                  .name(title_)
                                  .description(description_.value_or(std::string())));
}

ulvo_gui::AnyElement Banner::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  tone::ToneLook look = tone::tone_look(kind_, palette);

  // When message and link do not fit side by side, the link wraps to the next line. The message
  // has an id of its own so that its place can be looked up.
  auto text_row = ulvo_gui::div()
                      .flex()
                      .flex_row()
                      .flex_wrap()
                      .flex_shrink()
                      .min_w(px(0))
                      .items_center()
                      .gap_x(rems(0.5f))
                      .child(ulvo_gui::div().id(ulvo_gui::ElementId(id_, "message")).min_w(px(0)).child(ulvo_gui::text(message_)));
  if (action_) {
    text_row = std::move(text_row).child(buttons::button::Button(ulvo_gui::ElementId(id_, "action"), action_->label)
                                             .variant(ButtonVariant::Link)
                                             .size(ButtonSize::Medium)
                                             .on_click(calling(action_->on_press)));
  }

  // With a second line the two texts stack, the message over the muted detail. An empty second
  // line (a progress not known yet) keeps the banner as tall as with it: an unpainted message and
  // the empty line give the room, and the message stands in its middle, level with the icon and
  // the buttons.
  ulvo_gui::AnyElement texts(std::move(text_row));
  // Only the two children in the flow set the height here, since the absolute layer adds none.
  // With an action the unpainted message would not stand for the whole text row, so an empty
  // detail then takes the branch below, where the minimum height keeps its line.
  if (detail_ && detail_->empty() && !action_) {
    texts = ulvo_gui::AnyElement(
        ulvo_gui::div()
            .relative()
            .flex()
            .flex_col()
            .flex_shrink()
            .min_w(px(0))
            .child(ulvo_gui::div().invisible().min_w(px(0)).child(ulvo_gui::text(message_)))
            .child(ulvo_gui::div().min_w(px(0)).min_h(rems(1.0f * theme.text_scale)).child(ulvo_gui::text("")))
            .child(ulvo_gui::div().absolute().inset(px(0)).flex().items_center().child(std::move(texts))));
  } else if (detail_) {
    // Among texts it makes room for, the detail stands over the longest, wrapped as it would be
    // and not painted: a shorter detail keeps the banner's height, and its buttons their place.
    const auto longest = std::max_element(detail_room_.begin(), detail_room_.end(),
                                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // Lengths are compared in bytes. With room for a 65-byte text and "All done.", the detail "All
    // done." (9) is laid over the unpainted longer one, while the 65-byte detail itself is placed
    // plainly. An empty room has no longest text, so the end test must come before the
    // dereference.
    auto detail_box = [&](ulvo_gui::Div box) {
      if (longest == detail_room_.end() || longest->size() <= detail_->size()) return std::move(box).child(ulvo_gui::text(*detail_));
      return std::move(box)
          .relative()
          .child(ulvo_gui::div().invisible().child(ulvo_gui::text(*longest)))
          .child(ulvo_gui::div().absolute().inset(px(0)).child(ulvo_gui::text(*detail_)));
    };
    auto column = ulvo_gui::div()
                      .flex()
                      .flex_col()
                      .flex_shrink()
                      .min_w(px(0))
                      .child(std::move(texts))
                      .child(detail_box(ulvo_gui::div()
                                            .id(ulvo_gui::ElementId(id_, "detail"))
                                            .min_w(px(0))
                                            .min_h(rems(1.0f * theme.text_scale))
                                            .text_color(palette.fg_muted)));
    texts = ulvo_gui::AnyElement(typography::fit::room_for(std::move(column), detail_room_));
  }

  // The root is `relative` so that the dismiss button can be placed against its edges. The side
  // padding is the same on both sides, with or without that button, which keeps the content
  // centred on the banner.
  auto root = ulvo_gui::div()
                  .id(id_)
                  .relative()
                  .flex()
                  .flex_row()
                  .items_center()
                  .justify_center()
                  .gap(rems(0.5f))
                  .min_h(rems(banner_min_height(theme.density)))
                  .padding_y(rems(0.25f))
                  .padding_x(rems(2.5f))  // room for the dismiss button
                  .bg(look.tint)
                  .border_b(px(1))
                  .border_color(palette.border)
                  .text_size(rems(13.0f / 16.0f * theme.text_scale))
                  .text_color(palette.fg)
                  .child(ulvo_gui::div().flex_none().child(Icon(look.icon).size(1).color(look.color)))
                  .child(std::move(texts));
  // The buttons never shrink; when the banner is narrow the texts give way and wrap.
  if (!buttons_.empty()) {
    auto row = ulvo_gui::div().id(ulvo_gui::ElementId(id_, "buttons")).flex().flex_row().flex_none().items_center().gap(rems(0.5f));
    for (auto& button : buttons_) row = std::move(row).child(std::move(button));
    root = std::move(root).child(std::move(row));
  }
  // Being out of the flow, the button does not shift the centred content. Its wrapper spans the
  // full height, so it stays at mid-height however many lines the texts take.
  if (on_dismiss_) {
    root = std::move(root).child(ulvo_gui::div()
                                     .absolute()
                                     .top(px(0))
                                     .bottom(px(0))
                                     .right(rems(0.25f))
                                     .flex()
                                     .items_center()
                                     .child(message_dismiss_button(id_, on_dismiss_)));
  }
  // The message and detail are read once more here, so the code above must copy them, not move
  // them. A missing detail and an empty one both give an empty description.
  return ulvo_gui::AnyElement(
      ulvo_gui::accessible(std::move(root), tone::tone_role(kind_)).name(message_).description(detail_.value_or(std::string())));
}

}  // namespace ulvo_components::feedback::messages
