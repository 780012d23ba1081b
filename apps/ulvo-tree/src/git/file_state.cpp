/*
 * Records what a work-tree entry looks like and tells later whether it is still the same. A record
 * joins the lstat fields with a SHA-256 digest of a file's bytes or a link's target; both reading
 * and checking go through read_record first and digest_of second. Reading also decides whether the
 * record is settled, which lets a later check trust matching times and skip the digest. Failures
 * come back as errors, while a missing entry is an ordinary result.
 */
#include "apps/ulvo-tree/src/git/file_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "libs/ulvo-base/parallel.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/update/digest.h"

namespace ulvo_tree::file_state {
namespace {

namespace fs = std::filesystem;
using Kind = job::FileState::Kind;
using ulvo_base::Error;
using ulvo_base::Result;

constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr std::size_t kMostThreads = 8;
// Below this many files one thread reads them sooner than several start.
constexpr std::size_t kFilesPerThread = 64;

std::string text_of(const fs::path& path) { return ulvo_base::utf8_lossy(path.native()); }

std::string hex_of(const std::array<unsigned char, 32>& digest) {
  std::string text;
  for (unsigned char byte : digest) text += fmt::format("{:02x}", byte);
  return text;
}

// A digest that cannot start fails the read of the file, never the program.
Result<ulvo_platform::update::digest::Sha256> started_digest(const fs::path& path) {
  auto started = ulvo_platform::update::digest::Sha256::start();
  if (!started) return Error(started.error().kind(), fmt::format("cannot check {}; nothing was discarded", text_of(path)));
  return started;
}

// Hashes in 64 KiB chunks, so a large file is never held in memory whole. O_NOFOLLOW makes the
// open fail if a link has taken the file's place since lstat, instead of hashing the link's
// target.
Result<std::string> file_digest(const fs::path& path) {
  auto started = started_digest(path);
  if (!started) return started.error();
  ulvo_platform::update::digest::Sha256 hash = std::move(*started);
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error::from_errno(errno, text_of(path));
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int failure = errno;
      ::close(fd);
      return Error::from_errno(failure, text_of(path));
    }
    hash.update(std::string_view(chunk, static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return hex_of(hash.finish());
}

// Hashes the target path as the link stores it and never opens the target, so a dangling link has
// a digest too.
Result<std::string> link_digest(const fs::path& path) {
  std::error_code failed;
  const fs::path target = fs::read_symlink(path, failed);
  if (failed) return Error::from_errno(failed.value(), text_of(path));
  auto hash = started_digest(path);
  if (!hash) return hash.error();
  hash->update(target.native());
  return hex_of(hash->finish());
}

std::int64_t ns_of(const struct timespec& time) { return static_cast<std::int64_t>(time.tv_sec) * kSecondNs + time.tv_nsec; }

// Uses the real-time clock because the result is compared with a file's change time, which counts
// from the same epoch.
std::int64_t now_ns() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now);
}

// The entry's record without its digest; nothing for an entry that is not there.
Result<std::optional<job::FileState>> read_record(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a parent of the path is no folder, so the entry is just as absent as with
    // ENOENT.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<job::FileState>();
    return Error::from_errno(errno, text_of(path));
  }
  job::FileState state;
  state.mode = static_cast<std::uint32_t>(info.st_mode);
  state.size = static_cast<std::uint64_t>(info.st_size);
  state.device = static_cast<std::uint64_t>(info.st_dev);
  state.inode = static_cast<std::uint64_t>(info.st_ino);
  state.modified_ns = ns_of(info.st_mtim);
  state.changed_ns = ns_of(info.st_ctim);
  if (S_ISREG(info.st_mode)) {
    state.kind = Kind::File;
  } else if (S_ISLNK(info.st_mode)) {
    state.kind = Kind::Link;
  } else {
    state.kind = S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
    // A folder's size says nothing about what it holds.
    state.size = 0;
  }
  return std::optional<job::FileState>(std::move(state));
}

// Folders and other kinds, such as pipes, are not opened and get an empty digest; for them a check
// rests on kind and mode, as their size is set to 0.
Result<std::string> digest_of(const fs::path& path, Kind kind) {
  if (kind == Kind::File) return file_digest(path);
  if (kind == Kind::Link) return link_digest(path);
  return std::string();
}

// The change time matters even when the modification time agrees: a program can set the latter
// back after a write, and doing so moves the former.
bool same_record(const job::FileState& a, const job::FileState& b) {
  return a.kind == b.kind && a.mode == b.mode && a.size == b.size && a.device == b.device && a.inode == b.inode &&
         a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

}  // namespace

Result<job::FileState> read_file_state(const fs::path& work_tree, const std::string& relative) {
  const fs::path path = work_tree / relative;
  // Taken before the record: a change time a second before it cannot be shared by a later write,
  // whatever the file system's clock steps.
  const std::int64_t began = now_ns();
  auto record = read_record(path);
  if (!record) return record.error();
  // A missing entry gives a default record, not an error.
  if (!*record) return job::FileState{};
  job::FileState state = std::move(**record);
  auto digest = digest_of(path, state.kind);
  if (!digest) return digest.error();
  state.digest = std::move(digest).value();
  // Settled means the last change lies at least one second before the read began. Changed at 5.0 s
  // and read from 5.4 s, the record is unsettled, since a later write could carry the same time;
  // read from 6.0 s, it is settled.
  state.settled = state.changed_ns + kSecondNs <= began;
  return state;
}

Result<std::vector<job::FileState>> read_file_states(const fs::path& work_tree, const std::vector<std::string>& files) {
  // One slot per file, sized up front: each call fills only the slot of its own index, so the
  // calls need no lock and the results keep the order of `files`.
  std::vector<std::optional<Result<job::FileState>>> read(files.size());
  ulvo_base::for_each_index(files.size(), ulvo_base::threads_for(files.size(), kMostThreads, kFilesPerThread),
                            [&](std::size_t at) { read[at].emplace(read_file_state(work_tree, files[at])); });
  std::vector<job::FileState> states;
  states.reserve(files.size());
  for (auto& state : read) {
    // With several failures, the first in the order of `files` is returned, whichever happened
    // first.
    if (!*state) return state->error();
    states.push_back(std::move(**state));
  }
  return states;
}

// Goes from cheap to costly: absence, then kind, mode and size, then the whole record, and the
// digest last. Device, inode and times can confirm a match but never refute one, so a file that
// was touched or replaced with equal bytes still counts as seen.
Result<bool> still_as_seen(const fs::path& work_tree, const std::string& relative, const job::FileState& seen) {
  const fs::path path = work_tree / relative;
  auto record = read_record(path);
  if (!record) return record.error();
  if (!*record) return seen.kind == Kind::Absent;
  const job::FileState& now = **record;
  if (now.kind != seen.kind || now.mode != seen.mode || now.size != seen.size) return false;
  // An unsettled record goes on to the digest even when its fields agree, because equal times do
  // not rule out a write just after the read.
  if (seen.settled && same_record(now, seen)) return true;
  auto digest = digest_of(path, now.kind);
  if (!digest) return digest.error();
  return *digest == seen.digest;
}

}  // namespace ulvo_tree::file_state
