#pragma once
// The library's text button: a variant's colours, three sizes, optional icons before and after
// the label, a key hint, a busy state with a spinner, joined groups and full width; unavailable
// buttons are dimmed, skipped by Tab and never fire.
//
//   Button("commit", "Commit").variant(ButtonVariant::Primary).key_hint("secondary-enter")
//       .on_click([](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&) { … })

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/src/component.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme/palette.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/pointer.h"

namespace ulvo_components::buttons::button {

using primitives::icon::IconName;

enum class ButtonVariant : std::uint8_t { Primary, Secondary, Outline, Ghost, Subtle, Success, Danger, Link };
enum class ButtonSize : std::uint8_t { Small, Medium, Large };
// Where a button stands in a row of joined buttons.
enum class GroupPosition : std::uint8_t { First, Middle, Last, Alone };

// A variant's colours; an all-zero colour is transparent.
struct ButtonColors {
  ulvo_gui::Hsla background, hover, pressed, text, border;
  bool operator==(const ButtonColors&) const = default;
};
ButtonColors button_colors(ButtonVariant variant, const theme::palette::Palette& palette);

// Pixel figures at the Theme's size class (0, 1 or 2).
float button_height_px(ButtonSize size, std::uint8_t density);
float button_padding_px(ButtonSize size, std::uint8_t density);

// A keystroke text ("secondary-enter") as the button shows it: glyphs run together in the
// symbol style (0), labels joined by "+" in the word styles.
std::string key_hint_text(std::string_view keystroke, std::uint8_t style);

using ClickFn = std::function<void(const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&)>;

class Button : public component::Component<Button> {
 public:
  Button(ulvo_gui::ElementId id, std::string label) : id_(id), label_(std::move(label)) {}

  Button icon(IconName icon) && { return set(icon_, icon); }
  Button trailing_icon(IconName icon) && { return set(trailing_icon_, icon); }
  Button key_hint(std::string keystroke) && { return set(key_hint_, std::optional(std::move(keystroke))); }
  Button variant(ButtonVariant variant) && { return set(variant_, variant); }
  Button size(ButtonSize size) && { return set(size_, size); }
  Button position(GroupPosition position) && { return set(position_, position); }
  Button unavailable(bool unavailable) && { return set(unavailable_, unavailable); }
  Button busy(bool busy) && { return set(busy_, busy); }
  Button full_width(bool full_width) && { return set(full_width_, full_width); }
  // A handle of the caller's: without one the button is a tab stop of its own.
  Button focus(ulvo_gui::FocusHandle focus) && { return set(focus_, std::optional(std::move(focus))); }
  Button on_click(ClickFn fn) && { return set(on_click_, std::move(fn)); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::string label_;
  IconName icon_ = IconName::None;
  IconName trailing_icon_ = IconName::None;
  std::optional<std::string> key_hint_;
  ButtonVariant variant_ = ButtonVariant::Secondary;
  ButtonSize size_ = ButtonSize::Medium;
  GroupPosition position_ = GroupPosition::Alone;
  bool unavailable_ = false;
  bool busy_ = false;
  bool full_width_ = false;
  std::optional<ulvo_gui::FocusHandle> focus_;
  ClickFn on_click_;
};

// `button` calling `callback` on a click.
template <class F>
Button button_on_click(Button button, F callback) {
  return std::move(button).on_click(ClickFn(std::move(callback)));
}

}  // namespace ulvo_components::buttons::button
