#pragma once
// The services around installing a downloaded update: whether a package manager owns the
// running program, the enclosing app bundle, waiting for the old process to end, and the two
// installer steps, which this platform does not have.

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::update::install {

// True when the running executable lies below /usr, /opt, /app, /snap or /nix/store.
ulvo_base::Result<bool> is_package_managed();
bool is_package_managed_path(const std::filesystem::path& executable);

// The nearest folder around the running executable (itself included) named "*.app", if any.
ulvo_base::Result<std::optional<std::filesystem::path>> running_app_bundle();
std::optional<std::filesystem::path> app_bundle_of(const std::filesystem::path& executable);

// Returns once a null signal to `pid` fails (gone, or not ours to signal); no time limit.
// An id that is not positive returns at once.
void wait_for_exit(pid_t pid);

// Both fail with kind Unsupported here.
ulvo_base::Status install_update(const std::filesystem::path& package, const std::filesystem::path& target);
ulvo_base::Status reopen_after_update(const std::filesystem::path& target);

}  // namespace ulvo_platform::update::install
