#include "libs/ulvo-gui/appearance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_gui {
namespace {

TEST(AppearanceTest, ColourSchemesOfGsettingsAndThePortal) {
  EXPECT_EQ(parse_gsettings_color_scheme("'prefer-dark'\n"), WindowAppearance::Dark);
  EXPECT_EQ(parse_gsettings_color_scheme("'prefer-light'\n"), WindowAppearance::Light);
  EXPECT_EQ(parse_gsettings_color_scheme("'default'\n"), WindowAppearance::Light);
  // Output without a recognised value is no answer at all, which differs from 'default', an answer
  // that means Light.
  EXPECT_EQ(parse_gsettings_color_scheme("No such key \"color-scheme\"\n"), std::nullopt);
  EXPECT_EQ(parse_gsettings_color_scheme(""), std::nullopt);
  EXPECT_EQ(portal_color_scheme(1), WindowAppearance::Dark);
  EXPECT_EQ(portal_color_scheme(2), WindowAppearance::Light);
  // In the desktop portal's setting 0 stands for no preference; it maps to Light, as 'default'
  // does for gsettings.
  EXPECT_EQ(portal_color_scheme(0), WindowAppearance::Light);
  EXPECT_TRUE(is_dark(WindowAppearance::VibrantDark));
  EXPECT_FALSE(is_dark(WindowAppearance::VibrantLight));
}

struct Blank {
  AnyElement render(Window&, Context<Blank>&) { return into_any(div()); }
};

// A desktop without a session bus whose gsettings (a stand-in first on PATH) answers from a file.
struct GsettingsDesktop {
  ulvo_test::TempDir dir;
  ulvo_test::ScopedEnv env;

  // The script body is given by each test; it can find its own directory through $0 and leave
  // files there for the test to read.
  explicit GsettingsDesktop(const std::string& script_body) {
    ulvo_test::write_file(dir / "gsettings", "#!/bin/sh\n" + script_body);
    ::chmod((dir / "gsettings").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // The old PATH is kept behind the directory because the scripts still need tools such as cat
    // and dirname.
    env.set("PATH", dir.path().string() + ":" + (path ? path : "/usr/bin:/bin"));
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    // Unsetting the bus address is not enough, since D-Bus clients may also look for a bus socket
    // in the runtime directory; this one holds none.
    env.set("XDG_RUNTIME_DIR", dir.path().string());
  }
  // Writes the value in single quotes with a newline, the form in which gsettings prints a string:
  // prefer-dark becomes 'prefer-dark'.
  void scheme(const std::string& value) { ulvo_test::write_file(dir / "scheme", "'" + value + "'\n"); }
};

// Stands in for the shell's file follower: the test says when the file changed.
struct StandInFollower {
  std::filesystem::path followed;
  std::function<Task<>(AsyncApp)> changed;
  bool dropped = false;

  static AppearanceSources sources(const std::shared_ptr<StandInFollower>& follower, std::filesystem::path file) {
    AppearanceSources sources;
    sources.portal = false;
    sources.settings_file = std::move(file);
    sources.follow_file = [follower](const std::filesystem::path& followed, std::function<Task<>(AsyncApp)> changed) {
      follower->followed = followed;
      follower->changed = std::move(changed);
      // The subscription's cancel action sets the flag, so a test can tell whether the app still
      // follows the file.
      return ulvo_base::Result<Subscription>(Subscription([follower] { follower->dropped = true; }));
    };
    return sources;
  }
  // Runs the stored callback as a task of the app. It needs follow_file to have been called first,
  // as calling an empty std::function throws, and the follower must live until the task has run.
  void change(App& app) {
    app.spawn([this](AsyncApp cx) { return changed(cx); }).detach();
  }
};

// gsettings is asked once, and again only after the file it reads changed: however long the
// window stands, nothing else starts it.
TEST(AppearanceTest, GsettingsIsAskedOnceAndAgainOnlyAfterItsFileChanged) {
  // Any other arguments end the script with status 2 before it logs a run, so the count covers
  // just the expected query. Each accepted query appends one line, and runs() counts the newlines.
  GsettingsDesktop desktop("[ \"$*\" = 'get org.gnome.desktop.interface color-scheme' ] || exit 2\n"
                           "echo run >> \"$(dirname \"$0\")/runs\"\n"
                           "cat \"$(dirname \"$0\")/scheme\"\n");
  const auto runs = [&] {
    const std::string text = ulvo_test::read_file(desktop.dir / "runs");
    return std::count(text.begin(), text.end(), '\n');
  };
  desktop.scheme("prefer-light");
  testing::WindowHarness harness;
  auto follower = std::make_shared<StandInFollower>();
  follow_system_appearance(harness.app(), StandInFollower::sources(follower, desktop.dir / "dconf" / "user"));
  Window& window = harness.open([](Window&, App& app) { return AnyView(app.new_entity<Blank>(Blank{})); });

  std::vector<WindowAppearance> seen;
  auto observation = observe_window_appearance(window, [&](Window& w, App&) { seen.push_back(window_appearance(w)); });
  harness.run_until_idle();
  EXPECT_EQ(seen, std::vector<WindowAppearance>{WindowAppearance::Light});
  EXPECT_EQ(follower->followed, desktop.dir / "dconf" / "user");
  EXPECT_EQ(runs(), 1);

  // The answer changes but the follower is not told. A minute of test time passes with the run
  // count still at 1, which rules out polling.
  desktop.scheme("prefer-dark");
  harness.advance_ms(60'000);
  harness.run_until_idle();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(runs(), 1);

  follower->change(harness.app());
  harness.run_until_idle();
  // The announced change leads to a second run, and the observer gets Dark as its second entry.
  EXPECT_EQ(seen, (std::vector<WindowAppearance>{WindowAppearance::Light, WindowAppearance::Dark}));
  EXPECT_EQ(system_appearance(harness.app()), WindowAppearance::Dark);
  EXPECT_EQ(runs(), 2);

  // Unchanged readings are no changes; a dropped observation hears nothing more.
  follower->change(harness.app());
  harness.run_until_idle();
  EXPECT_EQ(seen.size(), 2u);
  observation.reset();
  desktop.scheme("prefer-light");
  follower->change(harness.app());
  harness.run_until_idle();
  EXPECT_EQ(seen.size(), 2u);
  // The app's own value keeps following the file after the window's observer has gone.
  EXPECT_EQ(system_appearance(harness.app()), WindowAppearance::Light);
  // The follow stays in place as long as gsettings gives a usable answer.
  EXPECT_FALSE(follower->dropped);
}

// A bus address that leads nowhere: the portal is tried, fails without a word, and gsettings
// answers.
TEST(AppearanceTest, APortalThatCannotBeReachedFallsBackToGsettings) {
  GsettingsDesktop desktop("cat \"$(dirname \"$0\")/scheme\"\n");
  // The path lies in the temporary directory, where no socket exists, so connecting fails at once.
  desktop.env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (desktop.dir / "no-bus").string());
  desktop.scheme("prefer-dark");
  testing::WindowHarness harness;
  Window& window = harness.open([](Window&, App& app) { return AnyView(app.new_entity<Blank>(Blank{})); });
  std::vector<WindowAppearance> seen;
  auto observation = observe_window_appearance(window, [&](Window& w, App&) { seen.push_back(window_appearance(w)); });
  harness.run_until_idle();
  // A single Dark entry: the failed portal attempt must not show up as an interim reading. No
  // follow_system_appearance call is made here, so the default sources are in use.
  EXPECT_EQ(seen, std::vector<WindowAppearance>{WindowAppearance::Dark});
}

// Without a bus, GLib's client in gsettings would launch one for the display, which outlives the
// program: the read gets an address that refuses instead. With a bus, its address is kept.
TEST(AppearanceTest, GsettingsRunsWithAnAddressThatRefusesOnlyWhenThereIsNoBus) {
  for (bool bus : {false, true}) {
    // Made anew in each round, so that the address file of one case cannot pass for that of the
    // other. printf writes no newline, which lets the file be compared with the address as it is.
    GsettingsDesktop desktop("printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$(dirname \"$0\")/address\"\n"
                             "echo \"'prefer-dark'\"\n");
    const std::string bus_address = "unix:path=" + (desktop.dir / "no-bus").string();
    if (bus) desktop.env.set("DBUS_SESSION_BUS_ADDRESS", bus_address);
    testing::WindowHarness harness;
    Window& window = harness.open([](Window&, App& app) { return AnyView(app.new_entity<Blank>(Blank{})); });
    std::vector<WindowAppearance> seen;
    auto observation = observe_window_appearance(window, [&](Window& w, App&) { seen.push_back(window_appearance(w)); });
    harness.run_until_idle();
    EXPECT_EQ(seen, std::vector<WindowAppearance>{WindowAppearance::Dark}) << bus;
    EXPECT_EQ(ulvo_test::read_file(desktop.dir / "address"), bus ? bus_address : "unix:path=/dev/null") << bus;
  }
}

// Without a colour scheme from gsettings there is nothing to follow: its file's follow ends.
TEST(AppearanceTest, WithoutAColourSchemeFromTheDesktopTheWindowIsLight) {
  // The message goes to stderr and the status is 1, so there is neither output to parse nor a
  // successful exit.
  GsettingsDesktop desktop("echo 'No such schema' >&2\nexit 1\n");
  testing::WindowHarness harness;
  auto follower = std::make_shared<StandInFollower>();
  follow_system_appearance(harness.app(), StandInFollower::sources(follower, desktop.dir / "user"));
  Window& window = harness.open([](Window&, App& app) { return AnyView(app.new_entity<Blank>(Blank{})); });
  // Asked before the harness has run anything: a window has an appearance even while no reading
  // has arrived.
  EXPECT_EQ(window_appearance(window), WindowAppearance::Light);
  harness.run_until_idle();
  harness.advance_ms(10'000);
  EXPECT_EQ(window_appearance(window), WindowAppearance::Light);
  // The flag is set by the subscription's cancel action, so the app has released the follow.
  EXPECT_TRUE(follower->dropped);
}

}  // namespace
}  // namespace ulvo_gui
