#pragma once
// One running copy per user and application: the whole-file fcntl write lock on `instance.lock`
// in the app folder, held for the life of the process. A launch that finds it held hands its
// paths through the door to the copy that holds it and then has nothing more to do.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/instance/door.h"

namespace ulvo_platform::instance {

inline constexpr std::string_view kLockFileName = "instance.lock";
inline constexpr std::chrono::milliseconds kHandOverLimit{10000};

// Held: this process is the running copy; it serves callers through the door.
struct Held {
  door::Door door;
};
// HandedOver: another copy took the paths; this process exits with status 0.
struct HandedOver {};

using InstanceLock = std::variant<Held, HandedOver>;

struct LockOptions {
  std::chrono::milliseconds hand_over_limit = kHandOverLimit;
  door::ClientTimes client_times;
};

// Takes the lock in the app's folder (`app_dir`, created when missing) and publishes the door, or
// hands the paths to the copy that holds it. A folder error is answered with kind Other.
ulvo_base::Result<InstanceLock> take_instance_lock(ulvo_platform::apps::App app, const std::vector<std::string>& paths);

// The same in a given app folder, with the display name its texts use. Errors: "{} is already
// running ({}) and did not take the files: {}" when the hand-over failed; "this process took its
// instance lock twice".
ulvo_base::Result<InstanceLock> take_instance_lock(const std::filesystem::path& app_folder, std::string_view app_name,
                                                   const std::vector<std::string>& paths,
                                                   const LockOptions& options = {});

// The process that holds the folder's instance lock, read from the lock itself; nothing when no
// process holds it. Never opens a second descriptor of a lock this process holds, since closing
// any descriptor of the file would drop the lock.
ulvo_base::Result<std::optional<pid_t>> lock_holder(const std::filesystem::path& app_folder);

}  // namespace ulvo_platform::instance
