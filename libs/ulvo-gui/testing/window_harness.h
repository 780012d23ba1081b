#pragma once
// The window half of the UI test harness: windows on Qt's offscreen platform over a TestApp's
// virtual clock. Frames are drawn by the app's posted work, so `run_until_idle` draws what was
// asked for; `render` paints the last frame into an image to save or compare.
//
//   WindowHarness harness;
//   auto& window = harness.open([](Window& w, App& app) { return AnyView(app.new_entity<Root>(Root{})); });
//   harness.run_until_idle();
//   auto bounds = harness.bounds("save-button");

#include <QImage>

#include <functional>
#include <optional>
#include <string>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui::testing {

class WindowHarness {
 public:
  WindowHarness();
  ~WindowHarness();

  TestApp& test_app() { return test_app_; }
  App& app() { return test_app_.app(); }

  // Opens a window of `size` (logical pixels) showing the view `build` makes, and draws its
  // first frame.
  Window& open(std::function<AnyView(Window&, App&)> build, Size size = {800, 600});
  // The same with options of the test's own (client decorations, a rem size); `title` "test"
  // when the options give none.
  Window& open(WindowOptions options, std::function<AnyView(Window&, App&)> build);
  Window& window() { return *window_; }

  void run_until_idle() { test_app_.run_until_idle(); }
  void advance_ms(std::int64_t ms) { test_app_.advance_ms(ms); }

  // The bounds of the element with this id in the last frame.
  std::optional<Bounds> bounds(ElementId id) const;
  // The last frame, rendered into an image of the window's device size.
  QImage render();

 private:
  TestApp test_app_;
  Window* window_ = nullptr;
};

// The fraction of pixels whose channels differ by more than `tolerance` (0..255); 1 when the
// sizes differ.
double image_difference(const QImage& a, const QImage& b, int tolerance);

}  // namespace ulvo_gui::testing
