#pragma once
// The diagnostics page of the settings window: what a report would hold (the app's log and its
// crash reports), and exporting the report through the desktop's save prompt, with paths and the
// user's names removed unless the user turned that off.
//
//   refresh_diagnostics_page(view, cx);   // each time the page is picked
//   export_diagnostics(self, app);        // the "settings-export" button

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/src/feedback/toast.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/diagnostics.h"

namespace ulvo_ui::settings::window {
struct SettingsView;
}

namespace ulvo_ui::settings::diagnostics {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings::diagnostics";

using ulvo_platform::apps::App;
using ulvo_platform::diagnostics::ReportFile;

struct DiagnosticsLoading {};
struct DiagnosticsFailed {
  std::string error;
};
using DiagnosticsList = std::variant<DiagnosticsLoading, std::vector<ReportFile>, DiagnosticsFailed>;

struct ExportStatus {
  ulvo_components::feedback::toast::ToastKind tone = ulvo_components::feedback::toast::ToastKind::Success;
  std::string text;
};

// "This app's log · 2 KB", "Crash report crash-1.txt · 0 KB".
std::string diagnostics_part_label(const ReportFile& part, const ulvo_gui::App& app);
// One row of the list "settings-parts": ("settings-part", index) holding the label.
ulvo_gui::AnyElement diagnostics_part_row(std::string label, std::size_t index);

// Builds the report (scrubbed of the user's names and paths when `redact`) and writes it to
// `target`, replacing what is there. Nothing is written when the report cannot be built. Blocks.
ulvo_base::Status write_diagnostics_export(App app, const std::vector<ReportFile>& parts,
                                           const std::filesystem::path& target, bool redact);

// Reads the items again in the background; the old list stays until the new one arrives.
void refresh_diagnostics_page(window::SettingsView& view, ulvo_gui::Context<window::SettingsView>& cx);

// Asks where to save, then exports there; the outcome becomes the view's export status.
void export_diagnostics(const ulvo_gui::Entity<window::SettingsView>& self, ulvo_gui::App& app);

// The page's section while `page` is "diagnostics".
ulvo_gui::AnyElement diagnostics_section(const window::SettingsView& view,
                                         const ulvo_gui::Entity<window::SettingsView>& self, const ulvo_gui::App& app);

}  // namespace ulvo_ui::settings::diagnostics
