#pragma once
// `Select`: the drop-down field. A focusable box shows the chosen option (or a placeholder) and
// opens the options popup under or above itself on a press, an arrow, Enter or Space; choosing
// closes it, logs the choice and hands the option to the owner, who keeps the value and passes
// it back on the next render. The open state and keyboard cursor live in a `Picker` kept under
// the field's id. `picker_list` attaches the same picker to a trigger the caller draws itself.
//
//   select_on_change(Select("tree-find", options).value(mode).label(tr("tree.find")).size(SelectSize::Small),
//                    [](const SelectOption& chosen, ulvo_gui::Window&, ulvo_gui::App& app) { … })

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/forms/options.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/scroll.h"

namespace ulvo_components::forms::select {

using options::SelectOption;

enum class SelectSize : std::uint8_t { Small = 0, Medium = 1, Large = 2 };

// Receives the chosen option, the window and the app.
using ChangeCallback = std::shared_ptr<const std::function<void(const SelectOption&, ulvo_gui::Window&, ulvo_gui::App&)>>;

template <class F>
ChangeCallback change_callback(F fn) {
  return std::make_shared<const std::function<void(const SelectOption&, ulvo_gui::Window&, ulvo_gui::App&)>>(
      std::move(fn));
}

// A field's list between frames, kept under (field id, "picker"); a field that reappears
// starts closed.
struct Picker {
  std::optional<std::size_t> shown;  // the row last brought into view; none while closed
  ulvo_gui::ScrollHandle scroll;
  std::size_t cursor = 0;  // the highlighted row
  ulvo_gui::Bounds anchor;  // the trigger's bounds in the last frame
  bool open = false;
};

// Sets both fields and notifies.
void set_picker(const ulvo_gui::Entity<Picker>& picker, bool open, std::size_t cursor, ulvo_gui::App& app);

class Select : public component::Component<Select> {
 public:
  Select(ulvo_gui::ElementId id, std::vector<SelectOption> options) : options_(std::move(options)), id_(id) {}

  // The chosen option's value; none (or one matching no option) shows the placeholder.
  Select value(std::optional<std::string> value) && { return set(value_, std::move(value)); }
  // Shown while nothing is chosen; "Choose…" in the current language when not given.
  Select placeholder(std::string text) && { return set(placeholder_, std::optional(std::move(text))); }
  // The accessible name (not drawn).
  Select label(std::string label) && { return set(label_, std::optional(std::move(label))); }
  Select disabled(bool disabled = true) && { return set(disabled_, disabled); }
  Select size(SelectSize size) && { return set(size_, size); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  template <class F>
  friend Select select_on_change(Select select, F fn);
  std::vector<SelectOption> options_;
  ulvo_gui::ElementId id_;
  std::optional<std::string> value_;
  std::optional<std::string> placeholder_;
  std::optional<std::string> label_;
  ChangeCallback on_change_;
  bool disabled_ = false;
  SelectSize size_ = SelectSize::Medium;
};

// `select` with `fn(const SelectOption&, Window&, App&)` as its callback, replacing an earlier one.
template <class F>
Select select_on_change(Select select, F fn) {
  select.on_change_ = change_callback(std::move(fn));
  return select;
}

// Attaches the picker of `id` to the caller's `trigger`: presses and the keys open and close
// the list, which follows the trigger's bounds; a choice closes it and runs `on_choice` with
// the option (the caller logs it). `focused`: whether the caller's trigger has focus.
ulvo_gui::Div picker_list(ulvo_gui::ElementId id, std::shared_ptr<const std::vector<SelectOption>> options,
                          std::optional<std::string> value, bool focused, ulvo_gui::Div trigger, ChangeCallback on_choice,
                          ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::forms::select
