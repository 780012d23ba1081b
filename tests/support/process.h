#pragma once
// Running a program from a test: arguments without a shell, optional input, both outputs read
// together so that large outputs cannot deadlock.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ulvo_test {

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string cwd;                          // empty: the test's own
  std::map<std::string, std::string> env;   // set on top of the inherited environment
  std::vector<std::string> unset_env;
  std::optional<std::string> input;         // standard input; closed when absent
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The live processes (zombies left out) whose current folder is `folder`: a repository's git
// runs and their hooks run in its work tree.
std::vector<int> processes_in(const std::filesystem::path& folder);

// What a running child wrote to the pipe `fd` up to and with its first line feed; what came before
// the end of its output or before `limit` passed otherwise (the ready line of a program that keeps
// running, say).
std::string read_first_line(int fd, std::chrono::milliseconds limit);

}  // namespace ulvo_test
