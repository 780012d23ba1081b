#pragma once
// Internal to the framework: where a window's frames go, and what the platform window tells it.

#include <QImage>
#include <QWindow>

#include "libs/ulvo-gui/paint.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
  // Shows the platform window; it reports its size and scale through `Window::resized`.
  virtual void attach(Window& window) = 0;
  virtual void present(const Scene& scene) = 0;
  virtual QImage render_image(const Scene& scene) = 0;
  virtual void close() = 0;
  // Whether frames go through Qt's OpenGL paint engine.
  virtual bool uses_opengl() const = 0;
  // The Qt window, for the window's services (input method, decorations, accessibility);
  // none before `attach` and after `close`.
  virtual QWindow* platform_window() const = 0;
};

// Reports the platform window's state and rectangle to the window's bounds observers
// (window_bounds.cpp).
void report_platform_window_bounds(Window& window, const QWindow& platform);

}  // namespace ulvo_gui
