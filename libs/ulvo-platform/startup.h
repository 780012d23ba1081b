#pragma once
// The start-up guard: any failure before the first window frame is logged, printed, shown in a
// message dialog naming the log file, and ends the process with status 1.

#include <string>
#include <string_view>

#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_platform::startup {

// Logs "{app} cannot start: {failure}", writes the bilingual message to standard error, shows it
// in a dialog unless `ULVO_NO_DIALOG` is set (to anything), and exits with status 1.
[[noreturn]] void report_startup_failure(apps::App app, std::string_view failure);

// Puts the start-up hook in front of the panic hook in place: until `mark_first_frame`, a panic
// (or an exception reaching std::terminate) is reported as a start-up failure.
void install_panic_hook(apps::App app);
void mark_first_frame();

// The message of a start-up failure; `log_text` is the log path or "none, logging did not start".
std::string startup_failure_message(apps::App app, std::string_view failure, std::string_view log_text);
// The dialog that shows it: zenity with the message as plain text, never as markup.
ulvo_base::Command failure_dialog_command(apps::App app, std::string_view message);

}  // namespace ulvo_platform::startup
