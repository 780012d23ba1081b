/*
 * Draws the entries of a `Toaster` as a column of cards in the window's corner and sends pointer
 * input back to it. `render` wraps each entry in a `slot`, which animates the height around a
 * `card`; the card adds its buttons through `press` and, where it applies, a `countdown` bar.
 * Nothing here changes an entry directly: presses and hovering go through `dismiss_toast` and
 * `set_held`. The only state kept on this side is each slot's measured card height, stored in the
 * window under the toast's id. Closing entries are still drawn, so every button has to check that
 * its toast is open.
 */
#include "components/src/feedback/viewport.h"

#include <chrono>
#include <memory>

#include "components/src/buttons/button.h"
#include "components/src/buttons/icon_button.h"
#include "components/src/feedback/tone.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/icon.h"
#include "components/src/primitives/layer.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::feedback::viewport {

namespace {

using buttons::button::Button;
using buttons::button::ButtonSize;
using buttons::button::ButtonVariant;
using toast::Callback;
using toast::Toaster;
using toast::ToastEntry;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::percent;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr std::string_view kToastTarget = "ulvo_components::feedback::toast";
constexpr std::chrono::milliseconds kEnter{320};
// Equal to `kToastExit`, the time after which a dismissed entry is removed. A longer value here
// would let the toast vanish before its exit animation ends.
constexpr std::chrono::milliseconds kLeave{200};

// Converts to fractional seconds, so that dividing two results gives a ratio such as 0.4 instead
// of an integer quotient.
float seconds(ulvo_gui::Duration duration) { return std::chrono::duration<float>(duration).count(); }

// Undo, the action and close share this: the callback runs only while the toast is open.
buttons::button::ClickFn press(Entity<Toaster> toaster, std::uint64_t id, Callback callback) {
  // Captures the id and not the entry, because `entries` can change between this frame and the
  // click.
  return [toaster, id, callback](const ulvo_gui::ClickEvent&, Window& window, App& app) {
    const auto& entries = toaster.read(app).entries;
    // False both for a toast already removed and for one still listed while it animates out, so a
    // second click during the exit does not run the callback again.
    bool open = std::any_of(entries.begin(), entries.end(),
                            [&](const ToastEntry& entry) { return entry.id == id && !entry.closing; });
    if (!open) {
      ulvo_base::log::debug(kToastTarget, "toast {}: pressed while leaving", id);
      return;
    }
    // The close button passes a null callback and only dismisses. The callback runs before the
    // dismissal, while the toast still counts as open; since `dismiss_toast` gets the id, nothing
    // read from `entries` above is used after the callback, which may itself change the toaster.
    if (callback) (*callback)(window, app);
    toaster.update(app, [&](Toaster& t, ulvo_gui::Context<Toaster>& cx) { toast::dismiss_toast(t, id, cx); });
  };
}

// The bar that shrinks over the remaining time, standing still while the timers are paused.
ulvo_gui::AnyElement countdown(const ToastEntry& entry, ElementId card, const ulvo_gui::Hsla& color) {
  // Needs a duration that is present and not zero, which `card` checks before calling. With 2 s
  // remaining of 5 s the fraction is 0.4, and the bar starts at 40% of its track.
  float fraction = seconds(entry.remaining) / seconds(*entry.toast.duration);
  auto bar = [color](float width) { return ulvo_gui::div().h_full().w(percent(width * 100)).bg(color); };
  ulvo_gui::AnyElement shown;
  // No running timer means the bar is drawn at its fixed width, without an animation.
  if (!entry.started) {
    shown = ulvo_gui::AnyElement(bar(fraction));
  } else {
    // A resumed timer has a new generation, so the animation starts again from this fraction.
    auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(entry.remaining), std::chrono::milliseconds(1));
    // `left` is rounded up to whole milliseconds and is at least 1, so the animation never gets a
    // zero length. In the example of 2 s left of 5 s it runs 2000 ms, and at t = 0.5 the bar is (1
    // - 0.5) * 0.4 = 20% wide.
    shown = ulvo_gui::AnyElement(ulvo_gui::with_animation(ElementId(card, ulvo_gui::element_id("left-{}", entry.generation)),
                                                          ulvo_gui::Animation{left, false, {}},
                                                          [bar, fraction](float t) { return bar((1 - t) * fraction); }));
  }
  return ulvo_gui::AnyElement(ulvo_gui::div()
                                  .absolute()
                                  .left(rems(0.75f))
                                  .right(rems(0.75f))
                                  .bottom(rems(0.25f))
                                  .h(rems(0.125f))
                                  .child(std::move(shown)));
}

// Builds the visible card from left to right: icon, texts, undo, action, close, with the countdown
// laid over its bottom edge. `id` is the slot's id, and the ids of the buttons and of the
// countdown animation are derived from it, so they stay distinct between toasts.
ulvo_gui::AnyElement card(const ToastEntry& entry, ElementId id, const Entity<Toaster>& toaster, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  const toast::Toast& toast = entry.toast;
  bool dark = theme.mode != theme::ThemeMode::Light;
  // Takes hue, saturation and lightness from the palette's shadow colour but sets its own alpha,
  // as dark modes use much stronger shadows than the light one.
  auto shadow = [&](float y, float blur, float alpha) {
    return ulvo_gui::BoxShadow{ulvo_gui::Hsla{palette.shadow.h, palette.shadow.s, palette.shadow.l, alpha}, {0, y}, blur, 0};
  };

  auto root = ulvo_gui::div()
                  .id(id)
                  .relative()
                  .flex()
                  .flex_row()
                  .items_center()
                  .p(rems(0.75f))
                  .gap(rems(0.75f))
                  .rounded(rems(0.5f * theme.radius_scale))
                  .border(px(1))
                  .border_color(palette.border)
                  .bg(palette.surface)
                  .shadow(dark ? shadow(2, 4, 0.3f) : shadow(1, 2, 0.04f))
                  .shadow(dark ? shadow(8, 24, 0.45f) : shadow(6, 16, 0.08f))
                  .text_size(rems(0.75f * theme.text_scale));
  if (toast.kind) {
    tone::ToneLook look = tone::tone_look(*toast.kind, palette);
    root = std::move(root).child(primitives::icon::Icon(look.icon).size(1).color(look.color));
  }
  // `flex_1` with a minimum width of 0 lets the texts take the space the icon and buttons leave
  // and shrink below their natural width, instead of pushing the buttons out.
  auto body = ulvo_gui::div()
                  .flex()
                  .flex_col()
                  .flex_1()
                  .min_w(px(0))
                  .gap(rems(0.125f))
                  .child(ulvo_gui::div().flex_col().font_weight(500).text_color(palette.fg).child(ulvo_gui::text(entry.message)));
  // In a column the texts take the card's width and wrap to it, breaking inside a word wider
  // than the card (a checksum, a path), where a row would let the word push the card wider.
  if (toast.detail)
    body = std::move(body).child(
        ulvo_gui::div().flex_col().text_color(palette.fg_muted).child(ulvo_gui::text(*toast.detail)));
  root = std::move(root).child(std::move(body));
  // An empty `undo` pointer means no button. The action below is optional in the same way, but its
  // `on_press` may be null, in which case a press only dismisses.
  if (toast.undo) {
    root = std::move(root).child(Button(ElementId(id, "undo"), "Undo")
                                     .variant(ButtonVariant::Secondary)
                                     .size(ButtonSize::Small)
                                     .on_click(press(toaster, entry.id, toast.undo)));
  }
  if (toast.action) {
    root = std::move(root).child(Button(ElementId(id, "action"), toast.action->label)
                                     .variant(ButtonVariant::Secondary)
                                     .size(ButtonSize::Small)
                                     .on_click(press(toaster, entry.id, toast.action->on_press)));
  }
  root = std::move(root).child(buttons::icon_button::IconButton(ElementId(id, "close"), primitives::icon::IconName::X)
                                   .variant(ButtonVariant::Ghost)
                                   .size(ButtonSize::Small)
                                   .on_click(press(toaster, entry.id, nullptr)));
  // A zero duration leaves nothing to count down (and no fraction to take of it).
  const bool counts_down = toast.duration && toast.duration->count() > 0 && toast.undo;
  // A toast with a duration but no undo still dismisses itself; it just shows no bar.
  if (counts_down) root = std::move(root).child(countdown(entry, id, palette.border_strong));

  // The name is read aloud: a readable cut of the message, which also keeps a huge message from
  // being copied into every frame's accessibility tree.
  return ulvo_gui::AnyElement(ulvo_gui::accessible(std::move(root), tone::tone_role(toast.kind))
                                  .name(ulvo_base::readable(toast.message))
                                  .description(toast.detail.value_or(std::string())));
}

// The toast's slot: its height grows from 0 to the card's measured height as it enters and
// shrinks back as it leaves; the card itself lies in an absolute wrapper, so its own layout
// never follows the animated height.
ulvo_gui::AnyElement slot(const ToastEntry& entry, const Entity<Toaster>& toaster, Window& window, App& app) {
  // Built from the entry's id and not its position, so the stored height and the animations stay
  // with their toast when an older one is removed.
  ElementId id = ulvo_gui::element_id("toast-{}", entry.id);
  // Starts at 0, so a new toast takes no height until the canvas below has measured it once.
  auto measured = window.use_keyed_state<float>(ElementId(id, "height"), 0.0f);
  float height = measured.read(app);

  auto measure = ulvo_gui::canvas(
      [measured](ulvo_gui::Bounds bounds, Window&, App& app) {
        // Notifies only when the height differs. Writing it on every frame would ask for another
        // frame each time, without end.
        if (measured.read(app) != bounds.size.height) {
          measured.update(app, [&](float& h, ulvo_gui::Context<float>& cx) {
            h = bounds.size.height;
            cx.notify();
          });
        }
        return 0;
      },
      [](ulvo_gui::Bounds, int&, Window&, App&) {});
  // The measuring canvas fills this wrapper, so the height it reports includes the 0.5 rem top
  // padding; the gap between toasts thus grows and shrinks with the slot. The shared pointer lets
  // the animation closure hold an element it can move out.
  auto wrapper = std::make_shared<ulvo_gui::AnyElement>(ulvo_gui::div()
                                                             .absolute()
                                                             .flex()
                                                             .flex_col()
                                                             .top(px(0))
                                                             .left(px(0))
                                                             .right(px(0))
                                                             .pt(rems(0.5f))
                                                             .child(card(entry, id, toaster, app))
                                                             .child(std::move(measure).absolute().inset(px(0))));

  bool leaving = entry.closing;
  ulvo_gui::Animation animation = leaving
                                      ? ulvo_gui::Animation{motion::motion_duration(kLeave, app), false, motion::ease_in_out_cubic}
                                      : ulvo_gui::Animation{motion::motion_duration(kEnter, app), false, motion::ease_out_cubic};
  // "in" and "out" are separate animation ids, so a dismissal starts its own run from 0 instead of
  // continuing the entrance. The closure moves the card out of `wrapper`, so one closure can
  // deliver the card only once; each render builds a new one.
  return ulvo_gui::AnyElement(
      ulvo_gui::with_animation(ElementId(id, leaving ? "out" : "in"), std::move(animation), [wrapper, height, leaving](float e) {
        // For a leaving toast with a measured height of 64 px, e = 0.25 gives shown = 0.75: a slot
        // 48 px high at 75% opacity.
        float shown = leaving ? 1 - e : e;
        return ulvo_gui::div().relative().w_full().h(px(height * shown)).opacity(shown).child(std::move(*wrapper));
      }));
}

}  // namespace

ulvo_gui::AnyElement ToastViewport::render(Window& window, App& app) {
  window.rendered(toaster_.id());
  const Toaster& toaster = toaster_.read(app);
  // Without entries an empty element keeps the id, and neither the raised layer nor the hover
  // handler is built.
  if (toaster.entries.empty()) return ulvo_gui::AnyElement(ulvo_gui::div().id(id_));

  auto column = ulvo_gui::div().id(id_).flex().flex_col().w(rems(kColumnWidth)).occlude();
  // Entries come oldest first, so the newest toast is at the bottom of the column, nearest the
  // corner.
  for (const auto& entry : toaster.entries) column = std::move(column).child(slot(entry, toaster_, window, app));
  auto handle = toaster_;
  // The handler sits on the whole column, so hovering one toast pauses the timers of all. It holds
  // its own copy of the entity handle, not a pointer to this component.
  column = std::move(column).on_hover([handle](bool hovered, Window&, App& app) {
    handle.update(app, [&](Toaster& t, ulvo_gui::Context<Toaster>& cx) { toast::set_held(t, hovered, cx); });
  });

  ulvo_gui::Size viewport = window.viewport_size();
  // Pins the column's bottom-right corner, so it extends up and to the left as toasts are added.
  // In a 1280 by 800 window the pinned point is (1256, 776).
  auto corner = ulvo_gui::anchored()
                    .corner(ulvo_gui::Corner::BottomRight)
                    .position({viewport.width - kViewportInset, viewport.height - kViewportInset})
                    .child(std::move(column));
  return ulvo_gui::AnyElement(primitives::layer::raise_layer(ElementId(id_, "raised"), std::move(corner)).priority(1));
}

}  // namespace ulvo_components::feedback::viewport
