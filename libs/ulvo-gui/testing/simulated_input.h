#pragma once
// Simulated input for UI tests: keys, typed text, the pointer and the wheel delivered to a
// harness window as the platform window would deliver them, each followed by running until idle
// (so the frames they cause are drawn). Elements are found by id, at the centre of their bounds
// in the last frame.
//
//   SimulatedInput input(harness);
//   input.keystrokes("secondary-o");
//   input.click("save");
//   EXPECT_EQ(input.focused(), field);

#include <optional>
#include <string_view>
#include <vector>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/window_harness.h"

namespace ulvo_gui::testing {

class SimulatedInput {
 public:
  explicit SimulatedInput(WindowHarness& harness) : harness_(harness) {}

  // Keystrokes separated by spaces ("secondary-o", "shift-tab", "a b enter"), each pressed and
  // released. A printable key without control, alt or super types its character (a shifted
  // letter in upper case, "space" a blank). A keystroke text that does not parse stops the test
  // program: it is the test's own mistake.
  void keystrokes(std::string_view text);
  // Each character of the UTF-8 text as the key that types it.
  void type_text(std::string_view text);
  // One keystroke ("enter", "shift-tab") pressed and released as separate steps, for what acts
  // on key-up; `key_repeat` is the auto-repeat of a held key, each repeat a key-down marked
  // `repeat`. They type what `keystrokes` types; releasing a key that is not held is fine.
  void key_down(std::string_view keystroke);
  void key_repeat(std::string_view keystroke, int times = 1);
  void key_up(std::string_view keystroke);
  // Whether something took the last key pressed (or repeated, or released).
  bool last_key_handled() const { return last_key_handled_; }

  void mouse_move(Point at);
  void mouse_move(ElementId id) { mouse_move(center(id)); }
  void mouse_down(Point at, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
  void mouse_up(Point at, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
  void click(Point at, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
  void click(ElementId id, MouseButton button = MouseButton::Left, Modifiers modifiers = {}) {
    click(center(id), button, modifiers);
  }
  void double_click(Point at, Modifiers modifiers = {});
  void double_click(ElementId id, Modifiers modifiers = {}) { double_click(center(id), modifiers); }
  // Press at `from`, move in a few steps to `to` with the button held, release there.
  void drag(Point from, Point to);
  void drag(ElementId from, ElementId to) { drag(center(from), center(to)); }
  // A wheel turn at `at`: `delta` in pixels (positive y towards the end of the content), or in
  // lines.
  void wheel(Point at, Point delta, bool in_lines = false);
  void wheel(ElementId id, Point delta, bool in_lines = false) { wheel(center(id), delta, in_lines); }

  // Inspection.
  std::optional<FocusHandle> focused() const { return focused_handle(harness_.window()); }
  const std::vector<BoxedAction>& dispatched_actions() const { return ulvo_gui::dispatched_actions(harness_.window()); }
  // The centre of the element's bounds in the last frame; a missing id stops the test program.
  Point center(ElementId id) const;

 private:
  void key(const Keystroke& keystroke, std::string text);
  void press(const Keystroke& keystroke, std::string text, bool repeat);
  bool release(const Keystroke& keystroke);

  WindowHarness& harness_;
  std::optional<MouseButton> held_;
  bool last_key_handled_ = false;
};

}  // namespace ulvo_gui::testing
