#pragma once
// The page skeleton of an application window: a header across the top, a side column and the
// main content in the middle, a footer across the bottom, filling the window.
//
//   AppShell().top(std::move(title_bar)).side(std::move(sidebar)).child(std::move(view)).bottom(std::move(status))

#include <optional>
#include <utility>
#include <vector>

#include "components/src/component.h"

namespace ulvo_components::layout::page {

class AppShell : public component::Component<AppShell> {
 public:
  template <class E>
  AppShell top(E&& element) && {
    top_ = ulvo_gui::into_any(std::forward<E>(element));
    return std::move(*this);
  }
  // Left of the content, at its natural width.
  template <class E>
  AppShell side(E&& element) && {
    side_ = ulvo_gui::into_any(std::forward<E>(element));
    return std::move(*this);
  }
  template <class E>
  AppShell bottom(E&& element) && {
    bottom_ = ulvo_gui::into_any(std::forward<E>(element));
    return std::move(*this);
  }
  // The main content, stacked top to bottom in the order added.
  template <class E>
  AppShell child(E&& element) && {
    children_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::AnyElement top_, side_, bottom_;  // empty when absent
  std::vector<ulvo_gui::AnyElement> children_;
};

}  // namespace ulvo_components::layout::page
