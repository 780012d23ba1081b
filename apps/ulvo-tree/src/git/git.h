#pragma once
// The blocking git runners: every git run of the program that needs no progress and no stop goes
// through them. They differ only in which exit statuses count as success and in whether git
// gets input; a failure always reads "git {name} ({status}):" and then git's output.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-base/process.h"

namespace ulvo_tree::git {

// Ends git's options: an argument after it that starts with "-" is a name or a revision, never an
// option, so a typed or listed name cannot change what the command does.
inline constexpr char kEndOfOptions[] = "--end-of-options";

// The git executable in use, found once and handed to every runner and reader.
struct GitProgram {
  std::filesystem::path path;
};

// A git located and seen to be a file, whose version has not been read yet.
struct LocatedProgram {
  GitProgram program;
  bool app_copy = false;  // the copy that comes with the program, not one the user named
};

// Locates git and tests that the file is there, without running it.
ulvo_base::Result<LocatedProgram> locate_git_program();
// Reads the version of a located git (a git the user named must be new enough; the copy that
// comes with the program is trusted) and logs it. Runs git: keep it off the UI thread.
ulvo_base::Result<GitProgram> check_git_program(const LocatedProgram& located);
// Both: locates git, tests that the file is there and reads its version.
ulvo_base::Result<GitProgram> find_git();

// A read is every run outside the stop of a job or of an open: it runs in a process group of its
// own under a stop of its own, which the user's Stop, a quit and the close of its repository reach
// (`stop_reads_in`). It has no time limit: git answers a large cold work tree or a slow network
// file system after many seconds, and its answer is sound; while it waits, its view says which
// run it waits for (`oldest_read_in`).
struct WaitingRead {
  std::string name;  // the run's command name ("status")
  std::chrono::steady_clock::time_point since;
};

// The read that has run longest in `folder` now, if any.
std::optional<WaitingRead> oldest_read_in(const std::filesystem::path& folder);

// Stands for a git run waited for in `folder` while it lives: every read stands for itself, and
// an open for the questions it asks about the folder given.
class WaitingFor {
 public:
  WaitingFor(const std::filesystem::path& folder, std::string name);
  ~WaitingFor();
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

 private:
  std::multimap<std::filesystem::path, WaitingRead>::iterator entry_;
};

// Stops the reads that run in `folder` now (its repository closes).
void stop_reads_in(const std::filesystem::path& folder);

// A work tree that git does not find its git folder from: the git folder is kept apart and names
// it with core.worktree (dotfiles kept in ~/.dotfiles for the home folder). From now on the runs
// of this process in that work tree name the git folder, as a shell user's alias does.
void keep_git_dir_for(const std::filesystem::path& work_tree, const std::filesystem::path& git_dir);
// The git folder kept for `work_tree`, if any.
std::optional<std::filesystem::path> kept_git_dir_for(const std::filesystem::path& work_tree);

// The command of a git run in `folder`: the git environment of every run, and the git folder of a
// work tree kept apart from it (`keep_git_dir_for`).
ulvo_base::Command tree_git_command(const GitProgram& program, const std::filesystem::path& folder,
                                    const std::vector<std::string>& args);

// A run of git with its outputs captured and `input` on its standard input (closed when none),
// as every runner makes it: under the stop that stands on this thread, or else as a read.
ulvo_base::Result<ulvo_base::Output> capture_git(const GitProgram& program, const std::filesystem::path& folder,
                                                 const std::vector<std::string>& args,
                                                 std::optional<std::string> input = std::nullopt);

// Standard output of a run with empty input; any exit but 0 is an error.
ulvo_base::Result<std::string> run_git(const GitProgram& program, const std::filesystem::path& folder,
                                       const std::vector<std::string>& args);
// As run_git, and exit code 1 ("no such thing") is success too, without a log line.
ulvo_base::Result<std::string> run_git_or_1(const GitProgram& program, const std::filesystem::path& folder,
                                            const std::vector<std::string>& args);
// As run_git, with `input` on git's standard input, then closed.
ulvo_base::Result<std::string> run_git_with_input(const GitProgram& program, const std::filesystem::path& folder,
                                                  const std::vector<std::string>& args, std::string_view input);

// A job's own refusal: what the user was shown no longer holds (a file changed since the
// question, HEAD moved since the preview), so the job ran nothing and git never ran to fail. Its
// kind tells it from git's failures.
inline constexpr ulvo_base::ErrorKind kRefusalKind = ulvo_base::ErrorKind::Unsupported;
inline ulvo_base::Error refusal(std::string text) { return ulvo_base::Error(kRefusalKind, std::move(text)); }
inline bool is_refusal(const ulvo_base::Error& error) { return error.kind() == kRefusalKind; }

// The name a run goes by in logs and errors: the first argument that is empty or is neither an
// option nor a setting ("-c a=b clean -n" is "clean"); empty when there is none.
std::string command_name(const std::vector<std::string>& args);

// Standard output on exit 0 (moved out of `output`, which may be megabytes); otherwise a warning
// and the error of the failed run.
ulvo_base::Result<std::string> check_git_output(const std::vector<std::string>& args, ulvo_base::Output output);

// "git {name} ({status}):\n" and the non-empty trimmed pieces on lines of their own, quoted
// together as a report quotes what a program wrote (`report_excerpt`).
std::string failed_run_text(std::string_view name, const ulvo_base::ExitStatus& status,
                            const std::vector<std::string_view>& pieces);

}  // namespace ulvo_tree::git
