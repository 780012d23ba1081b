/*
 * Works out where the suite keeps its data and where a sibling application's executable lies, and
 * starts that executable. Data paths are composed from the environment and the home directory, not
 * created. A sibling is looked for relative to the running executable: candidate paths are built
 * from its parent folders, the first regular file wins, and launching hands that path to a spawned
 * process. Nothing is cached here, so each lookup reads the file system again.
 */
#include "libs/ulvo-platform/apps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-platform/env.h"

namespace ulvo_platform::apps {
namespace {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;

constexpr std::string_view kTarget = "ulvo_platform::apps";

// stat follows links, so a link to a folder counts; when stat fails the answer is false.
bool names_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool names_regular_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The lexical parent, or nothing for the root and for a bare name.
std::optional<fs::path> parent_of(const fs::path& path) {
  if (path.empty() || path == path.root_path()) return std::nullopt;
  fs::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

}  // namespace

ulvo_base::Result<fs::path> suite_dir() {
  std::optional<fs::path> home = env::home_dir();
  if (!home) return Error(ErrorKind::Other, "no home directory");
  fs::path data = *home / ".local" / "share";
  // A relative value is ignored and the default under the home directory stays.
  if (std::optional<std::string> xdg = env::env_text("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    data = *xdg;
  }
  return data / "UlvoOffice";
}

ulvo_base::Result<fs::path> app_dir(App app) {
  auto suite = suite_dir();
  if (!suite) return suite.error();
  return *suite / slug(app);
}

std::optional<fs::path> omarchy_dir() {
  std::optional<fs::path> home = env::home_dir();
  if (!home) return std::nullopt;
  // The override is returned without a check that the folder exists.
  if (std::optional<std::string> given = env::env_text("ULVO_OMARCHY_DIR")) return fs::path(*given);
  fs::path current = *home / ".local" / "state" / "omarchy" / "current";
  if (names_folder(current)) return current;
  return std::nullopt;
}

// Near the root a parent step may be missing, and its candidate is then left out. For UlvoDoc and
// "/opt/ulvo-tree/bin/ulvo-tree" the order is "/opt/ulvo-tree/bin/ulvo-doc",
// "/UlvoDoc.app/Contents/MacOS/ulvo-doc", "/opt/ulvo-tree/UlvoDoc/ulvo-doc",
// "/opt/ulvo-doc/bin/ulvo-doc".
std::vector<fs::path> app_binary_candidates(const fs::path& running_exe, App app) {
  std::vector<fs::path> candidates;
  std::optional<fs::path> d = parent_of(running_exe);
  if (!d) return candidates;
  const std::string file(slug(app));
  const std::string name(display_name(app));
  candidates.push_back(*d / file);
  std::optional<fs::path> p = parent_of(*d);
  std::optional<fs::path> q = p ? parent_of(*p) : std::nullopt;
  std::optional<fs::path> r = q ? parent_of(*q) : std::nullopt;
  if (r) candidates.push_back(*r / (name + ".app") / "Contents" / "MacOS" / file);
  if (p) candidates.push_back(*p / name / file);
  if (q) candidates.push_back(*q / file / "bin" / file);
  return candidates;
}

ulvo_base::Result<std::optional<fs::path>> find_app_binary(App app) {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return Error::from_errno(error.value());
  for (const fs::path& candidate : app_binary_candidates(exe, app)) {
    if (names_regular_file(candidate)) return std::optional<fs::path>(candidate);
  }
  return std::optional<fs::path>();
}

bool is_app_installed(App app) {
  auto found = find_app_binary(app);
  // A failed lookup counts as not installed.
  return found.ok() && found->has_value();
}

ulvo_base::Status launch_app(App app, const std::vector<std::string>& args) {
  auto found = find_app_binary(app);
  if (!found) return found.error();
  // The outer result holds a failure to read the link; an empty optional inside it means the
  // lookup worked but found no file.
  if (!found->has_value()) {
    return Error(ErrorKind::NotFound, fmt::format("{} is not installed", display_name(app)));
  }
  return start_app_binary(app, **found, args);
}

ulvo_base::Status start_app_binary(App app, const fs::path& binary, const std::vector<std::string>& args) {
  ulvo_base::Command command;
  command.program = binary.string();
  command.args = args;
  command.in = ulvo_base::Stdio::Inherit;
  command.out = ulvo_base::Stdio::Inherit;
  command.err = ulvo_base::Stdio::Inherit;
  auto child = ulvo_base::spawn(command);
  // Success means the process was started; how it later exits is not reported.
  if (!child) return child.error();
  pid_t pid = child->pid();
  child->detach();
  ulvo_base::log::info(kTarget, "apps: started {} as {}", display_name(app), pid);
  return {};
}

}  // namespace ulvo_platform::apps
