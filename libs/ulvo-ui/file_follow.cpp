#include "libs/ulvo-ui/file_follow.h"

#include <atomic>
#include <memory>
#include <utility>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/watch.h"

namespace ulvo_ui::file_follow {

namespace {

using ulvo_platform::watch::FolderWatcher;

struct Notice {};

// What the subscription shares with the loop: dropping the subscription marks it stopped and
// wakes the loop, which ends and drops the watcher with it.
struct Stop {
  std::atomic<bool> stopped{false};
  ulvo_base::Sender<Notice> wake;
};

// On the watcher's thread: one notice per event that may have changed the file.
void folder_event(const std::filesystem::path& file, ulvo_base::Sender<Notice>& notices,
                  ulvo_base::Result<ulvo_platform::watch::WatchEvent> event) {
  if (!event) {
    ulvo_base::log::warn(kLogTarget, "files: watching {} failed: {}", file.string(), event.error().chain());
    return;
  }
  if (!ulvo_platform::watch::counts_as_change(event->kind)) return;
  // An overflow names no entry: the file may have changed.
  bool named = event->paths.empty();
  for (const auto& path : event->paths) named = named || path.filename() == file.filename();
  if (named) (void)notices.send(Notice{});
}

// The watcher lives as long as the loop.
ulvo_gui::Task<void> follow_loop(ulvo_base::Receiver<Notice> notices, [[maybe_unused]] std::shared_ptr<FolderWatcher> watcher,
                                 std::shared_ptr<Stop> stop, std::chrono::milliseconds settle, Changed changed,
                                 ulvo_gui::AsyncApp cx) {
  for (;;) {
    auto notice = co_await cx.foreground().receive(notices);
    if (!notice || stop->stopped) co_return;
    co_await cx.foreground().timer(settle);
    while (notices.try_recv()) {
    }
    if (stop->stopped) co_return;
    co_await changed(cx);
  }
}

}  // namespace

ulvo_base::Result<ulvo_gui::Subscription> follow_file(const std::filesystem::path& file, std::chrono::milliseconds settle,
                                                      Changed changed, ulvo_gui::App& app) {
  auto [sender, receiver] = ulvo_base::unbounded_channel<Notice>();
  auto stop = std::make_shared<Stop>();
  stop->wake = sender;
  auto started = FolderWatcher::start([file, sender = std::move(sender)](auto event) mutable {
    folder_event(file, sender, std::move(event));
  });
  if (!started) return started.error();
  std::shared_ptr<FolderWatcher> watcher = std::move(started).value();
  if (auto watched = watcher->watch(file.parent_path()); !watched) return watched.error();
  app.spawn([receiver = std::move(receiver), watcher, stop, settle, changed = std::move(changed)](ulvo_gui::AsyncApp cx) mutable {
       return follow_loop(std::move(receiver), std::move(watcher), stop, settle, std::move(changed), cx);
     })
      .detach();
  return ulvo_gui::Subscription([stop] {
    stop->stopped = true;
    (void)stop->wake.send(Notice{});
  });
}

}  // namespace ulvo_ui::file_follow
