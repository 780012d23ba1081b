/*
 * Lets tests run a program to its end, find processes by their current folder through /proc, and
 * read one line from a pipe within a time limit. A program that fails or dies by a signal is an
 * ordinary result here; run_process() throws when the run itself could not be carried out.
 */
#include "tests/support/process.h"

#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "libs/ulvo-base/process.h"

namespace ulvo_test {

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ulvo_base::Command command;
  // at() throws on an empty `argv`, before `begin() + 1` below could step past the end.
  command.program = argv.at(0);
  command.args.assign(argv.begin() + 1, argv.end());
  command.cwd = options.cwd;
  command.env_set.assign(options.env.begin(), options.env.end());
  command.env_remove = options.unset_env;
  auto output = ulvo_base::run(command, options.input);
  if (!output) throw std::runtime_error("run_process: " + argv[0] + ": " + output.error().text());
  ProcessResult result;
  result.exit_code = output->status.exited ? output->status.code : -1;
  result.signal = output->status.signal;
  result.out = std::move(output->out);
  result.err = std::move(output->err);
  return result;
}

std::vector<int> processes_in(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<int> found;
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator("/proc", failed)) {
    std::error_code unreadable;
    // Entries that are not processes have no "cwd" link, and a process may exit or be unreadable;
    // these are passed over. The link holds an absolute path with symlinks resolved, so `folder`
    // must be spelled the same way to match.
    if (fs::read_symlink(entry.path() / "cwd", unreadable) != folder || unreadable) continue;
    // "pid (command) state ...": the command may hold spaces and parentheses.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    // The state follows the last parenthesis and one space: "7 (a) b) S" gives "S".
    if (close == std::string::npos || line.substr(close + 2, 1) == "Z") continue;
    found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

std::string read_first_line(int fd, std::chrono::milliseconds limit) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out.find('\n') == std::string::npos) {
    // Worked out again for each byte, so a slow trickle of output cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char c = 0;
    // One byte at a time, so whatever follows the line feed stays in the pipe for a later reader.
    if (::read(fd, &c, 1) != 1) break;
    out += c;
  }
  return out;
}

}  // namespace ulvo_test
