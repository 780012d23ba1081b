#pragma once
// The small label shown beside the pointer when it rests on an element: a card that fades in
// while rising 4 px, 18 px below where the framework places the tooltip.
//
//   div().id("save").tooltip(tooltip_view("Save the file"))

#include <array>
#include <functional>
#include <string>

#include "components/src/component.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_components::primitives::tooltip {

class Tooltip : public component::Component<Tooltip> {
 public:
  explicit Tooltip(std::string text) : text_(std::move(text)) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::string text_;
};

// The two shadows of a tooltip card in the Theme's mode (the drag ghost floats with them too).
std::array<ulvo_gui::BoxShadow, 2> tooltip_shadows(const ulvo_gui::App& app);

// What an element's `tooltip(…)` takes: a view showing `text` as a `Tooltip`.
std::function<ulvo_gui::AnyView(ulvo_gui::Window&, ulvo_gui::App&)> tooltip_view(std::string text);

}  // namespace ulvo_components::primitives::tooltip
