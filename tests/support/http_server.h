#pragma once
// A small HTTP/1.1 server on 127.0.0.1, on a port the kernel picks, for tests of network code.
// Each connection carries one request, answered by the test's handler on a thread of its own,
// which may write the answer piece by piece, stall, or stop mid-body.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ulvo_test {

struct HttpRequest {
  std::string method;
  std::string target;  // "/path?query" as sent
  std::vector<std::pair<std::string, std::string>> headers;
};

class HttpServer;

class HttpConnection {
 public:
  HttpConnection(HttpServer& server, int fd) : server_(server), fd_(fd) {}
  // Sends raw bytes; false once the client is gone.
  bool send(std::string_view bytes);
  // A whole answer with Content-Length (unless the headers give one) and "Connection: close".
  bool respond(int status, const std::vector<std::pair<std::string, std::string>>& headers, std::string_view body);
  // The status line and headers only, for a body the handler then sends itself.
  bool send_head(int status, const std::vector<std::pair<std::string, std::string>>& headers);
  // Waits until the server is stopping or `limit` has passed; true when it is stopping.
  bool wait_for_stop(std::chrono::milliseconds limit);

 private:
  HttpServer& server_;
  int fd_;
};

class HttpServer {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpConnection&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();  // wakes stalled handlers and joins every thread
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}{path}".
  std::string url(std::string_view path) const;
  // "127.0.0.1:{port}".
  std::string authority() const;
  int requests() const { return requests_.load(); }

 private:
  friend class HttpConnection;
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable stop_changed_;
  bool stopping_ = false;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace ulvo_test
