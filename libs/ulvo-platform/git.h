#pragma once
// Which git executable the program runs, whether it is a Git of an acceptable version, and the
// command every git run starts from, with the environment that all git runs share. No state:
// each call reads the environment, the settings file and the file system afresh.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-base/process.h"

namespace ulvo_platform::git {

// The git executable that was found. `app_copy` is false when the user named it (ULVO_GIT or the
// "git" setting), true for a copy that comes with the program or the development fallback.
struct LocatedGit {
  std::filesystem::path path;  // raw bytes, never converted to text
  bool app_copy = false;
};

struct GitVersion {
  std::string text;  // the probe's whole trimmed output, "git version 2.43.0"
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

struct GitVersionNumber {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  bool operator==(const GitVersionNumber&) const = default;
};

// The locator's own failure; it travels inside an error of kind NotFound.
enum class GitLocateError { NoGit };
std::string_view debug_name(GitLocateError error);  // "NoGit"
std::string_view describe(GitLocateError error);    // "Ulvo's Git is missing: UlvoTree carries it"

// The oldest Git the program works with.
inline constexpr GitVersionNumber kMinimumGit{2, 40};

// The "git" setting of the Git client's settings file: the path, none when it is unset or the
// empty text, or why it cannot be read (the file or its form, or a value that is not text).
ulvo_base::Result<std::optional<std::filesystem::path>> read_git_setting();

// ULVO_GIT, then the "git" setting, then copies beside the program, then the development
// fallback of the build tree. PATH is never searched, and a named git that is missing is
// answered as named: the caller reports it. A setting that cannot be read counts as none.
ulvo_base::Result<LocatedGit> locate_git();

// The two places where a copy of git may lie for one folder of the program's binaries.
std::array<std::filesystem::path, 2> app_git_candidates(const std::filesystem::path& folder);
// The first candidate over these folders, in order, that is a regular file (links followed).
std::optional<std::filesystem::path> find_app_git(const std::vector<std::filesystem::path>& folders);

// How long the version probe waits for an answer: a program that never answers would otherwise
// hold the thread that asked (and the settings save behind it) for ever.
inline constexpr std::chrono::milliseconds kVersionProbeLimit{10'000};
// How much of either output the probe reads: a Git answers in one short line, and a program
// that writes without end must not fill memory until the time limit.
inline constexpr std::size_t kVersionOutputLimit = 64 * 1024;

// Runs `git --version` once, with the inherited environment, in a process group of its own that
// is ended when it has not answered within `limit` or has written more than kVersionOutputLimit
// bytes on either output.
ulvo_base::Result<GitVersion> probe_git_version(const std::filesystem::path& git,
                                                std::chrono::milliseconds limit = kVersionProbeLimit);
// The major and minor numbers of a "git version …" line.
std::optional<GitVersionNumber> parse_git_version(std::string_view text);
// The probe's text, or an Unsupported error when the git is older than the minimum.
ulvo_base::Result<std::string> check_git_version(const std::filesystem::path& git,
                                                 std::chrono::milliseconds limit = kVersionProbeLimit);

// The command of a git run, not started: the program, the working folder, the arguments and the
// fixed git environment. Its standard streams are left for the runner to set.
ulvo_base::Command git_command(const std::filesystem::path& git, const std::filesystem::path& folder,
                               const std::vector<std::string>& args);

}  // namespace ulvo_platform::git
