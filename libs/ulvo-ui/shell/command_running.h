#pragma once
// Running a suite file command in a window's root: refused with a toast when the application
// cannot do it now, otherwise logged, remembered as the last command and put first in the
// window's recent commands, which the command palette lists first. What the command does is up to
// the application's own listeners of its action.
//
//   run_command(root, "file.open", cx);        // from the root's listener of office::Open
//   if (!command_blocked(root, id, cx)) commands::dispatch_file_command(id, window, app);

#include <cstddef>
#include <string_view>

#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_ui::shell::root {

// The recent commands a window remembers.
inline constexpr std::size_t kRecentCommands = 5;

void run_command(Root& root, std::string_view id, ulvo_gui::Context<Root>& cx);

// True when the command is refused now, after telling the user why.
bool command_blocked(Root& root, std::string_view id, ulvo_gui::Context<Root>& cx);

}  // namespace ulvo_ui::shell::root
