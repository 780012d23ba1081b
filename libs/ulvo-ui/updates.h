#pragma once
// The offer of a newer release of the running application: checks at launch and on request,
// the banner in the window header (window chrome's `UpdateBanner`), the verified download into
// the app folder's "updates/", and at quit, only after the user chose to restart, the program's
// own installer mode started detached. Only an installation inside a ".app" folder that no
// package manager owns gets an `Updates` entity at all.
//
//   if (auto [installer, code] = run_update_installer(App::UlvoTree, args); installer) return code;
//   init_updates(App::UlvoTree, app);   // after the locale
//   check_for_updates(app);              // office::CheckForUpdates

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/update.h"

namespace ulvo_ui::updates {

inline constexpr std::string_view kLogTarget = "ulvo_ui::updates";
inline constexpr std::string_view kVersion = "0.1.8";
inline constexpr std::string_view kInstallerFlag = "--ulvo-install-update";

using ulvo_platform::apps::App;
using ulvo_platform::update::UpdateOffer;

struct UpdatePhase {
  enum class Tag { Offered, Fetching, Fetched };
  Tag tag = Tag::Offered;
  float fraction = 0;              // Fetching
  std::filesystem::path package;   // Fetched: the verified package

  // "Offered", "Fetching(0.5)" or "Fetched(\"/path\")".
  std::string debug() const;
};

// What a check the user asked for, or a failed download, tells the window: no failure means
// nothing newer was found.
struct UpdateNotice {
  std::optional<std::string> failure;
};

struct Updates {
  std::filesystem::path running_app;  // the ".app" folder around the executable: the install target
  std::optional<UpdateOffer> offer;
  UpdatePhase phase;
  std::optional<std::filesystem::path> install_package;  // chosen by the restart, taken at quit
  std::optional<std::string> failure_note;               // the last installer's failure, shown once
  bool dismissed = false;
  App app;

  // The banner, or nothing without an offer or once dismissed.
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<Updates>& cx);
};

// The global that finds the entity; absent when this installation gets no updates.
struct UpdatesHandle {
  ulvo_gui::WeakEntity<Updates> entity;
};

// The live entity, or an empty handle.
ulvo_gui::Entity<Updates> updates_entity(ulvo_gui::App& app);

void init_updates(App app, ulvo_gui::App& cx);
// The listener of office::CheckForUpdates: a check asked for by the user.
void check_for_updates(ulvo_gui::App& cx);

void start_check(Updates& updates, bool manual, ulvo_gui::Context<Updates>& cx);
void take_check_result(Updates& updates, ulvo_base::Result<std::optional<UpdateOffer>> result, bool manual,
                       ulvo_gui::Context<Updates>& cx);
// The banner's three handlers.
void start_download(Updates& updates, ulvo_gui::Context<Updates>& cx);
void restart_to_install(Updates& updates, ulvo_gui::Context<Updates>& cx);
void dismiss_banner(Updates& updates, ulvo_gui::Context<Updates>& cx);
void take_download_result(Updates& updates, const UpdateOffer& downloaded,
                          ulvo_base::Result<std::filesystem::path> result, ulvo_gui::Context<Updates>& cx);

// At quit: starts the installer mode for the package the user chose, if any.
void install_update_at_quit(Updates& updates);
ulvo_gui::Subscription register_updates_quit_hook(ulvo_gui::App& cx, ulvo_gui::WeakEntity<Updates> updates);

// Whether the arguments (after the program's name) ask for the installer mode, and if so the
// exit code it ended with; nothing has happened otherwise.
std::pair<bool, int> run_update_installer(App app, std::span<const std::string> arguments);

// Writes "updates/failed.txt" in the app folder with the error's message.
ulvo_base::Status write_update_failure(const ulvo_base::Error& error, const std::filesystem::path& app_folder);

}  // namespace ulvo_ui::updates
