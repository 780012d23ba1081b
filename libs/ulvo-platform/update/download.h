#pragma once
// Downloading an offered update package: streamed into "{name}.part" in the destination folder
// while it is hashed, guarded against stalls, cancellable within about 100 ms, and moved to its
// name only when the digest matches the release's.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/update.h"

namespace ulvo_platform::update::download {

using Millis = std::chrono::milliseconds;

inline constexpr Millis kStallLimit{30'000};
inline constexpr Millis kConnectLimit{15'000};
inline constexpr Millis kHeadLimit{15'000};
inline constexpr std::uint64_t kBodyLimit = 4ull * 1024 * 1024 * 1024;
inline constexpr std::size_t kChunkSize = 65536;
inline constexpr std::size_t kChunksInFlight = 4;

// Called on the downloading thread after each chunk: bytes so far, and the declared length.
using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

struct Limits {
  Millis stall = kStallLimit;  // the longest silence of the connection
  Millis connect = kConnectLimit;
  Millis head = kHeadLimit;
};

// The final path, nothing when `cancel` was set, or the error. Blocks until done.
ulvo_base::Result<std::optional<std::filesystem::path>> download_update(
    const UpdateOffer& offer, const std::filesystem::path& folder, std::shared_ptr<const std::atomic<bool>> cancel,
    Limits limits, const Progress& progress);

// The package's file name: the URL's last path segment, query and fragment left out, refused
// when empty, "." or "..", or holding ":" or "\": "{url} names no safe file".
ulvo_base::Result<std::string> package_name(std::string_view url);

// Removes the file; one that does not exist is fine. Else "cannot remove {path}".
ulvo_base::Status remove_if_present(const std::filesystem::path& path);

}  // namespace ulvo_platform::update::download
