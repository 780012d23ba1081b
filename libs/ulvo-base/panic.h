#pragma once
// Fatal programming errors. `fatal` runs the installed panic hooks and aborts; an exception that
// escapes to std::terminate takes the same path, so every crash is described the same way.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace ulvo_base {

struct PanicInfo {
  std::string message;  // may be empty
  std::string location;  // "file:line:column"

  // "panicked at {location}:" and, when there is a message, a line feed and the message.
  std::string description() const;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The hook in place now (the default one writes the description to standard error).
PanicHook take_panic_hook();
void set_panic_hook(PanicHook hook);

// Runs the hook in place, then aborts.
[[noreturn]] void panic(const PanicInfo& info);
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

// Routes exceptions that reach std::terminate through the panic hooks.
void install_terminate_handler();

}  // namespace ulvo_base
