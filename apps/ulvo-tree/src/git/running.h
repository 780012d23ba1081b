#pragma once
// Long git runs (fetch, pull, push, submodule update, clone): git leads its own process session,
// a worker thread collects its output and turns standard error into progress lines as they
// come, and a stop sends SIGTERM to the whole process group. No time limit: a run ends when git
// ends or when the user stops it (the group gets SIGKILL when it is still there
// ulvo_base::kStopGrace after the SIGTERM).

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-base/process.h"

namespace ulvo_tree::running {

// Progress lines on their way to the UI; a send after the receiver went away is ignored.
using ProgressSender = ulvo_base::Sender<std::string>;

// The child of a long run, shared by its collector and by whoever may stop it. Its mutex is the
// run lock: the collector reaps the child under it and a stop checks and signals under it, so
// that a stop never signals a process id that was reaped and could be reused.
class RunHandle : public std::enable_shared_from_this<RunHandle> {
 public:
  explicit RunHandle(ulvo_base::Child child);
  RunHandle(const RunHandle&) = delete;
  RunHandle& operator=(const RunHandle&) = delete;

  pid_t pid() const { return pid_; }

 private:
  friend ulvo_base::Status stop_git(RunHandle& handle);
  friend class Collector;

  const pid_t pid_;
  std::mutex lock_;
  ulvo_base::Child child_;
  std::optional<ulvo_base::ExitStatus> status_;  // set once the child was reaped
  // Git has ended but something it started still holds its output open: a stop still signals
  // the group, which is alive.
  bool lingering_ = false;
};

// An owned pipe end, closed when dropped.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(int fd) : fd_(fd) {}
  PipeEnd(PipeEnd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd();

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// A started long run, owned by the thread that collects it.
struct RunningGit {
  std::string name;  // the first argument, whatever it is; empty without arguments
  std::shared_ptr<RunHandle> handle;
  PipeEnd output;
  PipeEnd progress;
};

// The progress lines kept so far. A line that ended with CR is replaced by the next non-empty
// one, as git redraws a counter in place.
struct ProgressLines {
  std::vector<std::string> lines;
  bool replace_last = false;
};

// Adds one trimmed line that ended with `end` (LF or CR); answers whether it was kept.
bool push_progress_line(ProgressLines& lines, std::string line, char end);

// Splits standard error into progress lines at LF and CR, across chunk boundaries, and sends
// each kept line when a sender is given.
class ProgressSplitter {
 public:
  explicit ProgressSplitter(ProgressSender* sender = nullptr) : sender_(sender) {}
  void feed(std::string_view chunk);
  // End of input: a pending line without a line end still counts.
  void finish();
  const ProgressLines& kept() const { return lines_; }

 private:
  void end_line(char end);

  ProgressSender* sender_;
  std::string pending_;
  ProgressLines lines_;
};

// Starts git with input from the null device and both outputs piped, leading a new session.
// The command of a git run read through pipes, with nothing on its input, in a process group of
// its own so that a stop ends whatever git started as well.
ulvo_base::Command piped_git_command(const git::GitProgram& program, const std::filesystem::path& folder,
                                     const std::vector<std::string>& args);
ulvo_base::Result<RunningGit> spawn_git(const git::GitProgram& program, const std::filesystem::path& folder,
                                        const std::vector<std::string>& args);

// Reads the run to its end, sending progress lines, and answers the trimmed output or the
// error of the failed run. Blocks until git has ended and was reaped.
ulvo_base::Result<std::string> collect_git_run(RunningGit running, ProgressSender& progress);
// The same without sending progress; the lines are kept for the error text only.
ulvo_base::Result<std::string> collect_git_run_quietly(RunningGit running);

// Asks a running git and everything it started to end (SIGTERM to its process group), without
// waiting; a group still there kStopGrace later gets SIGKILL. Any thread; answers at once even
// while the collector waits for git.
ulvo_base::Status stop_git(RunHandle& handle);

// What a network job's thread reports: the failure, if any, and whether it left conflicts.
struct RemoteOutcome {
  std::optional<ulvo_base::Error> error;
  bool conflicts = false;
};

// The body of a network job's thread. Dropping the progress sender at the end closes the
// progress channel once no other sender holds it.
void remote_run_thread(RunningGit running, git::GitProgram program, std::filesystem::path folder,
                       std::vector<std::string> args, ulvo_base::OneshotSender<RemoteOutcome> result,
                       ProgressSender progress);

// The body of a clone's thread: the whole result goes to the receiver.
void clone_run_thread(RunningGit running, ulvo_base::OneshotSender<ulvo_base::Result<std::string>> result,
                      ProgressSender progress);

}  // namespace ulvo_tree::running
