#pragma once
// Small file helpers the layers share: whole-file and link reads that keep the system's error,
// and a private temporary folder removed with everything in it when its owner drops it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"

namespace ulvo_base {

// The whole contents of a regular file (links followed), read without blocking on a FIFO or a
// device in its place and refused when over `limit` bytes. Errors name the path: those of
// `open_regular_file`, "{path}: {system text}", or "{path} is over the {limit} byte limit"
// (InvalidData).
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// The target path that a symbolic link holds, as bytes.
Result<std::string> read_link(const std::filesystem::path& path);

// For work files that must not outlive one operation.

class TempFolder {
 public:
  // Made with mode 0700 under TMPDIR (else /tmp), named `prefix` and six random characters.
  static Result<TempFolder> create(std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

}  // namespace ulvo_base
