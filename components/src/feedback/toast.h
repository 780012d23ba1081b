#pragma once
// The toasts of one window: a `Toaster` entity that hands out ids, keeps at most four toasts
// open, runs each toast's auto-dismiss timer (paused while the pointer rests on the toasts) and
// dismisses in two steps, closing first and removed once the exit animation has had its time.
// Drawing is the toast viewport's; everything else is decided here.
//
//   toaster.update(app, [&](Toaster& t, Context<Toaster>& cx) {
//     push_toast(t, Toast{.duration = std::chrono::seconds(5), .message = "Pushed"}, cx);
//   });

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/scheduler.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_gui {
class Window;
}

namespace ulvo_components::feedback::toast {

// A callback of a toast's buttons (and of the messages that share the toast's tones), shared so
// that every button handler built from it calls the same closure.
using Callback = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;

template <class F>
Callback callback(F fn) {
  return std::make_shared<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(fn));
}

// The tone of a toast, an alert, a banner or an alert dialog.
enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Danger = 3 };

// "Info", "Success", "Warning" or "Danger".
std::string_view fmt_toast_kind(ToastKind kind);
// How a log line writes an optional kind: "None", or "Some(Warning)".
std::string fmt_optional_kind(std::optional<ToastKind> kind);

struct ToastAction {
  std::string label;
  Callback on_press;
};

// What a caller hands to `push_toast`.
struct Toast {
  // Auto-dismiss delay; none keeps the toast until it is dismissed.
  std::optional<ulvo_gui::Duration> duration;
  std::string message;
  std::optional<std::string> detail;
  std::optional<ToastAction> action;
  // Shows an "Undo" button with a countdown bar.
  Callback undo;
  std::optional<ToastKind> kind;
};

// One toast on screen, open or closing.
struct ToastEntry {
  // Left before auto-dismiss (zero for a toast without duration).
  ulvo_gui::Duration remaining{};
  Toast toast;
  // The message as the card shows it: one string for every frame the toast is shown, so that a
  // long message is neither copied nor hashed again frame after frame.
  std::shared_ptr<const std::string> message;
  // When the running auto-dismiss timer started; none while no timer runs.
  std::optional<ulvo_gui::Instant> started;
  // The auto-dismiss timer, or after dismissal the removal; dropping it cancels it.
  ulvo_gui::Task<void> task;
  std::uint64_t id = 0;
  // Raised by every timer start: the viewport keys its countdown animation with it.
  std::uint64_t generation = 0;
  // Dismissed; kept listed until the removal so that it can animate out.
  bool closing = false;
};

struct Toaster {
  std::vector<ToastEntry> entries;  // in push order, oldest first
  std::uint64_t next_id = 0;
  // The pointer rests on the toasts: timers are paused.
  bool held = false;
};

inline constexpr std::size_t kMaxOpenToasts = 4;
inline constexpr std::chrono::milliseconds kToastExit{200};

// Adds a toast, starts its timer unless held, dismisses the oldest open toast when more than
// four are open; answers the new toast's id.
std::uint64_t push_toast(Toaster& toaster, Toast toast, ulvo_gui::Context<Toaster>& cx);
// Starts closing the open toast `id`; it is removed after the exit time.
void dismiss_toast(Toaster& toaster, std::uint64_t id, ulvo_gui::Context<Toaster>& cx);
// Pauses (true) or resumes (false) every auto-dismiss timer.
void set_held(Toaster& toaster, bool held, ulvo_gui::Context<Toaster>& cx);

}  // namespace ulvo_components::feedback::toast
