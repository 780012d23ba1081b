/*
 * Takes a suite process from its arguments to its exit code. run_app prepares the process in a
 * strict order, leaves early when it is an update installer or when a running copy took its paths,
 * then packs the open door and the root builder into a LaunchState that start_app consumes inside
 * the event loop. start_app installs the globals, opens the main window and only then starts
 * serving hand-overs, since that loop needs the window's id. Start-up failures go to
 * report_startup_failure, and the code after such a check relies on that call not returning.
 */
#include "libs/ulvo-ui/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "components/src/actions.h"
#include "components/src/assets.h"
#include "components/src/init.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/application.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-platform/env.h"
#include "libs/ulvo-platform/graphics.h"
#include "libs/ulvo-platform/instance.h"
#include "libs/ulvo-platform/logging.h"
#include "libs/ulvo-platform/startup.h"
#include "libs/ulvo-platform/storage.h"
#include "libs/ulvo-platform/update/digest.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/settings.h"
#include "libs/ulvo-ui/settings/autosave.h"
#include "libs/ulvo-ui/settings/frame.h"
#include "libs/ulvo-ui/settings/window.h"
#include "libs/ulvo-ui/theme.h"
#include "libs/ulvo-ui/updates.h"

namespace ulvo_ui::run {

namespace apps = ulvo_platform::apps;
using ulvo_platform::startup::report_startup_failure;

namespace {

// What `run_app` hands to `start_app`, consumed once.
struct LaunchState {
  opening::DoorHandle door;
  App app;
  SmokeMode smoke;
  RootBuilder build_root;
};

ulvo_base::Result<std::string> current_folder() {
  std::vector<char> buffer(4096);
  // getcwd reports ERANGE when the buffer is too small, so the buffer doubles, 4096 to 8192 and
  // on, until the path fits; another error ends the attempt.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ulvo_base::Error::from_errno(errno, "cannot read the current folder");
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// Works on the text alone: with the folder "/home/u", "./docs//a.txt" gives "/home/u/docs/a.txt"
// and "../b/" gives "/home/u/../b/". The ".." stays because, behind a symbolic link, the real
// parent can differ from the one the text suggests.
std::string absolute_lexically(std::string_view argument, const std::string& folder) {
  std::string joined = argument.starts_with('/') ? std::string(argument) : folder + "/" + std::string(argument);
  std::string out;
  std::size_t at = 0;
  // `at` may equal the size when the text ends in a slash; that last turn sees an empty part, adds
  // nothing and ends the loop.
  while (at <= joined.size()) {
    std::size_t end = joined.find('/', at);
    if (end == std::string::npos) end = joined.size();
    std::string_view part(joined.data() + at, end - at);
    if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    at = end + 1;
  }
  // Nothing is left of "/" or "/./". Returning here also keeps the trailing slash below from
  // turning the root into "//".
  if (out.empty()) return "/";
  if (argument.ends_with('/')) out += '/';
  return out;
}

ulvo_gui::Task<void> stall_watch(ulvo_gui::AsyncApp cx) {
  for (;;) {
    const ulvo_gui::Instant start = cx.foreground().now();
    co_await cx.foreground().timer(kStallTick);
    // What remains after the tick itself is the delay: a timer that resumes 170 ms after `start`
    // is 150 ms late and is logged, one that resumes after 110 ms is 90 ms late and is not.
    const auto late = cx.foreground().now() - start - kStallTick;
    if (late > kStallLimit) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(late).count();
      ulvo_base::log::warn(kLogTarget, "ui: the main thread was busy {} ms", ms);
    }
  }
}

void start_app(LaunchState launch, ulvo_gui::App& cx) {
  const App app = launch.app;
  // Done first so that the Asked global stands before build_root runs, where the application may
  // call launch_files and on_open.
  auto [requests, sender] = opening::install_opening(std::move(launch.door), cx);
  if (auto ready = ulvo_components::components_init(cx); !ready) {
    report_startup_failure(app, fmt::format("the components did not start: {}", ready.error().chain()));
  }
  settings::init_settings(app, cx);
  settings::autosave::init_autosave(app, cx);
  // Comes before the window is opened, so the application's own content is not built on data the
  // user asked to delete.
  if (auto cleared = ulvo_platform::storage::clear_marked_storage(app); !cleared) {
    report_startup_failure(app, fmt::format("the data you asked to clear could not be deleted, so it is not opened; "
                                            "the next start tries again: {}",
                                            cleared.error().chain()));
  }
  theme::init_theme(cx);
  // Reads the language from the settings global, so it has to stay after init_settings.
  i18n::init_locale(cx);
  updates::init_updates(app, cx);
  ulvo_gui::on_global_action<office::CheckForUpdates>(
      cx, [](const office::CheckForUpdates&, ulvo_gui::App& owner, ulvo_gui::Propagation&) {
        updates::check_for_updates(owner);
      })
      .detach();
  commands::bind_office_keys(cx);
  commands::on_quit_action(cx);
  settings::window::install_settings_listener(app, cx);

  ulvo_gui::WindowOptions options = window_options(app, cx, 1100.0f, 720.0f);
  // A remembered place replaces the centred default; without one the window keeps 1100 by 720 in
  // the centre.
  if (auto place = settings::frame::saved_window_place(app, cx, options.min_size.value_or(ulvo_gui::Size{})))
    options.bounds = settings::frame::place_bounds(*place);
  if (launch.smoke == SmokeMode::Hold) options.frame_interval = std::chrono::milliseconds(0);
  // Both smoke modes open the window without focus, and the activation further down is skipped for
  // them too.
  options.focus = launch.smoke == SmokeMode::Off;
  const SmokeMode smoke = launch.smoke;
  // The callback sets its hooks before it builds the root view, so the first frame and the
  // window's place are already watched when the content appears.
  ulvo_gui::Window& main = ulvo_gui::open_window(
      cx, options, [app, smoke, build_root = std::move(launch.build_root)](ulvo_gui::Window& window, ulvo_gui::App& owner) {
        first_frame_hook(window, smoke, app);
        settings::frame::track_window_place(app, window, owner);
        theme::follow_window_appearance(window);
        return build_root(app, window, owner);
      });
  const ulvo_gui::WindowId main_id = main.id();
  // The door has been open since before the event loop, so hand-overs may already be waiting in
  // the channel; they are served from here on, while their callers' waiting time runs.
  opening::spawn_hand_over_loop(std::move(requests), std::move(sender), main_id, cx);
  // Compared by id because other windows can close too; only the main one ends the application.
  cx.on_window_closed([main_id](ulvo_gui::App& owner, ulvo_gui::WindowId closed) {
      if (closed == main_id) owner.quit();
    })
      .detach();
  if (smoke == SmokeMode::Off) cx.activate();
  if (ulvo_platform::env::env_flag("ULVO_STALLS") == ulvo_platform::env::Flag::Yes) start_stall_watch(cx);
  ulvo_base::log::info(kLogTarget, "{} window open", apps::display_name(app));
}

}  // namespace

SmokeMode smoke_mode() {
  auto value = ulvo_platform::env::env_text("ULVO_SMOKE");
  if (!value) return SmokeMode::Off;
  if (*value == "hold") return SmokeMode::Hold;
  if (*value == "1") return SmokeMode::Test;
  // The value is unusable but harmless, so the start goes on as if it were unset. run_app calls
  // this after logging has started, so that the warning has a log to go to.
  ulvo_base::log::warn(kLogTarget, "run: ULVO_SMOKE={} is not 1 or hold, ignored",
                       ulvo_base::readable_counted(*value));
  return SmokeMode::Off;
}

ulvo_base::Result<std::vector<std::string>> launch_paths(std::span<const std::string> arguments) {
  std::optional<std::string> folder;
  std::vector<std::string> paths;
  for (const auto& argument : arguments) {
    if (argument.empty()) return ulvo_base::Error(ulvo_base::ErrorKind::InvalidInput, "cannot make an empty path absolute");
    // The current folder is read at most once, at the first relative argument. With absolute
    // arguments alone it is not read, so a folder that cannot be read does not stop the start.
    if (!argument.starts_with('/') && !folder) {
      auto here = current_folder();
      if (!here) return here.error();
      folder = *here;
    }
    paths.push_back(absolute_lexically(argument, folder.value_or("")));
  }
  return paths;
}

// General defaults for a main window; start_app afterwards replaces the bounds, the focus and, in
// the hold mode, the frame interval.
ulvo_gui::WindowOptions window_options(App app, ulvo_gui::App&, float width, float height) {
  ulvo_gui::WindowOptions options;
  options.bounds = ulvo_gui::WindowBounds::centered({width, height});
  options.title = std::string(apps::display_name(app));
  options.app_id = std::string(apps::slug(app));
  options.min_size = ulvo_gui::Size{640, 420};
  options.client_decorations = true;
  options.focus = true;
  options.show = true;
  options.frame_interval = kFrameInterval;
  return options;
}

void first_frame_hook(ulvo_gui::Window& window, SmokeMode smoke, App app) {
  window.on_next_frame([smoke, app](ulvo_gui::Window&, ulvo_gui::App& cx) {
    // Runs once the frame that is starting has been drawn and shown.
    cx.foreground().post([smoke, app, &cx] {
      // Marked in every mode, ahead of the smoke check, since an ordinary start has to leave the
      // start-up phase as well.
      ulvo_platform::startup::mark_first_frame();
      if (smoke == SmokeMode::Off) return;
      // A script that holds the window (a screenshot, a memory reading) learns from the same line
      // that it stands.
      std::fputs(fmt::format("ready {}\n", apps::display_name(app)).c_str(), stdout);
      // Standard output is usually fully buffered when it goes to a pipe, so without the flush a
      // script waiting on a held window would not see the line.
      std::fflush(stdout);
      if (smoke == SmokeMode::Test) cx.quit();
    });
  });
}

void start_stall_watch(ulvo_gui::App& cx) {
  cx.spawn([](ulvo_gui::AsyncApp async) { return stall_watch(async); }).detach();
}

int run_app(App app, int argc, char** argv, RootBuilder build_root) {
  // The min keeps the range valid when argc is 0: it is then empty instead of starting past its
  // end.
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  // Comes before the paths are read and the lock is taken, because an installer run has arguments
  // of its own and opens no window.
  if (auto [installer, code] = updates::run_update_installer(app, arguments); installer) return code;
  auto paths = launch_paths(arguments);
  if (!paths) report_startup_failure(app, fmt::format("a launch argument has no place: {}", paths.error().text()));
  // The paths go along because a copy that is already running takes them over; this process then
  // has nothing left to do and exits with 0, before it starts logging.
  auto lock = ulvo_platform::instance::take_instance_lock(app, *paths);
  if (!lock) report_startup_failure(app, lock.error().text());
  if (std::holds_alternative<ulvo_platform::instance::HandedOver>(*lock)) return 0;
  if (auto logging = ulvo_platform::logging::start_logging(app); !logging) {
    report_startup_failure(app, fmt::format("logging did not start: {}", logging.error().chain()));
  }
  ulvo_platform::graphics::log_graphics_note();
  ulvo_platform::startup::install_panic_hook(app);
  ulvo_platform::update::digest::keep_crypto_until_exit();
  const SmokeMode smoke = smoke_mode();

  // Every action type is declared before the framework's app fills its registry.
  ulvo_components::actions::declare_actions();
  commands::declare_office_actions();
  // Qt takes options of its own from what it is given (-platform, -style, -reverse, …), yet every
  // argument here is a path to open: Qt is given the program's name alone.
  static std::string program = argc > 0 && argv[0] ? argv[0] : std::string(apps::slug(app));
  // Static because Qt keeps references to argc and argv for as long as its application object
  // lives. The array ends in a null pointer, as argv does by convention.
  static char* qt_argv[] = {program.data(), nullptr};
  static int qt_argc = 1;
  ulvo_gui::Application application(qt_argc, qt_argv, [app](const std::string& reason) {
    report_startup_failure(app, fmt::format("no window system could be reached: {}", reason));
  });
  ulvo_gui::set_asset_source(application.app(), std::make_shared<ulvo_components::Assets>());

  // Only the door is moved out. `lock` is declared before the application and stays in scope until
  // run_app returns, so the rest of Held outlives the event loop.
  auto& held = std::get<ulvo_platform::instance::Held>(*lock);
  auto door = opening::open_door(application.app(), *paths, std::move(held.door));
  if (!door) {
    report_startup_failure(app, fmt::format("the door for other copies did not open: {}", door.error().chain()));
  }
  // The shared pointer keeps the run callback copyable whatever LaunchState holds; start_app moves
  // the contents out, so the callback is good for one call.
  auto launch = std::make_shared<LaunchState>(LaunchState{std::move(*door), app, smoke, std::move(build_root)});
  // A logout, a service manager or Ctrl+C quits as the user's quit does, so that the quit's
  // stops reach every program this one started.
  application.on_termination_signals([](ulvo_gui::App& cx, std::string_view signal) {
    ulvo_base::log::info(kLogTarget, "run: {} received, quitting", signal);
    commands::quit_app(cx);
  });
  const int code = application.run([launch](ulvo_gui::App& cx) { start_app(std::move(*launch), cx); });
  // Whatever the quit stopped gets its grace before the process ends, and is killed after it.
  ulvo_base::stop_every_run();
  ulvo_base::end_stopping_groups(ulvo_base::kStopGrace);
  return code;
}

}  // namespace ulvo_ui::run
