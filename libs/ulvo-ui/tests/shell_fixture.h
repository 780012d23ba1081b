#pragma once
// Shared by the suite shell's tests: a fresh home and data folder with no `ULVO_*` overrides, and
// a desktop without a session bus whose `gsettings` (a stand-in first on PATH) answers the colour
// scheme from a file and animations as enabled.

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/settings.h"
#include "libs/ulvo-ui/theme.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_ui::testing {

class ShellFixture {
 public:
  ShellFixture() {
    ulvo_test::write_file(dir / "bin" / "gsettings",
                          "#!/bin/sh\n"
                          "case \"$*\" in\n"
                          "  *color-scheme*) cat \"$(dirname \"$0\")/../scheme\" ;;\n"
                          "  *enable-animations*) echo true ;;\n"
                          "  *) exit 2 ;;\n"
                          "esac\n");
    ::chmod((dir / "bin" / "gsettings").c_str(), 0755);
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

  // The desktop's colour scheme: "default", "prefer-dark" or "prefer-light".
  void scheme(const std::string& value) { ulvo_test::write_file(dir / "scheme", "'" + value + "'\n"); }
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
