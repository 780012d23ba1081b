#pragma once
// The entry of every suite application: the process is prepared before any window exists
// (launch paths, the single-instance lock, logging, the panic hook, the smoke-test mode), the
// framework's application is made, the door for later copies opens, and the event loop runs
// `start_app`, which installs the suite's globals in a fixed order, binds the suite's actions and
// keys, opens the main window and quits when it closes. Every failure before the main window
// stands ends the process with exit code 1 through the start-up failure report.
//
//   int main(int argc, char** argv) { return run_app(App::UlvoTree, argc, argv, build_tree); }

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_ui::run {

inline constexpr std::string_view kLogTarget = "ulvo_ui::run";

using ulvo_platform::apps::App;

// `ULVO_SMOKE`: "1" prints "ready {name}" after the first frame and quits; "hold" prints it too
// and keeps running without focus and without a frame interval.
enum class SmokeMode : std::uint8_t { Off = 0, Test = 1, Hold = 2 };

// The frame interval of the main window: a burst of changes is drawn at the display's pace.
inline constexpr std::chrono::milliseconds kFrameInterval{250};
// The stall watch ticks this often and reports a tick that comes this much late.
inline constexpr std::chrono::milliseconds kStallTick{20};
inline constexpr std::chrono::milliseconds kStallLimit{100};

// Makes the main window's root view once the window exists: the application's own content.
using RootBuilder = std::function<ulvo_gui::AnyView(App, ulvo_gui::Window&, ulvo_gui::App&)>;

// Runs the application and returns the process's exit code once its event loop has ended.
int run_app(App app, int argc, char** argv, RootBuilder build_root);

SmokeMode smoke_mode();

// The command-line arguments, each made absolute without touching the file system: joined to the
// current folder when relative, "." components and repeated separators dropped, ".." components
// and a trailing separator kept.
ulvo_base::Result<std::vector<std::string>> launch_paths(std::span<const std::string> arguments);

// The main window's options for `app` at the given size.
ulvo_gui::WindowOptions window_options(App app, ulvo_gui::App& cx, float width, float height);

// After the window's first frame: panics are no longer start-up failures, and in the smoke modes
// the ready line is printed (and the application quits in the smoke test).
void first_frame_hook(ulvo_gui::Window& window, SmokeMode smoke, App app);

// Logs "ui: the main thread was busy {} ms" after each block of the UI thread longer than the limit.
void start_stall_watch(ulvo_gui::App& cx);

}  // namespace ulvo_ui::run
