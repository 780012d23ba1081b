#pragma once
// Replacing a file's whole content so that a reader, or a crash at any moment, sees the old
// content or the new one and never a mix: a hidden temporary sibling is written, flushed to disk
// and renamed over the target.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "libs/ulvo-base/error.h"

namespace ulvo_files::save {

// What a save left on disk, to recognise the file later.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_seconds = 0;
  std::uint32_t modified_nanoseconds = 0;
  std::uint64_t size = 0;
};

// The file a save of `path` replaces: the path with every link resolved, or, when it does not
// exist yet, its resolved folder joined with its file name.
ulvo_base::Result<std::filesystem::path> resolve_save_path(const std::filesystem::path& path);

// Saves `bytes` as the whole content of `path`; `revision` only names the save in the log.
ulvo_base::Result<FileStamp> save_atomic(const std::filesystem::path& path, std::string_view bytes,
                                         std::uint64_t revision);

// Saves `bytes` as the whole content of a file of the program's own at `path`, readable by its
// user alone (mode 0600 every time): a link standing at `path` is replaced by the file, never
// followed, and a folder there fails the save.
ulvo_base::Status save_private(const std::filesystem::path& path, std::string_view bytes);

// A temporary file ".tmp" + six random letters and digits, created exclusively with mode 0600 in
// `folder`. The settings store writes through it as well.
struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};
ulvo_base::Result<TempFile> create_temp_file(const std::filesystem::path& folder);

// Whether `name` is one that `create_temp_file` draws: what a save killed before its rename leaves.
bool is_temp_file_name(std::string_view name);

// Writes every byte (repeating interrupted writes), then flushes data and metadata to disk.
ulvo_base::Status write_all_and_sync(int fd, std::string_view bytes);

}  // namespace ulvo_files::save
