/*
 * Describes a fatal error through one process-wide hook, then aborts. The hook sits in a slot
 * guarded by a mutex; both fatal and the terminate handler end in panic, which reads that slot.
 */
#include "libs/ulvo-base/panic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include <fmt/format.h>

namespace ulvo_base {
namespace {

void default_hook(const PanicInfo& info) {
  std::string text = info.description();
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

PanicHook& hook_slot() {
  static PanicHook hook = default_hook;
  return hook;
}

// Kept per thread, so a panic on another thread still runs the hook.
thread_local bool panicking = false;

}  // namespace

std::string PanicInfo::description() const {
  if (message.empty()) return fmt::format("panicked at {}:", location);
  return fmt::format("panicked at {}:\n{}", location, message);
}

PanicHook take_panic_hook() {
  std::lock_guard lock(hook_mutex());
  PanicHook hook = std::move(hook_slot());
  // A moved-from std::function has no specified content, so the default goes back under the same
  // lock.
  hook_slot() = default_hook;
  return hook;
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = std::move(hook);
}

void panic(const PanicInfo& info) {
  // A panic inside a hook must not recurse into the hooks again.
  if (!panicking) {
    panicking = true;
    // The hook is copied and called after the lock is released, so it may itself take or set hooks
    // without deadlock.
    PanicHook hook;
    {
      std::lock_guard lock(hook_mutex());
      hook = hook_slot();
    }
    if (hook) hook(info);
  }
  std::abort();
}

void fatal(std::string_view message, std::source_location where) {
  panic(PanicInfo{std::string(message),
                  fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column())});
}

void install_terminate_handler() {
  std::set_terminate([] {
    std::string message = "terminate called without an active exception";
    if (auto current = std::current_exception()) {
      try {
        // Rethrowing gives the handlers below the exception's type and text.
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        message = error.what();
      } catch (...) {
        message = "an exception of unknown type";
      }
    }
    panic(PanicInfo{message, "<unknown>:0:0"});
  });
}

}  // namespace ulvo_base
