/*
 * Moves whole buffers through file descriptors and opens files that must be regular. The transfer
 * loops retry when a signal interrupts them and leave the descriptor open. Opening checks the type
 * on the descriptor itself, so the file checked is the file returned.
 */
#include "libs/ulvo-base/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "libs/ulvo-base/text.h"

namespace ulvo_base {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    if (written == 0) return Error(ErrorKind::WriteZero, "failed to write whole buffer");
    // A short write drops only what was taken: if 4 of 10 bytes go out, the next turn offers the
    // other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Earlier content of the string is kept, and after a failure it also holds the bytes read so far.
Status read_to_end(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    if (got == 0) return {};
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

Result<int> open_regular_file(const std::filesystem::path& path, int flags, unsigned mode) {
  // Made before the open, so that no other call can change errno before it is read.
  const std::string shown = utf8_lossy(path.native());
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    // A FIFO opened for writing with no reader says ENXIO: it is still no regular file.
    if (errno == ENXIO) return Error(ErrorKind::InvalidInput, fmt::format("{} is not a regular file", shown));
    return Error::from_errno(errno, shown);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // close may overwrite errno, so the cause is saved first.
    const int failed = errno;
    ::close(fd);
    return Error::from_errno(failed, shown);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (S_ISDIR(info.st_mode)) return Error::from_errno(EISDIR, shown);
    return Error(ErrorKind::InvalidInput, fmt::format("{} is not a regular file", shown));
  }
  // Regular files never block; the flag goes so that nothing later mistakes it for a stream's.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace ulvo_base
