#pragma once
// Whole reads and writes on file descriptors, repeated across short transfers and EINTR.

#include <filesystem>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"

namespace ulvo_base {

// Writes every byte; a write that accepts none fails with WriteZero.
Status write_all(int fd, std::string_view bytes);

// Appends everything up to the end of the stream to `out`.
Status read_to_end(int fd, std::string& out);

// The whole file; the operating system's error (its errno kept in `os_code`) when it cannot be read.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace ulvo_base
