/*
 * Gates and records file commands on a window's root. `run_command` asks `command_blocked` first,
 * so a refused command changes the last command but not the recent ones; both notify the root's
 * context after their change.
 */
#include "libs/ulvo-ui/shell/command_running.h"

#include <algorithm>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/commands.h"

namespace ulvo_ui::shell::root {

void run_command(Root& root, std::string_view id, ulvo_gui::Context<Root>& cx) {
  if (command_blocked(root, id, cx)) return;
  ulvo_base::log::info(kLogTarget, "command: {} ran in {}", id, ulvo_platform::apps::display_name(root.app));
  root.last_command = std::string(id);
  // Erasing before inserting moves a repeated id to the front instead of listing it twice: running
  // "file.new" with {file.open, file.new} gives {file.new, file.open}.
  std::erase(root.recent, id);
  root.recent.insert(root.recent.begin(), std::string(id));
  if (root.recent.size() > kRecentCommands) root.recent.resize(kRecentCommands);
  cx.notify();
}

bool command_blocked(Root& root, std::string_view id, ulvo_gui::Context<Root>& cx) {
  auto reason = commands::command_block_reason(id, root.has_document, cx.app());
  if (!reason) return false;
  ulvo_base::log::info(kLogTarget, "command: {} blocked: {}", id, *reason);
  // A refusal is remembered too, as the id followed by "blocked".
  root.last_command = fmt::format("{} blocked", id);
  ulvo_components::feedback::toast::Toast toast{kToastDuration, *reason, std::nullopt, std::nullopt, nullptr,
                                                ToastKind::Warning};
  root.toaster.update(cx.app(), [&](Toaster& toaster, ulvo_gui::Context<Toaster>& tcx) {
    ulvo_components::feedback::toast::push_toast(toaster, std::move(toast), tcx);
  });
  cx.notify();
  return true;
}

}  // namespace ulvo_ui::shell::root
