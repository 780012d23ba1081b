#pragma once
// The chrome of every suite window: a header with the title bar, the menu bar and an optional
// tab strip; a left and a right side panel that slide open and shut and resize by their inner
// edge; the page area, which fades in when the page changes; and an optional status bar, all
// inside the window's focus root. A window's view builds a `Shell` afresh on every frame; only
// the panels' slides and the page fade live on, in the window's keyed state, and the panel
// widths in the `Panels` global.
//
//   Shell("UlvoTree", focus).left(sidebar).page("tree-changes").child(std::move(diff)).status_bar(std::move(bar))

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/navigation/editor_tabs.h"
#include "components/src/shell/bars.h"
#include "libs/ulvo-gui/focus.h"

namespace ulvo_ui::shell {

class Shell : public ulvo_components::component::Component<Shell> {
 public:
  using StatusBar = ulvo_components::shell::bars::StatusBar;
  using EditorTabs = ulvo_components::navigation::editor_tabs::EditorTabs;

  // `title`: the title bar's text; `focus`: the window's root focus handle.
  Shell(std::string title, ulvo_gui::FocusHandle focus) : focus_(std::move(focus)), title_(std::move(title)) {}

  Shell left(ulvo_gui::AnyView view) && {
    left_ = std::move(view);
    return std::move(*this);
  }
  Shell right(ulvo_gui::AnyView view) && {
    right_ = std::move(view);
    return std::move(*this);
  }
  // The tab strip, as the header's last row.
  Shell tabs(EditorTabs strip) && {
    tabs_.emplace(std::move(strip));
    return std::move(*this);
  }
  Shell status_bar(StatusBar bar) && {
    status_bar_ = std::move(bar);
    return std::move(*this);
  }
  // The page being shown: a change of id fades the page area in.
  Shell page(ulvo_gui::ElementId id) && {
    page_id_ = id;
    return std::move(*this);
  }
  template <class E>
  Shell child(E&& element) && {
    page_children_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  Shell children(std::vector<ulvo_gui::AnyElement> elements) && {
    for (auto& element : elements) page_children_.push_back(std::move(element));
    return std::move(*this);
  }
  // Whether the header shows the menu bar (the settings window has none).
  Shell menu_bar(bool shown) && {
    menu_bar_ = shown;
    return std::move(*this);
  }
  // What the title bar's close button and the window system's close do instead of closing.
  Shell on_close(std::function<void(ulvo_gui::Window&, ulvo_gui::App&)> close) && {
    on_close_ = std::move(close);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::AnyElement header(ulvo_gui::App& app);
  ulvo_gui::AnyElement page_area(ulvo_gui::Window& window, ulvo_gui::App& app);

  std::optional<StatusBar> status_bar_;
  std::vector<ulvo_gui::AnyElement> page_children_;
  std::optional<EditorTabs> tabs_;
  ulvo_gui::FocusHandle focus_;
  std::optional<ulvo_gui::ElementId> page_id_;
  std::function<void(ulvo_gui::Window&, ulvo_gui::App&)> on_close_;
  std::string title_;
  ulvo_gui::AnyView left_, right_;  // empty: no panel content
  bool menu_bar_ = true;
};

}  // namespace ulvo_ui::shell
