#pragma once
// Tab strips: a row (or column) of tabs with a sliding indicator under the selected one, and an
// optional panel that fades in after every change of the selection. The owner passes the
// selected key on every render and hears of the user's choice through `on_change`; the strip
// never changes the selection itself. When every tab has an icon and the labels do not fit, the
// strip turns compact: icons only, the labels as tooltips.
//
//   Tabs("sidebar", views).selected("branches").panel(branch_list)
//       .on_change([](const std::string& key, Window&, App&) { … })

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "components/src/forms/options.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::navigation::tabs {

using forms::options::SelectOption;

// Where the strip stands against its panel, and so which edge carries the indicator.
enum class TabsPlacement : std::uint8_t { Top = 0, Left = 1, Bottom = 2 };

using ChangeFn = std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>;
// The tab's value and the pointer's position in the window.
using ContextFn = std::function<void(const std::string&, ulvo_gui::Point, ulvo_gui::Window&, ulvo_gui::App&)>;

class Tabs : public component::Component<Tabs> {
 public:
  // Of each option the strip shows the label, detail and icon; `value` is the tab's key.
  Tabs(ulvo_gui::ElementId id, std::vector<SelectOption> items) : items_(std::move(items)), id_(id) {}

  // May match no tab: then none is drawn selected.
  Tabs selected(std::string value) && { return set(selected_, std::move(value)); }
  template <class E>
  Tabs panel(E&& element) && {
    return set(panel_, ulvo_gui::into_any(std::forward<E>(element)));
  }
  Tabs on_change(ChangeFn fn) && { return set(on_change_, std::make_shared<const ChangeFn>(std::move(fn))); }
  // A right press on a tab; without it a right press does nothing special.
  Tabs on_context(ContextFn fn) && { return set(on_context_, std::make_shared<const ContextFn>(std::move(fn))); }
  Tabs placement(TabsPlacement placement) && { return set(placement_, placement); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  bool compact(float strip_width, ulvo_gui::Window& window, ulvo_gui::App& app) const;

  std::vector<SelectOption> items_;
  ulvo_gui::ElementId id_;
  std::string selected_;
  ulvo_gui::AnyElement panel_;
  std::shared_ptr<const ChangeFn> on_change_;
  std::shared_ptr<const ContextFn> on_context_;
  TabsPlacement placement_ = TabsPlacement::Top;
};

// The width in pixels of `text` shaped as one line in the window's current text style at the
// library's text size class `size_class` (0 to 7: 11, 12, 13, 14, 16, 20, 24, 32 px, times the
// Theme's text scale) and `weight`.
float measure_tab_label(std::string_view text, std::uint8_t size_class, ulvo_gui::Window& window, ulvo_gui::App& app,
                        int weight);

}  // namespace ulvo_components::navigation::tabs
