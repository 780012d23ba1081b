#pragma once
// Child processes without a shell: arguments as given, environment changes on top of the
// inherited one, optional new session, standard streams piped, null or inherited. The layers
// above build their runners (git runs, dialogs, probes) on this.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_base {

enum class Stdio { Null, Piped, Inherit };

struct Command {
  std::string program;  // a path, or a name looked up in PATH when it holds no slash
  std::vector<std::string> args;
  std::string cwd;  // empty: this process's own
  std::vector<std::pair<std::string, std::string>> env_set;  // added or replaced, in order
  std::vector<std::string> env_remove;
  bool new_session = false;  // setsid(): the child leads its own process group
  Stdio in = Stdio::Null;
  Stdio out = Stdio::Piped;
  Stdio err = Stdio::Piped;
  // When set, standard error goes to the end of this file instead (`err` is not used): the file
  // must exist, since it is opened for appending and never created.
  std::string err_append;
};

struct ExitStatus {
  bool exited = false;  // false: killed by `signal`
  int code = 0;
  int signal = 0;
  bool core_dumped = false;  // the signal wrote a core

  bool success() const { return exited && code == 0; }
  // "exit status: 1", "signal: 9 (SIGKILL)", or "signal: 11 (SIGSEGV) (core dumped)".
  std::string describe() const;
};

// A started child. Owns its pipe ends; a child that was neither waited for nor detached is
// killed and reaped when dropped, so that no zombie stays behind.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  pid_t pid() const { return pid_; }
  // Pipe ends (-1 when that stream is not piped or was taken).
  int stdin_fd() const { return in_; }
  int stdout_fd() const { return out_; }
  int stderr_fd() const { return err_; }
  // Hands a pipe end to the caller, who closes it.
  int take_stdin();
  int take_stdout();
  int take_stderr();
  void close_stdin();

  // Waits for the child to end (repeats on EINTR).
  Result<ExitStatus> wait();
  // The status when the child has ended, nothing while it runs.
  Result<std::optional<ExitStatus>> try_wait();
  // Blocks until the child has ended but leaves it unreaped, so that its id cannot be reused and
  // a later wait() returns at once. Lets a caller wait without holding the lock that guards it.
  Status wait_ended();
  // The status when the child has ended, nothing while it runs; the child stays unreaped.
  Result<std::optional<ExitStatus>> peek();
  // A descriptor that becomes readable once the child has ended (-1 where the system has none);
  // the caller closes it.
  int open_end_notice() const;
  // A signal to the child alone, or to its whole process group (it must lead one: new_session).
  Status signal(int sig);
  Status signal_group(int sig);
  // Forgets the child without waiting; a reaper thread collects it so that it leaves no zombie.
  void detach();

 private:
  friend Result<Child> spawn(const Command& command);
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = true;
};

Result<Child> spawn(const Command& command);

struct Output {
  ExitStatus status;
  std::string out;
  std::string err;
  // Why not all of the input reached the child (BrokenPipe when it ended without reading it).
  std::optional<Error> input_error;
  // An output passed the run's byte limit: the outputs hold their first bytes up to it, and the
  // child was ended (its group, when it leads one), which `status` shows.
  bool over_limit = false;
};

// How long a stopped child has to end after SIGTERM before its group gets SIGKILL: a program or
// a hook may ignore the polite signal.
inline constexpr std::chrono::seconds kStopGrace{3};

// How long the outputs are still read once the child has ended: a program it left behind (a
// hook's background job) may hold them open for as long as it lives.
inline constexpr std::chrono::milliseconds kOutputGrace{250};

// Runs the command to its end, writing `input` to its standard input (closed when absent) while
// reading both outputs, so that megabytes on all three streams cannot deadlock. The run ends when
// the child ends: what its outputs still carry is read for kOutputGrace, then they are closed. A child that stops
// reading its input costs no SIGPIPE here; `input_error` says so. With a time limit,
// a child still running then is killed (its group, when it leads one) and the error is TimedOut.
// With a byte limit, an output that passes it is not read further: the child is ended the same
// way and the answer is `over_limit`. Under a `StopScope`, a stop ends the run (see RunStop).
Result<Output> run(Command command, std::optional<std::string> input = std::nullopt,
                   std::optional<std::chrono::milliseconds> limit = std::nullopt,
                   std::optional<std::size_t> output_limit = std::nullopt);

// The stop of the runs that one piece of work makes (a queued job, the probe of an open), whose
// children may run for ever (a hook that never ends, a folder that never answers). While a
// `StopScope` for it stands on a thread, every `run` on that thread starts its child leading a
// process group of its own; `stop` ends that group (SIGTERM, then SIGKILL after kStopGrace,
// and SIGKILL for whatever the child left in it) and refuses every later run of the work, so
// nothing is left running and nothing more starts. Runs end with the error Interrupted then.
class RunStop {
 public:
  // `place` names what the work runs on (a repository's folder), for `stop_runs_at`.
  explicit RunStop(std::string place = {});
  ~RunStop();
  RunStop(const RunStop&) = delete;
  RunStop& operator=(const RunStop&) = delete;

  // Any thread, any number of times; answers at once. The running child's group gets SIGTERM
  // from the caller's thread, the rest follows on the run's own.
  void stop();
  bool stopped() const { return stopped_.load(); }
  const std::string& place() const { return place_; }
  // The child of the run going on now, which leads its group; -1 between runs.
  pid_t running() const;

 private:
  friend Result<Output> run(Command command, std::optional<std::string> input,
                            std::optional<std::chrono::milliseconds> limit, std::optional<std::size_t> output_limit);
  const std::string place_;
  int wake_ = -1;  // readable once stopped: the run's wait sees it beside the child's streams
  std::atomic<bool> stopped_{false};
  mutable std::mutex lock_;  // held while the running child is signalled or reaped
  pid_t running_ = -1;
};

// Stops the work of every RunStop alive now (a quit), or of those whose place is `place` (a
// repository that closes).
void stop_every_run();
void stop_runs_at(std::string_view place);

// The stop the runs of the current thread are under; none outside every `StopScope`.
std::shared_ptr<RunStop> current_run_stop();

// The process groups asked to stop whose leader has not been reaped yet: a stop enters its group
// when it signals it, and whoever reaps the leader lets it leave first, so that a number listed
// here always names that group. At the end of the program `end_stopping_groups` waits up to
// `grace` for them to end and kills those still there: a program deaf to SIGTERM never outlives
// the program that started it.
void enter_stopping_group(pid_t group);
void leave_stopping_group(pid_t group);
void end_stopping_groups(std::chrono::milliseconds grace);

// Puts the runs of the current thread under `stop` for as long as it stands (the scope before
// it comes back after it).
class StopScope {
 public:
  explicit StopScope(std::shared_ptr<RunStop> stop);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  std::shared_ptr<RunStop> previous_;
};

}  // namespace ulvo_base
