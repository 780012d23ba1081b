#include "libs/ulvo-base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace ulvo_base {
namespace {

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGKILL: return "SIGKILL";
    case SIGUSR1: return "SIGUSR1";
    case SIGSEGV: return "SIGSEGV";
    case SIGUSR2: return "SIGUSR2";
    case SIGPIPE: return "SIGPIPE";
    case SIGALRM: return "SIGALRM";
    case SIGTERM: return "SIGTERM";
    case SIGCHLD: return "SIGCHLD";
    case SIGCONT: return "SIGCONT";
    case SIGSTOP: return "SIGSTOP";
    case SIGTSTP: return "SIGTSTP";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    case SIGSYS: return "SIGSYS";
    default: return nullptr;
  }
}

// A write to a pipe whose reader is gone raises SIGPIPE, which would end this whole process.
// The signal is blocked on this thread for the write and a SIGPIPE it raised is taken back, so
// the caller sees only EPIPE.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only, old_mask, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  bool already_pending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  ssize_t written = ::write(fd, data, size);
  int saved = errno;
  if (written < 0 && saved == EPIPE && !already_pending) {
    timespec now{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved;
  return written;
}

// Anonymous pages mapped on their own, so that letting them go gives them back to the system at
// once rather than to the heap.
class MappedBlock {
 public:
  static constexpr std::size_t kBytes = std::size_t{4} << 20;

  MappedBlock() = default;
  MappedBlock(const MappedBlock&) = delete;
  MappedBlock& operator=(const MappedBlock&) = delete;
  MappedBlock(MappedBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedBlock& operator=(MappedBlock&& other) noexcept {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~MappedBlock() { release(); }

  // False when the pages could not be had.
  bool map() {
    void* pages = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return false;
    release();
    data_ = static_cast<char*>(pages);
    return true;
  }
  bool full() const { return size_ == kBytes; }
  // Copies in what fits of `bytes` and says how much that was.
  std::size_t fill(std::string_view bytes) {
    const std::size_t taken = std::min(bytes.size(), kBytes - size_);
    std::copy_n(bytes.data(), taken, data_ + size_);
    size_ += taken;
    return taken;
  }
  std::string_view bytes() const { return {data_, size_}; }

 private:
  void release() {
    if (data_ != nullptr) ::munmap(data_, kBytes);
    data_ = nullptr;
    size_ = 0;
  }
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// One output of a run as it is read. Its first megabyte is kept in a string; past that the bytes
// go into blocks, joined once at the end and each let go as soon as it is copied. A string grown
// by doubling would hold its old buffer beside the new one at every step, up to twice the output
// at once, and the heap may keep the pages of the smaller steps; this way a large output is held
// once, and a block more while it is joined.
class OutputBuffer {
 public:
  // False when no memory could be had for the bytes.
  bool append(std::string_view bytes) {
    size_ += bytes.size();
    if (blocks_.empty() && head_.size() + bytes.size() <= kHeadBytes) {
      head_.append(bytes);
      return true;
    }
    while (!bytes.empty()) {
      if (blocks_.empty() || blocks_.back().full()) {
        if (!blocks_.emplace_back().map()) return false;
      }
      bytes.remove_prefix(blocks_.back().fill(bytes));
    }
    return true;
  }
  std::size_t size() const { return size_; }
  std::string take() {
    std::string whole = std::move(head_);
    if (blocks_.empty()) return whole;
    whole.reserve(size_);
    for (MappedBlock& block : blocks_) {
      whole += block.bytes();
      block = MappedBlock();
    }
    blocks_.clear();
    return whole;
  }

 private:
  static constexpr std::size_t kHeadBytes = std::size_t{1} << 20;
  std::string head_;
  std::vector<MappedBlock> blocks_;
  std::size_t size_ = 0;
};

ExitStatus status_from_siginfo(const siginfo_t& info) {
  ExitStatus status;
  if (info.si_code == CLD_EXITED) {
    status.exited = true;
    status.code = info.si_status;
  } else {
    status.signal = info.si_status;
    status.core_dumped = info.si_code == CLD_DUMPED;
  }
  return status;
}

ExitStatus status_from_wait(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.exited = true;
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
    status.core_dumped = WCOREDUMP(raw);
  }
  return status;
}

// The environment of the child, built before fork so that the child only calls exec.
std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::string> env;
  auto overridden = [&](std::string_view entry) {
    std::string_view name = entry.substr(0, entry.find('='));
    for (const auto& removed : command.env_remove) {
      if (name == removed) return true;
    }
    for (const auto& [set_name, value] : command.env_set) {
      if (name == set_name) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) env.emplace_back(*entry);
  }
  for (const auto& [name, value] : command.env_set) {
    // A later setting of the same name replaces an earlier one.
    std::erase_if(env, [&](const std::string& e) {
      return e.size() > name.size() && e[name.size()] == '=' && e.compare(0, name.size(), name) == 0;
    });
    env.push_back(name + "=" + value);
  }
  return env;
}

// The stop that the runs of this thread are under, if any.
thread_local std::shared_ptr<RunStop> current_stop;

Error stopped_error(const std::string& program) {
  return Error(ErrorKind::Interrupted, fmt::format("{} was stopped", program));
}

// Every RunStop alive, so that a quit or a close can reach the work that no one else would stop.
struct LiveStops {
  std::mutex lock;
  std::vector<RunStop*> stops;
};
LiveStops& live_stops() {
  static auto* live = new LiveStops;
  return *live;
}

struct StoppingGroups {
  std::mutex lock;
  std::condition_variable left;
  std::set<pid_t> groups;
};
StoppingGroups& stopping_groups() {
  static auto* stopping = new StoppingGroups;
  return *stopping;
}

}  // namespace

RunStop::RunStop(std::string place) : place_(std::move(place)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  auto& live = live_stops();
  std::lock_guard lock(live.lock);
  live.stops.push_back(this);
}

RunStop::~RunStop() {
  {
    auto& live = live_stops();
    std::lock_guard lock(live.lock);
    std::erase(live.stops, this);
  }
  if (wake_ >= 0) ::close(wake_);
}

void stop_every_run() {
  auto& live = live_stops();
  std::lock_guard lock(live.lock);
  for (RunStop* stop : live.stops) stop->stop();
}

void stop_runs_at(std::string_view place) {
  auto& live = live_stops();
  std::lock_guard lock(live.lock);
  for (RunStop* stop : live.stops)
    if (stop->place() == place) stop->stop();
}

std::shared_ptr<RunStop> current_run_stop() { return current_stop; }

void enter_stopping_group(pid_t group) {
  auto& stopping = stopping_groups();
  std::lock_guard lock(stopping.lock);
  stopping.groups.insert(group);
}

void leave_stopping_group(pid_t group) {
  auto& stopping = stopping_groups();
  {
    std::lock_guard lock(stopping.lock);
    if (stopping.groups.erase(group) == 0) return;
  }
  stopping.left.notify_all();
}

void end_stopping_groups(std::chrono::milliseconds grace) {
  auto& stopping = stopping_groups();
  std::unique_lock lock(stopping.lock);
  stopping.left.wait_for(lock, grace, [&] { return stopping.groups.empty(); });
  for (pid_t group : stopping.groups) (void)::kill(-group, SIGKILL);
}

void RunStop::stop() {
  if (stopped_.exchange(true)) return;
  // The notice goes first: the child's end that the signal below brings is then never seen
  // before the stop, and the run answers that it was stopped.
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof(one));
  }
  // At once, on the caller's thread: a quit may end this process before the run's own thread
  // wakes up to the notice.
  std::lock_guard lock(lock_);
  if (running_ > 0 && ::kill(-running_, SIGTERM) == 0) enter_stopping_group(running_);
}

pid_t RunStop::running() const {
  std::lock_guard lock(lock_);
  return running_;
}

StopScope::StopScope(std::shared_ptr<RunStop> stop) : previous_(std::exchange(current_stop, std::move(stop))) {}

StopScope::~StopScope() { current_stop = std::move(previous_); }

std::string ExitStatus::describe() const {
  if (exited) return fmt::format("exit status: {}", code);
  const char* core = core_dumped ? " (core dumped)" : "";
  if (const char* name = signal_name(signal)) return fmt::format("signal: {} ({}){}", signal, name, core);
  return fmt::format("signal: {}{}", signal, core);
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      reaped_(std::exchange(other.reaped_, true)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    this->~Child();
    new (this) Child(std::move(other));
  }
  return *this;
}

Child::~Child() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int raw;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
}

int Child::take_stdin() { return std::exchange(in_, -1); }
int Child::take_stdout() { return std::exchange(out_, -1); }
int Child::take_stderr() { return std::exchange(err_, -1); }
void Child::close_stdin() { close_fd(in_); }

Result<ExitStatus> Child::wait() {
  close_fd(in_);
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    if (errno != EINTR) return Error::from_errno(errno);
  }
  reaped_ = true;
  return status_from_wait(raw);
}

Result<std::optional<ExitStatus>> Child::try_wait() {
  if (reaped_) return Error(ErrorKind::InvalidInput, "the child was already reaped");
  int raw = 0;
  pid_t done = ::waitpid(pid_, &raw, WNOHANG);
  if (done < 0) return Error::from_errno(errno);
  if (done == 0) return std::optional<ExitStatus>();
  reaped_ = true;
  return std::optional<ExitStatus>(status_from_wait(raw));
}

Status Child::wait_ended() {
  if (reaped_) return {};
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) return Error::from_errno(errno);
  }
  return {};
}

Result<std::optional<ExitStatus>> Child::peek() {
  if (reaped_) return Error(ErrorKind::InvalidInput, "the child was already reaped");
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    return Error::from_errno(errno);
  }
  if (info.si_pid == 0) return std::optional<ExitStatus>();
  return std::optional<ExitStatus>(status_from_siginfo(info));
}

int Child::open_end_notice() const {
#ifdef SYS_pidfd_open
  if (reaped_ || pid_ <= 0) return -1;
  const long fd = ::syscall(SYS_pidfd_open, pid_, 0);
  if (fd < 0) return -1;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
#else
  return -1;
#endif
}

Status Child::signal(int sig) {
  if (reaped_) return {};
  if (::kill(pid_, sig) != 0) return Error::from_errno(errno);
  return {};
}

Status Child::signal_group(int sig) {
  if (reaped_) return {};
  if (::kill(-pid_, sig) != 0) return Error::from_errno(errno);
  return {};
}

void Child::detach() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  if (!reaped_ && pid_ > 0) {
    pid_t pid = pid_;
    std::thread([pid] {
      int raw;
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  reaped_ = true;
  pid_ = -1;
}

Result<Child> spawn(const Command& command) {
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in_pipe, out_pipe, err_pipe}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  if ((command.in == Stdio::Piped && ::pipe2(in_pipe, O_CLOEXEC) != 0) ||
      (command.out == Stdio::Piped && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
      (command.err == Stdio::Piped && ::pipe2(err_pipe, O_CLOEXEC) != 0)) {
    int saved = errno;
    close_all();
    return Error::from_errno(saved);
  }

  int err_file = -1;
  if (!command.err_append.empty()) {
    err_file = ::open(command.err_append.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (err_file < 0) {
      int saved = errno;
      close_all();
      return Error::from_errno(saved, fmt::format("cannot append to {}", command.err_append));
    }
  }

  std::vector<std::string> env = child_environment(command);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args_storage{command.program};
  args_storage.insert(args_storage.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (auto& arg : args_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // PATH lookup happens here, before the child exists.
  std::string program = command.program;
  if (program.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
      std::size_t colon = dirs.find(':');
      std::string candidate = std::string(dirs.substr(0, colon)) + "/" + command.program;
      if (::access(candidate.c_str(), X_OK) == 0) {
        program = candidate;
        break;
      }
      dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    // posix_spawn would take a name left without a slash as a path in the current folder and
    // run a file there that happens to bear it.
    if (program.find('/') == std::string::npos) return Error::from_errno(ENOENT);
  }
  // The child is started with posix_spawn, which shares this process's memory until the exec
  // instead of copying its page tables as fork does: a big process (the whole application, a read
  // holding megabytes) starts a child in the same short time as a small one, and writes nothing
  // copy-on-write afterwards. The actions run in the child in order; a failing one, or the exec,
  // comes back as the error of the call.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  auto place = [&](Stdio how, int piped, int target) {
    if (how == Stdio::Piped) posix_spawn_file_actions_adddup2(&actions, piped, target);
    else if (how == Stdio::Null) posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_RDWR, 0);
  };
  place(command.in, in_pipe[0], 0);
  place(command.out, out_pipe[1], 1);
  if (err_file >= 0) posix_spawn_file_actions_adddup2(&actions, err_file, 2);
  else place(command.err, err_pipe[1], 2);
  if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());
  // Signals ignored or blocked here would be inherited by git; give it the defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (command.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close_fd(in_pipe[0]);
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  close_fd(err_file);
  if (failed != 0) {
    close_all();
    return Error::from_errno(failed);
  }

  Child child;
  child.pid_ = pid;
  child.in_ = in_pipe[1];
  child.out_ = out_pipe[0];
  child.err_ = err_pipe[0];
  child.reaped_ = false;
  return child;
}

Result<Output> run(Command command, std::optional<std::string> input,
                   std::optional<std::chrono::milliseconds> limit, std::optional<std::size_t> output_limit) {
  command.in = input ? Stdio::Piped : Stdio::Null;
  command.out = Stdio::Piped;
  command.err = Stdio::Piped;
  // Held for the whole run: the work may drop its own handle meanwhile.
  const std::shared_ptr<RunStop> stop = current_stop;
  if (stop) {
    if (stop->stopped()) return stopped_error(command.program);
    command.new_session = true;
  }
  Result<Child> started = spawn(command);
  if (!started) return started.error();
  Child& child = *started;
  // A stop signals the child's group from its own thread while the child is not reaped; the
  // reaping takes the same lock, so that the number never names a group that came later.
  if (stop) {
    std::lock_guard lock(stop->lock_);
    stop->running_ = child.pid();
  }
  auto reap = [&] {
    if (!stop) return child.wait();
    std::lock_guard lock(stop->lock_);
    leave_stopping_group(child.pid());
    Result<ExitStatus> reaped = child.wait();
    stop->running_ = -1;
    return reaped;
  };

  int in_fd = child.take_stdin();
  int out_fd = child.take_stdout();
  int err_fd = child.take_stderr();
  if (in_fd >= 0) ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (in_fd >= 0 && input->empty()) close_fd(in_fd);

  Output output;
  OutputBuffer out_bytes;
  OutputBuffer err_bytes;
  auto deadline = limit ? std::chrono::steady_clock::now() + *limit
                        : std::chrono::steady_clock::time_point::max();
  char buffer[65536];
  Error failure(ErrorKind::Other, "");
  bool failed = false;
  // The child's end is watched beside its streams: a program it started may hold them open long
  // after it ended, and then only a short grace is spent on what they still carry. Input still
  // unwritten when the child ends is input it never took, and is reported rather than dropped.
  int end_fd = child.open_end_notice();
  bool ended = false;
  auto grace_end = std::chrono::steady_clock::time_point::max();
  auto mark_ended = [&] {
    ended = true;
    close_fd(end_fd);
    grace_end = std::chrono::steady_clock::now() + kOutputGrace;
    // Input still unwritten now is input the child never took.
    if (in_fd >= 0) {
      output.input_error = Error::from_errno(EPIPE);
      close_fd(in_fd);
    }
  };
  // A stop asks the group to end, and after kStopGrace makes it end. A stop that comes once the
  // child has ended only sweeps what it left in its group: its work was done.
  const int stop_fd = stop ? stop->wake_ : -1;
  bool stop_seen = false, stopped_running = false, killed = false;
  auto kill_at = std::chrono::steady_clock::time_point::max();
  auto see_stop = [&] {
    stop_seen = true;
    stopped_running = !ended;
    if (stopped_running) {
      enter_stopping_group(child.pid());
      (void)child.signal_group(SIGTERM);
      kill_at = std::chrono::steady_clock::now() + kStopGrace;
    }
  };
  // Under a stop, the child is waited for here even when its streams have closed, so that a stop
  // still reaches it.
  while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0 || (stop && !ended)) {
    pollfd fds[5];
    int n = 0;
    // The stop's notice is looked at before the child's end, which the stop's signal may have
    // brought in the same wake-up.
    if (stop_fd >= 0 && !stop_seen) fds[n++] = {stop_fd, POLLIN, 0};
    if (stop && !stop_seen && stop_fd < 0 && stop->stopped()) see_stop();
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (end_fd >= 0) fds[n++] = {end_fd, POLLIN, 0};
    auto now = std::chrono::steady_clock::now();
    if (limit && now >= deadline) {
      failure = Error(ErrorKind::TimedOut, fmt::format("{} did not answer within {} ms", command.program, limit->count()));
      failed = true;
      break;
    }
    if (ended && now >= grace_end) break;
    if (stopped_running && !killed && !ended && now >= kill_at) {
      (void)child.signal_group(SIGKILL);
      killed = true;
    }
    auto wake = std::min({deadline, grace_end, killed ? std::chrono::steady_clock::time_point::max() : kill_at});
    int timeout_ms = wake == std::chrono::steady_clock::time_point::max()
                         ? -1
                         : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
    // Without an end notice, the child is looked at now and then instead; so is a stop without
    // its descriptor.
    const bool looks = (!ended && end_fd < 0) || (stop && !stop_seen && stop_fd < 0);
    if (looks && (timeout_ms < 0 || timeout_ms > 50)) timeout_ms = 50;
    int ready = ::poll(fds, n, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      failure = Error::from_errno(errno);
      failed = true;
      break;
    }
    if (ready == 0) {
      if (!ended && end_fd < 0) {
        auto peeked = child.peek();
        if (!peeked.ok() || peeked->has_value()) mark_ended();
      }
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == end_fd) {
        mark_ended();
        continue;
      }
      if (fds[i].fd == stop_fd) {
        see_stop();
        continue;
      }
      if (fds[i].fd == in_fd) {
        ssize_t w = write_without_sigpipe(in_fd, input->data() + written, input->size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // A child that closed its input early (EPIPE) simply gets no more of it.
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
          output.input_error = Error::from_errno(errno);
          close_fd(in_fd);
        } else if (written == input->size()) {
          close_fd(in_fd);
        }
        continue;
      }
      ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        OutputBuffer& kept = fds[i].fd == out_fd ? out_bytes : err_bytes;
        std::string_view got(buffer, static_cast<std::size_t>(r));
        if (output_limit && kept.size() + got.size() > *output_limit) {
          got = got.substr(0, *output_limit - kept.size());
          output.over_limit = true;
        }
        if (!kept.append(got)) {
          failure = Error::from_errno(ENOMEM, fmt::format("cannot keep the output of {}", command.program));
          failed = true;
          break;
        }
        if (output.over_limit) break;
      } else if (r == 0) {
        if (fds[i].fd == out_fd) close_fd(out_fd); else close_fd(err_fd);
      } else if (errno != EINTR && errno != EAGAIN) {
        // Output cut short would pass for the whole of it: fail, and still end the child.
        failure = Error::from_errno(errno);
        failed = true;
        break;
      }
    }
    if (failed || output.over_limit) break;
  }
  close_fd(end_fd);
  close_fd(in_fd);
  close_fd(out_fd);
  close_fd(err_fd);
  // End the child (and whatever it started in its session) before answering.
  auto end_child = [&] {
    if (command.new_session) (void)child.signal_group(SIGKILL); else (void)child.signal(SIGKILL);
  };
  if (failed) {
    end_child();
    (void)reap();
    return failure;
  }
  if (output.over_limit) end_child();
  output.out = out_bytes.take();
  output.err = err_bytes.take();
  // The child is not reaped yet, so its group's number still names that group alone.
  if (stop_seen) (void)child.signal_group(SIGKILL);
  Result<ExitStatus> status = reap();
  if (!status) return status.error();
  if (stopped_running) return stopped_error(command.program);
  output.status = *status;
  return output;
}

}  // namespace ulvo_base
