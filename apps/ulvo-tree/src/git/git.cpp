/*
 * Builds git command lines, runs them blocking and turns each outcome into standard output or one
 * error text. The runners all pass through `capture_git`, which builds the command with
 * `tree_git_command`, picks the stop it runs under and hands the captured output back for its exit
 * status to be judged. Two process-wide tables, each behind its own mutex, carry state between
 * threads: the reads now running and the git folders kept for work trees. Finding git takes two
 * steps, locating the file and then reading its version, so that a caller can put off the step
 * that starts a process.
 */
#include "apps/ulvo-tree/src/git/git.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/git.h"

namespace ulvo_tree::git {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

constexpr std::string_view kTarget = "ulvo_tree::git";

// Exit statuses that count as success without a look at the output or a log line.
enum class ExtraSuccess { None, ExitOne };

// A process that did not exit by itself has no exit code to compare, so no policy can make it a
// success.
bool extra_success(ExtraSuccess policy, const ulvo_base::ExitStatus& status) {
  if (!status.exited) return false;
  switch (policy) {
    case ExtraSuccess::None: return false;
    case ExtraSuccess::ExitOne: return status.code == 1;
  }
  return false;
}

// The reads running now, by folder, in the order they began.
std::mutex reads_lock;
// Hand-out of the bare reference takes no lock: callers hold `reads_lock` for as long as they use
// it. A multimap lets several reads share a folder, and its iterators stay valid while other
// entries come and go, which `WaitingFor` needs to keep one.
std::multimap<std::filesystem::path, WaitingRead>& reads_running() {
  static std::multimap<std::filesystem::path, WaitingRead> running;
  return running;
}

// The policy is asked before `check_git_output`, because that function logs a warning for every
// status but success.
Result<std::string> run_with_policy(const GitProgram& program, const std::filesystem::path& folder,
                                    const std::vector<std::string>& args, ExtraSuccess policy) {
  auto output = capture_git(program, folder, args);
  if (!output) return output.error();
  if (extra_success(policy, output->status)) return std::move(output->out);
  return check_git_output(args, std::move(*output));
}

std::mutex kept_lock;
// Callers hold `kept_lock` while they use the map.
std::map<std::filesystem::path, std::filesystem::path>& kept_git_dirs() {
  static std::map<std::filesystem::path, std::filesystem::path> kept;
  return kept;
}

// `stat` follows symbolic links, so a link to a git executable passes; a path that cannot be
// examined counts as no file. Execute permission is not tested.
bool names_regular_file(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

WaitingFor::WaitingFor(const std::filesystem::path& folder, std::string name) {
  std::lock_guard locked(reads_lock);
  entry_ = reads_running().emplace(folder, WaitingRead{std::move(name), std::chrono::steady_clock::now()});
}

WaitingFor::~WaitingFor() {
  std::lock_guard locked(reads_lock);
  // Erasing by iterator removes this entry alone; erasing by folder would also drop the other
  // reads waiting there.
  reads_running().erase(entry_);
}

// Hands out a copy, since the entry itself may be erased as soon as the lock is released. Of two
// reads with the same start time the one entered first wins.
std::optional<WaitingRead> oldest_read_in(const std::filesystem::path& folder) {
  std::lock_guard locked(reads_lock);
  auto [first, last] = reads_running().equal_range(folder);
  std::optional<WaitingRead> oldest;
  for (auto at = first; at != last; ++at) {
    if (!oldest || at->second.since < oldest->since) oldest = at->second;
  }
  return oldest;
}

// The key is the native path text that `capture_git` gives its `RunStop`, so the folder must be
// spelled as it was for the run.
void stop_reads_in(const std::filesystem::path& folder) { ulvo_base::stop_runs_at(folder.native()); }

void keep_git_dir_for(const std::filesystem::path& work_tree, const std::filesystem::path& git_dir) {
  std::lock_guard locked(kept_lock);
  // A second call for the same work tree replaces its git folder. Paths are compared as spelled:
  // "/home/a" and "/home/a/" are different keys.
  kept_git_dirs()[work_tree] = git_dir;
}

std::optional<std::filesystem::path> kept_git_dir_for(const std::filesystem::path& work_tree) {
  std::lock_guard locked(kept_lock);
  const auto found = kept_git_dirs().find(work_tree);
  if (found == kept_git_dirs().end()) return std::nullopt;
  return found->second;
}

ulvo_base::Command tree_git_command(const GitProgram& program, const std::filesystem::path& folder,
                                    const std::vector<std::string>& args) {
  ulvo_base::Command command = ulvo_platform::git::git_command(program.path, folder, args);
  // A new repository made in that folder (or a clone into a folder below it) is its own.
  const std::string name = command_name(args);
  // With GIT_DIR set, `git init` would reinitialize the kept git folder instead of making a new
  // one.
  if (name == "init" || name == "clone") return command;
  // Only the exact work tree matches; a run in one of its subfolders gets no variables from here.
  if (auto git_dir = kept_git_dir_for(folder)) {
    command.env_set.emplace_back("GIT_DIR", git_dir->string());
    command.env_set.emplace_back("GIT_WORK_TREE", folder.string());
  }
  return command;
}

// A git that ran and failed is still a value here, with its status inside; the error side means
// that the run itself could not be carried out.
Result<ulvo_base::Output> capture_git(const GitProgram& program, const std::filesystem::path& folder,
                                      const std::vector<std::string>& args, std::optional<std::string> input) {
  ulvo_base::Command command = tree_git_command(program, folder, args);
  // A job's or an open's runs answer to its own stop.
  if (ulvo_base::current_run_stop()) return ulvo_base::run(std::move(command), std::move(input));
  // Both this scope and the entry below need names: as temporaries they would end before `run`
  // starts, leaving the read with no stop and unseen by `oldest_read_in`.
  ulvo_base::StopScope scope(std::make_shared<ulvo_base::RunStop>(folder.native()));
  WaitingFor waiting(folder, command_name(args));
  return ulvo_base::run(std::move(command), std::move(input));
}

// An option's separate value is skipped only if it holds "="; {"-C", "sub", "status"} gives "sub".
// `tree_git_command` relies on this name as well as the logs.
std::string command_name(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg.empty() || (!arg.starts_with("-") && arg.find('=') == std::string::npos)) return arg;
  }
  return {};
}

// Empty pieces add no blank line: {"", "fatal: x"} puts "fatal: x" straight below the heading.
// Joining comes before the cut, so the limit applies to all pieces together.
std::string failed_run_text(std::string_view name, const ulvo_base::ExitStatus& status,
                            const std::vector<std::string_view>& pieces) {
  std::string said;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (!said.empty()) said += '\n';
    said += piece;
  }
  // git's own few lines read whole; megabytes of output or of a hook's lines are cut to what
  // tells what went wrong.
  return fmt::format("git {} ({}):\n{}", name, status.describe(), ulvo_base::report_excerpt(said));
}

Result<std::string> check_git_output(const std::vector<std::string>& args, ulvo_base::Output output) {
  std::string name = command_name(args);
  if (output.status.success()) {
    ulvo_base::log::debug(kTarget, "tree: git {} done", name);
    return std::move(output.out);
  }
  std::string status = output.status.describe();
  ulvo_base::log::warn(kTarget, "tree: git {} failed, {}", name, status);
  // Git reports some failures, such as merge conflicts, on standard output, so both streams go
  // into the error. The decoded strings need names because the trimmed views passed below point
  // into them.
  std::string out = ulvo_base::utf8_lossy(output.out);
  std::string err = ulvo_base::utf8_lossy(output.err);
  return Error(ErrorKind::Other,
               failed_run_text(name, output.status,
                               {ulvo_base::trim_unicode_whitespace(out), ulvo_base::trim_unicode_whitespace(err)}));
}

Result<std::string> run_git(const GitProgram& program, const std::filesystem::path& folder,
                            const std::vector<std::string>& args) {
  return run_with_policy(program, folder, args, ExtraSuccess::None);
}

// On exit 1 the result is whatever git printed, often nothing, so callers tell "not there" by
// empty text.
Result<std::string> run_git_or_1(const GitProgram& program, const std::filesystem::path& folder,
                                 const std::vector<std::string>& args) {
  return run_with_policy(program, folder, args, ExtraSuccess::ExitOne);
}

Result<std::string> run_git_with_input(const GitProgram& program, const std::filesystem::path& folder,
                                       const std::vector<std::string>& args, std::string_view input) {
  // The process layer writes the input while it reads both outputs, so no stream can fill up
  // and stall git; empty input closes git's standard input at once.
  auto output = capture_git(program, folder, args, std::string(input));
  if (!output) return output.error();
  // Input that git never took makes the run's outcome meaningless, whatever git's status.
  if (output->input_error) return *output->input_error;
  return check_git_output(args, std::move(*output));
}

Result<LocatedProgram> locate_git_program() {
  auto located = ulvo_platform::git::locate_git();
  if (!located) return located.error();
  // Tested here so that a wrong path gives an error that says what to set or build, rather than a
  // failed start later.
  if (!names_regular_file(located->path)) {
    return Error(ErrorKind::NotFound,
                 fmt::format("no Git at {} ({})", ulvo_base::utf8_lossy(located->path.native()),
                             located->app_copy ? "run scripts/build-git.sh" : "check ULVO_GIT or the Git setting"));
  }
  return LocatedProgram{GitProgram{located->path}, located->app_copy};
}

Result<GitProgram> check_git_program(const LocatedProgram& located) {
  const std::filesystem::path& path = located.program.path;
  // The lambda reduces the probe's result to its text, giving both branches one type; only the
  // other branch can refuse a git for its version.
  Result<std::string> version = located.app_copy
                                    ? [&]() -> Result<std::string> {
                                        auto probed = ulvo_platform::git::probe_git_version(path);
                                        if (!probed) return probed.error();
                                        return std::move(probed->text);
                                      }()
                                    : ulvo_platform::git::check_git_version(path);
  if (!version) return version.error();
  ulvo_base::log::info(kTarget, "tree: {} at {} ({})", *version, ulvo_base::utf8_lossy(path.native()),
                       located.app_copy ? "bundled" : "system");
  return located.program;
}

Result<GitProgram> find_git() {
  auto located = locate_git_program();
  if (!located) return located.error();
  return check_git_program(*located);
}

}  // namespace ulvo_tree::git
