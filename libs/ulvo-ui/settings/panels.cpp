#include "libs/ulvo-ui/settings/panels.h"

#include <cmath>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-ui/settings.h"

namespace ulvo_ui::settings::panels {

namespace platform = ulvo_platform::settings;
using Json = nlohmann::ordered_json;

namespace {

ulvo_base::Error unreadable(std::string detail) {
  return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, fmt::format("settings: panels {}", detail));
}

Json width_json(const std::optional<float>& width) {
  return width ? Json(static_cast<double>(*width)) : Json(nullptr);
}

struct StoredWidths {
  std::optional<float> left, right;
};

ulvo_base::Result<StoredWidths> read_widths(const std::filesystem::path& file) {
  auto settings = platform::load_settings(file);
  if (!settings) return settings.error();
  auto stored = settings->find("panels");
  if (stored == settings->end() || stored->is_null()) return StoredWidths{};
  if (!stored->is_object()) return unreadable(fmt::format("cannot be {}", stored->dump()));
  auto left = read_panel_width(*stored, "left");
  if (!left) return left.error();
  auto right = read_panel_width(*stored, "right");
  if (!right) return right.error();
  return StoredWidths{*left, *right};
}

// On the UI thread once a write ended: failures reach the settings window.
void finish_panels_save(std::uint64_t revision, const ulvo_base::Status& saved, ulvo_gui::App& app) {
  if (!saved) {
    ulvo_base::log::error(kLogTarget, "settings: panel widths not saved: {}", saved.error().chain());
    set_setting_status("panels", saved.error().chain(), app);
    return;
  }
  app.update_default_global<Panels>([&](Panels& panels, ulvo_gui::App&) { panels.saved_revision = revision; });
  set_setting_status("panels", std::nullopt, app);
}

ulvo_gui::Task<void> save_panels_later(std::uint64_t revision, ulvo_gui::AsyncApp cx) {
  co_await cx.foreground().timer(kSaveDelay);
  auto job = panels_save_job(cx.app());
  if (!job || cx.app().default_global<Panels>().revision != revision) co_return;
  auto save = [job = std::move(*job)] { return platform::save_setting(job.first, "panels", job.second); };
  ulvo_base::Status saved = co_await cx.background().spawn(save);
  finish_panels_save(revision, saved, cx.app());
}

}  // namespace

ulvo_base::Result<std::optional<float>> read_panel_width(const Json& panels, std::string_view name) {
  auto member = panels.find(name);
  if (member == panels.end() || member->is_null()) return std::optional<float>();
  if (member->is_number()) {
    const double width = member->get<double>();
    if (std::isfinite(width) && width > 0) return std::optional<float>(static_cast<float>(width));
  }
  return unreadable(fmt::format("{} cannot be {}", name, member->dump()));
}

void init_panels(ulvo_platform::apps::App app_id, ulvo_gui::App& app) {
  Panels panels;
  auto file = platform::app_settings_file(app_id);
  auto widths = file ? read_widths(*file) : ulvo_base::Result<StoredWidths>(file.error());
  if (file) panels.settings_file = *file;
  if (widths) {
    panels.left = widths->left;
    panels.right = widths->right;
  } else {
    const std::string text = widths.error().chain();
    ulvo_base::log::error(kLogTarget, "settings: panel widths unreadable: {}", text);
    app.update_global<Current>([&](Current& current, ulvo_gui::App&) { current.app_unreadable["panels"] = text; });
  }
  app.set_global(std::move(panels));
  app.on_quit([](ulvo_gui::App& cx) { save_panels_at_quit(cx); }).detach();
}

void set_panel_width(bool left, float width, ulvo_gui::App& app) {
  std::uint64_t revision = 0;
  app.update_default_global<Panels>([&](Panels& panels, ulvo_gui::App&) {
    (left ? panels.left : panels.right) = width;
    revision = ++panels.revision;
  });
  app.spawn([revision](ulvo_gui::AsyncApp cx) { return save_panels_later(revision, cx); }).detach();
}

std::optional<std::pair<std::filesystem::path, Json>> panels_save_job(ulvo_gui::App& app) {
  const Panels& panels = app.default_global<Panels>();
  if (!panels.settings_file || panels.revision == panels.saved_revision) return std::nullopt;
  Json value = Json::object();
  value["left"] = width_json(panels.left);
  value["right"] = width_json(panels.right);
  return std::pair{*panels.settings_file, std::move(value)};
}

void save_panels_at_quit(ulvo_gui::App& app) {
  auto job = panels_save_job(app);
  if (!job) return;
  const std::uint64_t revision = app.default_global<Panels>().revision;
  finish_panels_save(revision, platform::save_setting(job->first, "panels", job->second), app);
}

}  // namespace ulvo_ui::settings::panels
