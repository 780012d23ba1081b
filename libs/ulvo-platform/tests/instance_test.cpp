/*
 * Tests that one process at a time holds a folder's instance lock and that later launches pass
 * their paths to it through a local TCP door. RunningCopy keeps a peer program holding the lock
 * and reads its printed lines, while second_launch runs the same program as a newcomer. The door
 * file carries port, process id and token between the two, and tests replace it to provoke
 * failures. Lines are read strictly in order, so a test must consume what the running copy printed
 * before it can compare a later line. Raw sockets play callers that break the protocol.
 */
#include "libs/ulvo-platform/instance.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "libs/ulvo-base/process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::instance {
namespace {

using namespace std::chrono_literals;
using door::OwnedFd;
using ulvo_base::ErrorKind;

constexpr std::string_view kDoorTarget = "ulvo_platform::instance::door";

// A running copy in a process of its own ("hold" mode of the peer), read line by line.
class RunningCopy {
 public:
  // Returns only once the peer has printed its ready line with its process id, so a test can start
  // a second launch right away. The input is a pipe for the destructor's sake, and errors go
  // straight to the test's own output.
  explicit RunningCopy(const std::filesystem::path& folder, std::vector<std::string> options = {}) {
    ulvo_base::Command command;
    command.program = ULVO_DOOR_PEER;
    command.args = {"hold", folder.string()};
    command.args.insert(command.args.end(), options.begin(), options.end());
    command.in = ulvo_base::Stdio::Piped;
    command.err = ulvo_base::Stdio::Inherit;
    auto child = ulvo_base::spawn(command);
    if (!child) throw std::runtime_error(child.error().chain());
    child_ = std::move(*child);
    std::string ready = next_line();
    if (ready.rfind("ready ", 0) != 0) throw std::runtime_error("the running copy said " + ready);
    pid_ = std::stoi(ready.substr(6));
  }
  ~RunningCopy() {
    // Closing the input tells the peer to end, so it has to come before the wait; the other way
    // round the wait could hang.
    child_.close_stdin();
    (void)child_.wait();
  }

  pid_t pid() const { return pid_; }

  // The next line it printed; fails the test after a generous wait.
  std::string next_line() {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      // A read may bring several lines. From "handed 1", newline, "path /only", newline the first
      // is returned and the rest stays in the buffer for the next call.
      auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait{child_.stdout_fd(), POLLIN, 0};
      // The time left is tested before the poll because a negative timeout would make poll wait
      // without end.
      if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "the running copy printed nothing more";
        return {};
      }
      char chunk[4096];
      ssize_t n = ::read(child_.stdout_fd(), chunk, sizeof chunk);
      if (n <= 0) {
        ADD_FAILURE() << "the running copy closed its output";
        return {};
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The lines of the next hand-over: its record and what the callback received.
  std::vector<std::string> next_hand_over() {
    std::vector<std::string> lines{next_line()};
    std::string count = next_line();
    lines.push_back(count);
    // Anything but a count line is returned as it is, so the comparison in the test fails and
    // shows what was printed. For "handed 2" two more lines are read.
    if (count.rfind("handed ", 0) == 0) {
      for (int i = std::stoi(count.substr(7)); i > 0; --i) lines.push_back(next_line());
    }
    return lines;
  }

 private:
  ulvo_base::Child child_;
  std::string buffer_;
  pid_t pid_ = -1;
};

// The limit bounds how long the newcomer keeps trying. Tests that expect a failure pass 300 ms;
// the long default leaves room on a slow machine.
ulvo_test::ProcessResult second_launch(const std::filesystem::path& folder, const std::vector<std::string>& paths,
                                       int limit_ms = 10000) {
  std::vector<std::string> argv = {ULVO_DOOR_PEER, "take", folder.string(), "--limit-ms", std::to_string(limit_ms)};
  argv.insert(argv.end(), paths.begin(), paths.end());
  return ulvo_test::run_process(argv);
}

std::string info_record(std::size_t files) {
  return fmt::format("log INFO {} instance: another copy handed over {} files", kDoorTarget, files);
}
std::string warn_record(std::string_view failure) {
  return fmt::format("log WARN {} instance: a hand-over failed: {}", kDoorTarget, failure);
}

// Paths in the order given, after the log record and the count; a launch without paths gives just
// those two lines.
std::vector<std::string> expected_hand_over(const std::vector<std::string>& paths) {
  std::vector<std::string> lines = {info_record(paths.size()), fmt::format("handed {}", paths.size())};
  for (const auto& path : paths) lines.push_back("path " + path);
  return lines;
}

// Reads the port from the door file and connects over loopback, but sends nothing, so the test
// chooses what its caller says or leaves unsaid.
OwnedFd connect_to_door(const std::filesystem::path& folder) {
  auto door = door::read_door_file(folder);
  if (!door) throw std::runtime_error(door.error().chain());
  OwnedFd stream(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(door->port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(stream.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to the door");
  }
  return stream;
}

// True when the other side closed the connection; waits at most `limit` for that. A close with
// our bytes still unread on its side arrives as a reset.
bool closed_within(int stream, std::chrono::milliseconds limit) {
  pollfd wait{stream, POLLIN, 0};
  // A limit of 0 ms asks without waiting. A readable stream can mean data as well as a close, so
  // one byte is taken: a result of 1 is data and counts as still open.
  if (::poll(&wait, 1, static_cast<int>(limit.count())) <= 0) return false;
  char byte;
  ssize_t n = ::recv(stream, &byte, 1, 0);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

TEST(InstanceLock, SecondLaunchHandsItsPathsToTheRunningCopy) {
  ulvo_test::TempDir home;
  auto folder = home / "UlvoOffice" / "ulvo-tree";  // missing folders are made
  RunningCopy first(folder);
  EXPECT_TRUE(std::filesystem::exists(folder / "instance.lock"));

  // The empty launch is handed over too, as a count of 0, and the relative path arrives unchanged.
  std::vector<std::vector<std::string>> launches = {
      {"/work/repo one", "/work/repo-two", "/work/ünïcode", "relative/stays/as/given"},
      {},
      {"/only"},
  };
  for (const auto& paths : launches) {
    auto second = second_launch(folder, paths);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "handed over\n");
    EXPECT_EQ(first.next_hand_over(), expected_hand_over(paths));
  }
}

TEST(InstanceLock, RunningCopyPublishesItsOwnDoorOverAStaleOne) {
  ulvo_test::TempDir folder;
  ulvo_test::write_file(folder / "instance.door", "9 1 00\n");
  ::chmod((folder / "instance.door").c_str(), 0644);
  ulvo_test::write_file(folder / "instance.door.new", "left over\n");
  ::chmod((folder / "instance.door.new").c_str(), 0666);

  // Started after both leftovers are in place, with their wider modes: the door it publishes must
  // be 0600 whatever the old files had.
  RunningCopy first(folder.path());
  std::string line = ulvo_test::read_file(folder / "instance.door");
  auto door = door::read_door_file(folder.path());
  ASSERT_TRUE(door);
  // Port, process id and token in lower-case hex make up the line; 32 token bytes take 64 digits.
  EXPECT_EQ(line, fmt::format("{} {} {}\n", door->port, first.pid(), ulvo_base::hex_lower(door->token)));
  EXPECT_EQ(door->token.size(), 32u);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "instance.door").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  auto holder = lock_holder(folder.path());
  ASSERT_TRUE(holder);
  EXPECT_EQ(*holder, std::optional<pid_t>(first.pid()));
}

TEST(InstanceLock, FailedHandOversNameBothFacts) {
  ulvo_test::TempDir folder;
  RunningCopy first(folder.path());
  std::string good = ulvo_test::read_file(folder / "instance.door");
  auto door = door::read_door_file(folder.path());
  ASSERT_TRUE(door);
  std::string token = ulvo_base::hex_lower(door->token);
  std::string running = fmt::format("UlvoTree is already running (process {}) and did not take the files: ",
                                    first.pid());

  struct Case {
    std::string name;
    std::string door_line;
    std::string error;
    std::optional<std::string> refused_record;
  };
  std::string other_token = token;
  // Changing one digit keeps the token well formed and of the right length, so only the comparison
  // can refuse it.
  other_token[0] = other_token[0] == '0' ? '1' : '0';
  // Only the changed token leaves a record in the running copy. The others fail on the newcomer's
  // side, before it says anything that would be logged.
  std::vector<Case> cases = {
      {"a planted door naming another process",
       fmt::format("{} {} {}\n", door->port, ::getpid(), token),
       fmt::format("PermissionDenied: {}instance.door names process {}, but process {} holds instance.lock",
                   running, ::getpid(), first.pid()),
       std::nullopt},
      {"a changed token", fmt::format("{} {} {}\n", door->port, first.pid(), other_token),
       "PermissionDenied: " + running + "it refused the door's token", warn_record("a caller without the token")},
      {"an unreadable door", fmt::format("{} {}\n", door->port, first.pid()),
       "InvalidData: " + running + "an unreadable instance.door", std::nullopt},
      {"no door", "",
       fmt::format("NotFound: {}{}: No such file or directory (os error 2)", running,
                   (folder / "instance.door").string()),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.door_line.empty()) {
      std::filesystem::remove(folder / "instance.door");
    } else {
      ulvo_test::write_file(folder / "instance.door", c.door_line);
    }
    auto second = second_launch(folder.path(), {"/never/handed"}, 300);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.err, c.error + "\n");
    if (c.refused_record) {
      EXPECT_EQ(first.next_line(), *c.refused_record);
    }

    // Restored, the same copy takes the next launch's paths, and only those.
    ulvo_test::write_file(folder / "instance.door", good);
    auto third = second_launch(folder.path(), {"/after"});
    EXPECT_EQ(third.exit_code, 0) << third.err;
    // Refused attempts before the deadline log one record each; skip them.
    std::string line = first.next_line();
    while (c.refused_record && line == *c.refused_record) line = first.next_line();
    // With the refused records skipped, the next line belongs to the third launch, so
    // /never/handed was not handed over in between.
    EXPECT_EQ(line, info_record(1));
    EXPECT_EQ(first.next_line(), "handed 1");
    EXPECT_EQ(first.next_line(), "path /after");
  }
}

// A FIFO or a device planted as the door file would hold the new copy past its limit in a read
// that never ends; a path over the door's frame cap would be cut off by the running copy as a
// lost connection. Each fails at once, or at the limit, with what is wrong.
TEST(InstanceLock, DoorFilesThatAreNoFilesAndPathsOverTheCapFailWithTheirReason) {
  ulvo_test::TempDir folder;
  RunningCopy first(folder.path());
  const std::filesystem::path door_file = folder / "instance.door";
  std::string good = ulvo_test::read_file(door_file);
  std::string running = fmt::format("UlvoTree is already running (process {}) and did not take the files: ",
                                    first.pid());
  for (const char* planted : {"fifo", "/dev/zero"}) {
    SCOPED_TRACE(planted);
    std::filesystem::remove(door_file);
    if (std::string_view(planted) == "fifo") {
      ASSERT_EQ(::mkfifo(door_file.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(planted, door_file);
    }
    const auto started = std::chrono::steady_clock::now();
    auto second = second_launch(folder.path(), {"/never/handed"}, 300);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.err, fmt::format("InvalidInput: {}{} is not a regular file\n", running, door_file.string()));
  }
  std::filesystem::remove(door_file);
  ulvo_test::write_file(door_file, good);

  // The slash and the cap's 131072 letters make 131073 bytes, one too many. The error counts paths
  // from 1 and shows the first 60 characters, the slash and 59 letters.
  const std::string long_path = "/" + std::string(door::kHandOverCap, 'a');
  auto taken = take_instance_lock(folder.path(), "UlvoTree", {"/fits", long_path});
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(taken.error().text(), fmt::format("{}launch path 2 (/{}…) is 131073 bytes, over the 131072 byte cap of a "
                                              "hand-over",
                                              running, std::string(59, 'a')));
  // Nothing reached the running copy: its next record is the next launch's.
  auto third = second_launch(folder.path(), {"/after"});
  EXPECT_EQ(third.exit_code, 0) << third.err;
  EXPECT_EQ(first.next_hand_over(), expected_hand_over({"/after"}));
}

TEST(InstanceLock, QuittingCopyTakesNoFiles) {
  ulvo_test::TempDir folder;
  RunningCopy first(folder.path(), {"--quitting"});
  auto second = second_launch(folder.path(), {"/a", "/b"}, 300);
  EXPECT_EQ(second.exit_code, 1);
  // The newcomer sees only a closed connection; the reason stands in the running copy's log, after
  // its callback has already received both paths.
  EXPECT_EQ(second.err, fmt::format("UnexpectedEof: UlvoTree is already running (process {}) and did not take the "
                                    "files: the other copy hung up\n",
                                    first.pid()));
  EXPECT_EQ(first.next_line(), info_record(2));
  EXPECT_EQ(first.next_line(), "handed 2");
  EXPECT_EQ(first.next_line(), "path /a");
  EXPECT_EQ(first.next_line(), "path /b");
  EXPECT_EQ(first.next_line(), warn_record("the app is quitting and took no files"));
}

TEST(InstanceLock, HostileCallersDoNotStopTheDoor) {
  ulvo_test::TempDir folder;
  // Two seconds must outlast the launch made while the silent caller waits, yet keep the wait for
  // its removal short.
  RunningCopy first(folder.path(), {"--conversation-ms", "2000"});

  // A silent caller holds only its own thread: the next launch is served while it waits.
  OwnedFd silent = connect_to_door(folder.path());
  auto served = second_launch(folder.path(), {"/while/silent"});
  EXPECT_EQ(served.exit_code, 0) << served.err;
  EXPECT_FALSE(closed_within(silent.get(), 0ms)) << "the silent caller is still at the door";
  EXPECT_EQ(first.next_hand_over(), expected_hand_over({"/while/silent"}));
  EXPECT_TRUE(closed_within(silent.get(), 20s));
  EXPECT_EQ(first.next_line(), warn_record("a caller held the door too long"));

  OwnedFd wrong = connect_to_door(folder.path());
  // 32 bytes is the right length, so the refusal is about the content. This caller gets a Refused
  // frame before the close, unlike the oversized one.
  ASSERT_TRUE(door::write_frame(wrong.get(), door::FrameKind::Hello, 0, std::string(32, 'x')));
  auto answer = door::read_frame(wrong.get(), 64);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->kind, door::FrameKind::Refused);
  EXPECT_TRUE(closed_within(wrong.get(), 20s));
  EXPECT_EQ(first.next_line(), warn_record("a caller without the token"));

  // A header announcing 65 bytes: no payload is read and no answer is sent.
  OwnedFd oversized = connect_to_door(folder.path());
  // The length comes first, lowest byte first: hex 41 is 65, one over the cap of 64. The size 13
  // is passed because the text holds zero bytes and would otherwise end after the first character.
  std::string header("\x41\0\0\0\x01\0\0\0\0\0\0\0\0", 13);
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that would
  // end the test program.
  ASSERT_EQ(::send(oversized.get(), header.data(), header.size(), MSG_NOSIGNAL), 13);
  EXPECT_TRUE(closed_within(oversized.get(), 20s)) << "closed without an answer";
  EXPECT_EQ(first.next_line(), warn_record("a 65 byte frame is over the 64 byte cap"));

  // After three bad callers the door still serves, and reading the lines in order shows that they
  // left one record each.
  auto next = second_launch(folder.path(), {"/next", "/caller"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(first.next_hand_over(), expected_hand_over({"/next", "/caller"}));
}

// The only test that takes the lock in the test process itself: a process holds it once.
TEST(InstanceLock, AppLockLiesInTheAppFolderAndIsTakenOnce) {
  ulvo_test::TempDir data;
  ASSERT_EQ(::setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
  auto folder = data / "UlvoOffice" / "ulvo-tree";
  auto taken = take_instance_lock(apps::App::UlvoTree, {});
  ASSERT_TRUE(taken) << taken.error().chain();
  ASSERT_TRUE(std::holds_alternative<Held>(*taken));
  auto door = door::read_door_file(folder);
  ASSERT_TRUE(door) << door.error().chain();
  // The returned port matches the file, so the folder built from XDG_DATA_HOME is the one the app
  // lock uses.
  EXPECT_EQ(door->port, std::get<Held>(*taken).door.port);

  // The second attempt names the folder directly and meets the lock of its own process, which is
  // reported as an error and not passed to the door.
  auto again = take_instance_lock(folder, "UlvoTree", {});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::Other);
  EXPECT_EQ(again.error().text(), "this process took its instance lock twice");
  auto holder = lock_holder(folder);
  ASSERT_TRUE(holder);
  EXPECT_EQ(*holder, std::optional<pid_t>(::getpid()));

  // Asked from outside: the lock is still this process's.
  auto outside = ulvo_test::run_process({ULVO_DOOR_PEER, "holder", folder.string()});
  EXPECT_EQ(outside.exit_code, 0) << outside.err;
  EXPECT_EQ(outside.out, std::to_string(::getpid()) + "\n");
}

TEST(InstanceLock, NobodyHoldsALockLeftOnDisk) {
  ulvo_test::TempDir folder;
  // The lock is what a living process holds, not the file, so a file left behind names no holder.
  ulvo_test::write_file(folder / "instance.lock", "");
  auto outside = ulvo_test::run_process({ULVO_DOOR_PEER, "holder", folder.path().string()});
  EXPECT_EQ(outside.out, "none\n");
}

}  // namespace
}  // namespace ulvo_platform::instance
