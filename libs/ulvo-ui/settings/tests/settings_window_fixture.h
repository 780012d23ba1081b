#pragma once
// The settings tests' window: a fresh home and data folder (the suite shell's fixture), the
// library and the suite's texts ready, and a `SettingsView` for the Git client built on the first
// frame as the whole root of a 720 × 520 window.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/settings/window.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"

namespace ulvo_ui::settings::testing {

class SettingsWindowFixture : protected ulvo_ui::testing::ShellFixture {
 protected:
  using ViewHandle = ulvo_gui::Entity<window::SettingsView>;

  // Builds the window; `current` is what the settings model holds when it opens.
  void open(const Current& current = {}, window::App app = window::App::UlvoTree) {
    w = std::make_unique<ulvo_components::testing::WidgetWindow>(
        [this, app](ulvo_gui::Window& win, ulvo_gui::App& cx) {
          if (!view) view = window::new_settings_view(app, win, cx);
          return ulvo_gui::AnyElement(ulvo_gui::view(view));
        },
        ulvo_gui::Size{window::kWindowWidth, window::kWindowHeight},
        [current](ulvo_gui::App& cx) { ShellFixture::install_globals(cx, current); });
    settle();
  }

  ulvo_gui::App& app() { return w->app(); }
  const window::SettingsView& state() { return view.read(app()); }
  void show_page(const std::string& page) {
    view.update(app(), [&](window::SettingsView& v, window::ViewContext& cx) { window::switch_settings_page(v, page, cx); });
    settle();
  }
  // Runs foreground and background work (background saves, git runs) until nothing is left.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      w->harness.run_until_idle();
      w->harness.advance_ms(50);
    }
    w->harness.run_until_idle();
  }
  bool drawn(ulvo_gui::ElementId id) { return w->harness.bounds(id).has_value(); }

  std::filesystem::path app_folder() const { return dir / "data" / "UlvoOffice" / "ulvo-tree"; }
  std::filesystem::path app_file() const { return app_folder() / "settings.json"; }
  // A stand-in `git` that answers `--version` with `version`.
  std::string fake_git(const std::string& version) {
    auto path = dir / "bin" / ("git-" + version);
    ulvo_test::write_file(path, "#!/bin/sh\necho 'git version " + version + "'\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  std::unique_ptr<ulvo_components::testing::WidgetWindow> w;
  ViewHandle view;
};

}  // namespace ulvo_ui::settings::testing
