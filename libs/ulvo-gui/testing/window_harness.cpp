/*
 * Sets up Qt for the test process, opens windows over the test app and compares rendered images.
 * Opening a window runs the app until idle, so bounds and render have a frame to read, and both
 * speak of the window opened last.
 */
#include "libs/ulvo-gui/testing/window_harness.h"

#include <QGuiApplication>

#include <cstdlib>

#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui::testing {

namespace {

// One Qt application per test process, on the offscreen platform whatever the environment says.
void ensure_qt() {
  if (QCoreApplication::instance()) return;
  // The variable must be set before the application is constructed, because Qt chooses its
  // platform plugin then.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QGuiApplication keeps references to argc and argv, so they are static and last as long as the
  // application, which is never deleted.
  static int argc = 1;
  static char name[] = "ulvo_gui_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

}  // namespace

WindowHarness::WindowHarness() { ensure_qt(); }

WindowHarness::~WindowHarness() {
  // The window closes while the app still lives, and the run that follows finishes what closing
  // posted before test_app_ is destroyed.
  if (window_) window_->close();
  test_app_.run_until_idle();
}

Window& WindowHarness::open(std::function<AnyView(Window&, App&)> build, Size size) {
  WindowOptions options;
  options.bounds = WindowBounds::centered(size);
  return open(std::move(options), std::move(build));
}

Window& WindowHarness::open(WindowOptions options, std::function<AnyView(Window&, App&)> build) {
  if (options.title.empty()) options.title = "test";
  window_ = &open_window(app(), std::move(options), std::move(build));
  run_until_idle();
  return *window_;
}

std::optional<Bounds> WindowHarness::bounds(ElementId id) const { return window_->bounds_of(id); }

QImage WindowHarness::render() { return window_->surface().render_image(window_->scene()); }

double image_difference(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return 1;
  // Both images are brought to one 32-bit format, as the scan lines are read as QRgb below.
  QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  std::size_t differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      // A pixel is judged by its most different channel, alpha included; with a tolerance of 2, a
      // difference of 2 passes and 3 counts.
      int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                        std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
      if (d > tolerance) ++differing;
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

}  // namespace ulvo_gui::testing
