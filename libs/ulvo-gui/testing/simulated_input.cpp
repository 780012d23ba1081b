/*
 * Delivers each simulated step by calling WindowInput on the harness's window, without any Qt
 * event, and then runs the app until idle so that the next step meets the state this one caused.
 * Keys go through press and release. Pointer steps share held_, which carries the pressed button
 * from mouse_down into the moves before mouse_up.
 */
#include "libs/ulvo-gui/testing/simulated_input.h"

#include "libs/ulvo-base/panic.h"

namespace ulvo_gui::testing {

namespace {

// What a keystroke types: its character for a printable key pressed without shortcut modifiers.
std::string typed_by(const Keystroke& keystroke) {
  const Modifiers& m = keystroke.modifiers;
  // Shift is missing from this test because it still types, while a shortcut such as control with
  // "a" must deliver no text.
  if (m.control || m.alt || m.super || m.function) return {};
  if (keystroke.key == "space") return " ";
  // The first byte tells the two apart: "enter" starts below 0x80 and types nothing, while "é"
  // starts with 0xC3 and is returned whole.
  if (keystroke.key.size() != 1) {
    // One multi-byte UTF-8 character is printable too; key names ("enter", "f5") are not.
    bool named = static_cast<unsigned char>(keystroke.key[0]) < 0x80;
    return named ? std::string() : keystroke.key;
  }
  char c = keystroke.key[0];
  // Only ASCII letters change with shift; "1" pressed with shift still types "1".
  if (m.shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return std::string(1, c);
}

// One keystroke of the test's text; anything else is the test's own mistake.
Keystroke one_keystroke(std::string_view text) {
  auto parsed = Keystroke::parse(text);
  if (!parsed) ulvo_base::fatal(parsed.error().chain());
  return *parsed;
}

}  // namespace

void SimulatedInput::press(const Keystroke& keystroke, std::string text, bool repeat) {
  last_key_handled_ = WindowInput::key_down(harness_.window(), KeyDownEvent{keystroke, std::move(text), repeat});
  harness_.run_until_idle();
}

// The result is returned, not recorded, so that after a full keystroke last_key_handled_ still
// speaks of the press; only key_up stores it.
bool SimulatedInput::release(const Keystroke& keystroke) {
  bool handled = WindowInput::key_up(harness_.window(), KeyUpEvent{keystroke});
  harness_.run_until_idle();
  return handled;
}

void SimulatedInput::key(const Keystroke& keystroke, std::string text) {
  press(keystroke, std::move(text), false);
  release(keystroke);
}

void SimulatedInput::key_down(std::string_view text) {
  Keystroke keystroke = one_keystroke(text);
  press(keystroke, typed_by(keystroke), false);
}

void SimulatedInput::key_repeat(std::string_view text, int times) {
  Keystroke keystroke = one_keystroke(text);
  // No first key-down is sent here, and with `times` at zero or below nothing is sent and
  // last_key_handled_ keeps its value.
  for (int i = 0; i < times; ++i) press(keystroke, typed_by(keystroke), true);
}

void SimulatedInput::key_up(std::string_view text) {
  last_key_handled_ = release(one_keystroke(text));
}

void SimulatedInput::keystrokes(std::string_view text) {
  auto parsed = parse_keystrokes(text);
  // The whole text is parsed before the first key goes out, so a mistake at its end stops the
  // program with nothing delivered.
  if (!parsed) ulvo_base::fatal(parsed.error().chain());
  for (const Keystroke& keystroke : *parsed) key(keystroke, typed_by(keystroke));
}

void SimulatedInput::type_text(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length of the character: 0x41 is one byte, 0xC3 two, 0xE2 three and
    // 0xF0 four. This holds only while `at` stands on the start of a character, which valid UTF-8
    // ensures.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    std::string character(text.substr(at, length));
    at += length;
    Keystroke keystroke;
    if (character == " ") {
      keystroke.key = "space";
    } else if (character.size() == 1 && character[0] >= 'A' && character[0] <= 'Z') {
      // "A" becomes the key "a" with shift and the text "A"; a character such as "!" is sent as
      // its own key, without shift.
      keystroke.modifiers.shift = true;
      keystroke.key = std::string(1, static_cast<char>(character[0] - 'A' + 'a'));
    } else {
      keystroke.key = character;
    }
    key(keystroke, character);
  }
}

void SimulatedInput::mouse_move(Point at) {
  WindowInput::mouse_move(harness_.window(), at, held_, {});
  harness_.run_until_idle();
}

void SimulatedInput::mouse_down(Point at, MouseButton button, Modifiers modifiers) {
  WindowInput::mouse_down(harness_.window(), button, at, modifiers);
  // One button is remembered at a time, so a second press replaces the first, and releasing a
  // button other than the remembered one leaves it held.
  held_ = button;
  harness_.run_until_idle();
}

void SimulatedInput::mouse_up(Point at, MouseButton button, Modifiers modifiers) {
  WindowInput::mouse_up(harness_.window(), button, at, modifiers);
  if (held_ == button) held_.reset();
  harness_.run_until_idle();
}

void SimulatedInput::click(Point at, MouseButton button, Modifiers modifiers) {
  mouse_move(at);
  mouse_down(at, button, modifiers);
  mouse_up(at, button, modifiers);
}

void SimulatedInput::double_click(Point at, Modifiers modifiers) {
  // The virtual clock does not move between the two clicks, so they share one instant and one
  // position.
  click(at, MouseButton::Left, modifiers);
  click(at, MouseButton::Left, modifiers);
}

void SimulatedInput::drag(Point from, Point to) {
  mouse_move(from);
  mouse_down(from);
  constexpr int steps = 4;
  for (int i = 1; i <= steps; ++i) {
    // From x = 0 to x = 100 the moves land at 25, 50, 75 and 100, so the pointer is already at
    // `to` when the button is released.
    float t = static_cast<float>(i) / steps;
    mouse_move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  mouse_up(to);
}

void SimulatedInput::wheel(Point at, Point delta, bool in_lines) {
  // The pointer is placed first, without running until idle in between, so the wheel event follows
  // the move directly.
  WindowInput::mouse_move(harness_.window(), at, held_, {});
  WindowInput::scroll_wheel(harness_.window(), ScrollWheelEvent{at, delta, in_lines, {}});
  harness_.run_until_idle();
}

Point SimulatedInput::center(ElementId id) const {
  auto bounds = harness_.bounds(id);
  if (!bounds) ulvo_base::fatal("simulated input: no element with that id in the last frame");
  return bounds->center();
}

}  // namespace ulvo_gui::testing
