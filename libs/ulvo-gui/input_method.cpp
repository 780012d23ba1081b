#include "libs/ulvo-gui/input_method.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>
#include <QWindow>

#include <algorithm>
#include <limits>

#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/input_method_qt.h"
#include "libs/ulvo-gui/qt_text.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {

namespace {

struct Step {
  std::size_t bytes;  // length of the character in UTF-8
  std::size_t units;  // its length in UTF-16
};

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character at `at`; a byte that does not start a well-formed sequence is one character of
// one unit, as the replacement character it is shown as.
Step step_at(std::string_view text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  std::size_t left = text.size() - at;
  auto cont = [&](std::size_t i) { return continuation(static_cast<unsigned char>(text[at + i])); };
  if (byte < 0x80) return {1, 1};
  if (byte >= 0xC2 && byte <= 0xDF && left >= 2 && cont(1)) return {2, 1};
  if (byte >= 0xE0 && byte <= 0xEF && left >= 3 && cont(1) && cont(2)) {
    auto second = static_cast<unsigned char>(text[at + 1]);
    bool overlong = byte == 0xE0 && second < 0xA0;
    bool surrogate = byte == 0xED && second >= 0xA0;
    if (!overlong && !surrogate) return {3, 1};
  }
  if (byte >= 0xF0 && byte <= 0xF4 && left >= 4 && cont(1) && cont(2) && cont(3)) {
    auto second = static_cast<unsigned char>(text[at + 1]);
    bool overlong = byte == 0xF0 && second < 0x90;
    bool too_high = byte == 0xF4 && second >= 0x90;
    if (!overlong && !too_high) return {4, 2};
  }
  return {1, 1};
}

// The input handler of a window, kept from one frame's paint to the end of the next frame.
struct InputHandlerSlot {
  // A handler with the area it was registered with: the last frame's, and the one being painted.
  struct Registration {
    std::shared_ptr<InputHandler> handler;
    std::optional<Bounds> area;
  };
  Registration current;
  Registration painting;
  // What the platform was last told, so that it hears of changes only.
  std::optional<Bounds> told_caret;
  bool told_enabled = false;
  Subscription frame_start;
  Subscription frame_end;
  bool hooked = false;
};

// Tells Qt's input method that the window started or stopped taking text, or that its caret
// moved, so that the candidate window follows the caret.
void tell_platform(Window& window, InputHandlerSlot& slot) {
  QWindow* qwindow = window.surface().platform_window();
  if (!qwindow || !qGuiApp || QGuiApplication::focusWindow() != qwindow) return;
  const auto& handler = slot.current.handler;
  bool enabled = handler != nullptr;
  std::optional<Bounds> caret;
  if (handler) {
    if (auto selection = handler->selected_text_range(window.app()))
      caret = handler->bounds_for_range({selection->head(), selection->head()}, window.app());
  }
  if (enabled != slot.told_enabled) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
  if (enabled && caret != slot.told_caret) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
  slot.told_enabled = enabled;
  slot.told_caret = caret;
}

InputHandlerSlot& slot_of(Window& window) {
  auto& slot = window.extension<InputHandlerSlot>();
  if (!slot.hooked) {
    slot.hooked = true;
    slot.frame_start = window.on_frame_start([&slot](Window&) { slot.painting = {}; });
    slot.frame_end = window.on_frame_end([&slot](Window& painted) {
      slot.current = std::move(slot.painting);
      tell_platform(painted, slot);
    });
  }
  return slot;
}

// How much text around the caret the input method sees: enough for its context, bounded so that
// a query on a large document stays cheap.
constexpr std::size_t surrounding_units = 1024;

Qt::InputMethodHints qt_hints(InputKind kind) {
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (kind.multi_line) hints |= Qt::ImhMultiLine;
  if (kind.hidden) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  return hints;
}

}  // namespace

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    Step step = step_at(text, at);
    at += step.bytes;
    units += step.units;
  }
  return units;
}

std::size_t utf16_to_byte_offset(std::string_view text, std::size_t units) {
  std::size_t at = 0, before = 0;
  while (at < text.size() && before < units) {
    Step step = step_at(text, at);
    at += step.bytes;
    before += step.units;
  }
  return at;
}

std::size_t byte_to_utf16_offset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t at = 0, units = 0;
  while (at < offset) {
    Step step = step_at(text, at);
    at += step.bytes;
    units += step.units;
  }
  return units;
}

ByteRange utf16_range_to_bytes(std::string_view text, Utf16Range range) {
  std::size_t start = utf16_to_byte_offset(text, range.start);
  std::size_t end = utf16_to_byte_offset(text, std::max(range.start, range.end));
  return {start, end};
}

Utf16Range bytes_to_utf16_range(std::string_view text, ByteRange range) {
  std::size_t start = byte_to_utf16_offset(text, range.start);
  return {start, std::max(start, byte_to_utf16_offset(text, range.end))};
}

void set_input_handler(Window& window, std::shared_ptr<InputHandler> handler, std::optional<Bounds> area) {
  slot_of(window).painting = {std::move(handler), area};
}

void set_input_handler(Window& window, const FocusHandle& focus, std::shared_ptr<InputHandler> handler,
                       std::optional<Bounds> area) {
  if (focus.is_focused(window)) set_input_handler(window, std::move(handler), area);
}

std::shared_ptr<InputHandler> input_handler(Window& window) { return slot_of(window).current.handler; }

std::optional<Bounds> input_handler_area(Window& window) { return slot_of(window).current.area; }

void show_character_palette(Window&) {}

void apply_input_method_event(InputHandler& handler, const QInputMethodEvent& event, App& app) {
  std::string commit = from_qt(event.commitString());
  std::string preedit = from_qt(event.preeditString());
  bool replaces = event.replacementLength() != 0 || event.replacementStart() != 0;
  bool composing = handler.marked_text_range(app).has_value();

  if (replaces) {
    // The replacement counts from the caret in the committed text: the shown composition goes
    // first, then the committed text around the caret is replaced.
    if (composing) handler.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt, app);
    auto selection = handler.selected_text_range(app);
    std::int64_t caret = selection ? static_cast<std::int64_t>(selection->head()) : 0;
    std::int64_t start = std::max<std::int64_t>(0, caret + event.replacementStart());
    std::int64_t end = std::max<std::int64_t>(start, start + event.replacementLength());
    handler.replace_text_in_range(Utf16Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end)},
                                  commit, app);
  } else if (!commit.empty()) {
    handler.replace_text_in_range(std::nullopt, commit, app);
  } else if (preedit.empty() && composing) {
    // Neither commit nor pre-edit: the composition was cancelled and its text goes.
    handler.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt, app);
  }

  // A Selection attribute (the caret moved within the committed text) has no counterpart among
  // the handler's operations; input methods send it only with surrounding-text editing, which
  // the replacement above covers.
  if (preedit.empty()) return;
  std::optional<Utf16Range> selected;
  for (const auto& attribute : event.attributes()) {
    if (attribute.type != QInputMethodEvent::Cursor) continue;
    auto at = static_cast<std::size_t>(std::clamp<qsizetype>(attribute.start, 0, event.preeditString().size()));
    selected = Utf16Range{at, at};
  }
  handler.replace_and_mark_text_in_range(std::nullopt, preedit, selected, app);
}

void answer_input_method_query(InputHandler* handler, std::optional<Bounds> area, QInputMethodQueryEvent& event,
                               App& app) {
  Qt::InputMethodQueries queries = event.queries();
  if (queries & Qt::ImEnabled) event.setValue(Qt::ImEnabled, handler != nullptr);
  if (!handler) return;
  if ((queries & Qt::ImInputItemClipRectangle) && area)
    event.setValue(Qt::ImInputItemClipRectangle,
                   QRectF(area->origin.x, area->origin.y, area->size.width, area->size.height));
  if (queries & Qt::ImHints) event.setValue(Qt::ImHints, static_cast<int>(qt_hints(handler->input_kind(app))));
  auto selection = handler->selected_text_range(app);
  if (!selection) return;
  std::size_t head = selection->head(), anchor = selection->anchor();

  auto rect_at = [&](std::size_t at) -> QRectF {
    auto bounds = handler->bounds_for_range({at, at}, app);
    if (!bounds) return {};
    return QRectF(bounds->origin.x, bounds->origin.y, bounds->size.width, bounds->size.height);
  };
  if (queries & Qt::ImCursorRectangle) event.setValue(Qt::ImCursorRectangle, rect_at(head));
  if (queries & Qt::ImAnchorRectangle) event.setValue(Qt::ImAnchorRectangle, rect_at(anchor));
  if (queries & Qt::ImAbsolutePosition) event.setValue(Qt::ImAbsolutePosition, static_cast<qlonglong>(head));

  constexpr Qt::InputMethodQueries text_queries = Qt::ImSurroundingText | Qt::ImCursorPosition |
                                                  Qt::ImAnchorPosition | Qt::ImCurrentSelection |
                                                  Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;
  if (!(queries & text_queries)) return;
  std::size_t low = std::min(head, anchor), high = std::max(head, anchor);
  Utf16Range around{low > surrounding_units ? low - surrounding_units : 0,
                    high > std::numeric_limits<std::size_t>::max() - surrounding_units
                        ? std::numeric_limits<std::size_t>::max()
                        : high + surrounding_units};
  auto read = handler->text_for_range(around, app);
  if (!read) return;
  QString text = to_qt(read->text);
  auto relative = [&](std::size_t at) {
    return static_cast<int>(std::clamp(at, read->range.start, read->range.end) - read->range.start);
  };
  int cursor = relative(head), anchor_at = relative(anchor);
  // The input method keeps the composition itself: the committed text around it is what it
  // asks for, with the caret where the composition starts.
  if (auto marked = handler->marked_text_range(app)) {
    int from = relative(marked->start), to = relative(marked->end);
    text.remove(from, to - from);
    cursor = anchor_at = from;
  }
  if (queries & Qt::ImSurroundingText) event.setValue(Qt::ImSurroundingText, text);
  if (queries & Qt::ImCursorPosition) event.setValue(Qt::ImCursorPosition, cursor);
  if (queries & Qt::ImAnchorPosition) event.setValue(Qt::ImAnchorPosition, anchor_at);
  if (queries & Qt::ImCurrentSelection)
    event.setValue(Qt::ImCurrentSelection, text.mid(std::min(cursor, anchor_at), std::abs(cursor - anchor_at)));
  if (queries & Qt::ImTextBeforeCursor) event.setValue(Qt::ImTextBeforeCursor, text.left(cursor));
  if (queries & Qt::ImTextAfterCursor) event.setValue(Qt::ImTextAfterCursor, text.mid(cursor));
}

bool handle_input_method_event(Window& window, QEvent* event) {
  if (event->type() == QEvent::InputMethodQuery) {
    auto handler = input_handler(window);
    answer_input_method_query(handler.get(), input_handler_area(window), *static_cast<QInputMethodQueryEvent*>(event),
                              window.app());
    event->accept();
    return true;
  }
  if (event->type() != QEvent::InputMethod) return false;
  if (auto handler = input_handler(window)) {
    // The handler's entities change in one update; what they notify redraws the window after it.
    HandlingInput input(window.app());
    window.app().update([&](App& app) {
      apply_input_method_event(*handler, *static_cast<QInputMethodEvent*>(event), app);
    });
  }
  event->accept();
  return true;
}

}  // namespace ulvo_gui
