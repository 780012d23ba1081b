/*
 * Lists the files a diagnostics report would contain and writes that report to a path the user
 * picks. The list is read in the background and stored in the view as one of three states:
 * loading, a list of files, or a failure text. The section is drawn from that state, and the
 * export can start only once a list is there. An export copies the list and the redaction choice,
 * waits for the save prompt, writes on the background executor and then puts the outcome in the
 * view for the next redraw. Tasks hold the view weakly, so a closed window does not have to wait
 * for them.
 */
#include "libs/ulvo-ui/settings/diagnostics.h"

#include <fmt/format.h>

#include <fstream>

#include "components/src/buttons/button.h"
#include "components/src/feedback/messages.h"
#include "components/src/forms/switch.h"
#include "components/src/settings/section.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/user_folders.h"
#include "libs/ulvo-platform/storage.h"
#include "libs/ulvo-platform/user.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/settings/storage.h"
#include "libs/ulvo-ui/settings/window.h"

namespace ulvo_ui::settings::diagnostics {

namespace {

using ulvo_components::buttons::button::Button;
using ulvo_components::feedback::messages::Banner;
using ulvo_components::feedback::toast::ToastKind;
using ulvo_components::forms::switch_::Switch;
using ulvo_components::settings::section::SettingsRow;
using ulvo_components::settings::section::SettingsSection;
using window::SettingsView;
using ViewContext = ulvo_gui::Context<SettingsView>;

// Runs the file listing off the UI thread, then returns to the view through its weak handle. If
// the view is gone by then, the result is simply dropped.
ulvo_gui::Task<void> finish_read(App app, ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp cx) {
  auto job = [app] { return ulvo_platform::diagnostics::diagnostics_files(app); };
  ulvo_base::Result<std::vector<ReportFile>> read = co_await cx.background().spawn(job);
  weak.update(cx.app(), [&](SettingsView& view, ViewContext& context) {
    if (read) {
      // Assigning replaces the whole variant, so a good read also clears an earlier failure text,
      // and a failed read removes the earlier list.
      view.diagnostics_items = std::move(*read);
    } else {
      view.diagnostics_items = DiagnosticsFailed{read.error().chain()};
    }
    context.notify();
  });
}

// Works on the list and the redaction choice as they were at the click. A refresh or a flip of the
// switch while the save prompt is open does not change this export.
ulvo_gui::Task<void> run_export(App app, std::vector<ReportFile> parts, bool redact,
                                ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp cx) {
  std::string folder = ulvo_gui::user_folder(ulvo_gui::UserFolder::Documents).value_or("");
  std::string name = fmt::format("{}-diagnostics.txt", ulvo_platform::apps::display_name(app));
  ulvo_gui::Task<ulvo_gui::NewPathAnswer> prompt = ulvo_gui::prompt_for_new_path(cx.app(), std::move(folder), std::move(name));
  ulvo_gui::NewPathAnswer answer = co_await std::move(prompt);
  // The answer has two layers: an outer error when the prompt itself failed, and an empty inner
  // value when the user cancelled. Both return before the view is touched, so an earlier export
  // status stays on the page.
  if (!answer) {
    ulvo_base::log::error(kLogTarget, "settings: the save panel failed: {}", answer.error().chain());
    co_return;
  }
  if (!*answer) {
    ulvo_base::log::info(kLogTarget, "settings: diagnostics export cancelled");
    co_return;
  }
  const std::string target = **answer;
  // `target` is copied into the job because the success text below still shows it; the parts are
  // not needed again and can be moved.
  auto job = [app, parts = std::move(parts), target, redact] { return write_diagnostics_export(app, parts, target, redact); };
  ulvo_base::Status written = co_await cx.background().spawn(job);
  ulvo_gui::App& ui = cx.app();
  // The write has finished by now, whether or not the window is still open; only showing the
  // outcome depends on the view.
  weak.update(ui, [&](SettingsView& view, ViewContext& context) {
    if (written) {
      ulvo_base::log::info(kLogTarget, "settings: diagnostics exported, redacted {}", redact ? "true" : "false");
      view.export_status = ExportStatus{ToastKind::Success, i18n::tr(ui, "settings.diagnostics.saved", {{"path", target}})};
    } else {
      view.export_status =
          ExportStatus{ToastKind::Danger, i18n::tr(ui, "settings.diagnostics.failed", {{"error", written.error().chain()}})};
    }
    context.notify();
  });
}

// Draws one of three states. While loading, neither branch applies and the list stays empty; an
// empty result, by contrast, gets a line of its own saying there is nothing.
ulvo_gui::AnyElement parts_list(const DiagnosticsList& items, const ulvo_gui::App& app) {
  auto list = ulvo_gui::div().id("settings-parts").flex().flex_col().gap(ulvo_gui::rems(0.25f));
  if (const auto* failed = std::get_if<DiagnosticsFailed>(&items)) {
    list = std::move(list).child(i18n::tr(app, "settings.diagnostics.failed", {{"error", failed->error}}));
  } else if (const auto* parts = std::get_if<std::vector<ReportFile>>(&items)) {
    if (parts->empty()) list = std::move(list).child(i18n::tr(app, "settings.diagnostics.none"));
    for (std::size_t i = 0; i < parts->size(); ++i)
      list = std::move(list).child(diagnostics_part_row(diagnostics_part_label((*parts)[i], app), i));
  }
  return ulvo_gui::into_any(std::move(list));
}

}  // namespace

std::string diagnostics_part_label(const ReportFile& part, const ulvo_gui::App& app) {
  const std::string file = part.path.filename().string();
  // Only the log's fixed file name is recognised. Whatever else is in the list is labelled as a
  // crash report with its file name, so a new kind of report file would need its own case here.
  const std::string name = file == ulvo_platform::storage::storage_file_name(ulvo_platform::storage::StorageKind::Log)
                               ? i18n::tr(app, "settings.diagnostics.log")
                               : i18n::tr(app, "settings.diagnostics.crash", {{"name", file}});
  // The size comes from the part's `max_bytes`; the file itself is not looked at here.
  const std::string size = fmt::format("{} KB", storage::kilobytes_up(part.max_bytes));
  return i18n::tr(app, "settings.diagnostics.size", {{"name", name}, {"size", size}});
}

ulvo_gui::AnyElement diagnostics_part_row(std::string label, std::size_t index) {
  return ulvo_gui::into_any(
      ulvo_gui::div().id(ulvo_gui::ElementId("settings-part", static_cast<std::int64_t>(index))).child(std::move(label)));
}

ulvo_base::Status write_diagnostics_export(App app, const std::vector<ReportFile>& parts,
                                           const std::filesystem::path& target, bool redact) {
  // Left empty when redaction is off, which is how the report builder is told to leave the text as
  // it is.
  std::optional<std::vector<std::string>> names;
  if (redact) {
    auto found = ulvo_platform::user::user_names();
    // Without the names the report could not be redacted as asked, so the export fails here and
    // does not fall back to an unredacted one.
    if (!found) return found.error();
    names = std::move(*found);
  }
  auto report = ulvo_platform::diagnostics::diagnostics_report(app, parts, names);
  if (!report) return report.error();
  // Opening truncates an existing file, so this comes after the steps that build the report: a
  // failure there leaves the old file untouched.
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (out) out.write(report->data(), static_cast<std::streamsize>(report->size()));
  // Closed by hand because buffered bytes may only reach the disk now. The destructor would close
  // the file too, but a failure there would go unnoticed, while here it sets the stream's fail
  // state for the check below.
  if (out) out.close();
  if (!out) return ulvo_base::Error::from_errno(errno, fmt::format("cannot write {}", target.string()));
  return {};
}

// The app is copied out because the task outlives this call and must not keep a reference to the
// view.
void refresh_diagnostics_page(SettingsView& view, ViewContext& cx) {
  const App app = view.app;
  cx.spawn([app](ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp async) {
      return finish_read(app, std::move(weak), async);
    }).detach();
}

void export_diagnostics(const ulvo_gui::Entity<SettingsView>& self, ulvo_gui::App& app) {
  const SettingsView& view = self.read(app);
  const auto* parts = std::get_if<std::vector<ReportFile>>(&view.diagnostics_items);
  // Covers the loading and failed states. An empty list passes here, and it is the button in
  // `diagnostics_section` that is unavailable for it.
  if (!parts) return;
  const App app_id = view.app;
  const bool redact = !view.keep_personal;
  // The handle is downgraded so that an open save prompt does not keep the view of a closed window
  // alive.
  app.spawn([app_id, parts = *parts, redact, weak = self.downgrade()](ulvo_gui::AsyncApp cx) {
       return run_export(app_id, parts, redact, weak, cx);
     }).detach();
}

// Builds the rows afresh from the view's state on each call. The handlers capture the entity
// handle, not `view`, because they run later, when that reference may no longer be valid.
ulvo_gui::AnyElement diagnostics_section(const SettingsView& view, const ulvo_gui::Entity<SettingsView>& self,
                                         const ulvo_gui::App& app) {
  const auto* parts = std::get_if<std::vector<ReportFile>>(&view.diagnostics_items);
  std::vector<ulvo_gui::AnyElement> rows;
  rows.push_back(ulvo_gui::into_any(
      SettingsRow(i18n::tr(app, "settings.diagnostics.included"), std::nullopt, parts_list(view.diagnostics_items, app))));
  // The switch shows the opposite of the stored flag: on means `keep_personal` is false. The
  // handler turns it round again, so both places must change together.
  auto redact = Switch("settings-redact", !view.keep_personal)
                    .name(i18n::tr(app, "settings.diagnostics.redact"))
                    .on_change([self](bool on, ulvo_gui::Window&, ulvo_gui::App& cx) {
                      self.update(cx, [on](SettingsView& v, ViewContext& context) {
                        v.keep_personal = !on;
                        context.notify();
                      });
                    });
  rows.push_back(
      ulvo_gui::into_any(SettingsRow(i18n::tr(app, "settings.diagnostics.redact"), std::nullopt, ulvo_gui::into_any(std::move(redact)))));
  auto button = Button("settings-export", i18n::tr(app, "settings.diagnostics.export"))
                    .unavailable(!parts || parts->empty())
                    .on_click([self](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& cx) {
                      export_diagnostics(self, cx);
                    });
  rows.push_back(ulvo_gui::into_any(
      SettingsRow(i18n::tr(app, "settings.diagnostics.export"), std::nullopt, ulvo_gui::into_any(std::move(button)))));
  // The banner stays until another export replaces the status, since drawing does not clear it.
  if (view.export_status) {
    rows.push_back(ulvo_gui::into_any(Banner("settings-export-status", view.export_status->tone, view.export_status->text)));
  }
  return ulvo_gui::into_any(SettingsSection(std::move(rows), i18n::tr(app, "settings.diagnostics"), std::nullopt));
}

}  // namespace ulvo_ui::settings::diagnostics
