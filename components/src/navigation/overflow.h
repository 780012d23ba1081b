#pragma once
// `TabOverflowMenu`: the small square button at the end of a tab strip that lists the strip's
// tabs; choosing a row logs it and reports the row's value to the owner. The list is the
// picker's: it opens on a press, an arrow, Enter or Space, and closes on a choice, Escape, an
// outside press or loss of focus.
//
//   TabOverflowMenu(ElementId(id, "overflow"), tab_options).selected(current)
//       .on_select([](const std::string& key, ulvo_gui::Window&, ulvo_gui::App& app) { … })

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/forms/options.h"

namespace ulvo_components::navigation::overflow {

using forms::options::SelectOption;

// Receives the chosen row's value, the window and the app.
using SelectCallback = std::shared_ptr<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>;

class TabOverflowMenu : public component::Component<TabOverflowMenu> {
 public:
  // One row per tab; an empty list stops the program when the menu renders.
  TabOverflowMenu(ulvo_gui::ElementId id, std::vector<SelectOption> options) : options_(std::move(options)), id_(id) {}

  // The value of the row marked as chosen.
  TabOverflowMenu selected(std::optional<std::string> value) && {
    selected_ = std::move(value);
    return std::move(*this);
  }
  // Replaces an earlier callback.
  template <class F>
  TabOverflowMenu on_select(F fn) && {
    on_select_ = std::make_shared<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>(
        std::move(fn));
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::vector<SelectOption> options_;
  ulvo_gui::ElementId id_;
  std::optional<std::string> selected_;
  SelectCallback on_select_;
};

}  // namespace ulvo_components::navigation::overflow
