#include "apps/ulvo-tree/src/git/running.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/ops.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/git.h"

namespace ulvo_tree::running {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::ExitStatus;
using ulvo_base::Result;

namespace {

constexpr std::string_view kTarget = "ulvo_tree::running";
constexpr std::size_t kProgressChunk = 4096;

std::string trimmed(std::string_view bytes) {
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(bytes)));
}

// What the output reader thread hands back.
struct OutputRead {
  std::string bytes;
  std::optional<Error> error;
  bool panicked = false;
};

}  // namespace

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PipeEnd::~PipeEnd() {
  if (fd_ >= 0) ::close(fd_);
}

RunHandle::RunHandle(ulvo_base::Child child) : pid_(child.pid()), child_(std::move(child)) {}

bool push_progress_line(ProgressLines& lines, std::string line, char end) {
  if (line.empty()) {
    // A blank piece between CR and LF ends the redraw: the line before it stays.
    lines.replace_last = lines.replace_last && end == '\r';
    return false;
  }
  if (lines.replace_last && !lines.lines.empty()) lines.lines.pop_back();
  lines.replace_last = end == '\r';
  lines.lines.push_back(std::move(line));
  return true;
}

void ProgressSplitter::feed(std::string_view chunk) {
  // Bytes other than line ends only carry over, so a chunk may end inside a line or inside a
  // UTF-8 sequence.
  std::size_t start = 0;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (chunk[i] != '\n' && chunk[i] != '\r') continue;
    pending_.append(chunk.data() + start, i - start);
    end_line(chunk[i]);
    start = i + 1;
  }
  pending_.append(chunk.data() + start, chunk.size() - start);
}

void ProgressSplitter::finish() {
  if (!pending_.empty()) end_line('\n');
}

void ProgressSplitter::end_line(char end) {
  std::string line = trimmed(pending_);
  pending_.clear();
  if (push_progress_line(lines_, line, end) && sender_ != nullptr) sender_->send(std::move(line));
}

// Reads one long run to its end; the friend of RunHandle that reaps its child.
class Collector {
 public:
  Collector(RunningGit running, ProgressSender* progress)
      : running_(std::move(running)), handle_(*running_.handle), splitter_(progress) {}

  Result<std::string> collect() {
    if (running_.output.get() < 0) return Error(ErrorKind::Other, "no output");
    if (running_.progress.get() < 0) return Error(ErrorKind::Other, "no progress");
    auto read = std::make_shared<OutputRead>();
    std::thread reader;
    try {
      reader = std::thread([fd = PipeEnd(running_.output.release()), read, handle = running_.handle]() mutable {
        try {
          auto status = read_until_git_ends(fd.get(), *handle, [&](std::string_view chunk) { read->bytes.append(chunk); });
          if (!status) read->error = status.error();
        } catch (...) {
          read->panicked = true;
        }
      });
    } catch (const std::system_error& error) {
      (void)end_child(true);
      return Error(ErrorKind::Other, fmt::format("the output reader could not start: {}", error.what()));
    }

    if (auto failed = read_progress(); !failed) {
      // Whatever else holds the output pipe open, the reader must not keep this run waiting.
      reader.detach();
      (void)end_child(true);
      return failed.error();
    }
    reader.join();
    if (read->panicked || read->error) {
      (void)end_child(true);
      if (read->panicked) return Error(ErrorKind::Other, "the output reader panicked");
      return *read->error;
    }
    std::string output = trimmed(read->bytes);
    read->bytes = std::string();

    auto status = end_child(false);
    if (!status) return status.error();
    if (status->success()) {
      ulvo_base::log::info(kTarget, "tree: git {} done", running_.name);
      return output;
    }
    ulvo_base::log::warn(kTarget, "tree: git {} failed, {}", running_.name, status->describe());
    std::vector<std::string_view> pieces{output};
    for (const auto& line : splitter_.kept().lines) pieces.push_back(line);
    return Error(ErrorKind::Other, git::failed_run_text(running_.name, *status, pieces));
  }

 private:
  ulvo_base::Status read_progress() {
    auto read = read_until_git_ends(running_.progress.get(), handle_,
                                    [&](std::string_view chunk) { splitter_.feed(chunk); });
    if (!read) return read;
    splitter_.finish();
    running_.progress = PipeEnd();
    return {};
  }

  // Reads a pipe of the run to its end, handing each chunk to `take`. Once git has ended, what
  // the pipe still carries is read for a short grace only: a program git left behind (a hook's
  // background job) may hold it open for as long as it lives.
  static ulvo_base::Status read_until_git_ends(int fd, RunHandle& handle,
                                               const std::function<void(std::string_view)>& take) {
    PipeEnd end_notice(handle.child_.open_end_notice());
    bool ended = false;
    auto grace_end = std::chrono::steady_clock::time_point::max();
    char chunk[kProgressChunk];
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (ended && now >= grace_end) return {};
      pollfd fds[2] = {{fd, POLLIN, 0}, {end_notice.get(), POLLIN, 0}};
      const int count = !ended && end_notice.get() >= 0 ? 2 : 1;
      int timeout_ms = -1;
      if (ended) {
        timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(grace_end - now).count());
      } else if (end_notice.get() < 0) {
        timeout_ms = 50;  // no end notice: the child is looked at now and then instead
      }
      const int ready = ::poll(fds, count, timeout_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Error::from_errno(errno);
      }
      bool git_ended = count == 2 && fds[1].revents != 0;
      if (ready == 0 && !ended && end_notice.get() < 0) {
        std::lock_guard lock(handle.lock_);
        auto peeked = handle.child_.peek();
        git_ended = !peeked.ok() || peeked->has_value();
      }
      if (git_ended && !ended) {
        ended = true;
        grace_end = std::chrono::steady_clock::now() + ulvo_base::kOutputGrace;
        std::lock_guard lock(handle.lock_);
        handle.lingering_ = true;
      }
      if (fds[0].revents == 0) continue;
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got > 0) {
        take(std::string_view(chunk, static_cast<std::size_t>(got)));
      } else if (got == 0) {
        return {};
      } else if (errno != EINTR && errno != EAGAIN) {
        return Error::from_errno(errno);
      }
    }
  }

  // Waits for git to end and reaps it, first killing its group when the run is abandoned. The
  // wait itself happens without the run lock, so that a stop from the UI thread is answered at
  // once even when git outlives its streams; only the reaping, which no longer blocks, takes it.
  Result<ExitStatus> end_child(bool kill) {
    if (kill) {
      std::lock_guard lock(locked());
      if (!handle_.status_) (void)handle_.child_.signal_group(SIGKILL);
    }
    if (auto ended = handle_.child_.wait_ended(); !ended) return ended.error();
    std::lock_guard lock(locked());
    if (!handle_.status_) {
      ulvo_base::leave_stopping_group(handle_.pid());
      auto status = handle_.child_.wait();
      if (!status) return status.error();
      handle_.status_ = *status;
      handle_.lingering_ = false;
    }
    return *handle_.status_;
  }

  std::mutex& locked() { return handle_.lock_; }

  RunningGit running_;
  RunHandle& handle_;
  ProgressSplitter splitter_;
};

ulvo_base::Command piped_git_command(const git::GitProgram& program, const std::filesystem::path& folder,
                                     const std::vector<std::string>& args) {
  ulvo_base::Command command = git::tree_git_command(program, folder, args);
  command.in = ulvo_base::Stdio::Null;
  command.out = ulvo_base::Stdio::Piped;
  command.err = ulvo_base::Stdio::Piped;
  command.new_session = true;
  return command;
}

Result<RunningGit> spawn_git(const git::GitProgram& program, const std::filesystem::path& folder,
                             const std::vector<std::string>& args) {
  auto child = ulvo_base::spawn(piped_git_command(program, folder, args));
  if (!child) return child.error();
  RunningGit running;
  running.name = args.empty() ? std::string() : args.front();
  ulvo_base::log::info(kTarget, "tree: git {} started, {}", running.name, child->pid());
  running.output = PipeEnd(child->take_stdout());
  running.progress = PipeEnd(child->take_stderr());
  running.handle = std::make_shared<RunHandle>(std::move(*child));
  return running;
}

Result<std::string> collect_git_run(RunningGit running, ProgressSender& progress) {
  return Collector(std::move(running), &progress).collect();
}

Result<std::string> collect_git_run_quietly(RunningGit running) {
  return Collector(std::move(running), nullptr).collect();
}

ulvo_base::Status stop_git(RunHandle& handle) {
  std::lock_guard lock(handle.lock_);
  std::optional<ExitStatus> ended = handle.status_;
  if (!ended) {
    auto peeked = handle.child_.peek();
    if (!peeked) return peeked.error();
    ended = *peeked;
  }
  if (ended && !handle.lingering_) {
    ulvo_base::log::info(kTarget, "tree: git {} had ended, {}", handle.pid(), ended->describe());
    return {};
  }
  ulvo_base::log::info(kTarget, "tree: git {} asked to stop", handle.pid());
  auto signalled = handle.child_.signal_group(SIGTERM);
  if (!signalled) return signalled;
  // A quit waits for the group to end, or kills it at the end of its grace.
  ulvo_base::enter_stopping_group(handle.pid());
  // SIGKILL for a group still there after the grace. The handle is held weakly, and a git the
  // collector has reaped is left alone: its id may already name another process.
  try {
    std::thread([weak = handle.weak_from_this(), pid = handle.pid()] {
      std::this_thread::sleep_for(ulvo_base::kStopGrace);
      auto kept = weak.lock();
      if (!kept) return;
      std::lock_guard kept_lock(kept->lock_);
      if (kept->status_) return;
      ulvo_base::log::info(kTarget, "tree: git {} did not stop; killed", pid);
      (void)kept->child_.signal_group(SIGKILL);
    }).detach();
  } catch (const std::system_error& error) {
    ulvo_base::log::warn(kTarget, "tree: git {} gets no kill after the grace: {}", handle.pid(), error.what());
  }
  return {};
}

void remote_run_thread(RunningGit running, git::GitProgram program, std::filesystem::path folder,
                       std::vector<std::string> args, ulvo_base::OneshotSender<RemoteOutcome> result,
                       ProgressSender progress) {
  auto collected = collect_git_run(std::move(running), progress);
  RemoteOutcome outcome;
  if (!collected) {
    outcome.conflicts = ops::failed_with_conflicts(program, folder, args, collected.error().text());
    outcome.error = std::move(collected).error();
  }
  std::move(result).send(std::move(outcome));
  progress.close();
}

void clone_run_thread(RunningGit running, ulvo_base::OneshotSender<Result<std::string>> result,
                      ProgressSender progress) {
  std::move(result).send(collect_git_run(std::move(running), progress));
  progress.close();
}

}  // namespace ulvo_tree::running
