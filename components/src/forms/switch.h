#pragma once
// `Switch`: the on/off switch. Controlled: the owner passes `checked` on every render and learns
// of a toggle through `on_change`; the switch never changes by itself. After a change of the
// value it was drawn with, its thumb springs across and its fill blends over 200 ms; a first
// render draws the end state still.
//
//   Switch("settings-autosave", autosave).name("Save automatically")
//       .on_change([](bool on, ulvo_gui::Window&, ulvo_gui::App& app) { … })

#include <optional>
#include <string>
#include <utility>

#include "components/src/component.h"
#include "components/src/forms/toggle.h"

namespace ulvo_components::forms::switch_ {

using toggle::ToggleCallback;

class Switch : public component::Component<Switch> {
 public:
  Switch(ulvo_gui::ElementId id, bool checked) : id_(id), checked_(checked) {}

  // The step replaces an earlier callback.
  template <class F>
  Switch on_change(F fn) && {
    on_change_ = toggle::toggle_callback(std::move(fn));
    return std::move(*this);
  }
  // The caption right of the track.
  Switch label(std::string label) && {
    label_ = std::move(label);
    return std::move(*this);
  }
  // The accessible name of a switch without a caption (one beside its own row text).
  Switch name(std::string name) && {
    name_ = std::move(name);
    return std::move(*this);
  }
  Switch disabled(bool disabled = true) && {
    disabled_ = disabled;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ToggleCallback on_change_;
  std::optional<std::string> label_;
  std::optional<std::string> name_;
  ulvo_gui::ElementId id_;
  bool checked_ = false;
  bool disabled_ = false;
};

// The thumb's travel at linear time t of a change: a damped spring (damping ratio 0.75) that
// overshoots slightly before it settles at exactly 1.
float switch_spring(float t);

}  // namespace ulvo_components::forms::switch_
