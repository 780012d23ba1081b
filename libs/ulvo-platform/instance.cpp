#include "libs/ulvo-platform/instance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "libs/ulvo-base/fd.h"

namespace ulvo_platform::instance {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

namespace {

// The descriptor of the lock this process holds, set once and never closed: the system lets the
// lock go when the process ends.
std::atomic<int> held_lock_fd{-1};
// Serialises takers within the process: fcntl locks do not conflict within one process, so two
// threads would both "win" and the loser's close would drop the winner's lock.
std::mutex take_mutex;

struct flock whole_file_write_lock() {
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0;
  return request;
}

Result<std::optional<pid_t>> query_holder(int fd, const std::filesystem::path& path) {
  struct flock request = whole_file_write_lock();
  if (::fcntl(fd, F_GETLK, &request) != 0) return Error::from_errno(errno, path.string());
  if (request.l_type == F_UNLCK) return std::optional<pid_t>();
  return std::optional<pid_t>(request.l_pid);
}

bool is_held_here(const std::filesystem::path& path) {
  int held = held_lock_fd.load();
  if (held < 0) return false;
  struct stat named {};
  struct stat open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(held, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

}  // namespace

Result<InstanceLock> take_instance_lock(const std::filesystem::path& app_folder, std::string_view app_name,
                                        const std::vector<std::string>& paths, const LockOptions& options) {
  std::lock_guard guard(take_mutex);
  // Checked before the file is opened: closing a second descriptor of a held lock file would
  // drop the lock.
  if (held_lock_fd.load() >= 0) return Error(ErrorKind::Other, "this process took its instance lock twice");

  std::error_code made;
  std::filesystem::create_directories(app_folder, made);
  if (made) {
    return Error(ulvo_base::error_kind_for_errno(made.value()),
                 fmt::format("{}: {}", app_folder.string(), made.message()));
  }

  auto lock_path = app_folder / kLockFileName;
  auto opened = ulvo_base::open_regular_file(lock_path, O_WRONLY | O_CREAT, 0666);
  if (!opened) return opened.error();
  door::OwnedFd lock(*opened);

  for (;;) {
    struct flock request = whole_file_write_lock();
    if (::fcntl(lock.get(), F_SETLK, &request) == 0) break;
    int failure = errno;
    if (failure == EINTR) continue;
    if (failure != EAGAIN && failure != EACCES) return Error::from_errno(failure, lock_path.string());
    auto holder = query_holder(lock.get(), lock_path);
    if (!holder) return holder.error();
    if (!*holder) continue;  // the holder let go meanwhile
    lock.reset();

    std::string running = fmt::format("{} is already running ({})", app_name, fmt::format("process {}", **holder));
    auto handed = door::hand_over_files(app_folder, paths, options.hand_over_limit, options.client_times);
    if (handed) return InstanceLock(HandedOver{});
    return Error(handed.error().kind(),
                 fmt::format("{} and did not take the files: {}", running, handed.error().chain()));
  }

  held_lock_fd.store(lock.release());
  auto door = door::publish_door(app_folder);
  if (!door) return door.error();
  return InstanceLock(Held{std::move(*door)});
}

Result<InstanceLock> take_instance_lock(apps::App app, const std::vector<std::string>& paths) {
  auto folder = apps::app_dir(app);
  if (!folder) return Error(ErrorKind::Other, folder.error().chain());
  return take_instance_lock(*folder, apps::display_name(app), paths);
}

Result<std::optional<pid_t>> lock_holder(const std::filesystem::path& app_folder) {
  auto lock_path = app_folder / kLockFileName;
  if (is_held_here(lock_path)) return std::optional<pid_t>(::getpid());
  auto opened = ulvo_base::open_regular_file(lock_path, O_RDONLY);
  if (!opened) return opened.error();
  door::OwnedFd lock(*opened);
  return query_holder(lock.get(), lock_path);
}

}  // namespace ulvo_platform::instance
