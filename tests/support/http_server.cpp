/*
 * Runs a loopback HTTP server with one accepting thread and one more thread per connection. The
 * constructor opens the listener and the wake pipe before it starts the acceptor, which hands
 * accepted descriptors to serve(); that reads and parses the request head, then lends the handler
 * a connection to answer on. Destruction sets the stop flag, wakes waiting handlers through the
 * condition variable and the acceptor through the pipe, and joins them all, so a handler that
 * never returns blocks the destructor.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <fmt/format.h>

namespace ulvo_test {

namespace {

std::string reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool has_header(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // The sizes must match first: std::equal takes its length from `key` alone and would run past
    // the end of a shorter `name`.
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return true;
  }
  return false;
}

}  // namespace

bool HttpConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; a SIGPIPE would end the
    // whole test process. The kernel may take only part of the bytes, so the rest goes round
    // again.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HttpConnection::send_head(int status, const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", status, reason_phrase(status));
  for (const auto& [key, value] : headers) head += fmt::format("{}: {}\r\n", key, value);
  if (!has_header(headers, "Connection")) head += "Connection: close\r\n";
  head += "\r\n";
  return send(head);
}

bool HttpConnection::respond(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                             std::string_view body) {
  auto all = headers;
  // A length given by the caller stays even when it disagrees with the body: a handler can
  // announce 10 bytes, send 4 and return, and the client sees the answer cut short.
  if (!has_header(all, "Content-Length")) all.emplace_back("Content-Length", std::to_string(body.size()));
  return send_head(status, all) && send(body);
}

bool HttpConnection::wait_for_stop(std::chrono::milliseconds limit) {
  std::unique_lock lock(server_.mutex_);
  // The predicate is tested before the first sleep too, so a stop that came earlier returns true
  // at once, and a spurious wakeup does not end the wait.
  return server_.stop_changed_.wait_for(lock, limit, [&] { return server_.stopping_; });
}

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("test server: cannot listen");
  // Port 0 left the choice to the kernel, so the real number has to be read back from the bound
  // socket.
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("test server: no pipe");
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    // Set under the mutex that wait_for_stop() holds while it tests the flag; otherwise the
    // notification could fall between its test and its sleep, and the handler would wait out its
    // full limit.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_changed_.notify_all();
  char byte = 1;
  // Nothing reads this byte, so the pipe stays readable and poll() reports it even if the acceptor
  // only gets there later.
  [[maybe_unused]] auto written = ::write(wake_pipe_[1], &byte, 1);
  acceptor_.join();
  // The acceptor is gone, so nobody adds connections any more.
  for (auto& thread : connections_) thread.join();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
}

std::string HttpServer::url(std::string_view path) const { return fmt::format("http://{}{}", authority(), path); }

std::string HttpServer::authority() const { return fmt::format("127.0.0.1:{}", port_); }

void HttpServer::accept_loop() {
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listener, so stopping wins over a client that is waiting to be accepted.
    if (fds[1].revents) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished threads stay in the vector as well, until the destructor joins them.
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  std::string head;
  char buffer[4096];
  // The head may arrive in several pieces, so the search runs over everything read so far. Bytes
  // after the blank line are not passed to the handler.
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return;
    }
    head.append(buffer, static_cast<std::size_t>(n));
  }
  HttpRequest request;
  std::size_t line_end = head.find("\r\n");
  std::string_view line(head.data(), line_end);
  auto first_space = line.find(' ');
  auto second_space = line.find(' ', first_space + 1);
  request.method = std::string(line.substr(0, first_space));
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
  // characters from position 4.
  request.target = std::string(line.substr(first_space + 1, second_space - first_space - 1));
  std::size_t at = line_end + 2;
  while (true) {
    std::size_t end = head.find("\r\n", at);
    // A line end right at the start of a line is the blank line that closes the head.
    if (end == std::string::npos || end == at) break;
    std::string_view header(head.data() + at, end - at);
    auto colon = header.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = header.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(value));
    }
    at = end + 2;
  }
  // Counted before the handler runs, so a stalled request is included; a client that leaves before
  // its head is complete is not.
  ++requests_;
  HttpConnection connection(*this, fd);
  handler_(request, connection);
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace ulvo_test
