#pragma once
// The blocking git runners: every git run of the program that needs no progress and no stop goes
// through them. They differ only in which exit statuses count as success and in whether git
// gets input; a failure always reads "git {name} ({status}):" and then git's output.

#include <chrono>
#include <filesystem>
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

// How long a read may go without an answer before it is stopped and fails with "git {name} did
// not answer in {limit}". A read is every run outside the stop of a job or of an open: it runs
// in a process group of its own under a stop of its own, which a quit and the close of its
// repository reach (`stop_reads_in`). A config include on a FIFO, a filter or an fsmonitor that
// never ends would otherwise hold the read, its view and its thread for ever.
inline constexpr std::chrono::seconds kReadAnswerLimit{10};

// Holds reads to `limit` instead for as long as it stands, so that a test of the limit need not
// wait for the real one.
class ReadAnswerLimit {
 public:
  explicit ReadAnswerLimit(std::chrono::milliseconds limit);
  ~ReadAnswerLimit();
  ReadAnswerLimit(const ReadAnswerLimit&) = delete;
  ReadAnswerLimit& operator=(const ReadAnswerLimit&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

// Holds the reads of this thread to no time limit for as long as it stands: a blame or a file's
// history deep in a large repository may take longer than any fixed limit and still answer, while
// the user sees it being read. Such a read is still stopped by the close of its repository and by
// a quit.
class UnhurriedReads {
 public:
  UnhurriedReads();
  ~UnhurriedReads();
  UnhurriedReads(const UnhurriedReads&) = delete;
  UnhurriedReads& operator=(const UnhurriedReads&) = delete;

 private:
  bool previous_;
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
// As run_git, and any exit code up to 127 is success (merge-file counts its conflicts in it).
ulvo_base::Result<std::string> run_git_counting(const GitProgram& program, const std::filesystem::path& folder,
                                                const std::vector<std::string>& args);
// As run_git, with `input` on git's standard input, then closed.
ulvo_base::Result<std::string> run_git_with_input(const GitProgram& program, const std::filesystem::path& folder,
                                                  const std::vector<std::string>& args, std::string_view input);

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
