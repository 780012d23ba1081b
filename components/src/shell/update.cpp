/*
 * Turns an update stage into a one-row strip with an icon, a line of text, buttons and, during a
 * download, a progress bar. `render` cleans the download fraction first and passes the cleaned
 * stage on, so the text and the bar agree on the same number. The text and button builders are
 * free functions that take everything as arguments, which lets tests call them without a banner.
 * Callbacks travel as shared pointers, and a null one decides whether a button is dimmed or, for
 * the close button, left out.
 */
#include "components/src/shell/update.h"

#include <cmath>

#include "components/src/buttons/icon_button.h"
#include "components/src/i18n.h"
#include "components/src/motion/progress.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::shell::update {

namespace {

using buttons::button::ButtonVariant;
using buttons::button::GroupPosition;
using primitives::icon::IconName;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;

// The tests collect log lines under exactly this name, so the two have to change together.
constexpr std::string_view kLog = "ulvo_components::shell::update";

// A button of the banner calling `fn`, or unavailable without it.
Button banner_button(Button button, const ClickFn& fn) {
  // This asks whether a callback was set at all, as `fn` is a shared pointer; it does not look
  // inside the function object.
  if (!fn) return std::move(button).unavailable(true);
  // The handler holds its own copy of the pointer, which keeps the callback alive for as long as
  // the button can be clicked.
  return std::move(button).on_click(
      [fn](const ulvo_gui::ClickEvent& click, ulvo_gui::Window& window, ulvo_gui::App& app) { (*fn)(click, window, app); });
}

}  // namespace

float update_banner_fraction(float fraction) {
  // Not a number needs its own branch, because each comparison with it is false and `std::clamp`
  // would hand it back unchanged. Otherwise 1.3 becomes 1, -0.2 becomes 0 and 0.5 stays.
  float shown = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  // Not a number is unequal even to itself, so it is logged too, while a fraction already in range
  // passes silently.
  if (shown != fraction) ulvo_base::log::debug(kLog, "update banner: download fraction {} shown as {}", fraction, shown);
  return shown;
}

std::string update_banner_message(UpdateBannerStage stage, const std::string& version, ulvo_gui::App& app) {
  switch (stage.tag) {
    case UpdateBannerStage::Tag::Available: return i18n::translate(app, "update.available", {{"version", version}});
    // Cleaning the fraction before the cast keeps the value within 0 to 100; converting not a
    // number to `long` would be undefined. For example 0.426 becomes 42.6, rounds to 43 and is
    // passed on as the text "43".
    case UpdateBannerStage::Tag::Downloading: {
      // Halves away from zero, written without a decimal part.
      auto percent = fmt::format("{}", static_cast<long>(std::round(update_banner_fraction(stage.fraction) * 100)));
      return i18n::translate(app, "update.downloading", {{"version", version}, {"percent", percent}});
    }
    case UpdateBannerStage::Tag::Ready: return i18n::translate(app, "update.ready", {{"version", version}});
  }
  // Reached only if the tag holds a value outside the three enumerators.
  return {};
}

std::vector<Button> update_banner_buttons(UpdateBannerStage stage, const ClickFn& on_download,
                                          const ClickFn& on_restart, const ClickFn& on_dismiss, ButtonSize size,
                                          ulvo_gui::App& app) {
  auto button = [&](const char* id, const char* key, ButtonVariant variant, const ClickFn& fn) {
    return banner_button(
        Button(id, i18n::translate(app, key)).variant(variant).position(GroupPosition::Alone).size(size), fn);
  };
  std::vector<Button> buttons;
  // Later comes first in every stage, and Downloading gets no other button.
  buttons.push_back(button("update-later", "update.later", ButtonVariant::Ghost, on_dismiss));
  if (stage.tag == UpdateBannerStage::Tag::Available)
    buttons.push_back(button("update-download", "update.download", ButtonVariant::Primary, on_download));
  if (stage.tag == UpdateBannerStage::Tag::Ready)
    buttons.push_back(button("update-restart", "update.restart", ButtonVariant::Primary, on_restart));
  return buttons;
}

ulvo_gui::AnyElement UpdateBanner::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  UpdateBannerStage stage = stage_;
  // Works on the local copy, so `stage_` keeps what the caller gave. Cleaning here also means that
  // the message's own cleaning finds nothing to change, and a bad fraction is logged once per
  // render instead of twice.
  if (stage.tag == UpdateBannerStage::Tag::Downloading) stage.fraction = update_banner_fraction(stage.fraction);
  // `relative` makes this box the one the progress bar is positioned against. The text's `flex_1`
  // takes the spare width and so pushes the buttons to the right end. The one-pixel bottom border
  // lies outside the area the bar is placed in, so the bar ends one pixel above the banner's lower
  // edge.
  auto root = div()
                  .id(id_)
                  .relative()
                  .flex()
                  .flex_row()
                  .items_center()
                  .gap(rems(0.75f))
                  .pt(rems(0.5f))
                  .pr(rems(0.5f))
                  .pb(rems(0.5f))
                  .pl(rems(1))
                  .bg(theme.palette.surface)
                  .border_b(px(1))
                  .border_color(theme.palette.border)
                  .text_size(rems(0.75f * theme.text_scale))
                  .child(primitives::icon::Icon(IconName::Download).color(theme.palette.fg_muted))
                  .child(div().flex_1().child(ulvo_gui::text(update_banner_message(stage, *version_, app))))
                  .children(update_banner_buttons(stage, on_download_, on_restart_, on_dismiss_, ButtonSize::Small, app));
  if (on_dismiss_) {
    // A local copy lets the handler capture the pointer alone and not `this`, so a click needs
    // nothing from the component.
    auto dismiss = on_dismiss_;
    root = std::move(root).child(buttons::icon_button::IconButton("update-dismiss", IconName::X)
                                     .size(ButtonSize::Small)
                                     .variant(ButtonVariant::Ghost)
                                     .on_click([dismiss](const ulvo_gui::ClickEvent& click, ulvo_gui::Window& window,
                                                         ulvo_gui::App& a) { (*dismiss)(click, window, a); }));
  }
  // Absolutely placed, the bar takes no room in the row, and the banner keeps its height when a
  // download starts or ends.
  if (stage.tag == UpdateBannerStage::Tag::Downloading) {
    // A column, so that the bar stretches across the banner's whole width.
    root = std::move(root).child(div().absolute().left(px(0)).right(px(0)).bottom(px(0)).flex_col().child(
        motion::progress::ProgressBar("update-progress", stage.fraction).segments(1)));
  }
  return root;
}

}  // namespace ulvo_components::shell::update
