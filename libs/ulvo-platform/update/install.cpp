/*
 * Tells where the running program is installed and waits for another process to end, while
 * installing and reopening only report Unsupported. The questions about the running program read
 * its path from /proc/self/exe and hand it to a function that judges a path by its components
 * alone, without looking at the disk.
 */
#include "libs/ulvo-platform/update/install.h"

#include <signal.h>

#include <array>
#include <string_view>
#include <thread>

namespace ulvo_platform::update::install {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
namespace fs = std::filesystem;

namespace {

Result<fs::path> running_executable() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return Error::from_errno(error.value()).wrap("cannot find the running executable");
  return path;
}

// Component by component, so that /usrx/app is not below /usr.
bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  auto it = path.begin();
  for (const auto& component : prefix) {
    // A path shorter than the prefix fails, so /nix is not below /nix/store; a path equal to the
    // prefix counts as below it.
    if (it == path.end() || *it != component) return false;
    ++it;
  }
  return true;
}

}  // namespace

bool is_package_managed_path(const fs::path& executable) {
  static const std::array<fs::path, 5> kManagedRoots = {"/usr", "/opt", "/app", "/snap", "/nix/store"};
  for (const auto& root : kManagedRoots) {
    if (starts_with_components(executable, root)) return true;
  }
  return false;
}

Result<bool> is_package_managed() {
  auto executable = running_executable();
  if (!executable) return executable.error();
  return is_package_managed_path(*executable);
}

std::optional<fs::path> app_bundle_of(const fs::path& executable) {
  for (fs::path at = executable; !at.empty(); at = at.parent_path()) {
    // The walk goes upward from the executable, so the innermost bundle wins when one lies inside
    // another.
    if (at.extension() == ".app") return at;
    // The root is its own parent, so without this the loop would not end.
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

Result<std::optional<fs::path>> running_app_bundle() {
  auto executable = running_executable();
  if (!executable) return executable.error();
  return app_bundle_of(*executable);
}

// Signal 0 is not delivered; kill only tests whether the process could be signalled. There is no
// time limit, and a child that has ended still counts as running until it is reaped.
void wait_for_exit(pid_t pid) {
  // 0 and negative ids name process groups, whose test would not be about one process.
  if (pid <= 0) return;
  while (::kill(pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

ulvo_base::Status install_update(const fs::path&, const fs::path&) {
  return Error(ErrorKind::Unsupported, "installing updates is not built for this platform");
}

ulvo_base::Status reopen_after_update(const fs::path&) {
  return Error(ErrorKind::Unsupported, "reopening after an update is not built for this platform");
}

}  // namespace ulvo_platform::update::install
