/*
 * Turns a failure before the first window frame into one message that goes to the log, to standard
 * error and, unless the environment forbids it, to a zenity window, and then ends the process. The
 * panic hook and `mark_first_frame` share one atomic flag: while it is false a panic takes this
 * path, and once it is true the panic goes to the hook that was in place before.
 */
#include "libs/ulvo-platform/startup.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-platform/logging.h"

namespace ulvo_platform::startup {
namespace {

constexpr std::string_view kTarget = "ulvo_platform::startup";

std::atomic<bool>& first_frame_drawn() {
  static std::atomic<bool> drawn{false};
  return drawn;
}

// One write may take only part of the text, so the loop drops what went out and sends the rest. An
// interrupted call is repeated; another error, or no progress, ends it silently.
void write_to_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Blocks until zenity ends, so the process outlives its window.
void show_dialog(apps::App app, std::string_view message) {
  auto dialog = ulvo_base::spawn(failure_dialog_command(app, message));
  if (!dialog) return;  // no zenity: the message has reached standard error and the log already
  (void)dialog->wait();
}

}  // namespace

std::string startup_failure_message(apps::App app, std::string_view failure, std::string_view log_text) {
  return fmt::format("{0} 无法启动。\n{0} could not start.\n\n{1}\n\n日志 / Log: {2}", apps::display_name(app), failure,
                     log_text);
}

ulvo_base::Command failure_dialog_command(apps::App app, std::string_view message) {
  ulvo_base::Command command;
  command.program = "zenity";
  command.args = {"--error", "--no-markup", fmt::format("--title={}", apps::display_name(app)),
                  fmt::format("--text={}", message)};
  command.in = ulvo_base::Stdio::Null;
  command.out = ulvo_base::Stdio::Null;
  command.err = ulvo_base::Stdio::Null;
  return command;
}

void report_startup_failure(apps::App app, std::string_view failure) {
  ulvo_base::log::error(kTarget, "{} cannot start: {}", apps::display_name(app), failure);
  std::optional<std::filesystem::path> log_file = logging::log_path();
  std::string log_text = log_file ? log_file->string() : std::string("none, logging did not start");
  std::string message = startup_failure_message(app, failure, log_text);
  write_to_stderr(message + "\n");
  if (std::getenv("ULVO_NO_DIALOG") == nullptr) show_dialog(app, message);
  // Nothing is buffered (the log and standard error are written directly), and other threads may
  // still run: end at once rather than through static destructors.
  std::_Exit(1);
}

void install_panic_hook(apps::App app) {
  // Taken before the new hook is set, so that the closure can own it and pass later panics on; it
  // may be empty.
  ulvo_base::PanicHook before = ulvo_base::take_panic_hook();
  ulvo_base::set_panic_hook([app, before](const ulvo_base::PanicInfo& info) {
    // Relaxed order is enough, as the flag publishes no other data.
    if (first_frame_drawn().load(std::memory_order_relaxed)) {
      if (before) before(info);
      return;
    }
    report_startup_failure(app, fmt::format("the app panicked before its first frame: {}", info.description()));
  });
  ulvo_base::install_terminate_handler();
}

void mark_first_frame() { first_frame_drawn().store(true, std::memory_order_relaxed); }

}  // namespace ulvo_platform::startup
