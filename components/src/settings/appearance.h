#pragma once
// The light / dark / system control of the appearance setting: a segmented control with an icon
// per choice, reporting the chosen `ThemeChoice`.
//
//   ThemeSelector("theme", ThemeChoice::System, [](ThemeChoice choice, Window&, App& app) { … })

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "components/src/component.h"

namespace ulvo_components::settings::appearance {

enum class ThemeChoice : std::uint8_t { Light = 0, Dark = 1, System = 2 };
// "Light", "Dark" or "System".
std::string_view theme_choice_name(ThemeChoice choice);

using ChangeFn = std::function<void(ThemeChoice, ulvo_gui::Window&, ulvo_gui::App&)>;

class ThemeSelector : public component::Component<ThemeSelector> {
 public:
  ThemeSelector(ulvo_gui::ElementId id, ThemeChoice value, ChangeFn on_change)
      : id_(id), on_change_(std::make_shared<const ChangeFn>(std::move(on_change))), value_(value) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::shared_ptr<const ChangeFn> on_change_;
  ThemeChoice value_;
};

}  // namespace ulvo_components::settings::appearance
