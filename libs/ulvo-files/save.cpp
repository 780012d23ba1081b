/*
 * Replaces a file by writing a temporary sibling, flushing it and renaming it over the target.
 * `save_atomic` resolves links first, so that the linked file is replaced, and carries the old
 * permission bits over; `save_private` takes the path literally and leaves the file 0600. The
 * sibling lies in the target's own folder because `rename` works only within one file system. When
 * a step between its creation and the rename fails, it is closed and unlinked before the error
 * goes back with the caller's path in front.
 */
#include "libs/ulvo-files/save.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_files::save {
namespace {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

constexpr std::string_view kTarget = "ulvo_files::save";
constexpr std::string_view kNameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMaxTempNames = 65536;

Result<fs::path> real_path(const fs::path& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return Error::from_errno(errno);
  return fs::path(resolved);
}

// Draws ".tmp" and six characters, ten in all, the length `is_temp_file_name` checks. A byte picks
// by its remainder: 61 gives '9', 62 wraps round to 'A', 247 gives '9' again. Sixteen bytes may
// hold fewer than six usable ones, hence the outer loop.
std::string random_name() {
  std::string name = ".tmp";
  while (name.size() < 10) {
    unsigned char bytes[16];
    ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got <= 0) continue;
    for (ssize_t i = 0; i < got && name.size() < 10; ++i) {
      // 248 = 4 × 62: dropping the bytes above it keeps every character equally likely.
      if (bytes[i] < 248) name += kNameAlphabet[bytes[i] % kNameAlphabet.size()];
    }
  }
  return name;
}

// The last component and the rest, read lexically; "." components at the end are skipped the
// way a path's components are normally read.
struct Split {
  std::string folder;
  std::string name;
};
// Works on the text alone, without asking the disk. "a/b/./" loses its slash, its dot and the next
// slash, giving folder "a" and name "b"; "/x" keeps "/" as its folder. "." and "/" end with an
// empty name, which `resolve_save_path` refuses.
Split split_last(const std::string& text) {
  std::string rest = text;
  for (;;) {
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    if (rest == "." || (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "/.") == 0)) {
      rest.erase(rest.size() - 1);
      if (rest.empty()) break;
      continue;
    }
    break;
  }
  std::size_t slash = rest.rfind('/');
  if (slash == std::string::npos) return {"", rest};
  return {rest.substr(0, slash == 0 ? 1 : slash), rest.substr(slash + 1)};
}

Error about_path(const fs::path& path, const Error& error) {
  return Error(error.kind(), fmt::format("{}: {}", path.string(), error.text()));
}

}  // namespace

using ulvo_base::Result;

Result<fs::path> resolve_save_path(const fs::path& path) {
  auto whole = real_path(path);
  if (whole) return whole;
  // Only a path that does not exist goes on as a new file; a folder that may not be searched, for
  // example, is reported as it is.
  if (whole.error().kind() != ErrorKind::NotFound) return whole.error();

  Split split = split_last(path.string());
  if (split.name.empty() || split.name == ".." || split.name == "/") {
    return Error(ErrorKind::InvalidInput, fmt::format("{} has no file name", path.string()));
  }
  // An empty folder part means the current directory. The folder must exist already; none is
  // created.
  auto folder = real_path(split.folder.empty() ? fs::path(".") : fs::path(split.folder));
  if (!folder) return folder.error();
  return *folder / split.name;
}

// Takes the folder from `path` itself without resolving it, as `rename` replaces a link at the
// destination and does not follow it.
ulvo_base::Status save_private(const fs::path& path, std::string_view bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  auto temp = create_temp_file(folder);
  if (!temp) return about_path(path, temp.error());
  auto written = write_all_and_sync(temp->fd, bytes);
  // The temporary file was made 0600; a umask cannot have widened it, and rename keeps it.
  if (written && ::rename(temp->path.c_str(), path.c_str()) != 0) written = Error::from_errno(errno);
  ::close(temp->fd);
  if (!written) {
    ::unlink(temp->path.c_str());
    return about_path(path, written.error());
  }
  ulvo_base::log::info(kTarget, "files: saved {}", path.string());
  return {};
}

// `O_EXCL` makes the open fail when anything, even a dangling link, bears the name. Only that
// clash draws another name; other errors end the search at once. The caller owns the result: it
// must close the descriptor and rename or unlink the file.
Result<TempFile> create_temp_file(const fs::path& folder) {
  for (int attempt = 0; attempt < kMaxTempNames; ++attempt) {
    fs::path candidate = folder / random_name();
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempFile{fd, candidate};
    if (errno != EEXIST) return Error::from_errno(errno);
  }
  return Error(ErrorKind::AlreadyExists, "too many temporary files exist");
}

// The prefix fills positions 0 to 3, so the alphabet check starts at 4: ".tmpAb3xY9" passes,
// ".tmp-b3xY9" does not.
bool is_temp_file_name(std::string_view name) {
  return name.size() == 10 && name.starts_with(".tmp") &&
         name.find_first_not_of(kNameAlphabet, 4) == std::string_view::npos;
}

ulvo_base::Status write_all_and_sync(int fd, std::string_view bytes) {
  if (auto written = ulvo_base::write_all(fd, bytes); !written) return written;
  if (::fsync(fd) != 0) return Error::from_errno(errno);
  return {};
}

Result<FileStamp> save_atomic(const fs::path& path, std::string_view bytes, std::uint64_t revision) {
  auto target = resolve_save_path(path);
  if (!target) return target.error();
  fs::path folder = target->parent_path();
  if (folder.empty()) folder = ".";

  auto temp = create_temp_file(folder);
  if (!temp) return about_path(path, temp.error());
  auto abandon = [&](const Error& error) {
    ::close(temp->fd);
    ::unlink(temp->path.c_str());
    return about_path(path, error);
  };

  if (auto written = write_all_and_sync(temp->fd, bytes); !written) return abandon(written.error());
  struct stat old {};
  // An existing target passes its permission bits on through `fchmod`, which no umask trims; a new
  // one keeps the temporary file's 0600. Done before the rename, so that the new content does not
  // appear under its name with another mode.
  if (::stat(target->c_str(), &old) == 0) {
    if (::fchmod(temp->fd, old.st_mode & 07777) != 0) return abandon(Error::from_errno(errno));
  } else if (errno != ENOENT) {
    return abandon(Error::from_errno(errno));
  }
  if (::rename(temp->path.c_str(), target->c_str()) != 0) return abandon(Error::from_errno(errno));
  ::close(temp->fd);
  ulvo_base::log::info(kTarget, "files: saved revision {} to {}", revision, path.string());

  struct stat saved {};
  if (::stat(target->c_str(), &saved) != 0) return Error::from_errno(errno);
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(saved.st_size);
  stamp.modified_seconds = saved.st_mtim.tv_sec;
  stamp.modified_nanoseconds = static_cast<std::uint32_t>(saved.st_mtim.tv_nsec);
  struct stat identity {};
  if (::stat(target->c_str(), &identity) != 0) return Error::from_errno(errno);
  stamp.device = identity.st_dev;
  stamp.inode = identity.st_ino;
  return stamp;
}

}  // namespace ulvo_files::save
