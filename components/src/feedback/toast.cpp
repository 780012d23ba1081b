#include "components/src/feedback/toast.h"

#include <algorithm>
#include <utility>

#include "components/src/motion/timing.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_components::feedback::toast {

namespace {

constexpr std::string_view kTarget = "ulvo_components::feedback::toast";

using ulvo_gui::AsyncApp;
using ulvo_gui::Context;
using ulvo_gui::Instant;
using ulvo_gui::Task;
using ulvo_gui::WeakEntity;

// The entity is gone only when its window's root view went, taking the entries (and so this
// task) with it; the line stays for a toaster released by other means.
void log_toaster_gone(std::uint64_t id) {
  ulvo_base::log::error(kTarget, "toast {}: the toaster went first: {}", id, "entity released");
}

Task<void> auto_dismiss(WeakEntity<Toaster> toaster, AsyncApp cx, std::uint64_t id, Instant deadline) {
  co_await cx.foreground().timer_until(deadline);
  bool alive = toaster.update(cx.app(), [&](Toaster& t, Context<Toaster>& tcx) { dismiss_toast(t, id, tcx); });
  if (!alive) log_toaster_gone(id);
}

Task<void> remove_after_exit(WeakEntity<Toaster> toaster, AsyncApp cx, std::uint64_t id, Instant deadline) {
  co_await cx.foreground().timer_until(deadline);
  bool alive = toaster.update(cx.app(), [&](Toaster& t, Context<Toaster>& tcx) {
    std::erase_if(t.entries, [&](const ToastEntry& entry) { return entry.id == id; });
    // The pointer may still rest where the column was: the next toast must not start held.
    if (t.entries.empty()) t.held = false;
    tcx.notify();
  });
  if (!alive) log_toaster_gone(id);
}

// Timers wait for a deadline fixed now, not from whenever the spawned task first runs.
void start_timer(ToastEntry& entry, Context<Toaster>& cx) {
  if (!entry.toast.duration) return;
  Instant now = cx.app().now();
  entry.started = now;
  ++entry.generation;
  Instant deadline = now + entry.remaining;
  std::uint64_t id = entry.id;
  entry.task = cx.spawn([id, deadline](WeakEntity<Toaster> weak, AsyncApp async) {
    return auto_dismiss(std::move(weak), async, id, deadline);
  });
}

}  // namespace

std::string_view fmt_toast_kind(ToastKind kind) {
  switch (kind) {
    case ToastKind::Info: return "Info";
    case ToastKind::Success: return "Success";
    case ToastKind::Warning: return "Warning";
    case ToastKind::Danger: return "Danger";
  }
  return "Info";
}

std::string fmt_optional_kind(std::optional<ToastKind> kind) {
  if (!kind) return "None";
  return fmt::format("Some({})", fmt_toast_kind(*kind));
}

std::uint64_t push_toast(Toaster& toaster, Toast toast, Context<Toaster>& cx) {
  std::uint64_t id = toaster.next_id++;
  ulvo_base::log::info(kTarget, "toast {}: {}", id, fmt_optional_kind(toast.kind));
  ToastEntry entry;
  entry.remaining = toast.duration.value_or(ulvo_gui::Duration::zero());
  entry.message = std::make_shared<const std::string>(toast.message);
  entry.toast = std::move(toast);
  entry.id = id;
  if (!toaster.held) start_timer(entry, cx);
  toaster.entries.push_back(std::move(entry));

  // One push closes at most one toast: closing toasts do not count as open.
  std::size_t open = 0;
  std::optional<std::uint64_t> oldest_open;
  for (const auto& e : toaster.entries) {
    if (e.closing) continue;
    if (!oldest_open) oldest_open = e.id;
    ++open;
  }
  if (open > kMaxOpenToasts) dismiss_toast(toaster, *oldest_open, cx);
  cx.notify();
  return id;
}

void dismiss_toast(Toaster& toaster, std::uint64_t id, Context<Toaster>& cx) {
  auto found = std::find_if(toaster.entries.begin(), toaster.entries.end(),
                            [&](const ToastEntry& e) { return e.id == id && !e.closing; });
  if (found == toaster.entries.end()) {
    ulvo_base::log::debug(kTarget, "toast {}: already gone", id);
    return;
  }
  ulvo_base::log::info(kTarget, "toast {}: dismissed", id);
  found->closing = true;
  Instant deadline = cx.app().now() + motion::motion_duration(kToastExit, cx.app());
  // Replacing the task cancels a running auto-dismiss timer.
  found->task = cx.spawn([id, deadline](WeakEntity<Toaster> weak, AsyncApp async) {
    return remove_after_exit(std::move(weak), async, id, deadline);
  });
  cx.notify();
}

void set_held(Toaster& toaster, bool held, Context<Toaster>& cx) {
  if (toaster.held == held) return;
  toaster.held = held;
  ulvo_base::log::debug(kTarget, "toasts: {}", held ? "held" : "running");
  Instant now = cx.app().now();
  for (auto& entry : toaster.entries) {
    if (entry.closing) continue;
    if (held) {
      auto started = std::exchange(entry.started, std::nullopt);
      if (!started) continue;
      entry.remaining = std::max(entry.remaining - (now - *started), ulvo_gui::Duration::zero());
      entry.task = {};
    } else {
      start_timer(entry, cx);
    }
  }
  cx.notify();
}

}  // namespace ulvo_components::feedback::toast
