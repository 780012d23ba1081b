#pragma once
// Runs a function in a forked child process, for tests of process-wide state, of several
// processes at once, or of a process that dies. The child ends with the function's answer as its
// exit code (without running exit handlers); the parent waits for it.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace ulvo_test {

inline pid_t fork_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// The raw wait status of the child (use WIFEXITED, WEXITSTATUS, WIFSIGNALED, WTERMSIG).
inline int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace ulvo_test
