#include "libs/ulvo-base/session_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_base {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum class Listener { Replies, TakesAndSaysNothing, Gone };

// A local socket that plays a bus: it replies to the first word as a bus does, takes
// connections and never reads them, or is a socket file that nobody listens on.
class FakeBus {
 public:
  FakeBus(const fs::path& path, Listener kind, bool abstract) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    const std::string name = path.string();
    std::memcpy(place.sun_path + (abstract ? 1 : 0), name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&place), length), 0) << std::strerror(errno);
    if (kind == Listener::Gone) {
      ::close(std::exchange(fd_, -1));
      return;
    }
    EXPECT_EQ(::listen(fd_, 8), 0);
    if (kind == Listener::Replies) {
      replier_ = std::thread([fd = fd_] {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return;
        char opening[16];
        (void)!::read(client, opening, sizeof(opening));
        static constexpr char reply[] = "REJECTED EXTERNAL\r\n";
        (void)!::write(client, reply, sizeof(reply) - 1);
        ::close(client);
      });
    }
  }
  ~FakeBus() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (replier_.joinable()) replier_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  FakeBus(const FakeBus&) = delete;
  FakeBus& operator=(const FakeBus&) = delete;

 private:
  int fd_ = -1;
  std::thread replier_;
};

// A bus that takes the connection and never answers holds every client of it for as long as
// libdbus waits; the probe tells it apart from one that answers and one that refuses, within its
// limit, whether the socket is named by the address or found in the runtime folder.
TEST(SessionBus, TheProbeTellsABusThatAnswersFromOneThatIsSilentOrGone) {
  struct Case {
    Listener listener;
    std::string how;  // "runtime": $XDG_RUNTIME_DIR/bus; "path" and "abstract": the address
    BusAnswer answer;
  };
  for (const Case& c : std::vector<Case>{
           {Listener::Replies, "runtime", BusAnswer::Answers},
           {Listener::TakesAndSaysNothing, "runtime", BusAnswer::Silent},
           {Listener::Gone, "runtime", BusAnswer::Refuses},
           {Listener::Replies, "path", BusAnswer::Answers},
           {Listener::TakesAndSaysNothing, "path", BusAnswer::Silent},
           {Listener::TakesAndSaysNothing, "abstract", BusAnswer::Silent},
           {Listener::Replies, "abstract", BusAnswer::Answers},
       }) {
    SCOPED_TRACE(c.how + " " + std::to_string(static_cast<int>(c.listener)));
    ulvo_test::TempDir runtime;
    const fs::path socket = runtime / "bus";
    FakeBus bus(socket, c.listener, c.how == "abstract");
    ulvo_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    if (c.how == "runtime") {
      env.unset("DBUS_SESSION_BUS_ADDRESS");
    } else {
      // Escaped as an address may be, after a tcp address that is not asked.
      std::string escaped = socket.string();
      escaped.replace(escaped.rfind("/bus"), 4, "/%62us");
      env.set("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1;unix:" + c.how + "=" + escaped + ",guid=0");
    }
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(probe_session_bus(300ms), c.answer);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  }
}

TEST(SessionBus, AnAddressWithNoLocalSocketIsNotAsked) {
  ulvo_test::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1");
  EXPECT_EQ(probe_session_bus(300ms), BusAnswer::Answers);
}

}  // namespace
}  // namespace ulvo_base
