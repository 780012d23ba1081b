#pragma once
// Shared by the root's tests: a harness window whose root view is a `Root`, made on its first
// frame by the test's own maker, with the English texts installed.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_ui::testing {

class RootTestWindow {
 public:
  using MakeRoot = std::function<ulvo_gui::Entity<shell::root::Root>(ulvo_gui::Window&, ulvo_gui::App&)>;

  RootTestWindow(MakeRoot make, ulvo_gui::Size size)
      : w(
            [this, make = std::move(make)](ulvo_gui::Window& window, ulvo_gui::App& app) {
              if (!root) root = make(window, app);
              return ulvo_gui::AnyElement(ulvo_gui::view(root));
            },
            size, [](ulvo_gui::App& app) { i18n::install_catalogs("en-US", app); }) {}

  const shell::root::Root& state() { return root.read(w.app()); }
  // Each toast's message with the number of its kind: "Pushed (0)".
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& entry : state().toaster.read(w.app()).entries)
      out.push_back(entry.toast.message + " (" + std::to_string(static_cast<int>(*entry.toast.kind)) + ")");
    return out;
  }

  ulvo_gui::Entity<shell::root::Root> root;
  ulvo_components::testing::WidgetWindow w;
};

}  // namespace ulvo_ui::testing
