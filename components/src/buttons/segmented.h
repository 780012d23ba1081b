#pragma once
// `SegmentedControl`: a few mutually exclusive options side by side in a sunken strip, the
// chosen one under a raised thumb that springs to a newly chosen option. The owner passes the
// value on every render and hears of a click on another option through `on_change`; the control
// never changes its value itself. With icons on the options and too little room for the labels
// it shows icons only, the labels as tooltips; each option is a tab stop that scrolls itself
// into view inside the strip.
//
//   segmented_on_change(segmented_option(segmented_option(SegmentedControl("tree-layout", layout),
//       "unified", "Unified"), "split", "Split"), pick).size(ButtonSize::Small)

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/src/buttons/button.h"
#include "components/src/component.h"

namespace ulvo_components::buttons::segmented {

using button::ButtonSize;
using button::IconName;

struct SegmentedOption {
  std::string key;  // compared with the control's value, handed to `on_change`
  std::string label;  // may be empty
  std::optional<IconName> icon;
};

using ChangeFn = std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>;
using ChangeCallback = std::shared_ptr<const ChangeFn>;

class SegmentedControl : public component::Component<SegmentedControl> {
 public:
  SegmentedControl(ulvo_gui::ElementId id, std::string value) : id_(id), value_(std::move(value)) {}

  SegmentedControl option(SegmentedOption option) && {
    options_.push_back(std::move(option));
    return std::move(*this);
  }
  SegmentedControl on_change(ChangeCallback callback) && {
    on_change_ = std::move(callback);
    return std::move(*this);
  }
  SegmentedControl size(ButtonSize size) && {
    size_ = size;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  // The width the strip needs to show every label, its borders counted.
  float labels_width(ulvo_gui::Window& window, ulvo_gui::App& app) const;

  ulvo_gui::ElementId id_;
  std::string value_;
  std::vector<SegmentedOption> options_;
  ChangeCallback on_change_;
  ButtonSize size_ = ButtonSize::Medium;
};

// Appends an option without an icon, or with one.
inline SegmentedControl segmented_option(SegmentedControl control, std::string key, std::string label) {
  return std::move(control).option({std::move(key), std::move(label), std::nullopt});
}
inline SegmentedControl segmented_option(SegmentedControl control, std::string key, std::string label, IconName icon) {
  std::optional<IconName> glyph;
  if (icon != IconName::None) glyph = icon;
  return std::move(control).option({std::move(key), std::move(label), glyph});
}
// Shares the callback and replaces an earlier one.
inline SegmentedControl segmented_on_change(SegmentedControl control, ChangeFn callback) {
  return std::move(control).on_change(std::make_shared<const ChangeFn>(std::move(callback)));
}

}  // namespace ulvo_components::buttons::segmented
