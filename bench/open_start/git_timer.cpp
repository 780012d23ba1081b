// A stand-in for git that the open_start benchmark hands to the program: it runs the real git
// ($ULVO_BENCH_GIT) with the same arguments, input and outputs, and appends one line to
// $ULVO_BENCH_GIT_RUNS: the monotonic start and end in nanoseconds, then the arguments, each after
// a unit separator (0x1f), so that arguments with spaces can be run again exactly. It uses
// nothing but the C library, so that it adds as little as one exec to every run it times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

extern char** environ;

namespace {

long long now_ns() {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  return static_cast<long long>(at.tv_sec) * 1'000'000'000LL + at.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const char* git = std::getenv("ULVO_BENCH_GIT");
  const char* runs = std::getenv("ULVO_BENCH_GIT_RUNS");
  if (!git || !runs) {
    std::fputs("git_timer: ULVO_BENCH_GIT and ULVO_BENCH_GIT_RUNS must be set\n", stderr);
    return 127;
  }
  const long long started = now_ns();
  argv[0] = const_cast<char*>(git);
  pid_t child = 0;
  if (posix_spawn(&child, git, nullptr, nullptr, argv, environ) != 0) {
    std::perror("git_timer: cannot start git");
    return 127;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  std::string line = std::to_string(started) + " " + std::to_string(now_ns());
  for (int i = 1; i < argc; ++i) line += std::string("\x1f") + argv[i];
  line += '\n';
  const int fd = open(runs, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    (void)!write(fd, line.data(), line.size());
    close(fd);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
