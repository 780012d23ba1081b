#include "libs/ulvo-base/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace ulvo_base {

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";

std::atomic<bool> counted_absent{false};

// A local socket of a bus address: a path, or a name in the abstract namespace.
struct SocketPlace {
  std::string name;
  bool abstract = false;
};

// A value of a bus address with its %XX escapes undone.
std::string unescape(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      const std::string hex(value.substr(i + 1, 2));
      char* end = nullptr;
      const long byte = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 2) {
        plain += static_cast<char>(byte);
        i += 2;
        continue;
      }
    }
    plain += value[i];
  }
  return plain;
}

// The first local socket that an address list ("unix:path=/run/user/1000/bus;tcp:…") names;
// nothing when it names none (a tcp bus, a launcher).
std::optional<SocketPlace> socket_of(std::string_view addresses) {
  while (!addresses.empty()) {
    const std::size_t end = addresses.find(';');
    std::string_view address = addresses.substr(0, end);
    addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
    if (!address.starts_with("unix:")) continue;
    std::string_view keys = address.substr(5);
    while (!keys.empty()) {
      const std::size_t comma = keys.find(',');
      std::string_view pair = keys.substr(0, comma);
      keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
      if (pair.starts_with("path=")) return SocketPlace{unescape(pair.substr(5)), false};
      if (pair.starts_with("abstract=")) return SocketPlace{unescape(pair.substr(9)), true};
    }
  }
  return std::nullopt;
}

std::optional<SocketPlace> bus_socket() {
  if (const char* address = std::getenv(kAddressVariable); address && *address) return socket_of(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return SocketPlace{std::string(runtime ? runtime : "") + "/bus", false};
}

// A socket closed when dropped.
struct OwnedSocket {
  int fd;
  ~OwnedSocket() {
    if (fd >= 0) ::close(fd);
  }
};

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on the socket until the deadline; false when the time ran out.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, remaining_ms(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the read or write that follows tells what happened
  }
}

}  // namespace

bool session_bus_available() {
  if (counted_absent.load()) return false;
  if (const char* address = std::getenv(kAddressVariable); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

BusAnswer probe_session_bus(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<SocketPlace> place = bus_socket();
  if (!place) return BusAnswer::Answers;
  sockaddr_un target{};
  target.sun_family = AF_UNIX;
  const std::size_t offset = place->abstract ? 1 : 0;
  if (place->name.size() + offset >= sizeof(target.sun_path)) return BusAnswer::Refuses;
  std::memcpy(target.sun_path + offset, place->name.data(), place->name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + place->name.size() +
                                             (place->abstract ? 0 : 1));
  OwnedSocket socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (socket.fd < 0) return BusAnswer::Refuses;
  if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&target), length) != 0) {
    // A full queue of connections that nobody takes.
    if (errno == EAGAIN) return BusAnswer::Silent;
    if (errno != EINPROGRESS) return BusAnswer::Refuses;
    if (!wait_for(socket.fd, POLLOUT, deadline)) return BusAnswer::Silent;
    int failure = 0;
    socklen_t size = sizeof(failure);
    if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) return BusAnswer::Refuses;
  }
  // The nul byte every client sends first, then a request for the mechanisms the bus offers:
  // a bus replies at once ("REJECTED EXTERNAL …") and nothing is authenticated.
  static constexpr char opening[] = "\0AUTH\r\n";
  if (::send(socket.fd, opening, sizeof(opening) - 1, MSG_NOSIGNAL) < 0 && errno != EAGAIN) return BusAnswer::Refuses;
  if (!wait_for(socket.fd, POLLIN, deadline)) return BusAnswer::Silent;
  return BusAnswer::Answers;
}

void count_session_bus_as_absent() { counted_absent.store(true); }

std::vector<std::pair<std::string, std::string>> desktop_reader_env() {
  if (session_bus_available()) return {};
  return {{kAddressVariable, refusing_bus_address}};
}

}  // namespace ulvo_base
