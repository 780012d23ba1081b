#pragma once
// The status bar along the bottom edge of an application window: a start group and an end group
// of elements, and `StatusBarItem`, the standard entry of those groups (an optional leading
// element, icon and label, an optional tooltip and click action). Callers hand in texts already
// translated; the bar shows none of its own.
//
//   auto bar = status_bar_new();
//   bar = status_bar_start(std::move(bar), StatusBarItem("branch").label("main"));
//   bar = status_bar_end(std::move(bar), StatusBarItem("sync").label("Synced").on_click(sync));

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "libs/ulvo-gui/pointer.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_components::shell::bars {

class StatusBarItem : public component::Component<StatusBarItem> {
 public:
  using ClickFn = std::function<void(const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&)>;

  explicit StatusBarItem(ulvo_gui::ElementId id) : id_(id) {}

  StatusBarItem label(std::string text) && {
    label_ = std::move(text);
    return std::move(*this);
  }
  StatusBarItem tooltip(std::string text) && {
    tooltip_ = std::move(text);
    return std::move(*this);
  }
  // Shown before the icon.
  template <class E>
  StatusBarItem leading(E&& element) && {
    leading_ = ulvo_gui::into_any(std::forward<E>(element));
    return std::move(*this);
  }
  // Without one the item is inert.
  StatusBarItem on_click(ClickFn fn) && {
    on_click_ = std::move(fn);
    return std::move(*this);
  }

  std::optional<ulvo_gui::ElementId> id() const override { return id_; }
  const std::optional<std::string>& label() const { return label_; }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::optional<std::string> label_;
  std::optional<std::string> tooltip_;
  ulvo_gui::AnyElement leading_;  // empty when absent
  ClickFn on_click_;
};

// A styleable box: what the caller styles stays, and the bar's own look is set over it.
class StatusBar : public component::Component<StatusBar>, public ulvo_gui::Styled<StatusBar> {
 public:
  ulvo_gui::Style& style() { return style_; }
  std::vector<ulvo_gui::AnyElement>& start() { return start_; }
  std::vector<ulvo_gui::AnyElement>& end() { return end_; }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::Style style_;
  std::vector<ulvo_gui::AnyElement> start_, end_;  // in the order added
};

// An empty bar: a plain box and two empty groups.
StatusBar status_bar_new();
// `element` (an item or any other element) after those already in the start or the end group.
StatusBar status_bar_start(StatusBar bar, ulvo_gui::AnyElement element);
StatusBar status_bar_end(StatusBar bar, ulvo_gui::AnyElement element);

// The builder steps the main view fills its bar with: `item` after the start group's elements,
// and the item's label replaced by `text`.
StatusBar status_bar_child(StatusBar bar, StatusBarItem item);
StatusBarItem status_bar_item_text(StatusBarItem item, std::string text);

// The bar's height in rems at the theme's density (1.25, 1.5 or 1.75).
float status_bar_height(std::uint8_t density);

}  // namespace ulvo_components::shell::bars
