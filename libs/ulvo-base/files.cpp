/*
 * Reads files and link targets whole, and manages temporary folders that have one owner. Reading
 * closes its descriptor on each way out, and errors carry the path. A TempFolder with an empty
 * path owns nothing, which is how moves and removal keep a folder from being deleted twice.
 */
#include "libs/ulvo-base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_base {
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  auto opened = open_regular_file(path, O_RDONLY);
  if (!opened) return opened.error();
  const int fd = *opened;
  auto over = [&] {
    return Error(ErrorKind::InvalidData, fmt::format("{} is over the {} byte limit", utf8_lossy(path.native()), limit));
  };
  struct stat info {};
  // An oversized file is refused before any of it is read.
  if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > limit) {
    ::close(fd);
    return over();
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  // One byte past the limit tells a file that grew since it was measured.
  char buffer[65536];
  for (;;) {
    // With a limit of 10, the first read asks for at most 11 bytes; once 11 are held, room is 0
    // and the size check after the loop refuses the file.
    const std::size_t room = std::min(sizeof buffer, limit + 1 - std::min(limit + 1, content.size()));
    if (room == 0) break;
    ssize_t got = ::read(fd, buffer, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int failed = errno;
      ::close(fd);
      return Error::from_errno(failed, utf8_lossy(path.native()));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (content.size() > limit) return over();
  return content;
}

Result<std::string> read_link(const std::filesystem::path& path) {
  std::string target(256, '\0');
  while (true) {
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return Error::from_errno(errno, utf8_lossy(path.native()));
    // readlink cuts a long target silently, so a full buffer may be incomplete. A target of 300
    // bytes fills 256, then fits in 512.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

Result<TempFolder> TempFolder::create(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  // mkdtemp replaces the six X characters in place, so the pattern then holds the real folder
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) return Error::from_errno(errno, pattern);
  return TempFolder(std::filesystem::path(pattern));
}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  // Without this test, assigning a folder to itself would delete it.
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TempFolder::~TempFolder() { remove(); }

void TempFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code form reports failure without throwing, as this runs in the destructor and the
  // noexcept move.
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace ulvo_base
