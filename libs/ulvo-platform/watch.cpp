#include "libs/ulvo-platform/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

namespace ulvo_platform::watch {

namespace {

constexpr std::uint32_t kWatchMask = IN_ACCESS | IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_CREATE |
                                     IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                                     IN_DELETE_SELF | IN_MOVE_SELF;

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
    default:
      return true;
  }
}

struct FolderWatcher::Shared {
  int inotify = -1;
  int stop = -1;  // an eventfd that wakes the reader when the watcher goes
  WatchHandler handler;
  std::mutex mutex;
  std::unordered_map<int, std::filesystem::path> folders;  // watch descriptor to folder

  ~Shared() {
    if (inotify >= 0) ::close(inotify);
    if (stop >= 0) ::close(stop);
  }

  std::optional<std::filesystem::path> folder_of(int descriptor) {
    std::lock_guard lock(mutex);
    auto found = folders.find(descriptor);
    if (found == folders.end()) return std::nullopt;
    return found->second;
  }

  void read_events() {
    alignas(inotify_event) std::array<char, 16384> buffer;
    std::array<pollfd, 2> fds{{{inotify, POLLIN, 0}, {stop, POLLIN, 0}}};
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        handler(ulvo_base::Error::from_errno(errno, "cannot wait for folder events"));
        return;
      }
      if (fds[1].revents != 0) return;
      ssize_t length = ::read(inotify, buffer.data(), buffer.size());
      if (length < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        handler(ulvo_base::Error::from_errno(errno, "cannot read folder events"));
        return;
      }
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_IGNORED) continue;
        WatchEvent out{kind_of(event->mask), {}};
        if (auto folder = folder_of(event->wd)) {
          out.paths.push_back(event->len > 0 ? *folder / event->name : *folder);
        }
        handler(std::move(out));
      }
    }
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
  if (shared->stop < 0) {
    return ulvo_base::Error::from_errno(errno, "cannot start a folder watcher");
  }
  std::thread reader([shared] { shared->read_events(); });
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(shared), std::move(reader)));
}

FolderWatcher::~FolderWatcher() {
  std::uint64_t one = 1;
  (void)!::write(shared_->stop, &one, sizeof(one));
  if (reader_.joinable()) reader_.join();
}

ulvo_base::Status FolderWatcher::watch(const std::filesystem::path& folder) {
  std::lock_guard lock(shared_->mutex);
  int descriptor = ::inotify_add_watch(shared_->inotify, folder.c_str(), kWatchMask | IN_ONLYDIR);
  if (descriptor < 0) {
    return ulvo_base::Error::from_errno(errno, fmt::format("cannot watch {}", folder.string()));
  }
  shared_->folders[descriptor] = folder;
  return {};
}

}  // namespace ulvo_platform::watch
