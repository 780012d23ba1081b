#pragma once
// The clearable storage of an app folder: its log file, cleared at once, and its folder of
// recovery copies, cleared at the next start through a marker file; their sizes for the
// settings window, and the `recovery` limits of the app settings file.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_platform::storage {

enum class StorageKind : std::uint8_t { Log = 0, Recovery = 1 };

// "Log", "Recovery" (as log records name them).
std::string_view kind_name(StorageKind kind);
// The file or folder name in the app folder: "ulvo.log", "recovery".
std::string_view storage_file_name(StorageKind kind);

struct RecoveryLimits {
  std::uint32_t keep = 20;       // recovery points per document, 1 to 100
  std::uint32_t megabytes = 64;  // recovery space per document, 1 to 4096
};

// The bytes stored at the path: a missing path is 0, a folder the sum of what is below it, a
// symbolic link its own size (never its target's).
ulvo_base::Result<std::uint64_t> path_size(const std::filesystem::path& path);

// Log, then Recovery, with their sizes; the first error ends it.
ulvo_base::Result<std::vector<std::pair<StorageKind, std::uint64_t>>> storage_usage(apps::App app);

// Log: truncated to zero bytes now (a missing log is NotFound). Recovery: marked for clearing
// at the next start.
ulvo_base::Status clear_storage(apps::App app, StorageKind kind);

// Whether the kind's marker ".clear-{name}" exists.
ulvo_base::Result<bool> storage_clear_pending(apps::App app, StorageKind kind);

// At start-up: removes the recovery folder, then its marker, when the marker exists. A failed
// removal keeps the marker, so the next start tries again.
ulvo_base::Status clear_marked_storage(apps::App app);

// The `recovery` key of the app settings file; its defaults when the key is absent.
ulvo_base::Result<RecoveryLimits> recovery_limits(apps::App app);

}  // namespace ulvo_platform::storage
