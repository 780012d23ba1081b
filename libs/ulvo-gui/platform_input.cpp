/*
 * Turns Qt events into calls on the window's input and keeps the platform window's cursor in step
 * with the style the window asks for. An event is sorted by type, small helpers convert its key,
 * button, position and modifiers, and the result goes to WindowInput. After mouse and wheel input
 * the cursor style is asked for again, since handling the event may have changed it. A handler may
 * also close the window, so closed() is tested both before delivery and before the cursor is
 * touched. Enter and leave are acted on but return false, as do keys and buttons that have no
 * counterpart here.
 */
#include "libs/ulvo-gui/platform_input.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <fmt/format.h>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

namespace {

// Qt's Meta flag becomes `super`. Other flags, such as the one for keypad keys, are dropped.
Modifiers modifiers_of(Qt::KeyboardModifiers qt) {
  Modifiers m;
  m.control = qt.testFlag(Qt::ControlModifier);
  m.alt = qt.testFlag(Qt::AltModifier);
  m.shift = qt.testFlag(Qt::ShiftModifier);
  m.super = qt.testFlag(Qt::MetaModifier);
  return m;
}

// The key's name in the keystroke syntax; empty for keys that only modify (Shift alone).
std::string key_name(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    // Qt reports Shift+Tab as Backtab. Both become "tab", and the shift modifier tells them apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Insert: return "insert";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Space: return "space";
    case Qt::Key_Menu: return "menu";
    default: break;
  }
  // Qt numbers the function keys in sequence, so Key_F5 - Key_F1 + 1 gives "f5".
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return fmt::format("f{}", key - Qt::Key_F1 + 1);
  // Qt names printable keys by their (upper-case) Latin-1 character.
  if (key > 0x20 && key < 0x7f) return std::string(1, static_cast<char>(QChar(key).toLower().unicode()));
  // These names are UTF-8 and take two bytes: key 0xc4 (Ä) is lowered to 0xe4 and becomes "ä".
  if (key >= 0xa0 && key <= 0xff) return QString(QChar(key).toLower()).toStdString();
  // An empty name makes the caller ignore the event. Keys above Latin-1 that the switch doesn't
  // list end here as well.
  return {};
}

std::optional<MouseButton> button_of(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::BackButton: return MouseButton::Back;
    case Qt::ForwardButton: return MouseButton::Forward;
    default: return std::nullopt;
  }
}

// With several buttons down the first of left, right and middle is reported. Back and forward
// alone count as no button held.
std::optional<MouseButton> held_button(Qt::MouseButtons buttons) {
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    if (buttons.testFlag(b)) return button_of(b);
  return std::nullopt;
}

Qt::CursorShape shape_of(CursorStyle style) {
  switch (style) {
    case CursorStyle::Arrow: return Qt::ArrowCursor;
    case CursorStyle::PointingHand: return Qt::PointingHandCursor;
    case CursorStyle::IBeam: return Qt::IBeamCursor;
    case CursorStyle::NotAllowed: return Qt::ForbiddenCursor;
    case CursorStyle::ResizeLeftRight: return Qt::SizeHorCursor;
    case CursorStyle::ResizeUpDown: return Qt::SizeVerCursor;
    case CursorStyle::ResizeUpLeftDownRight: return Qt::SizeFDiagCursor;
    case CursorStyle::ResizeUpRightDownLeft: return Qt::SizeBDiagCursor;
    case CursorStyle::ResizeColumn: return Qt::SplitHCursor;
    case CursorStyle::ResizeRow: return Qt::SplitVCursor;
  }
  // The switch has no default, so a compiler can warn when a new style lacks a case.
  return Qt::ArrowCursor;
}

Point point_of(const QPointF& p) { return {static_cast<float>(p.x()), static_cast<float>(p.y())}; }

// Qt reports one wheel notch as 120 eighths of a degree; a notch scrolls three lines.
constexpr double notch = 120;
// An angle delta of 60, half a notch, scrolls 60 / 120 * 3 = 1.5 lines.
constexpr float lines_per_notch = 3;

// A closed window asks for no cursor: the input that closed it may still be returning.
void update_cursor(Window& window, QWindow& platform_window) {
  if (window.closed()) return;
  Qt::CursorShape shape = shape_of(cursor_style(window));
  // Mouse moves come here one after another, so the platform is called only when the shape
  // differs.
  if (platform_window.cursor().shape() != shape) platform_window.setCursor(QCursor(shape));
}

}  // namespace

bool deliver_platform_input(Window& window, QWindow& platform_window, QEvent* event) {
  // Input still queued for a window that has closed goes nowhere.
  if (window.closed()) return false;
  if (event->type() == QEvent::Enter) {
    // The callback holds both windows by reference, so both must outlive the last call to it.
    on_cursor_changed(window, [&window, &platform_window](CursorStyle) { update_cursor(window, platform_window); });
    return false;
  }
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      std::string name = key_name(key->key());
      if (name.empty()) return false;
      Keystroke keystroke{modifiers_of(key->modifiers()), name};
      if (event->type() == QEvent::KeyRelease) {
        if (key->isAutoRepeat()) return true;  // the press of the repeat says it all
        WindowInput::key_up(window, KeyUpEvent{keystroke});
        return true;
      }
      QString text = key->text();
      // With Control held Qt may give a control character as the text (Ctrl+A gives 0x01). It
      // isn't printable, so the event carries the keystroke with empty text.
      bool printable = !text.isEmpty() && text.at(0).isPrint();
      WindowInput::key_down(window, KeyDownEvent{keystroke, printable ? text.toStdString() : std::string(),
                                                 key->isAutoRepeat()});
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:  // Qt's stand-in for the second press; we count clicks
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      auto button = button_of(mouse->button());
      if (!button) return false;
      Point at = point_of(mouse->position());
      Modifiers m = modifiers_of(mouse->modifiers());
      if (event->type() == QEvent::MouseButtonRelease) WindowInput::mouse_up(window, *button, at, m);
      else WindowInput::mouse_down(window, *button, at, m);
      update_cursor(window, platform_window);
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      WindowInput::mouse_move(window, point_of(mouse->position()), held_button(mouse->buttons()),
                              modifiers_of(mouse->modifiers()));
      update_cursor(window, platform_window);
      return true;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      ScrollWheelEvent scroll;
      scroll.position = point_of(wheel->position());
      scroll.modifiers = modifiers_of(wheel->modifiers());
      // Qt's deltas are positive towards the top; ours towards the end of the content.
      if (!wheel->pixelDelta().isNull()) {
        scroll.delta = {-static_cast<float>(wheel->pixelDelta().x()), -static_cast<float>(wheel->pixelDelta().y())};
      } else {
        // Without a pixel delta the angle is used: a notch towards the top is +120 and becomes -3
        // lines.
        scroll.in_lines = true;
        scroll.delta = {static_cast<float>(-wheel->angleDelta().x() / notch * lines_per_notch),
                        static_cast<float>(-wheel->angleDelta().y() / notch * lines_per_notch)};
      }
      WindowInput::scroll_wheel(window, scroll);
      update_cursor(window, platform_window);
      return true;
    }
    case QEvent::Leave:
      WindowInput::mouse_left(window);
      return false;
    default:
      return false;
  }
}

}  // namespace ulvo_gui
