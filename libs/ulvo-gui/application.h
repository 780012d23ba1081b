#pragma once
// The program's entry into the UI framework: Qt's application object and event loop under an
// `App` whose executors post to that loop and whose timers are the loop's timers.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "libs/ulvo-gui/app.h"

namespace ulvo_gui {

class Application {
 public:
  // Called, instead of an abort, when no window system can be reached (no display, no Wayland
  // socket, no usable platform): given what the platform said, it must end the process.
  using PlatformFailure = std::function<void(const std::string& reason)>;

  // `argc` and `argv` must outlive the application (Qt keeps them).
  Application(int& argc, char** argv, PlatformFailure on_platform_failure);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  App& app() { return *app_; }

  // SIGTERM, SIGHUP and SIGINT (a logout, a service manager, Ctrl+C in a terminal) no longer end
  // the process where it stands: each comes to `on_signal` on the UI thread, with the signal's
  // name, once the loop runs.
  void on_termination_signals(std::function<void(App&, std::string_view name)> on_signal);

  // Runs `on_launch` from the event loop once it runs, then loops until `App::quit`. Returns
  // the exit code.
  int run(std::function<void(App&)> on_launch);

 private:
  struct Qt;
  std::unique_ptr<Qt> qt_;
  std::unique_ptr<App> app_;
};

}  // namespace ulvo_gui
