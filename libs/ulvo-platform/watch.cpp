/*
 * Turns the byte stream of one inotify instance into WatchEvents on a single reader thread. The
 * watcher and that thread own the Shared state jointly, so its descriptors close only when both
 * have let go. watch() adds a folder to the kernel and to the descriptor map, which the reader
 * uses to turn an event's descriptor back into a path. The reader polls three descriptors: inotify
 * for events, flush for drain requests, and stop, which the destructor writes before it joins the
 * thread.
 */
#include "libs/ulvo-platform/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

namespace ulvo_platform::watch {

namespace {

constexpr std::uint32_t kChangeMask = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_DELETE |
                                      IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kReadMask = IN_ACCESS | IN_OPEN | IN_CLOSE_NOWRITE;

std::uint32_t mask_of(WatchOptions options) {
  // IN_ONLYDIR makes the kernel refuse anything but a directory. Together with IN_DONT_FOLLOW a
  // symbolic link is judged as itself, which is no directory, so the watch fails instead of
  // following it.
  std::uint32_t mask = kChangeMask | IN_ONLYDIR;
  if (options.reads) mask |= kReadMask;
  if (!options.follow_link) mask |= IN_DONT_FOLLOW;
  return mask;
}

// The first match wins and flag bits such as IN_ISDIR are ignored: IN_CREATE | IN_ISDIR gives
// Create.
EventKind kind_of(std::uint32_t mask) {
  if (mask & IN_Q_OVERFLOW) return EventKind::Other;
  if (mask & (IN_CREATE | IN_MOVED_TO)) return EventKind::Create;
  if (mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF)) return EventKind::Remove;
  if (mask & (IN_MODIFY | IN_ATTRIB)) return EventKind::Modify;
  if (mask & IN_CLOSE_WRITE) return EventKind::AccessCloseWrite;
  if (mask & IN_CLOSE_NOWRITE) return EventKind::AccessClose;
  if (mask & IN_OPEN) return EventKind::AccessOpen;
  if (mask & IN_ACCESS) return EventKind::AccessRead;
  return EventKind::Other;
}

}  // namespace

bool counts_as_change(EventKind kind) {
  switch (kind) {
    case EventKind::AccessOpen:
    case EventKind::AccessRead:
    case EventKind::AccessClose:
      return false;
    // Other belongs here too: after an overflow the lost events may have been changes.
    default:
      return true;
  }
}

struct FolderWatcher::Shared {
  int inotify = -1;
  int stop = -1;   // an eventfd that wakes the reader when the watcher goes
  int flush = -1;  // an eventfd that asks the reader to hand over what the kernel has queued
  WatchHandler handler;
  // Guards folders only; the drain counters have their own lock below.
  std::mutex mutex;
  std::unordered_map<int, std::filesystem::path> folders;  // watch descriptor to folder

  std::mutex drain_mutex;
  std::condition_variable drained;
  // Tickets: each drain() takes the next number, and it is answered once drains_done has reached
  // that number.
  std::uint64_t drains_asked = 0;
  std::uint64_t drains_done = 0;
  bool reading = true;  // false once the reader has stopped: nothing is drained any more

  ~Shared() {
    for (int descriptor : {inotify, stop, flush}) {
      if (descriptor >= 0) ::close(descriptor);
    }
  }

  // Returns a copy, so the lock is free again before the handler runs; the handler may call
  // watch(), which takes the same mutex.
  std::optional<std::filesystem::path> folder_of(int descriptor) {
    std::lock_guard lock(mutex);
    auto found = folders.find(descriptor);
    if (found == folders.end()) return std::nullopt;
    return found->second;
  }

  using Buffer = std::array<char, 16384>;

  // Reads what is queued now and hands each event to the handler: the bytes read (0 when
  // nothing was queued), or nothing once reading failed, which the handler has been told.
  std::optional<ssize_t> read_batch(Buffer& buffer) {
    ssize_t length = ::read(inotify, buffer.data(), buffer.size());
    if (length < 0) {
      if (errno == EINTR || errno == EAGAIN) return 0;
      handler(ulvo_base::Error::from_errno(errno, "cannot read folder events"));
      return std::nullopt;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      // A record is the 16-byte header plus len bytes of padded name, so a len of 16 moves on by
      // 32. This comes before the skip below, which would otherwise loop on the same record.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_IGNORED) continue;
      WatchEvent out{kind_of(event->mask), {}};
      // An overflow carries descriptor -1, which has no folder, so it goes out with empty paths.
      if (auto folder = folder_of(event->wd)) {
        out.paths.push_back(event->len > 0 ? *folder / event->name : *folder);
      }
      handler(std::move(out));
    }
    return length;
  }

  // Answers the drains asked so far: every byte queued when the request was seen is handed
  // over first. Bounded by that count, so a steady stream of new events cannot keep it going.
  bool answer_drains(Buffer& buffer) {
    // Clear the eventfd before sampling drains_asked: a request arriving in between is either
    // counted below or wakes the poll again. The other order could swallow its wake-up.
    std::uint64_t requests = 0;
    (void)!::read(flush, &requests, sizeof(requests));
    std::uint64_t asked = 0;
    {
      std::lock_guard lock(drain_mutex);
      asked = drains_asked;
    }
    int queued = 0;
    if (::ioctl(inotify, FIONREAD, &queued) < 0) queued = 0;
    while (queued > 0) {
      auto read = read_batch(buffer);
      if (!read) return false;
      if (*read == 0) break;
      // A read can also pick up newer events: with 96 bytes counted and 128 read, queued becomes
      // -32 and the loop ends.
      queued -= static_cast<int>(*read);
    }
    std::lock_guard lock(drain_mutex);
    drains_done = asked;
    drained.notify_all();
    return true;
  }

  void read_events() {
    alignas(inotify_event) Buffer buffer;
    std::array<pollfd, 3> fds{{{inotify, POLLIN, 0}, {stop, POLLIN, 0}, {flush, POLLIN, 0}}};
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        handler(ulvo_base::Error::from_errno(errno, "cannot wait for folder events"));
        break;
      }
      // Stop is tested first and its eventfd is never read, so it stays signalled and ends the
      // loop ahead of pending events.
      if (fds[1].revents != 0) break;
      if (fds[2].revents != 0) {
        if (!answer_drains(buffer)) break;
        continue;
      }
      if (!read_batch(buffer)) break;
    }
    std::lock_guard lock(drain_mutex);
    // Set under the lock and then announced, so callers waiting in drain() return although their
    // ticket was never reached.
    reading = false;
    drained.notify_all();
  }
};

FolderWatcher::FolderWatcher(std::shared_ptr<Shared> shared, std::thread reader)
    : shared_(std::move(shared)), reader_(std::move(reader)) {}

ulvo_base::Result<std::unique_ptr<FolderWatcher>> FolderWatcher::start(WatchHandler handler) {
  auto shared = std::make_shared<Shared>();
  shared->handler = std::move(handler);
  shared->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (shared->inotify < 0) {
    return ulvo_base::Error::from_errno(errno, "cannot start a folder watcher");
  }
  shared->stop = ::eventfd(0, EFD_CLOEXEC);
  shared->flush = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->stop < 0 || shared->flush < 0) {
    return ulvo_base::Error::from_errno(errno, "cannot start a folder watcher");
  }
  std::thread reader([shared] { shared->read_events(); });
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(shared), std::move(reader)));
}

FolderWatcher::~FolderWatcher() {
  std::uint64_t one = 1;
  (void)!::write(shared_->stop, &one, sizeof(one));
  // The watcher must not be destroyed from its own handler, since a thread cannot join itself.
  if (reader_.joinable()) reader_.join();
}

ulvo_base::Status FolderWatcher::watch(const std::filesystem::path& folder, WatchOptions options) {
  // Held across both steps, so an event on the new descriptor waits in folder_of until its path is
  // stored. Watching the same folder again yields the same descriptor, with the new mask and path
  // replacing the old.
  std::lock_guard lock(shared_->mutex);
  int descriptor = ::inotify_add_watch(shared_->inotify, folder.c_str(), mask_of(options));
  if (descriptor < 0) {
    return ulvo_base::Error::from_errno(errno, fmt::format("cannot watch {}", folder.string()));
  }
  shared_->folders[descriptor] = folder;
  return {};
}

void FolderWatcher::drain() {
  std::unique_lock lock(shared_->drain_mutex);
  if (!shared_->reading) return;
  const std::uint64_t ticket = ++shared_->drains_asked;
  std::uint64_t one = 1;
  (void)!::write(shared_->flush, &one, sizeof(one));
  // Waiting releases drain_mutex, which the reader needs to answer. If callers hold tickets 1 and
  // 2 and the reader sampled 2, both return.
  shared_->drained.wait(lock, [&] { return shared_->drains_done >= ticket || !shared_->reading; });
}

}  // namespace ulvo_platform::watch
