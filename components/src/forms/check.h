#pragma once
// `Checkbox`: the check box, with a third, mixed state for a partly checked group. Controlled
// like the switch: the owner passes `state` on every render and learns through `on_change` what
// a press asks for (on for an unchecked or mixed box, off for a checked one). After a change of
// the state it was drawn with, its glyph grows in and its fill blends over 120 ms.
//
//   checkbox_on_change(Checkbox("tree-clean-ignored", CheckState::Unchecked).label("Also ignored files"),
//                      [](bool on, ulvo_gui::Window&, ulvo_gui::App& app) { … })

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "components/src/component.h"
#include "components/src/forms/toggle.h"

namespace ulvo_components::forms::check {

using toggle::ToggleCallback;

// Also what the accessibility tree reports as toggled: false, true, mixed.
enum class CheckState : std::uint8_t { Unchecked = 0, Checked = 1, Mixed = 2 };

class Checkbox : public component::Component<Checkbox> {
 public:
  Checkbox(ulvo_gui::ElementId id, CheckState state) : id_(id), state_(state) {}

  // The caption right of the box, and the accessible name.
  Checkbox label(std::string label) && {
    label_ = std::move(label);
    return std::move(*this);
  }
  Checkbox disabled(bool disabled = true) && {
    disabled_ = disabled;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  template <class F>
  friend Checkbox checkbox_on_change(Checkbox checkbox, F fn);

  ToggleCallback on_change_;
  std::optional<std::string> label_;
  ulvo_gui::ElementId id_;
  CheckState state_;
  bool disabled_ = false;
};

// `checkbox` with `fn(bool requested, Window&, App&)` as its callback, replacing an earlier one.
template <class F>
Checkbox checkbox_on_change(Checkbox checkbox, F fn) {
  checkbox.on_change_ = toggle::toggle_callback(std::move(fn));
  return checkbox;
}

}  // namespace ulvo_components::forms::check
