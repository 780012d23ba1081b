/*
 * Builds each Qt press and release pair by hand and sends it straight to the window's platform
 * window, so Qt's own event delivery runs instead of a direct call to the handlers. Both entry
 * points look up the platform window once, before the press, and run the app until idle only after
 * the release. Work posted by the press handler is therefore still waiting when the release
 * arrives.
 */
#include "libs/ulvo-gui/testing/platform_events.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/keystroke.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui::testing {

namespace {

QWindow& platform_of(Window& window) {
  QWindow* platform = window.surface().platform_window();
  if (!platform) ulvo_base::fatal("a platform event was sent to a window that is closed");
  return *platform;
}

Qt::KeyboardModifiers qt_modifiers(const Modifiers& m) {
  Qt::KeyboardModifiers qt;
  if (m.control) qt |= Qt::ControlModifier;
  if (m.alt) qt |= Qt::AltModifier;
  if (m.shift) qt |= Qt::ShiftModifier;
  if (m.super) qt |= Qt::MetaModifier;
  return qt;
}

int qt_key(std::string_view key) {
  // Qt's letter codes are consecutive and have no case, so "c" gives Key_A + 2, which is Key_C; a
  // shift is carried by the modifiers alone.
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return Qt::Key_A + (key[0] - 'a');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return Qt::Key_0 + (key[0] - '0');
  if (key == "escape") return Qt::Key_Escape;
  if (key == "enter") return Qt::Key_Return;
  if (key == "tab") return Qt::Key_Tab;
  if (key == "space") return Qt::Key_Space;
  if (key == "backspace") return Qt::Key_Backspace;
  ulvo_base::fatal("no Qt key for \"" + std::string(key) + "\"");
}

// The event goes to a guarded pointer: the handler may close the window, and the release then
// finds no window to go to.
void send(const QPointer<QWindow>& target, QEvent& event) {
  // sendEvent returns only after the handlers have run, so the event can live on the caller's
  // stack and a window destroyed by them is already null here.
  if (target) QCoreApplication::sendEvent(target.data(), &event);
}

}  // namespace

void platform_click(Window& window, Point at, WindowHarness& harness) {
  QPointer<QWindow> target(&platform_of(window));
  QPointF point(at.x, at.y);
  // The second button argument is the set still held after the event: the left button for the
  // press, none for the release.
  QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  send(target, press);
  QMouseEvent release(QEvent::MouseButtonRelease, point, point, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  send(target, release);
  harness.run_until_idle();
}

void platform_keystroke(Window& window, std::string_view keystroke, WindowHarness& harness) {
  auto parsed = Keystroke::parse(keystroke);
  if (!parsed) ulvo_base::fatal(parsed.error().chain());
  QPointer<QWindow> target(&platform_of(window));
  const Qt::KeyboardModifiers modifiers = qt_modifiers(parsed->modifiers);
  const int key = qt_key(parsed->key);
  // No text is given, so the event carries the key code and modifiers but an empty text().
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  send(target, press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  send(target, release);
  harness.run_until_idle();
}

}  // namespace ulvo_gui::testing
