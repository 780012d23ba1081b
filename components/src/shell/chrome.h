#pragma once
// The title bar of a window that draws its own decorations: the title, a leading and a trailing
// slot for the app's controls, and the window controls (minimise, maximise or restore, close) in
// one of three looks. Dragging its empty area moves the window, a double click toggles maximise,
// and the window system's close request is routed to the bar's close callback.
//
//   TitleBar("titlebar").title("UlvoTree").trailing(std::move(search)).controls(WindowControlsStyle::Theme)
//
// Qt 6.4 reports no window-control areas of its own: the window buttons act on their own clicks,
// and the areas are marked for a window system that reads them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_components::shell::chrome {

// What a close request does instead of closing the window.
using CloseFn = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;

// Theme (3) follows the theme's style; any other value than the first three is drawn as Circular.
enum class WindowControlsStyle : std::uint8_t { TrafficLights = 0, Caption = 1, Circular = 2, Theme = 3 };

// `style`, or the theme's byte for Theme, as one of the three looks.
WindowControlsStyle effective_controls_style(WindowControlsStyle style, std::uint8_t theme_style);

enum class WindowControlKind : std::uint8_t { Minimize = 0, Maximize = 1, Close = 2 };
// "Minimize", "Maximize", "Close": element ids and log texts.
std::string_view window_control_name(WindowControlKind kind);

class TitleBar : public component::Component<TitleBar> {
 public:
  explicit TitleBar(ulvo_gui::ElementId id) : id_(id) {}

  TitleBar title(std::string text) && {
    title_ = std::move(text);
    return std::move(*this);
  }
  template <class F>
  TitleBar on_close(F fn) && {
    on_close_ = std::make_shared<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(fn));
    return std::move(*this);
  }
  template <class E>
  TitleBar leading(E&& element) && {
    leading_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  template <class E>
  TitleBar trailing(E&& element) && {
    trailing_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  TitleBar controls(WindowControlsStyle style) && {
    controls_ = style;
    return std::move(*this);
  }

  std::optional<ulvo_gui::ElementId> id() const override { return id_; }
  const CloseFn& close_callback() const { return on_close_; }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::optional<std::string> title_;
  CloseFn on_close_;
  std::vector<ulvo_gui::AnyElement> leading_, trailing_;
  WindowControlsStyle controls_ = WindowControlsStyle::Theme;
};

class WindowControls : public component::Component<WindowControls> {
 public:
  WindowControls(std::string id, CloseFn on_close, WindowControlsStyle style)
      : name_(std::move(id)), on_close_(std::move(on_close)), style_(style) {}

  std::optional<ulvo_gui::ElementId> id() const override { return ulvo_gui::ElementId(name_); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::string name_;
  CloseFn on_close_;
  WindowControlsStyle style_;
};

// Nothing for no children; else a row of them in order.
ulvo_gui::AnyElement title_bar_slot(std::vector<ulvo_gui::AnyElement> children);

// What a click on a window button does, in every look.
void window_control_pressed(WindowControlKind kind, const CloseFn& on_close, ulvo_gui::Window& window,
                            ulvo_gui::App& app);

// The window's answer to the window system's close request, kept per window and title bar.
struct CloseRoute {
  CloseFn on_close;
  bool hooked = false;
  ulvo_gui::Subscription hook;
};

// Keeps the window's `CloseRoute` of the bar's id holding the bar's current close callback; the
// first time, hooks it to the window's should-close question.
void refresh_close_route(const TitleBar& bar, ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::shell::chrome
