// Qt's own events, sent to the platform window, reach the window's keys, actions and pointer.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/tests/test_actions.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

namespace actions = test_actions;

// Returns the first top-level window Qt knows, or null if there is none. This finds the right one
// as long as a test has a single window open at a time.
QWindow* platform_window() {
  auto windows = QGuiApplication::topLevelWindows();
  return windows.isEmpty() ? nullptr : windows.front();
}

TEST(PlatformInputTest, QtKeysMouseAndWheelReachTheWindow) {
  testing::WindowHarness harness;
  // The bindings apply in the "Root" key context, so the element that carries it must have the
  // focus before keys are sent.
  harness.app().bind_keys({
      KeyBinding("shift-tab", actions::focus::FocusPrev{}, "Root"),
      KeyBinding("ctrl-k", actions::editor::Indent{}, "Root"),
      KeyBinding("f6", actions::focus::FocusNext{}, "Root"),
  });
  FocusHandle root;
  std::vector<std::string> log;
  ScrollHandle scroll;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    std::vector<AnyElement> items;
    // Ten rows of 30 px that may not shrink make 300 px of content in a 100 px box, which leaves
    // room for the wheel to scroll. If the rows could shrink to fit, the offset would have nowhere
    // to go.
    for (int i = 0; i < 10; ++i) items.push_back(AnyElement(div().h(px(30)).flex_shrink_0()));
    return AnyElement(div().id("root").key_context("Root").track_focus(root).size(px(100)).flex_col()
                          .overflow_y_scroll().track_scroll(scroll).children(std::move(items))
                          .on_key_down([&](const KeyDownEvent& e, Propagation&, Window&, App&) {
                            log.push_back(e.keystroke.text() + " \"" + e.text + "\"" + (e.repeat ? " repeat" : ""));
                          })
                          .on_click([&](const ClickEvent& e, Window&, App&) {
                            log.push_back("click " + std::to_string(e.click_count()));
                          }));
  }, {200, 200});
  // Without the focus on the root, neither the bindings nor the key listener below would be
  // reached.
  root.focus(window);
  harness.run_until_idle();
  QWindow* qt = platform_window();
  ASSERT_NE(qt, nullptr);
  // sendEvent delivers synchronously, so the temporary event lives long enough. Running until idle
  // after each one lets its effects settle before the next event arrives.
  auto send = [&](QEvent&& event) {
    QCoreApplication::sendEvent(qt, &event);
    harness.run_until_idle();
  };

  // Qt reports Shift+Tab as a key of its own, Backtab, which has to match the binding written as
  // shift-tab.
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier));
  // With Control held the event's text is a control character. The log below expects empty text
  // for it, so such characters must not pass as typed text.
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "\x0b"));
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier));
  // The last argument marks an auto-repeat. The key is logged in lower case with shift, while the
  // text keeps the capital A.
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", true));
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));  // a modifier alone is no key
  // Five key events give three actions: shift-a has no binding and the lone Shift is no keystroke.
  // An action is recorded here even though no element handles it.
  const auto& dispatched = dispatched_actions(window);
  ASSERT_EQ(dispatched.size(), 3u);
  EXPECT_TRUE(dispatched[0]->equals(actions::focus::FocusPrev{}));
  EXPECT_TRUE(dispatched[1]->equals(actions::editor::Indent{}));
  EXPECT_TRUE(dispatched[2]->equals(actions::focus::FocusNext{}));

  QPointF at(20, 20);
  send(QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
  send(QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  send(QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  // Qt sends a double-click event in place of the second press, so it has to count as a press for
  // the release after it to give "click 2".
  send(QMouseEvent(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  send(QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  EXPECT_EQ(mouse_position(window), (Point{20, 20}));
  // One notch down scrolls three lines of 1.25 rem.
  send(QWheelEvent(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  // A line is 20 px here, so one notch moves the content by 3 * 20 = 60 px, and scrolling down
  // makes the offset negative.
  EXPECT_EQ(scroll.offset(), (Point{0, -60}));
  // This event has both a pixel delta and an angle delta, and the pixel delta wins: -60 + 25 =
  // -35. Using the angle as well would scroll three lines back up.
  send(QWheelEvent(at, at, QPoint(0, 25), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false));
  EXPECT_EQ(scroll.offset(), (Point{0, -35}));

  // Nothing handles the bound actions here, so their keys go on to the key listeners.
  EXPECT_EQ(log, (std::vector<std::string>{"shift-tab \"\"", "ctrl-k \"\"", "f6 \"\"", "shift-a \"A\" repeat",
                                           "click 1", "click 2"}));
}


// A click or a key whose handler closes the window that Qt is delivering it to: the window and
// its platform window stay until the event has been delivered (the cursor is still asked for
// after the click), then both go from the event loop, and the window's close observers hear it.
TEST(PlatformInputTest, AnEventThatClosesItsOwnWindowIsDeliveredToTheEnd) {
  // One harness serves the three cases. Each case opens its own window and must see it gone before
  // the next one starts, because platform_window() takes the first window it finds.
  testing::WindowHarness harness;
  harness.app().bind_keys({KeyBinding("ctrl-w", actions::editor::Indent{}, "Root")});
  struct Case {
    const char* how;
    std::function<void(QWindow&)> send;
  };
  QPointF at(20, 20);
  for (const Case& c : {Case{"press",
                             [&](QWindow& qt) {
                               QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                                                 Qt::NoModifier);
                               QCoreApplication::sendEvent(&qt, &press);
                             }},
                        Case{"release",
                             [&](QWindow& qt) {
                               // Shift tells the mouse-down handler to leave the window open, so
                               // that it is the release that closes it.
                               QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                                                 Qt::ShiftModifier);
                               QCoreApplication::sendEvent(&qt, &press);
                               QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                                                   Qt::NoModifier);
                               QCoreApplication::sendEvent(&qt, &release);
                             }},
                        Case{"key", [](QWindow& qt) {
                               QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "\x17");
                               QCoreApplication::sendEvent(&qt, &key);
                             }}}) {
    SCOPED_TRACE(c.how);
    FocusHandle root;
    std::string how = c.how;
    // The name is captured by value, and the root handle by reference so that the test can focus
    // the same handle that the element tracks.
    auto& window = testing::open_fn(harness, [&root, how](Window&, App&) {
      auto close = [](Window& w) { w.close(); };
      return AnyElement(div().id("root").key_context("Root").track_focus(root).size(px(100)).cursor_pointer()
                            .on_mouse_down(MouseButton::Left, [close, how](const MouseDownEvent& e, PointerDispatch&, Window& w, App&) {
                              // Closes on the press in the "press" case. In the "release" case the
                              // press comes with Shift, so the window survives until the button
                              // goes up.
                              if (how == "press" || !e.modifiers.shift) close(w);
                            })
                            .on_mouse_up(MouseButton::Left, [close, how](const MouseUpEvent&, PointerDispatch&, Window& w, App&) {
                              if (how == "release") close(w);
                            })
                            .on_action<actions::editor::Indent>([close](const actions::editor::Indent&, Window& w, App&) {
                              close(w);
                            }));
    }, {200, 200});
    root.focus(window);
    harness.run_until_idle();
    // The id is taken while the window exists. After the close the reference may dangle, so the
    // checks below look the window up by id.
    WindowId id = window.id();
    std::vector<WindowId> heard;
    auto closed = harness.app().on_window_closed([&](App&, WindowId gone) { heard.push_back(gone); });
    QWindow* qt = platform_window();
    // The cases dereference this pointer, so a missing window must end the test here.
    ASSERT_NE(qt, nullptr);
    c.send(*qt);
    // Delivered to the end: the window is closed, and goes once the event loop turns.
    ASSERT_NE(find_window(harness.app(), id), nullptr);
    // Closing takes effect at once as a flag, while the object itself stays. Destroying it inside
    // the handler would leave Qt delivering an event to a dead window.
    EXPECT_TRUE(find_window(harness.app(), id)->closed());
    // The observers are not called from within close() but when the window really goes.
    EXPECT_TRUE(heard.empty());
    harness.run_until_idle();
    EXPECT_EQ(find_window(harness.app(), id), nullptr);
    // Comparing the whole list also shows that the observer hears of the window exactly once.
    EXPECT_EQ(heard, std::vector<WindowId>{id});
  }
}

}  // namespace
}  // namespace ulvo_gui
