#pragma once
// Internal to the framework: where a window's frames go, and what the platform window tells it.

#include <QImage>
#include <QWindow>

#include <string_view>

#include "libs/ulvo-gui/paint.h"
#include "libs/ulvo-gui/window.h"

struct xcb_connection_t;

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

// Qt's connection to the X server; none on another platform.
xcb_connection_t* x11_connection();

// Whether an OpenGL renderer string names one of Mesa's rasterisers that run on the processor
// (llvmpipe, softpipe, swrast): the raster paint engine draws as fast there, without loading them.
bool software_rasteriser(std::string_view renderer);

// The platform window's states less a maximise or full screen that it was asked for but that its
// rectangle shows was not granted (window_bounds.cpp).
Qt::WindowStates granted_window_states(const QWindow& platform);

// Reports the platform window's state and rectangle to the window's bounds observers
// (window_bounds.cpp).
void report_platform_window_bounds(Window& window, const QWindow& platform);

}  // namespace ulvo_gui
