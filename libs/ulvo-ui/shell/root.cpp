/*
 * Makes the root entity of an application's window and draws it: the content, or the application's
 * name without any, along with the toasts and the command palette. `root_new` installs the menus,
 * sets up the toaster and follows the update notices; `render` then hangs the action listeners on
 * the outer element. Those listeners reach the root through a weak handle and lead to
 * `run_command`, `switch_app` or `toggle_palette`. A palette pick is checked first and then
 * dispatched as an action, so it meets the same listeners as a key. Refusals, failed launches and
 * update notices all end as toasts in the root's one toaster.
 */
#include "libs/ulvo-ui/shell/root.h"

#include <utility>

#include "components/src/feedback/viewport.h"
#include "components/src/navigation/kinds.h"
#include "components/src/primitives/layer.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/task.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/shell/app_menu.h"
#include "libs/ulvo-ui/shell/command_running.h"
#include "libs/ulvo-ui/updates.h"

namespace ulvo_ui::shell::root {

namespace {

using ulvo_components::feedback::toast::Toast;
using ulvo_gui::div;

// The listener of the `apps` action A: it opens `target`.
template <class A>
ulvo_gui::Div on_open_app(ulvo_gui::Div element, App target, ulvo_gui::WeakEntity<Root> self) {
  // The root is captured weakly, so an element's listener does not keep it alive.
  return std::move(element).on_action<A>([target, self](const A&, ulvo_gui::Window&, ulvo_gui::App& app) {
    self.update(app, [target](Root&, ulvo_gui::Context<Root>& cx) { switch_app(target, cx); });
  });
}

// The listener of the `office` action A: it runs the file command `id`.
template <class A>
ulvo_gui::Div on_file_command(ulvo_gui::Div element, std::string_view id, ulvo_gui::WeakEntity<Root> self) {
  // `id` is captured as a view, so its characters must outlive the listener; `render` passes
  // string literals.
  return std::move(element).on_action<A>([id, self](const A&, ulvo_gui::Window&, ulvo_gui::App& app) {
    self.update(app, [id](Root& root, ulvo_gui::Context<Root>& cx) { run_command(root, id, cx); });
  });
}

// Looks through the commands the root was made with; whether a command is refused at the moment
// plays no part.
bool offers(const Root& root, std::string_view id) {
  for (const commands::FileCommand* command : root.commands)
    if (command->id == id) return true;
  return false;
}

// The palette over the window: the root's commands as its File group, its recent commands first.
ulvo_gui::AnyElement command_palette(const Root& root, ulvo_gui::WeakEntity<Root> self, ulvo_gui::App& app) {
  using ulvo_components::navigation::palette::kinds::CommandPalette;
  using ulvo_components::navigation::palette::kinds::PaletteCommand;
  std::vector<PaletteCommand> rows;
  for (auto& entry : i18n::command_palette_entries(app, root.commands))
    rows.push_back(PaletteCommand{entry.id, entry.title, entry.key});
  // The palette is drawn for as long as `palette_open` is set, so dismissing it has to come back
  // here and clear the flag.
  auto close = [self](ulvo_gui::Window&, ulvo_gui::App& app) {
    self.update(app, [](Root& root, ulvo_gui::Context<Root>& cx) { close_palette(root, cx); });
  };
  auto pick = [self](const std::string& id, ulvo_gui::Window& window, ulvo_gui::App& app) {
    pick_palette_command(self, id, window, app);
  };
  return ulvo_components::primitives::layer::raise_layer(
      "palette", CommandPalette("command-palette", close)
                     .id("command-palette")
                     .group(i18n::tr(app, "palette.group.file"), std::move(rows))
                     .recent(root.recent)
                     .on_pick(pick));
}

// The parameters are taken by value because the coroutine outlives the call that starts it; they
// stay in its frame across the wait.
ulvo_gui::Task<> launch_and_report(App target, ulvo_gui::WeakEntity<Root> root, ulvo_gui::AsyncApp cx) {
  // The launch runs on the background executor, so the window goes on working while the program
  // starts.
  auto job = [target] { return ulvo_platform::apps::launch_app(target, {}); };
  ulvo_base::Status started = co_await cx.background().spawn(job);
  if (started.ok()) co_return;
  std::string name(ulvo_platform::apps::display_name(target));
  std::string error = started.error().text();
  // Logged before the root is checked, so the failure is on record even if the window has gone in
  // the meantime. A launch that succeeds reports nothing.
  ulvo_base::log::error(kLogTarget, "apps: {} did not open: {}", name, ulvo_base::readable_counted(error));
  // The window may have closed during the wait, and then there is nowhere to show a toast.
  if (!root.alive()) co_return;
  std::string message = i18n::tr(cx.app(), "menu.app.switch_failed", {{"app", name}, {"error", ulvo_base::readable(error)}});
  push_root_toast(root, std::move(message), ToastKind::Danger, cx.app());
}

// The update entity's notices become toasts of this window, and a failure note left by the last
// installer is shown once, after the update that makes the root.
void follow_update_notices(const ulvo_gui::Entity<Root>& root, const ulvo_gui::Entity<updates::Updates>& offer,
                           ulvo_gui::App& app) {
  // The toast for the note is posted for later, so it gets a weak handle and does not hold the
  // root until then.
  auto weak = root.downgrade();
  root.update(app, [&](Root&, ulvo_gui::Context<Root>& cx) {
    cx.subscribe<updates::UpdateNotice>(offer, [](Root& state, ulvo_gui::Entity<updates::Updates>, const updates::UpdateNotice& notice,
                           ulvo_gui::Context<Root>& rcx) { show_update_notice(state, notice, rcx); })
        .detach();
  });
  std::optional<std::string> note;
  offer.update(app, [&](updates::Updates& state, ulvo_gui::Context<updates::Updates>&) {
    // Taking the note out clears it in the shared entity, so a root made later does not show it
    // again.
    note = std::exchange(state.failure_note, std::nullopt);
  });
  if (!note) return;
  // The note is a file's contents: its start is what a toast can show.
  std::string message = i18n::tr(app, "updates.failed", {{"error", ulvo_base::readable(*note)}});
  // The message is moved into the task, which is mutable so that it can move it on into the toast.
  app.foreground().post([weak, message = std::move(message), &app]() mutable {
    push_root_toast(weak, std::move(message), ToastKind::Danger, app);
  });
}

}  // namespace

void show_update_notice(Root& root, const updates::UpdateNotice& notice, ulvo_gui::Context<Root>& cx) {
  std::string message;
  // The kind starts as a failure's and turns to success only in the branch for a notice without a
  // failure.
  ToastKind kind = ToastKind::Danger;
  if (notice.failure) {
    message = i18n::tr(cx.app(), "updates.failed", {{"error", ulvo_base::readable(*notice.failure)}});
  } else {
    std::string name(ulvo_platform::apps::display_name(root.app));
    message = i18n::tr(cx.app(), "updates.latest", {{"app", name}, {"version", std::string(updates::kVersion)}});
    kind = ToastKind::Success;
  }
  Toast toast{kToastDuration, std::move(message), std::nullopt, std::nullopt, nullptr, kind};
  // The root is already being updated here, so the toast goes straight to its toaster;
  // `push_root_toast` would begin a second update of the same root.
  root.toaster.update(cx.app(), [&](Toaster& toaster, ulvo_gui::Context<Toaster>& tcx) {
    ulvo_components::feedback::toast::push_toast(toaster, std::move(toast), tcx);
  });
}

ulvo_gui::Entity<Root> root_new(App running, ulvo_gui::AnyView content, bool has_document,
                                std::vector<const commands::FileCommand*> commands, std::vector<ulvo_gui::Menu> own,
                                ulvo_gui::Window& window, ulvo_gui::App& app) {
  // The menus are built first because they read `commands`, which is moved into the root below.
  app.set_menus(app_menus(running, commands, has_document, std::move(own), app));
  ulvo_gui::FocusHandle focus;
  // Only a window without a document has its focus set here; with one, the focus is left as it is.
  if (!has_document) focus.focus(window);
  auto toaster = app.new_entity<Toaster>(Toaster{});
  // The initialisers are positional, so they must follow the order in which `Root` declares its
  // members.
  auto root = app.new_entity<Root>(Root{running, std::move(content), has_document, std::move(commands),
                                        std::move(focus), std::move(toaster), false, {}, std::nullopt});
  // Without an update entity the root is complete as it is and simply gets no notices.
  if (auto offer = updates::updates_entity(app)) follow_update_notices(root, offer, app);
  return root;
}

ulvo_gui::Entity<Root> tree_root(App running, ulvo_gui::AnyView content, std::vector<ulvo_gui::Menu> own,
                                 ulvo_gui::Window& window, ulvo_gui::App& app) {
  // Only these two commands are offered, so `offers` finds no "file.save" and `render` leaves out
  // the listeners for saving, exporting and printing.
  std::vector<const commands::FileCommand*> offered{commands::find_file_command("file.new"),
                                                    commands::find_file_command("file.open")};
  return root_new(running, std::move(content), false, std::move(offered), std::move(own), window, app);
}

// For callers outside the root's update, since it begins one itself. The callbacks capture by
// reference and move the message and the action on, so each toast takes its own.
void push_root_toast(const ulvo_gui::WeakEntity<Root>& root, std::string message, ToastKind kind, ulvo_gui::App& app,
                     std::optional<ulvo_components::feedback::toast::ToastAction> action) {
  root.update(app, [&](Root& state, ulvo_gui::Context<Root>& cx) {
    Toast toast{kToastDuration, std::move(message), std::nullopt, std::move(action), nullptr, kind};
    state.toaster.update(cx.app(), [&](Toaster& toaster, ulvo_gui::Context<Toaster>& tcx) {
      ulvo_components::feedback::toast::push_toast(toaster, std::move(toast), tcx);
    });
  });
}

void toggle_palette(Root& root, ulvo_gui::Window& window, ulvo_gui::Context<Root>& cx) {
  // Opening only sets the flag and asks for a redraw; `render` builds the palette from it.
  if (!root.palette_open) {
    root.palette_open = true;
    cx.notify();
    return;
  }
  // The open palette closes on its own Escape, which runs its dismiss callback.
  window.on_next_frame([](ulvo_gui::Window& window, ulvo_gui::App&) {
    auto escape = ulvo_gui::Keystroke::parse("escape");
    ulvo_gui::WindowInput::key_down(window, ulvo_gui::KeyDownEvent{*escape, "", false});
    // The release follows the press, so the made-up keystroke is complete.
    ulvo_gui::WindowInput::key_up(window, ulvo_gui::KeyUpEvent{*escape});
  });
}

void close_palette(Root& root, ulvo_gui::Context<Root>& cx) {
  root.palette_open = false;
  cx.notify();
}

void pick_palette_command(const ulvo_gui::WeakEntity<Root>& root, std::string_view id, ulvo_gui::Window& window,
                          ulvo_gui::App& app) {
  // Starts as true so that nothing is dispatched unless the check has run and let the command
  // through.
  bool blocked = true;
  root.update(app, [&](Root& state, ulvo_gui::Context<Root>& cx) { blocked = command_blocked(state, id, cx); });
  if (blocked) return;
  // Dispatched like its key, outside the root's update: the content may handle it first, else
  // the root's own listener runs it.
  commands::dispatch_file_command(id, window, app);
}

void switch_app(App target, ulvo_gui::Context<Root>& cx) {
  // A weak handle lets the window close while the launch is still under way.
  auto root = cx.weak_entity();
  // Nobody waits for this task, so it is detached and `launch_and_report` deals with a failure
  // itself.
  cx.app().spawn([target, root](ulvo_gui::AsyncApp async) { return launch_and_report(target, root, async); }).detach();
}

ulvo_gui::AnyElement Root::render(ulvo_gui::Window& window, ulvo_gui::Context<Root>& cx) {
  // One weak handle is copied into each listener below and into the palette's callbacks.
  auto self = cx.weak_entity();
  const auto& theme = cx.app().global<ulvo_components::theme::Theme>();
  // The toasts and the palette lie outside the content's shell: they take the window's font here.
  auto element = div().id("office-root").size_full().key_context("office").font_family(theme.ui_font).text_color(
      theme.palette.fg);
  // Bubble phase only: content that handles one of these itself keeps it from the root.
  element = on_file_command<office::New>(std::move(element), "file.new", self);
  // New and open are listened for in each window, whatever it offers; `run_command` still refuses
  // them when they are blocked.
  element = on_file_command<office::Open>(std::move(element), "file.open", self);
  // "file.save" stands for the whole group: a root that offers it also listens for save as, export
  // and print, and one that does not leaves all four actions alone.
  if (offers(*this, "file.save")) {
    element = on_file_command<office::Save>(std::move(element), "file.save", self);
    element = on_file_command<office::SaveAs>(std::move(element), "file.save_as", self);
    element = on_file_command<office::Export>(std::move(element), "file.export", self);
    element = on_file_command<office::Print>(std::move(element), "file.print", self);
  }
  // One listener for each action `open_app_action` can give. An application added there needs a
  // line here too, or its menu item finds no listener on the root.
  element = on_open_app<apps::OpenUlvoDoc>(std::move(element), App::UlvoDoc, self);
  element = on_open_app<apps::OpenUlvoTable>(std::move(element), App::UlvoTable, self);
  element = on_open_app<apps::OpenUlvoShow>(std::move(element), App::UlvoShow, self);
  element = on_open_app<apps::OpenUlvoPdf>(std::move(element), App::UlvoPDF, self);
  element = on_open_app<apps::OpenUlvoMail>(std::move(element), App::UlvoMail, self);
  element = on_open_app<apps::OpenUlvoTree>(std::move(element), App::UlvoTree, self);
  element = on_open_app<apps::OpenUlvoMark>(std::move(element), App::UlvoMark, self);
  element = on_open_app<apps::OpenUlvoAgent>(std::move(element), App::UlvoAgent, self);
  element = std::move(element).on_action<office::ToggleCommandPalette>(
      [self](const office::ToggleCommandPalette&, ulvo_gui::Window& window, ulvo_gui::App& app) {
        // Captures the window by reference, which holds because the update runs within this call.
        self.update(app, [&](Root& root, ulvo_gui::Context<Root>& cx) { toggle_palette(root, window, cx); });
      });

  if (content) {
    element = std::move(element).child(content.render(window, cx.app()));
  } else {
    // The name stands in for the content and tracks the root's focus handle, the one `root_new`
    // focuses when there is no document.
    element = std::move(element).child(div()
                                           .id("office-root-name")
                                           .track_focus(focus)
                                           .size_full()
                                           .flex()
                                           .items_center()
                                           .justify_center()
                                           .bg(theme.palette.bg)
                                           .text_color(theme.palette.fg_muted)
                                           .child(std::string(ulvo_platform::apps::display_name(app))));
  }
  using ulvo_components::feedback::viewport::ToastViewport;
  // Added with or without content, so a window that shows just its name still reports refusals and
  // failures.
  element = std::move(element).child(
      ulvo_components::primitives::layer::raise_layer("toasts", ToastViewport("toast-viewport", toaster)));
  // Built anew on each frame while open, so its rows and recent commands follow the root's current
  // state.
  if (palette_open) element = std::move(element).child(command_palette(*this, self, cx.app()));
  return element;
}

}  // namespace ulvo_ui::shell::root
