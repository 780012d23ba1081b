#pragma once
// The suite's settings window: one per application, opened by `office::OpenSettings` (a second
// open brings it forward). Its root view `SettingsView` shows the page list (General, Git for the
// Git client, Documents for the document applications, Storage, Diagnostics) beside the current
// page, under the banners of unreadable or unsaved settings. Choices save at once, the two text
// fields when submitted or left; failures show as banners in this window.
//
//   install_settings_listener(App::UlvoTree, app);   // at start-up; ctrl-, then opens the window

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/forms/text.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/settings/diagnostics.h"
#include "libs/ulvo-ui/settings/storage.h"

namespace ulvo_gui {
class Window;
}

namespace ulvo_ui::settings::window {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings::window";

using ulvo_components::forms::text::TextInput;
using ulvo_platform::apps::App;
using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;

inline constexpr float kWindowWidth = 720.0f;
inline constexpr float kWindowHeight = 520.0f;

// The settings window last opened; it may have closed since.
struct SettingsWindow {
  ulvo_gui::WindowId window = 0;
};

struct SettingsView {
  App app = App::UlvoTree;
  std::string page = "general";
  ulvo_gui::FocusHandle focus;
  ulvo_gui::Entity<TextInput> author_input;
  std::string last_saved_author;  // the author known to be in the suite settings
  Counter author_saves = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<ulvo_gui::Entity<TextInput>> git_input;  // the Git client only
  std::optional<std::string> git_error;
  // The Git program known to be in the settings file; none when it could not be read.
  std::optional<std::string> last_saved_git;
  Counter git_saves = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The window asked to close while its Git program was being checked: it closes once the check
  // took the program.
  std::optional<ulvo_gui::WindowId> close_when_saved;
  storage::StorageList storage;
  storage::StorageLimits limits;
  std::optional<std::string> clear_error;
  std::optional<storage::StorageKind> ask;  // the store the question asks about
  diagnostics::DiagnosticsList diagnostics_items;
  std::optional<diagnostics::ExportStatus> export_status;
  bool keep_personal = false;  // redaction turned off
  std::vector<ulvo_gui::Subscription> subscriptions;

  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<SettingsView>& cx);
};

using ViewContext = ulvo_gui::Context<SettingsView>;

// The listener of `office::OpenSettings` for `app`, kept for the life of the application.
void install_settings_listener(App app, ulvo_gui::App& cx);
// Brings the open settings window forward, or opens a fresh one on the general page.
void open_settings_window(App app, ulvo_gui::App& cx);
// The window's view, built inside the new window: fields filled from the settings, listeners set.
ulvo_gui::Entity<SettingsView> new_settings_view(App app, ulvo_gui::Window& window, ulvo_gui::App& cx);

// The layout's page handler: the storage and diagnostics pages are read each time they are picked.
void switch_settings_page(SettingsView& view, std::string page, ViewContext& cx);

// The author field was submitted or left: saves a changed text.
void author_changed(SettingsView& view, ViewContext& cx);
// `Current` changed: an unedited author field takes another application's new author.
void follow_shared_author(SettingsView& view, ViewContext& cx);
// The Git program field was submitted or left: checks and saves a changed path.
void git_path_changed(SettingsView& view, ViewContext& cx);
// The user closes the window: at once, unless a Git program typed and not handed in is to be
// checked first; it closes when that program is saved, and stays with the reason when not.
void ask_to_close(SettingsView& view, ulvo_gui::Window& window, ViewContext& cx);

// The stored Git program ("" when none is set); an error for an unreadable file or a non-text value.
ulvo_base::Result<std::string> read_git_setting();
// Checks the program (unless `path` is empty), then saves it unless a later edit took a ticket.
ulvo_base::Result<bool> save_git_setting(const std::string& path, Counter saves, std::uint64_t ticket);
void apply_git_result(SettingsView& view, const std::string& path, std::uint64_t ticket, ulvo_base::Result<bool> result,
                      ViewContext& cx);

}  // namespace ulvo_ui::settings::window
