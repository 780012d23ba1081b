#include "libs/ulvo-platform/git.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/settings.h"

namespace ulvo_platform::git {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;

// The variables every git run gets. LC_ALL=C keeps git's messages in English whatever the user's
// locale, because later reads match them as text ("CONFLICT (", lock-file messages).
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kGitEnvironment = {{
    {"GIT_OPTIONAL_LOCKS", "0"},
    {"GIT_LITERAL_PATHSPECS", "1"},
    {"GIT_TERMINAL_PROMPT", "0"},
    {"GIT_EDITOR", "true"},
    {"GIT_SEQUENCE_EDITOR", "true"},
    {"LC_ALL", "C"},
}};

// Inherited, these would point every run at some other repository than the folder it runs in.
constexpr std::array<std::string_view, 7> kRepositoryOverrides = {
    "GIT_DIR",         "GIT_WORK_TREE",
    "GIT_INDEX_FILE",  "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR",
    "GIT_NAMESPACE",
};

// A path in a message: cut to a readable length, as a hostile setting may be any length.
std::string display(const std::filesystem::path& path) { return ulvo_base::readable(ulvo_base::utf8_lossy(path.native())); }

// git is only ever run from the file that was named or found: a path without a slash would be
// looked up in PATH by the process layer, and a relative one would be resolved against the folder
// the run works in, which is the repository's, so a repository could carry the program that runs.
// A relative path therefore means the same file it meant when it was checked: one below this
// process's own working folder.
std::string program_path(const std::filesystem::path& git) {
  if (git.is_absolute()) return git.native();
  std::error_code failed;
  std::filesystem::path here = std::filesystem::current_path(failed);
  if (failed) return "./" + git.native();
  return (here / git).native();
}

bool names_regular_file(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A run of ASCII digits that fits 32 bits, taken from the front of `rest`.
std::optional<std::uint32_t> take_number(std::string_view& rest) {
  std::size_t length = 0;
  std::uint64_t value = 0;
  while (length < rest.size() && rest[length] >= '0' && rest[length] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(rest[length] - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
    ++length;
  }
  if (length == 0) return std::nullopt;
  rest.remove_prefix(length);
  return static_cast<std::uint32_t>(value);
}

// Drops one character (all bytes of a UTF-8 sequence) from the front of `rest`.
void skip_character(std::string_view& rest) {
  std::size_t length = 1;
  while (length < rest.size() && (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) ++length;
  rest.remove_prefix(length);
}

// "10 s", or "0.2 s" for the short limits of tests.
std::string seconds_text(std::chrono::milliseconds limit) {
  return fmt::format("{:g} s", static_cast<double>(limit.count()) / 1000.0);
}

std::string trimmed_text(std::string_view bytes) {
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(bytes)));
}

// The folders where a copy of git may lie beside the program: the running executable's own
// folder, then the parent folder of every place where the suite may have put this app's binary.
ulvo_base::Result<std::vector<std::filesystem::path>> app_folders() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Error::from_errno(error.value(), "/proc/self/exe");
  std::vector<std::filesystem::path> folders;
  if (exe.has_parent_path()) folders.push_back(exe.parent_path());
  for (const auto& candidate : apps::app_binary_candidates(exe, apps::App::UlvoTree)) {
    if (candidate.has_parent_path()) folders.push_back(candidate.parent_path());
  }
  return folders;
}

}  // namespace

std::string_view debug_name(GitLocateError) { return "NoGit"; }
std::string_view describe(GitLocateError) { return "Ulvo's Git is missing: UlvoTree carries it"; }

ulvo_base::Result<std::optional<std::filesystem::path>> read_git_setting() {
  auto file = settings::app_settings_file(apps::App::UlvoTree);
  if (!file) return file.error();
  auto map = settings::load_settings(*file);
  if (!map) return map.error();
  auto entry = map->find("git");
  if (entry == map->end()) return std::optional<std::filesystem::path>();
  if (!entry->is_string()) {
    return Error(ErrorKind::InvalidData, fmt::format("settings: git cannot be {}", entry->dump()));
  }
  const auto& text = entry->get_ref<const std::string&>();
  if (text.empty()) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(text);
}

ulvo_base::Result<LocatedGit> locate_git() {
  if (const char* named = std::getenv("ULVO_GIT")) return LocatedGit{named, false};
  // A setting that cannot be read (an empty or cut file, one of another form, a value that is no
  // text) names no git: the search goes on as without one, so the copy that comes with the
  // program still runs; whoever shows settings reports the fault through read_git_setting.
  if (auto setting = read_git_setting(); setting && *setting) return LocatedGit{**setting, false};
  auto folders = app_folders();
  if (!folders) return folders.error();
  if (auto found = find_app_git(*folders)) return LocatedGit{*found, true};
  const std::filesystem::path development = ULVO_DEVELOPMENT_GIT;
  if (names_regular_file(development)) return LocatedGit{development, true};
  return Error(ErrorKind::NotFound, std::string(describe(GitLocateError::NoGit)));
}

std::array<std::filesystem::path, 2> app_git_candidates(const std::filesystem::path& folder) {
  return {folder / "git" / "bin/git", folder / "../Resources/git" / "bin/git"};
}

std::optional<std::filesystem::path> find_app_git(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    for (const auto& candidate : app_git_candidates(folder)) {
      if (names_regular_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<GitVersionNumber> parse_git_version(std::string_view text) {
  std::string_view rest = ulvo_base::trim_unicode_whitespace(text);
  constexpr std::string_view kPrefix = "git version ";
  if (!rest.starts_with(kPrefix)) return std::nullopt;
  rest.remove_prefix(kPrefix.size());
  std::optional<std::uint32_t> major = take_number(rest);
  if (!major || rest.empty()) return std::nullopt;
  skip_character(rest);
  std::optional<std::uint32_t> minor = take_number(rest);
  if (!minor) return std::nullopt;
  return GitVersionNumber{*major, *minor};
}

ulvo_base::Result<GitVersion> probe_git_version(const std::filesystem::path& git, std::chrono::milliseconds limit) {
  ulvo_base::Command command;
  command.program = program_path(git);
  command.args = {"--version"};
  // Its own group, so that what it started ends with it when it does not answer.
  command.new_session = true;
  auto output = ulvo_base::run(std::move(command), std::nullopt, limit, kVersionOutputLimit);
  if (!output) {
    if (output.error().kind() != ErrorKind::TimedOut) return output.error();
    return Error(ErrorKind::TimedOut, fmt::format("{} did not answer \"--version\" within {}", display(git),
                                                  seconds_text(limit)));
  }
  if (output->over_limit) {
    const std::string& flood = output->out.size() == kVersionOutputLimit ? output->out : output->err;
    return Error(ErrorKind::Other, fmt::format("{} is no Git: {} (over {} bytes)", display(git),
                                               ulvo_base::quoted(ulvo_base::readable(trimmed_text(flood))),
                                               kVersionOutputLimit));
  }
  if (!output->status.success()) {
    return Error(ErrorKind::Other, fmt::format("{} --version failed ({}): {}", display(git),
                                               output->status.describe(),
                                               ulvo_base::readable_counted(trimmed_text(output->err))));
  }
  std::string text = trimmed_text(output->out);
  std::optional<GitVersionNumber> number = parse_git_version(text);
  if (!number) {
    // The output may be anything, of any length: the message quotes its start and keeps its size.
    std::string size = text.size() > ulvo_base::kReadableBytes ? fmt::format(" ({} bytes)", text.size()) : "";
    return Error(ErrorKind::Other,
                 fmt::format("{} is no Git: {}{}", display(git), ulvo_base::quoted(ulvo_base::readable(text)), size));
  }
  return GitVersion{std::move(text), number->major, number->minor};
}

ulvo_base::Result<std::string> check_git_version(const std::filesystem::path& git, std::chrono::milliseconds limit) {
  auto version = probe_git_version(git, limit);
  if (!version) return version.error();
  bool too_old = version->major < kMinimumGit.major ||
                 (version->major == kMinimumGit.major && version->minor < kMinimumGit.minor);
  if (too_old) {
    return Error(ErrorKind::Unsupported, fmt::format("{} at {} is older than {}.{}", ulvo_base::readable(version->text),
                                                     display(git), kMinimumGit.major, kMinimumGit.minor));
  }
  return std::move(version->text);
}

ulvo_base::Command git_command(const std::filesystem::path& git, const std::filesystem::path& folder,
                               const std::vector<std::string>& args) {
  ulvo_base::Command command;
  command.program = program_path(git);
  command.args = args;
  command.cwd = folder.native();
  for (const auto& [name, value] : kGitEnvironment) command.env_set.emplace_back(name, value);
  for (const auto& name : kRepositoryOverrides) command.env_remove.emplace_back(name);
  return command;
}

}  // namespace ulvo_platform::git
