/*
 * Carries paths from the instance door and the desktop's URL callback to the UI over two channels.
 * A hand-over travels as a DoorRequest: hand_over_callback sends it and blocks, hand_over_loop
 * receives it on the UI side, raises the main window, moves the paths into the opening channel and
 * answers. The Asked global holds that channel's receiving end, which launch_files drains and
 * on_open then takes for good. The calls therefore go open_door, install_opening, launch_files,
 * on_open; the last two end in a fatal error when the receiver is not there.
 */
#include "libs/ulvo-ui/opening.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_ui::opening {

namespace door = ulvo_platform::instance::door;

namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The receiver and the handler are taken by value because a coroutine keeps such parameters in its
// own frame, across every wait. The loop ends when the channel yields no more paths.
ulvo_gui::Task<void> deliver_asked(std::shared_ptr<PathReceiver> receiver,
                                   std::function<void(std::string, ulvo_gui::App&)> handler, ulvo_gui::AsyncApp cx) {
  for (;;) {
    std::optional<std::string> path = co_await cx.foreground().receive(*receiver);
    if (!path) co_return;
    cx.app().update([&](ulvo_gui::App& app) { handler(std::move(*path), app); });
  }
}

}  // namespace

ulvo_base::Result<DoorHandle> open_door(ulvo_gui::App& app, const std::vector<std::string>& paths, door::Door held) {
  auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
  // Queued before the door thread and the URL callback exist, so the launch paths come ahead of
  // anything those two send.
  for (const auto& path : paths) (void)sender.send(path);
  auto [request_sender, requests] = ulvo_base::unbounded_channel<DoorRequest>();
  try {
    std::thread thread([held = std::move(held), request_sender = std::move(request_sender)]() mutable {
      ::pthread_setname_np(::pthread_self(), "instance door");
      // The sender sits behind a shared pointer so that the callback below stays copyable and can
      // still pass a mutable sender on.
      auto shared = std::make_shared<ulvo_base::Sender<DoorRequest>>(std::move(request_sender));
      door::door_accept_loop(std::move(held), [shared](std::vector<std::string> handed) {
        return hand_over_callback(*shared, std::move(handed));
      });
    });
    // Nobody joins this thread: it runs for as long as the accept loop does and owns the door and
    // the request sender itself.
    thread.detach();
  } catch (const std::system_error& failed) {
    return ulvo_base::Error(ulvo_base::ErrorKind::Other, fmt::format("cannot start the instance door: {}", failed.what()));
  }
  // A second sender for the same queue. The callback's captures are const, while on_system_open
  // needs a mutable sender, which the pointer gives.
  auto desktop_sender = std::make_shared<PathSender>(sender);
  ulvo_gui::on_open_urls(app, [desktop_sender](std::vector<std::string> urls, ulvo_gui::App&) {
    on_system_open(*desktop_sender, urls);
  });
  return DoorHandle{std::move(requests), std::move(sender), std::move(receiver)};
}

bool hand_over_callback(ulvo_base::Sender<DoorRequest>& requests, std::vector<std::string> paths,
                        std::chrono::milliseconds wait) {
  auto [reply, answer] = ulvo_base::oneshot_channel<std::monostate>();
  // True comes back only when the UI answered within `wait`. A closed request channel, a reply
  // dropped unanswered and a timeout all give false.
  if (!requests.send(DoorRequest{std::move(paths), std::move(reply)})) return false;
  return answer.recv_for(wait).has_value();
}

std::pair<ulvo_base::Receiver<DoorRequest>, PathSender> install_opening(DoorHandle door, ulvo_gui::App& app) {
  set_asked(app, std::move(door.paths));
  return {std::move(door.requests), std::move(door.sender)};
}

void set_asked(ulvo_gui::App& app, PathReceiver receiver) {
  app.set_global(Asked{std::make_shared<PathReceiver>(std::move(receiver))});
}

std::vector<std::string> launch_files(ulvo_gui::App& app) {
  if (!app.has_global<Asked>() || !app.global<Asked>().receiver) ulvo_base::fatal("launch_files comes before on_open");
  std::vector<std::string> paths;
  // Only the paths are taken; the receiver stays in Asked, so paths queued after this drain wait
  // there for on_open.
  PathReceiver& receiver = *app.global<Asked>().receiver;
  while (auto path = receiver.try_recv()) paths.push_back(std::move(*path));
  return paths;
}

void on_open(ulvo_gui::App& app, std::function<void(std::string, ulvo_gui::App&)> handler) {
  std::shared_ptr<PathReceiver> receiver;
  if (app.has_global<Asked>()) {
    // Moving the shared pointer out leaves a null one in Asked. A second on_open, or a
    // launch_files after this, meets that null and stops, so the queue has one reader at a time.
    app.update_global<Asked>([&](Asked& asked, ulvo_gui::App&) { receiver = std::move(asked.receiver); });
  }
  if (!receiver) ulvo_base::fatal("on_open runs once per app");
  app.spawn([receiver, handler = std::move(handler)](ulvo_gui::AsyncApp cx) mutable {
       return deliver_asked(receiver, std::move(handler), cx);
     })
      .detach();
}

ulvo_gui::Task<void> hand_over_loop(ulvo_base::Receiver<DoorRequest> requests, PathSender sender,
                                    ulvo_gui::WindowId main_window, ulvo_gui::AsyncApp cx) {
  for (;;) {
    std::optional<DoorRequest> request = co_await cx.foreground().receive(requests);
    if (!request) co_return;
    ulvo_gui::App& app = cx.app();
    app.activate();
    // In front before the paths are queued, so the window shows them being opened.
    auto activated = ulvo_gui::activate_window(app, main_window);
    if (!activated) {
      ulvo_base::log::warn(kLogTarget, "run: the main window is gone, so a hand-over is refused: {}",
                           activated.error().text());
      continue;  // the request and its unanswered reply go here
    }
    // The reply goes out after the last path is queued, so a caller that hears yes knows that its
    // paths are in the opening channel.
    for (auto& path : request->paths) (void)sender.send(std::move(path));
    (void)std::move(request->reply).send(std::monostate{});
  }
}

void spawn_hand_over_loop(ulvo_base::Receiver<DoorRequest> requests, PathSender sender, ulvo_gui::WindowId main_window,
                          ulvo_gui::App& app) {
  // The lambda is mutable so that it can move both channel ends into the coroutine's parameters,
  // where they live as long as the loop.
  app.spawn([requests = std::move(requests), sender = std::move(sender), main_window](ulvo_gui::AsyncApp cx) mutable {
       return hand_over_loop(std::move(requests), std::move(sender), main_window, cx);
     })
      .detach();
}

void on_system_open(PathSender& sender, const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    auto path = file_url_path(url);
    // One URL that cannot be used is skipped alone; the rest of the list is still queued.
    if (!path) {
      ulvo_base::log::warn(kLogTarget, "run: not a file URL, ignored");
      continue;
    }
    ulvo_base::log::info(kLogTarget, "run: the system asks to open a file");
    (void)sender.send(std::move(*path));
  }
}

std::optional<std::string> file_url_path(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  constexpr std::string_view kLocalhost = "localhost";
  if (!url.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  if (rest.empty()) return std::nullopt;
  // Dropping the host leaves the path: "localhost/a" becomes "/a". A longer host such as
  // "localhostx/a" becomes "x/a" and fails the leading slash check below, as "server/a" does.
  if (rest.size() >= kLocalhost.size() && rest.starts_with(kLocalhost)) {
    rest.remove_prefix(kLocalhost.size());
    if (rest.empty()) return std::nullopt;
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path.push_back(rest[i]);
      continue;
    }
    // Both digits must lie inside the text: a path that ends in "%4" is refused, one that ends in
    // "%41" passes.
    if (i + 2 >= rest.size()) return std::nullopt;
    auto high = hex_digit(rest[i + 1]);
    auto low = hex_digit(rest[i + 2]);
    if (!high || !low) return std::nullopt;
    // No file has a NUL in its path: the system would read the path only up to it.
    if (*high == 0 && *low == 0) return std::nullopt;
    // "%41" gives 4 * 16 + 1 = 65, the letter A. The extra step of 2 passes over the digits, and
    // the loop's own step passes over the last of the three characters.
    path.push_back(static_cast<char>(*high * 16 + *low));
    i += 2;
  }
  return path;
}

std::string file_url(std::string_view path) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + path.size());
  for (char c : path) {
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 too: byte
    // 0xC3 is written as "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url.push_back(c);
      continue;
    }
    url.push_back('%');
    url.push_back(kHex[byte >> 4]);
    url.push_back(kHex[byte & 0x0f]);
  }
  return url;
}

}  // namespace ulvo_ui::opening
