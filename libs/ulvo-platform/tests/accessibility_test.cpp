#include "libs/ulvo-platform/accessibility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::accessibility {
namespace {

using namespace std::chrono_literals;
using settings::Motion;
namespace fs = std::filesystem;

constexpr const char* kNoSetting = "accessibility: no reduce-motion setting found, using full motion";

// A stand-in for the desktop's tool that also counts how often it was asked.
struct FakeDesktop {
  explicit FakeDesktop(const std::string& body) {
    ulvo_test::write_file(program, "#!/bin/sh\necho asked >> '" + (dir / "calls").string() + "'\n" + body + "\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  int calls() const {
    if (!fs::exists(dir / "calls")) return 0;
    std::string text = ulvo_test::read_file(dir / "calls");
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  DesktopProbe probe() const { return DesktopProbe{program.string(), 5000ms}; }

  ulvo_test::TempDir dir;
  fs::path program = dir / "gsettings";
};

TEST(ReduceMotion, SourcesWeighInTheirOrder) {
  struct Case {
    std::optional<std::string> variable;
    Motion motion;
    std::string desktop;  // the fake tool's script body
    bool reduce;
    std::vector<std::string> records;
  };
  for (const Case& c : std::vector<Case>{
           {"1", Motion::Full, "echo true", true, {}},
           {"0", Motion::Reduce, "echo false", false, {}},
           {"yes", Motion::Reduce, "echo true", true, {"env: ULVO_REDUCE_MOTION=yes is not 0 or 1, ignored"}},
           {std::nullopt, Motion::Full, "echo false", false, {}},
           {std::nullopt, Motion::System, "echo false", true, {}},
           {std::nullopt, Motion::System, "printf '  true \\n'", false, {}},
           {std::nullopt, Motion::System, "echo \"'false'\"", false, {kNoSetting}},
           {std::nullopt, Motion::System, "echo 'No such key'; exit 1", false,
            {"accessibility: gsettings has no enable-animations key", kNoSetting}},
       }) {
    FakeDesktop desktop(c.desktop);
    ulvo_test::ScopedEnv env("ULVO_REDUCE_MOTION", c.variable);
    ulvo_test::LogCapture logs;
    EXPECT_EQ(reduce_motion(c.motion, desktop.probe()), c.reduce) << c.desktop;
    EXPECT_EQ(logs.messages(), c.records) << c.desktop;
    // The desktop is asked on every call, even when another source decides.
    EXPECT_EQ(desktop.calls(), 1) << c.desktop;
  }
}

// Without a session bus the tool gets an address that refuses at once, so that GLib's client in
// it launches no bus for the display (such a bus outlives the program); a bus's address is kept.
TEST(ReduceMotion, TheToolLaunchesNoBusWhereThereIsNone) {
  for (bool bus : {false, true}) {
    ulvo_test::TempDir runtime;
    FakeDesktop desktop("printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" > '" + (runtime / "address").string() +
                        "'\necho false");
    const std::string bus_address = "unix:path=" + (runtime / "bus").string();
    ulvo_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    env.set("DBUS_SESSION_BUS_ADDRESS", bus ? std::optional<std::string>(bus_address) : std::nullopt);
    EXPECT_EQ(desktop_reduce_motion(desktop.probe()), true) << bus;
    EXPECT_EQ(ulvo_test::read_file(runtime / "address"), bus ? bus_address : "unix:path=/dev/null") << bus;
  }
}

// The desktop's own tool answers from its settings store with that address as it does with a bus:
// here the schema's default, animations on.
TEST(ReduceMotion, TheDesktopsToolStillAnswersWithoutABus) {
  if (!fs::exists("/usr/bin/gsettings")) GTEST_SKIP() << "no gsettings on this machine";
  ulvo_test::TempDir home;
  ulvo_test::ScopedEnv env("XDG_RUNTIME_DIR", home.path().string());
  env.unset("DBUS_SESSION_BUS_ADDRESS");
  env.set("XDG_CONFIG_HOME", home.path().string());
  EXPECT_EQ(desktop_reduce_motion(DesktopProbe{"/usr/bin/gsettings", 5000ms}), false);
}

TEST(ReduceMotion, WithoutTheToolFullMotionWins) {
  ulvo_test::TempDir empty;
  ulvo_test::ScopedEnv env("ULVO_REDUCE_MOTION", std::nullopt);
  env.set("PATH", empty.path().string());
  ulvo_test::LogCapture logs;
  EXPECT_FALSE(reduce_motion(Motion::System));
  auto records = logs.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, ulvo_base::log::Level::Debug);
  EXPECT_TRUE(records[0].message.starts_with("accessibility: gsettings did not run: ")) << records[0].message;
  EXPECT_EQ(records[0].target, "ulvo_platform::accessibility");
  EXPECT_EQ(records[1].message, kNoSetting);
  EXPECT_EQ(records[1].level, ulvo_base::log::Level::Info);
}

TEST(ReduceMotion, AHangingToolIsStoppedAtItsLimit) {
  FakeDesktop desktop("exec sleep 30");
  ulvo_test::ScopedEnv env("ULVO_REDUCE_MOTION", std::nullopt);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop_reduce_motion(DesktopProbe{desktop.program.string(), 200ms}), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
}  // namespace ulvo_platform::accessibility
