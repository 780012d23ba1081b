#pragma once
// The square, icon-only sibling of `Button`, with its label as tooltip and accessible name.
//
//   IconButton("close", IconName::X).label("Close").variant(ButtonVariant::Ghost).on_click(close)

#include <optional>
#include <string>

#include "components/src/buttons/button.h"

namespace ulvo_components::buttons::icon_button {

using button::ButtonSize;
using button::ButtonVariant;
using button::ClickFn;
using button::IconName;

class IconButton : public component::Component<IconButton> {
 public:
  IconButton(ulvo_gui::ElementId id, IconName icon) : id_(id), icon_(icon) {}

  IconButton label(std::string label) && { return set(label_, std::optional(std::move(label))); }
  IconButton on_click(ClickFn fn) && { return set(on_click_, std::move(fn)); }
  IconButton unavailable(bool unavailable) && { return set(unavailable_, unavailable); }
  IconButton size(ButtonSize size) && { return set(size_, size); }
  IconButton variant(ButtonVariant variant) && { return set(variant_, variant); }
  // The handle the button is focused by, for an owner that moves the focus to it.
  IconButton focus(ulvo_gui::FocusHandle focus) && { return set(focus_, std::optional(std::move(focus))); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  IconName icon_;
  std::optional<std::string> label_;
  ButtonVariant variant_ = ButtonVariant::Secondary;
  ButtonSize size_ = ButtonSize::Medium;
  bool unavailable_ = false;
  std::optional<ulvo_gui::FocusHandle> focus_;
  ClickFn on_click_;
};

}  // namespace ulvo_components::buttons::icon_button
