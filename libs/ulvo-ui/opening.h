#pragma once
// Every path someone asks the application to open, whichever way it came: its own command line,
// a later copy of the program handing its paths over through the instance door, or the desktop's
// file URLs. All of them go through one queue, the opening channel: the paths already queued are
// taken while the main window is built (`launch_files`), later ones reach the handler registered
// with `on_open`.
//
//   auto door = open_door(app, paths, std::move(held.door));   // before the event loop
//   auto [requests, sender] = install_opening(std::move(*door), app);
//   for (auto& path : launch_files(app)) open(path);
//   on_open(app, workspace, [](Workspace& w, std::string path, Context<Workspace>& cx) { ... });

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/task.h"
#include "libs/ulvo-platform/instance/door.h"

namespace ulvo_ui::opening {

inline constexpr std::string_view kLogTarget = "ulvo_ui::opening";
// How long a later copy's hand-over waits for the UI to take its paths.
inline constexpr std::chrono::seconds kHandOverWait{5};

using PathSender = ulvo_base::Sender<std::string>;
using PathReceiver = ulvo_base::Receiver<std::string>;

// One hand-over of a later copy: its paths in its order, and where the UI says it took them
// (one empty reply); a reply channel dropped unanswered refuses them.
struct DoorRequest {
  std::vector<std::string> paths;
  ulvo_base::OneshotSender<std::monostate> reply;
};

// What `open_door` returns: the door's requests and both ends of the opening channel.
struct DoorHandle {
  ulvo_base::Receiver<DoorRequest> requests;
  PathSender sender;
  PathReceiver paths;
};

// The opening channel's receiving end while it waits for `on_open`; empty once taken.
struct Asked {
  std::shared_ptr<PathReceiver> receiver;
};

// Queues the launch paths, starts the "instance door" thread that answers later copies, and hands
// the desktop's open-URLs requests to `on_system_open`.
ulvo_base::Result<DoorHandle> open_door(ulvo_gui::App& app, const std::vector<std::string>& paths,
                                        ulvo_platform::instance::door::Door door);

// On a caller's thread of the door: passes its paths to the UI and waits up to five seconds for
// them to be taken.
bool hand_over_callback(ulvo_base::Sender<DoorRequest>& requests, std::vector<std::string> paths,
                        std::chrono::milliseconds wait = kHandOverWait);

// Puts the opening channel into `Asked`; returns the door's requests and a sending end.
std::pair<ulvo_base::Receiver<DoorRequest>, PathSender> install_opening(DoorHandle door, ulvo_gui::App& app);
void set_asked(ulvo_gui::App& app, PathReceiver receiver);

// The paths queued so far, without waiting.
std::vector<std::string> launch_files(ulvo_gui::App& app);

// Delivers every later path, one update of the handler's entity per path, in queue order. Once
// per process, after `launch_files`.
void on_open(ulvo_gui::App& app, std::function<void(std::string path, ulvo_gui::App&)> handler);
template <class T, class F>
void on_open(ulvo_gui::App& app, const ulvo_gui::Entity<T>& entity, F handler) {
  on_open(app, [weak = entity.downgrade(), handler = std::move(handler)](std::string path, ulvo_gui::App& cx) mutable {
    if (auto alive = weak.upgrade()) {
      alive.update(cx, [&](T& value, ulvo_gui::Context<T>& context) { handler(value, std::move(path), context); });
    }
  });
}

// Brings the main window forward for each hand-over, then queues its paths.
ulvo_gui::Task<void> hand_over_loop(ulvo_base::Receiver<DoorRequest> requests, PathSender sender,
                                    ulvo_gui::WindowId main_window, ulvo_gui::AsyncApp cx);
void spawn_hand_over_loop(ulvo_base::Receiver<DoorRequest> requests, PathSender sender,
                          ulvo_gui::WindowId main_window, ulvo_gui::App& app);

// Queues the paths of the desktop's file URLs; anything else is logged and skipped.
void on_system_open(PathSender& sender, const std::vector<std::string>& urls);

// The path of a "file://" URL whose host is empty or "localhost", percent escapes decoded to
// bytes; none for anything else, a malformed escape or an escaped NUL byte.
std::optional<std::string> file_url_path(std::string_view url);
// The "file://" URL of an absolute path: every byte but "/" and the unreserved characters
// percent-escaped, so that file_url_path gives the path back.
std::string file_url(std::string_view path);

}  // namespace ulvo_ui::opening
