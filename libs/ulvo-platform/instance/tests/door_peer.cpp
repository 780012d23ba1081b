// The other process of the single-instance tests.
//
//   instance_door_peer hold <folder> [--conversation-ms N] [--quitting]
//     takes the lock and serves the door; prints "ready {pid}", then for every hand-over
//     "handed {n}" and one "path {bytes}" line per path, and every log record as
//     "log {LEVEL} {target} {message}". Runs until its standard input closes.
//   instance_door_peer take <folder> [--limit-ms N] [paths...]
//     a second launch: prints "handed over" and exits 0, or prints the error as
//     "{kind}: {text}" to standard error and exits 1 (3 when it took the lock itself).
//   instance_door_peer holder <folder>
//     prints the process id that holds the folder's lock, or "none".

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/instance.h"

namespace {

using namespace ulvo_platform::instance;

std::mutex out_mutex;

void print_line(const std::string& line) {
  std::lock_guard guard(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class PrintingLogger : public ulvo_base::log::Logger {
 public:
  bool enabled(ulvo_base::log::Level level, std::string_view) const override {
    return level <= ulvo_base::log::Level::Info;
  }
  void write(const ulvo_base::log::Record& record) override {
    print_line(fmt::format("log {} {} {}", ulvo_base::log::level_name(record.level), record.target, record.message));
  }
};

int fail(const ulvo_base::Error& error) {
  std::fprintf(stderr, "%s: %s\n", std::string(ulvo_base::error_kind_name(error.kind())).c_str(),
               error.chain().c_str());
  return 1;
}

int hold(const std::string& folder, const std::vector<std::string>& options) {
  door::ServerTimes times;
  bool quitting = false;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--conversation-ms" && i + 1 < options.size()) {
      times.conversation = std::chrono::milliseconds(std::stoi(options[++i]));
    } else if (options[i] == "--quitting") {
      quitting = true;
    }
  }
  ulvo_base::log::set_logger(std::make_shared<PrintingLogger>());
  auto taken = take_instance_lock(folder, "UlvoTree", {});
  if (!taken) return fail(taken.error());
  if (!std::holds_alternative<Held>(*taken)) return 3;

  door::HandOver hand_over = [quitting](std::vector<std::string> paths) {
    std::lock_guard guard(out_mutex);
    std::string text = fmt::format("handed {}\n", paths.size());
    for (const auto& path : paths) text += fmt::format("path {}\n", path);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return !quitting;
  };
  std::thread(door::door_accept_loop, std::move(std::get<Held>(*taken).door), std::move(hand_over), times).detach();
  print_line(fmt::format("ready {}", ::getpid()));

  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  // The door thread never returns; leave without running exit handlers under its feet.
  std::fflush(stdout);
  std::_Exit(0);
}

int take(const std::string& folder, const std::vector<std::string>& rest) {
  LockOptions options;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--limit-ms" && i + 1 < rest.size()) {
      options.hand_over_limit = std::chrono::milliseconds(std::stoi(rest[++i]));
    } else {
      paths.push_back(rest[i]);
    }
  }
  auto taken = take_instance_lock(folder, "UlvoTree", paths, options);
  if (!taken) return fail(taken.error());
  if (std::holds_alternative<Held>(*taken)) {
    print_line("held");
    return 3;
  }
  print_line("handed over");
  return 0;
}

int holder(const std::string& folder) {
  auto pid = lock_holder(folder);
  if (!pid) return fail(pid.error());
  print_line(*pid ? std::to_string(**pid) : "none");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s hold|take|holder <folder> ...\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1];
  std::string folder = argv[2];
  std::vector<std::string> rest(argv + 3, argv + argc);
  if (mode == "hold") return hold(folder, rest);
  if (mode == "take") return take(folder, rest);
  if (mode == "holder") return holder(folder);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
