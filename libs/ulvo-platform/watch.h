#pragma once
// A folder watcher over inotify: each change of an entry directly inside a watched folder reaches
// the handler, on the watcher's own thread, as one event with its kind and the path it names. The
// handler usually only sends a notice over a channel to a task on the UI thread.
//
//   auto watcher = FolderWatcher::start([sender](ulvo_base::Result<WatchEvent> event) { ... });
//   if (watcher) auto watched = (*watcher)->watch(folder);
//   if (watcher) auto changes = (*watcher)->watch(folder, {.reads = false, .follow_link = false});

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::watch {

enum class EventKind {
  // Reading an entry: opening it, reading it, closing it unchanged, and closing it after writing.
  AccessOpen,
  AccessRead,
  AccessClose,
  AccessCloseWrite,
  // An entry appeared, created there or moved in (an atomic save's rename arrives as this).
  Create,
  // Its content or its attributes changed.
  Modify,
  // An entry was deleted or moved out, or the folder itself went.
  Remove,
  // The kernel's queue overflowed: changes may have been missed.
  Other,
};

struct WatchEvent {
  EventKind kind = EventKind::Other;
  // The entry the event names; the watched folder itself when the event is about it.
  std::vector<std::filesystem::path> paths;
};

// Whether an event may have changed what is stored: every kind except reading, with the closing
// of a file that was open for writing counted as a change.
bool counts_as_change(EventKind kind);

// Called on the watcher's thread with each event or each error of reading them.
using WatchHandler = std::function<void(ulvo_base::Result<WatchEvent>)>;

// What one watch reports and what it accepts as its folder.
struct WatchOptions {
  // Opening, reading and closing unchanged. A watcher that only follows changes leaves them out:
  // a program reading a large tree causes them by the thousand and can overflow the kernel's
  // queue. Closing after writing is reported either way.
  bool reads = true;
  // False: a symbolic link given as the folder is refused ("Not a directory"), never followed,
  // so that a link swapped in after a caller looked at the entry cannot lead the watch elsewhere.
  bool follow_link = true;
};

class FolderWatcher {
 public:
  // Opens the inotify instance and starts the thread that reads it.
  static ulvo_base::Result<std::unique_ptr<FolderWatcher>> start(WatchHandler handler);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Watches the entries of `folder` (not of its subfolders): "cannot watch {}" with the cause.
  // Any thread, the handler's included.
  ulvo_base::Status watch(const std::filesystem::path& folder, WatchOptions options = {});

  // Returns once every event that the kernel had queued when it was called has been handed to
  // the handler (on the watcher's thread). Never call it from the handler.
  void drain();

 private:
  struct Shared;
  FolderWatcher(std::shared_ptr<Shared> shared, std::thread reader);

  std::shared_ptr<Shared> shared_;
  std::thread reader_;
};

}  // namespace ulvo_platform::watch
