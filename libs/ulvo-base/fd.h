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

// Opens a file that must be a regular one without waiting on it: a FIFO or a device in its place
// would block the open or every read for ever. `flags` and `mode` are open(2)'s (O_CLOEXEC and
// O_NOCTTY are added). The caller owns the descriptor. Errors name the path: "{path}: {system
// text}" (its errno kept in `os_code`), "{path}: Is a directory", or "{path} is not a regular
// file" (InvalidInput).
Result<int> open_regular_file(const std::filesystem::path& path, int flags, unsigned mode = 0);

}  // namespace ulvo_base
