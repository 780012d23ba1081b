/*
 * Draws a select: a trigger showing the chosen option and, while open, a popup list of choices.
 * `Select::render` builds the trigger and gives it to `picker_list`, which adds the mouse,
 * keyboard and measuring listeners and attaches the list. Open flag, cursor, scroll handle and
 * measured bounds live in a `Picker` entity keyed by id, which the listeners change through
 * `set_picker`. The chosen value stays with the owner: a choice is only reported, and the trigger
 * shows it once a later render receives it.
 */
#include "components/src/forms/select.h"

#include <algorithm>
#include <tuple>

#include "components/src/data_display/avatar.h"
#include "components/src/forms/input.h"
#include "components/src/i18n.h"
#include "components/src/primitives/focus.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "components/src/typography/fit.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::select {

using options::IconName;
using primitives::icon::Icon;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Div;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr const char* kLogTarget = "ulvo_components::forms::select";

using Options = std::shared_ptr<const std::vector<SelectOption>>;

std::optional<std::size_t> index_of(const std::vector<SelectOption>& options, const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  // With duplicate values the first match wins. A value that is not among the options counts as
  // nothing chosen.
  auto found = std::find_if(options.begin(), options.end(), [&](const SelectOption& o) { return o.value == *value; });
  if (found == options.end()) return std::nullopt;
  return static_cast<std::size_t>(found - options.begin());
}

// Where the cursor starts when the list opens: the chosen option, else the first available
// one, else the last row.
std::size_t initial_row(const std::vector<SelectOption>& options, const std::optional<std::string>& value) {
  // The chosen option is taken even when it is disabled, so the list opens where the current value
  // is.
  if (auto chosen = index_of(options, value)) return *chosen;
  auto available = std::find_if(options.begin(), options.end(), [](const SelectOption& o) { return !o.disabled; });
  if (available != options.end()) return static_cast<std::size_t>(available - options.begin());
  // The 0 for an empty list is not a valid row; code that uses the cursor has to check it against
  // the size.
  return options.empty() ? 0 : options.size() - 1;
}

bool is_step_key(const std::string& key) { return key == "up" || key == "down" || key == "home" || key == "end"; }

}  // namespace

void set_picker(const ulvo_gui::Entity<Picker>& picker, bool open, std::size_t cursor, App& app) {
  // Both fields change in one update followed by a notification, which is what gets the new state
  // drawn. `shown` is left alone so that `picker_list` can tell that the cursor has moved.
  picker.update(app, [&](Picker& p, ulvo_gui::Context<Picker>& cx) {
    p.open = open;
    p.cursor = cursor;
    cx.notify();
  });
}

Div picker_list(ElementId id, Options options, std::optional<std::string> value, bool focused, Div trigger,
                ChangeCallback on_choice, Window& window, App& app) {
  auto picker = window.use_keyed_state<Picker>(ElementId(id, "picker"), Picker{});
  // The listeners hold the picker weakly, so they do not keep it alive, and each one has to cope
  // with it being gone.
  ulvo_gui::WeakEntity<Picker> weak = picker.downgrade();
  std::size_t initial = initial_row(*options, value);
  // The corrections below happen inside this render, so they notify nobody.
  auto [open, cursor, shown, scroll, anchor] = picker.update(app, [&](Picker& p, ulvo_gui::Context<Picker>&) {
    if (p.open && !focused) {
      ulvo_base::log::info(kLogTarget, "list {}: closed on blur", id);
      p.open = false;
    }
    // The options may have shrunk since the last render: a cursor at 4 with only 3 options left
    // goes back to the initial row.
    if (p.cursor >= options->size()) p.cursor = initial;
    // Forgetting the shown row while closed makes the next opening scroll to its cursor again,
    // even if that is the same row as before.
    if (!p.open) p.shown.reset();
    return std::tuple(p.open, p.cursor, p.shown, p.scroll, p.anchor);
  });

  // Both a row press and Enter or Space end here. The disabled check matters for the keys, because
  // the cursor can rest on an unavailable option; the list then stays open. Otherwise it closes
  // before `on_choice` runs, and choosing the current option again is reported too.
  auto commit = options::pick_callback([weak, options, on_choice](std::size_t row, Window& w, App& cx) {
    auto entity = weak.upgrade();
    if (!entity || row >= options->size() || (*options)[row].disabled) return;
    set_picker(entity, false, row, cx);
    if (on_choice) (*on_choice)((*options)[row], w, cx);
  });

  trigger = std::move(trigger)
                .on_mouse_down(ulvo_gui::MouseButton::Left,
                               // Not default-prevented: the press focuses the trigger as well.
                               [weak, open, initial](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window&,
                                                     App& cx) {
                                 // Uses `open` as of this render rather than the live flag. A
                                 // press on the trigger also lies outside the panel, so the list's
                                 // dismissal may already have closed it, and toggling the live
                                 // flag would open it again.
                                 if (auto entity = weak.upgrade()) set_picker(entity, !open, initial, cx);
                               })
                .on_key_down([weak, open, initial, options, commit](const ulvo_gui::KeyDownEvent& event,
                                                                    ulvo_gui::Propagation& propagation, Window& w, App& cx) {
                  auto entity = weak.upgrade();
                  if (!entity) return;
                  const std::string& key = event.keystroke.key;
                  // The cursor is read live, so two key presses arriving before the next render
                  // move it by two rows.
                  std::size_t at = entity.read(cx).cursor;
                  if (open && is_step_key(key)) {
                    propagation.stop_propagation();
                    // `step_options` gives no index for an empty list, in which case the cursor
                    // stays.
                    set_picker(entity, true, options::step_options(key, *options, at).value_or(at), cx);
                  } else if (open && key == "escape") {
                    propagation.stop_propagation();
                    set_picker(entity, false, at, cx);
                  } else if (open && (key == "enter" || key == "space")) {
                    propagation.stop_propagation();
                    (*commit)(at, w, cx);
                  } else if (!open && (key == "up" || key == "down" || key == "enter" || key == "space")) {
                    propagation.stop_propagation();
                    // The opening key only opens: "down" puts the cursor on the initial row, not
                    // on the one after it. Home and End are not handled while closed and travel
                    // on.
                    set_picker(entity, true, initial, cx);
                  }
                })
                // The list is placed by the trigger's bounds of the previous frame (its border box:
                // an absolutely placed child would measure only inside the border).
                .on_prepaint([weak](ulvo_gui::Bounds bounds, Window&, App& cx) {
                  // Stored without a notification, since asking for a render from every prepaint
                  // would never settle.
                  weak.update(cx, [&](Picker& p, ulvo_gui::Context<Picker>&) { p.anchor = bounds; });
                });
  if (!open) return trigger;

  options::OptionsList list;
  list.highlight = cursor;
  list.id = ElementId(id, "list");
  list.options = *options;
  list.on_pick = commit;
  list.anchor = anchor;
  auto chosen = index_of(*options, value);
  // An empty vector differs from an absent one: it keeps the check column, with no row checked.
  list.selected = chosen ? std::vector<std::string>{*value} : std::vector<std::string>{};
  list.on_dismiss = options::dismiss_callback([weak](Window&, App& cx) {
    // The cursor is passed on unchanged only because `set_picker` needs one; opening the list
    // again sets it to the initial row.
    if (auto entity = weak.upgrade()) set_picker(entity, false, entity.read(cx).cursor, cx);
  });
  list.scroll = scroll;
  // Opening at row 7 finds `shown` empty and requests a scroll; the callback then stores 7 and
  // later renders request nothing. Moving to row 8 makes the two differ and requests one again.
  if (shown != cursor) {
    std::size_t row = cursor;
    // Done once, so that the wheel moves the list freely afterwards.
    list.scroll_to = std::pair(row, options::dismiss_callback([weak, row](Window&, App& cx) {
                                 weak.update(cx, [&](Picker& p, ulvo_gui::Context<Picker>&) { p.shown = row; });
                               }));
  }
  return std::move(trigger).child(options_list(std::move(list), window, app));
}

AnyElement Select::render(Window& window, App& app) {
  // An enabled select without options is treated as a programming error and ends in a fatal
  // failure; a disabled one may be empty.
  if (!disabled_ && options_.empty()) ulvo_base::fatal(fmt::format("select {} has no choices", id_));
  const theme::Theme& theme = app.global<theme::Theme>();
  const theme::Palette& palette = theme.palette;
  ulvo_gui::FocusHandle focus = primitives::focus::keyed_focus_handle(ElementId(id_, "focus"), !disabled_, window, app);
  bool focused = !disabled_ && focus.is_focused(window);
  auto current = index_of(options_, value_);
  const SelectOption* chosen = current ? &options_[*current] : nullptr;
  std::string placeholder = placeholder_ ? *placeholder_ : i18n::translate(app, "select.placeholder");

  // The metrics are pixels at a 16-pixel rem, hence the divisions by 16 below: a height of 28
  // becomes 1.75 rem. Taking them from the input's function keeps selects and text fields at
  // matching heights.
  input::FieldMetrics metrics = input::field_metrics(static_cast<std::uint8_t>(size_), theme.density);
  auto trigger = div()
                     .id(id_)
                     .relative()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(rems(0.5f))
                     .h(rems(metrics.height / 16))
                     .padding_x(rems(metrics.padding_x / 16))
                     .text_size(rems(metrics.text_size * theme.text_scale / 16))
                     .rounded(ulvo_gui::px(6 * theme.radius_scale))
                     .border(ulvo_gui::px(1))
                     .border_color(focused ? palette.focus : palette.border_strong)
                     .bg(disabled_ ? palette.sunken : palette.surface);
  if (chosen && chosen->icon) trigger = std::move(trigger).child(Icon(*chosen->icon).color(palette.fg_muted));
  if (chosen && chosen->avatar)
    trigger = std::move(trigger).child(data_display::avatar::Avatar(ElementId(id_, "avatar"), *chosen->avatar));
  ulvo_gui::Hsla ink = disabled_ ? palette.fg_disabled : chosen ? palette.fg : palette.fg_subtle;
  // A copy, because `describe` reads it again after the options have been moved away.
  std::string shown = chosen ? chosen->label : placeholder;
  // The shown label on one line, the select as wide as its widest so that it keeps its width
  // whichever is chosen; cut with "…" only where its box is narrower than that.
  std::vector<std::string> labels;
  labels.reserve(options_.size());
  for (const SelectOption& option : options_) labels.push_back(option.label);
  auto value = div().id(ElementId(id_, "value")).flex().flex_col().flex_1().min_w(ulvo_gui::px(0)).text_color(ink)
                   .child(ulvo_gui::text(shown).truncate());
  trigger = std::move(trigger)
                .child(typography::fit::room_for(std::move(value), labels))
                .child(Icon(IconName::ChevronsUpDown).color(palette.fg_subtle));

  auto describe = [&](Div element) {
    return ulvo_gui::accessible(std::move(element), ulvo_gui::AccessibleRole::ComboBox).name(label_.value_or("")).value(shown);
  };
  // Returning here leaves a disabled select without focus tracking, listeners or a list, while its
  // value is still shown and announced.
  if (disabled_) return AnyElement(describe(std::move(trigger)).description(i18n::translate(app, "state.unavailable")));

  trigger = std::move(trigger).track_focus(focus).cursor_pointer();
  // The id and callback are copied because the closure outlives this render and must not refer to
  // the element's members.
  ElementId id = id_;
  ChangeCallback on_change = on_change_;
  auto log_and_report = change_callback([id, on_change](const SelectOption& option, Window& w, App& cx) {
    ulvo_base::log::info(kLogTarget, "select {}: {}", id, option.value);
    if (on_change) (*on_change)(option, w, cx);
  });
  // The options are moved out only now, after the trigger and labels have been built from them.
  // Shared ownership lets the listeners use them after this render without copying the list.
  auto shared = std::make_shared<const std::vector<SelectOption>>(std::move(options_));
  return AnyElement(describe(picker_list(id_, std::move(shared), value_, focused, std::move(trigger), std::move(log_and_report),
                                         window, app)));
}

}  // namespace ulvo_components::forms::select
