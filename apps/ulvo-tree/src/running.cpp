#include "apps/ulvo-tree/src/running.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/ops.h"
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

void read_to_end(int fd, OutputRead& read) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      read.bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return;
    } else if (errno != EINTR) {
      read.error = Error::from_errno(errno);
      return;
    }
  }
}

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
      reader = std::thread([fd = PipeEnd(running_.output.release()), read]() mutable {
        try {
          read_to_end(fd.get(), *read);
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
    char chunk[kProgressChunk];
    for (;;) {
      ssize_t got = ::read(running_.progress.get(), chunk, sizeof chunk);
      if (got > 0) {
        splitter_.feed(std::string_view(chunk, static_cast<std::size_t>(got)));
      } else if (got == 0) {
        splitter_.finish();
        running_.progress = PipeEnd();
        return {};
      } else if (errno != EINTR) {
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
      auto status = handle_.child_.wait();
      if (!status) return status.error();
      handle_.status_ = *status;
    }
    return *handle_.status_;
  }

  std::mutex& locked() { return handle_.lock_; }

  RunningGit running_;
  RunHandle& handle_;
  ProgressSplitter splitter_;
};

Result<RunningGit> spawn_git(const git::GitProgram& program, const std::filesystem::path& folder,
                             const std::vector<std::string>& args) {
  ulvo_base::Command command = ulvo_platform::git::git_command(program.path, folder, args);
  command.in = ulvo_base::Stdio::Null;
  command.out = ulvo_base::Stdio::Piped;
  command.err = ulvo_base::Stdio::Piped;
  command.new_session = true;
  auto child = ulvo_base::spawn(command);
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
  if (ended) {
    ulvo_base::log::info(kTarget, "tree: git {} had ended, {}", handle.pid(), ended->describe());
    return {};
  }
  ulvo_base::log::info(kTarget, "tree: git {} asked to stop", handle.pid());
  return handle.child_.signal_group(SIGTERM);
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
