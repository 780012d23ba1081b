/*
 * Holds the state changes of a text field: building it, editing its UTF-8 text, stepping through
 * its history and blinking its caret. An edit runs through the line-break rule, the character
 * filter and the length limit, then an optional transform, and the result replaces the text with
 * the caret collapsed behind it. Undo and redo swap whole snapshots between two stacks, and a
 * composition in progress is represented there by the state from before it began. Edits, history
 * steps and selection changes end in `restart_cursor_blink`, which also requests the repaint;
 * `text_input_set_text` only notifies. Offsets that do not fall on character boundaries stop the
 * program when they come with an edit or a transform.
 */
#include "components/src/forms/text.h"

#include <fmt/format.h>

#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/text_boundaries.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::text {

namespace {

constexpr std::string_view kTarget = "ulvo_components::forms::text";
// Three bytes in UTF-8, so offsets into the masked display differ from offsets into the text:
// three one-byte letters are drawn as nine bytes.
constexpr std::string_view kBullet = "\u2022";

// Continuation bytes have the bit form 10xxxxxx. In "é" (C3 A9), A9 & C0 is 80, while the lead
// byte C3 gives C0.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The text is valid UTF-8 (everything that enters it is made so), so a byte that does not
// continue a sequence starts a character.
bool is_char_boundary(std::string_view text, std::size_t offset) {
  // The end of the text counts as a boundary and is tested first, so `text[offset]` is read only
  // for an offset inside the text; anything past the end is refused.
  return offset == text.size() || (offset < text.size() && !is_continuation(text[offset]));
}

void expect_range(std::string_view text, ByteRange range) {
  if (range.start > range.end || !is_char_boundary(text, range.start) || !is_char_boundary(text, range.end))
    ulvo_base::fatal(fmt::format("a text input range {}..{} lies off the characters of {} bytes", range.start,
                                 range.end, text.size()));
}

// Line breaks as the input keeps them: a multi-line input holds line feeds only (a carriage
// return before a line feed goes); a single-line input holds none, each break becomes a space.
std::string apply_line_break_rule(std::string_view inserted, bool multi_line) {
  std::string out;
  out.reserve(inserted.size());
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    char c = inserted[i];
    if (multi_line) {
      if (c == '\r' && i + 1 < inserted.size() && inserted[i + 1] == '\n') continue;
      out.push_back(c);
    } else {
      out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
  }
  return out;
}

bool theme_reduces_motion(const ulvo_gui::App& app) {
  // Without a theme set, motion counts as allowed; the check must come first because the second
  // half reads the global.
  return app.has_global<theme::Theme>() && app.global<theme::Theme>().reduced_motion;
}

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// weak handle keeps the loop from holding the input alive: when an update no longer reaches it,
// the loop ends.
ulvo_gui::Task<void> blink_loop(ulvo_gui::WeakEntity<TextInput> self, ulvo_gui::AsyncApp cx, std::uint64_t epoch) {
  auto foreground = cx.foreground();
  for (;;) {
    co_await foreground.timer(kBlinkInterval);
    bool alive = self.update(cx.app(), [epoch](TextInput& input, TextInputContext& ecx) {
      // A tick of a loop that was replaced meanwhile changes nothing.
      if (input.blink_epoch != epoch) return;
      input.cursor_visible = !input.cursor_visible;
      ecx.notify();
    });
    if (!alive) co_return;
  }
}

// Leaves `compose_base` alone, so a caller that ends a composition has to clear it as well.
void collapse_to(TextInput& input, std::size_t caret) {
  input.selection = {caret, caret};
  input.selection_reversed = false;
  input.marked_range.reset();
}

}  // namespace

// ---- Construction and builders

TextInput text_input_new(ulvo_gui::Window& window, TextInputContext& cx) {
  TextInput input;
  input.focus_handle.tab_stop(true);
  // The listeners are stored in the input itself, so they capture a weak handle; a strong one
  // would let the input keep itself alive.
  auto weak = cx.weak_entity();
  input.focus_in = ulvo_gui::on_focus_in(window, input.focus_handle, [weak](ulvo_gui::Window&, ulvo_gui::App& app) {
    weak.update(app, [](TextInput& self, TextInputContext& ecx) {
      // Must be set before the restart, which starts a blink loop only for a focused input.
      self.focused = true;
      restart_cursor_blink(self, ecx);
      ecx.emit(TextInputEvent::Focused);
    });
  });
  input.focus_out = ulvo_gui::on_focus_out(window, input.focus_handle, [weak](ulvo_gui::Window&, ulvo_gui::App& app) {
    weak.update(app, [](TextInput& self, TextInputContext& ecx) {
      self.focused = false;
      self.selecting = false;
      // Stops the blinking in whatever phase it is in; the restart on the next focus makes the
      // caret visible again.
      self.blink_task.reset();
      ecx.emit(TextInputEvent::Blurred);
      ecx.notify();
    });
  });
  return input;
}

ulvo_gui::Entity<TextInput> text_input_with_placeholder(std::string placeholder, ulvo_gui::Window& window,
                                                         ulvo_gui::App& app) {
  return app.new_entity<TextInput>([&](TextInputContext& cx) {
    return text_input_placeholder(text_input_new(window, cx), std::move(placeholder));
  });
}

TextInput text_input_placeholder(TextInput input, std::string placeholder) {
  input.placeholder = std::move(placeholder);
  return input;
}

TextInput text_input_accessible_label(TextInput input, std::string label) {
  input.accessible_label = std::move(label);
  return input;
}

TextInput text_input_rows(TextInput input, std::uint32_t min, std::uint32_t max) {
  // A `max` of 0 needs no test of its own: with `min` at least 1 it fails `min > max`.
  if (min < 1 || min > max) ulvo_base::fatal(fmt::format("text rows {}..={} are empty", min, max));
  input.rows = TextRows{min, max};
  return input;
}

// ---- Characters

std::string filter_input_chars(std::string_view text, const CharFilter& filter) {
  // The decoding below trusts each lead byte to be followed by the right number of continuation
  // bytes, so the text is made valid before the filter sees it.
  std::string valid = ulvo_base::is_valid_utf8(text) ? std::string(text) : ulvo_base::utf8_lossy(text);
  if (!filter) return valid;
  std::string kept;
  kept.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size();) {
    std::size_t next = at + 1;
    while (next < valid.size() && is_continuation(valid[next])) ++next;
    auto bytes = std::string_view(valid).substr(at, next - at);
    char32_t c = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() > 1) {
      // Strips the length marker from the lead byte: the mask is 1F for two bytes, 0F for three
      // and 07 for four. For "é" (C3 A9), C3 leaves 3, and shifting that by six and adding 29
      // gives E9.
      c &= 0x3F >> (bytes.size() - 1);
      for (std::size_t i = 1; i < bytes.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    if (filter(c)) kept.append(bytes);
    at = next;
  }
  return kept;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) count += is_continuation(byte) ? 0 : 1;
  return count;
}

std::size_t char_prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (is_continuation(text[at])) continue;
    // Stops at the lead byte of the first character beyond `count`. In "aéb" with a count of 2,
    // offsets 0 and 1 start the two counted characters, 2 is a continuation byte, and 3 is
    // returned.
    if (seen++ == count) return at;
  }
  return text.size();
}

std::string text_input_display_text(const TextInput& input) {
  if (!input.masked) return input.text;
  // The boundary list holds both ends of the text, so it has one entry more than there are
  // clusters. It must have at least one entry even for an empty text, or the subtraction would
  // wrap.
  std::size_t clusters = ulvo_gui::grapheme_boundaries(input.text).size() - 1;
  std::string bullets;
  bullets.reserve(clusters * kBullet.size());
  for (std::size_t i = 0; i < clusters; ++i) bullets.append(kBullet);
  return bullets;
}

// ---- Editing

void text_input_replace(TextInput& input, ByteRange range, std::string_view inserted, bool coalesce,
                        TextInputContext& cx) {
  if (input.disabled) return;
  expect_range(input.text, range);
  // Line breaks are settled before filtering, so in a single-line input the filter is asked about
  // a space, and in a multi-line one it must accept the line feed for new lines to work.
  std::string insert = filter_input_chars(apply_line_break_rule(inserted, input.multi_line()), input.char_filter);
  if (input.max_length) {
    // The replaced characters give their room back. With a limit of 5, replacing "ell" in "hello"
    // by "ABCD" keeps 2 characters and leaves room for 3, giving "hABCo". A text already over the
    // limit leaves no room instead of wrapping below zero.
    std::size_t kept = char_count(input.text) - char_count(std::string_view(input.text).substr(range.start, range.end - range.start));
    std::size_t room = *input.max_length > kept ? *input.max_length - kept : 0;
    insert.resize(char_prefix_bytes(insert, room));
  }
  // Returns before `compose_base` is taken, so an edit that does nothing also leaves a composition
  // as it was. A non-empty range goes on and is deleted even if the filter dropped the whole
  // insertion.
  if (insert.empty() && range.start == range.end) return;

  // Taking the base out ends the composition's claim on the undo point: the edit is recorded
  // against the text from before composing, not against its intermediate states.
  std::optional<TextSnapshot> base = std::exchange(input.compose_base, std::nullopt);
  TextSnapshot undo_point = base ? *base : input.snapshot();
  std::size_t caret;
  if (input.edit_transform) {
    // The transform must see text and range from the same state: during a composition both come
    // from the base. `current` is only a view, so `input.text` may be overwritten only after the
    // transform has returned.
    std::string_view current = base ? std::string_view(base->text) : std::string_view(input.text);
    ByteRange replaced = base ? base->selection : range;
    TransformedEdit edit = input.edit_transform(current, replaced, insert);
    expect_range(edit.text, {edit.caret, edit.caret});
    input.text = std::move(edit.text);
    caret = edit.caret;
  } else {
    input.text.replace(range.start, range.end - range.start, insert);
    caret = range.start + insert.size();
  }
  collapse_to(input, caret);

  // Only the text is compared, so replacing "a" by "a" adds no undo step and sends no event,
  // though the caret may still move.
  if (input.text != undo_point.text) {
    ulvo_gui::Instant now = cx.app().now();
    // A joined edit drops its undo point, because the one stored by the first edit already covers
    // it. Each keystroke renews the window: typing at 0, 800 and 1600 ms makes one step although
    // it spans more than 900 ms.
    if (coalesce && input.last_edit && now - *input.last_edit < kCoalesceWindow) {
      input.last_edit = now;
    } else {
      input.undo_stack.push_back(std::move(undo_point));
      // Clearing the time after any other edit makes the next typed character start a step of its
      // own.
      input.last_edit = coalesce ? std::optional(now) : std::nullopt;
    }
    input.redo_stack.clear();
    cx.emit(TextInputEvent::Changed);
  }
  restart_cursor_blink(input, cx);
}

void text_input_set_text(TextInput& input, std::string_view text, TextInputContext& cx) {
  std::string filtered = filter_input_chars(text, input.char_filter);
  if (input.max_length) filtered.resize(char_prefix_bytes(filtered, *input.max_length));
  std::size_t caret = filtered.size();
  if (input.edit_transform) {
    // The whole text is presented as replaced, and during a composition that is the text from
    // before it.
    std::string_view current = input.compose_base ? std::string_view(input.compose_base->text) : std::string_view(input.text);
    TransformedEdit edit = input.edit_transform(current, {0, current.size()}, filtered);
    expect_range(edit.text, {edit.caret, edit.caret});
    filtered = std::move(edit.text);
    caret = edit.caret;
  }
  input.text = std::move(filtered);
  collapse_to(input, caret);
  input.compose_base.reset();
  cx.emit(TextInputEvent::Changed);
  cx.notify();
}

namespace {

// Undo and redo: the newest state of `from` comes back, the current one goes onto `to`.
void step_history(TextInput& input, std::vector<TextSnapshot>& from, std::vector<TextSnapshot>& to,
                  TextInputContext& cx) {
  if (input.disabled) return;
  // During a composition the state to return to is the one before it began.
  TextSnapshot current = input.compose_base ? *input.compose_base : input.snapshot();
  // With nothing to return to, a running composition stays untouched too.
  if (from.empty()) return;
  TextSnapshot restored = std::move(from.back());
  from.pop_back();
  to.push_back(std::move(current));
  // Typing after an undo or redo must open a new step rather than join the one just left.
  input.last_edit.reset();
  input.text = std::move(restored.text);
  input.selection = restored.selection;
  input.selection_reversed = false;
  input.marked_range.reset();
  input.compose_base.reset();
  cx.emit(TextInputEvent::Changed);
  restart_cursor_blink(input, cx);
}

}  // namespace

// With "" and "a" on the undo stack and "ab" as the text, undo brings back "a" and puts "ab" on
// the redo stack; redo is the same step with the stacks exchanged.
void text_input_undo(TextInput& input, TextInputContext& cx) { step_history(input, input.undo_stack, input.redo_stack, cx); }

void text_input_redo(TextInput& input, TextInputContext& cx) { step_history(input, input.redo_stack, input.undo_stack, cx); }

void text_input_select_range(TextInput& input, std::size_t start, std::size_t end, TextInputContext& cx) {
  // Unlike an edit with a bad range, which stops the program, a bad selection leaves the current
  // one in place.
  if (end < start || !is_char_boundary(input.text, start) || !is_char_boundary(input.text, end)) {
    ulvo_base::log::error(kTarget, "text input: no selection {}..{} in {} bytes", start, end, input.text.size());
    return;
  }
  input.selection = {start, end};
  input.selection_reversed = false;
  restart_cursor_blink(input, cx);
}

void restart_cursor_blink(TextInput& input, TextInputContext& cx) {
  input.cursor_visible = true;
  // Raising the number first makes a tick still pending from the old loop recognise itself as
  // outdated. When unfocused or with reduced motion, `loop` stays empty and the caret is shown
  // steadily.
  std::uint64_t epoch = ++input.blink_epoch;
  std::optional<ulvo_gui::Task<void>> loop;
  if (input.focused && !theme_reduces_motion(cx.app()))
    loop.emplace(cx.spawn([epoch](ulvo_gui::WeakEntity<TextInput> self, ulvo_gui::AsyncApp async) {
      return blink_loop(std::move(self), async, epoch);
    }));
  // The loop it replaces stops here.
  input.blink_task = std::move(loop);
  cx.notify();
}

}  // namespace ulvo_components::forms::text
