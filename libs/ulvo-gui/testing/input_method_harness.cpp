/*
 * Plays the part of an input method by sending Qt events straight to a window's platform window.
 * `sendEvent` delivers synchronously, so the events can live on the stack and their handlers have
 * run when each function returns.
 */
#include "libs/ulvo-gui/testing/input_method_harness.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui::testing {

namespace {

QWindow& qt_window(Window& window) {
  QWindow* qwindow = window.surface().platform_window();
  if (!qwindow) ulvo_base::fatal("input-method events were sent to a window that has no Qt window");
  return *qwindow;
}

QString to_qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void compose(Window& window, std::string_view preedit, std::optional<int> cursor) {
  QString text = to_qt(preedit);
  // Positions count UTF-16 units, not bytes: for "é", two bytes in UTF-8, the default cursor is 1,
  // just after the text. The length of 1 keeps the cursor visible.
  QList<QInputMethodEvent::Attribute> attributes{
      {QInputMethodEvent::Cursor, cursor.value_or(static_cast<int>(text.size())), 1, QVariant()}};
  QInputMethodEvent event(text, attributes);
  QCoreApplication::sendEvent(&qt_window(window), &event);
}

void commit_composition(Window& window, std::string_view text) {
  QInputMethodEvent event;
  event.setCommitString(to_qt(text));
  QCoreApplication::sendEvent(&qt_window(window), &event);
}

// `from` is relative to the start of the preedit: -2 with length 2 replaces the two UTF-16 units
// before it.
void commit_replacing(Window& window, std::string_view text, int from, int length) {
  QInputMethodEvent event;
  event.setCommitString(to_qt(text), from, length);
  QCoreApplication::sendEvent(&qt_window(window), &event);
}

void cancel_composition(Window& window) {
  // With neither preedit nor commit text, the event clears the composition and inserts nothing.
  QInputMethodEvent event;
  QCoreApplication::sendEvent(&qt_window(window), &event);
}

QVariant query_input_method(Window& window, Qt::InputMethodQuery query) {
  QInputMethodQueryEvent event(query);
  QCoreApplication::sendEvent(&qt_window(window), &event);
  // The receiver writes its answer into the event; an unanswered query yields an invalid QVariant.
  return event.value(query);
}

}  // namespace ulvo_gui::testing
