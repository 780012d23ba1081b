#pragma once
// The root view of a suite application's main window: it places the application's content
// view, owns the window's toasts, shows the command palette on demand, answers the suite's file
// commands and the actions that open the sibling applications, and installs the application's
// menus when it is made. Its element carries the key context
// "office", so the suite's keys reach it from anywhere in the window.
//
//   auto root = tree_root(App::UlvoTree, AnyView(ruvo), {repository_menu(app)}, window, app);
//   push_root_toast(root.downgrade(), "Pushed", ToastKind::Info, app);

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/feedback/toast.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/menu.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/updates.h"

namespace ulvo_ui::shell::root {

inline constexpr std::string_view kLogTarget = "ulvo_ui::shell::root";
// Every toast of the root stays this long.
inline constexpr std::chrono::seconds kToastDuration{5};

using ulvo_components::feedback::toast::ToastKind;
using ulvo_components::feedback::toast::Toaster;
using ulvo_platform::apps::App;

struct Root {
  App app;
  ulvo_gui::AnyView content;  // empty: the root shows the application's name
  bool has_document = false;
  std::vector<const commands::FileCommand*> commands;  // offered, in order
  ulvo_gui::FocusHandle focus;
  ulvo_gui::Entity<Toaster> toaster;
  bool palette_open = false;
  std::vector<std::string> recent;  // command ids, newest first
  std::optional<std::string> last_command;

  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<Root>& cx);
};

// Makes the root of a window: installs the menus `app_menus` builds from the commands and `own`,
// focuses the root's own handle when no document is open, and gives it an empty toaster.
ulvo_gui::Entity<Root> root_new(App running, ulvo_gui::AnyView content, bool has_document,
                                std::vector<const commands::FileCommand*> commands, std::vector<ulvo_gui::Menu> own,
                                ulvo_gui::Window& window, ulvo_gui::App& app);

// The Git client's root: its content view, no document, the commands "file.new" and
// "file.open", and its own menus.
ulvo_gui::Entity<Root> tree_root(App running, ulvo_gui::AnyView content, std::vector<ulvo_gui::Menu> own,
                                 ulvo_gui::Window& window, ulvo_gui::App& app);

// Shows `message` as a toast of the root's window, with a button when `action` is given; nothing
// when the root is gone.
void push_root_toast(const ulvo_gui::WeakEntity<Root>& root, std::string message, ToastKind kind, ulvo_gui::App& app,
                     std::optional<ulvo_components::feedback::toast::ToastAction> action = std::nullopt);

// The listener of `office::ToggleCommandPalette`: opens the palette, or has the open one close on
// the Escape sent on the next frame.
void toggle_palette(Root& root, ulvo_gui::Window& window, ulvo_gui::Context<Root>& cx);
// The palette's dismiss callback.
void close_palette(Root& root, ulvo_gui::Context<Root>& cx);
// The palette's pick: a command that is not refused is dispatched in the window as its key would.
void pick_palette_command(const ulvo_gui::WeakEntity<Root>& root, std::string_view id, ulvo_gui::Window& window,
                          ulvo_gui::App& app);

// The handler of the update entity's notices: "updates.latest" (kind 1) or "updates.failed"
// (kind 3) as a toast of the root's window.
void show_update_notice(Root& root, const updates::UpdateNotice& notice, ulvo_gui::Context<Root>& cx);

// Starts the sibling application `target` in the background; a failure is logged and, while the
// root lives, shown as a toast.
void switch_app(App target, ulvo_gui::Context<Root>& cx);

}  // namespace ulvo_ui::shell::root
