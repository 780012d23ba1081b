#pragma once
// Shared by the suite shell's tests: a fresh home and data folder with no `ULVO_*` overrides, and
// a desktop without a session bus whose `gsettings` (a stand-in first on PATH) answers the colour
// scheme from the place of dconf's database, which `scheme` replaces as dconf does, and
// animations as enabled; each colour-scheme answer is counted in `gsettings-runs`.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/settings.h"
#include "libs/ulvo-ui/theme.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_ui::testing {

// Runs `app` (a test app or a window harness) until `done` holds, `step_ms` of its clock at a
// time: a folder watcher's events arrive on a thread of their own.
template <class RunApp, class F>
bool settle_until(RunApp& app, int step_ms, F done) {
  for (int i = 0; i < 200; ++i) {
    app.run_until_idle();
    app.advance_ms(step_ms);
    app.run_until_idle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ShellFixture {
 public:
  ShellFixture() {
    ulvo_test::write_file(dir / "bin" / "gsettings",
                          "#!/bin/sh\n"
                          "case \"$*\" in\n"
                          "  *color-scheme*) echo run >> \"$(dirname \"$0\")/../gsettings-runs\"\n"
                          "                  cat \"$XDG_CONFIG_HOME/dconf/user\" ;;\n"
                          "  *enable-animations*) echo true ;;\n"
                          "  *) exit 2 ;;\n"
                          "esac\n");
    ::chmod((dir / "bin" / "gsettings").c_str(), 0755);
    env.set("XDG_CONFIG_HOME", (dir / "config").string());
    std::filesystem::create_directories(dir / "config" / "dconf");
    scheme("default");
    const char* path = std::getenv("PATH");
    env.set("PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    env.set("XDG_RUNTIME_DIR", dir.path().string());
    env.set("HOME", (dir / "home").string());
    env.set("XDG_DATA_HOME", (dir / "data").string());
    for (const char* name : {"ULVO_LOCALE", "ULVO_APPEARANCE", "ULVO_OMARCHY_SYNC", "ULVO_OMARCHY_DIR",
                             "ULVO_REDUCE_MOTION", "ULVO_SMOKE", "ULVO_STALLS", "LC_ALL", "LC_MESSAGES"}) {
      env.unset(name);
    }
    env.set("LANG", "C");
  }

  // The desktop's colour scheme: "default", "prefer-dark" or "prefer-light", written beside the
  // database and renamed over it.
  void scheme(const std::string& value) {
    const std::filesystem::path folder = dir / "config" / "dconf";
    ulvo_test::write_file(folder / "user.new", "'" + value + "'\n");
    std::filesystem::rename(folder / "user.new", folder / "user");
  }
  // How many times gsettings was asked for the colour scheme.
  std::size_t gsettings_runs() const {
    std::error_code missing;
    if (!std::filesystem::exists(dir / "gsettings-runs", missing)) return 0;
    const std::string runs = ulvo_test::read_file(dir / "gsettings-runs");
    return static_cast<std::size_t>(std::count(runs.begin(), runs.end(), '\n'));
  }
  std::filesystem::path suite_file() const { return dir / "data" / "UlvoOffice" / "settings.json"; }

  // The globals start-up installs before the main window: theme, settings, appearance inputs, texts.
  static void install_globals(ulvo_gui::App& app, const settings::Current& current = {}) {
    ulvo_components::theme::theme_init(app);
    app.set_global(current);
    app.set_global(theme::ThemeSettings{current.settings.omarchy_sync, current.settings.appearance});
    app.set_global(theme::OmarchyState{});
    i18n::install_catalogs("en-US", app);
  }

  ulvo_test::TempDir dir;
  ulvo_test::ScopedEnv env;
};

}  // namespace ulvo_ui::testing
