#pragma once
// The HTTPS client of the update services: one agent per call, certificates checked, no
// automatic redirects (a 3xx comes back as a response), responses of 400 to 599 as errors, and
// every wait on the network capped: the whole exchange, the connect, the response head, and the
// silence between two pieces of data.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::update::http {

using Millis = std::chrono::milliseconds;

struct AgentOptions {
  std::optional<Millis> total;    // from name lookup to the end of the body
  std::optional<Millis> connect;  // name lookup and connect (TLS included)
  std::optional<Millis> head;     // from the start of the request to the end of the response head
  std::optional<Millis> idle;     // the longest silence of the connection in any step
};

class Response {
 public:
  struct Transfer;
  explicit Response(std::unique_ptr<Transfer> transfer);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  int status() const;
  // The last value of a header (names compare without regard to case), without surrounding blanks.
  std::optional<std::string> header(std::string_view name) const;
  // The declared length of the body, when the response declares one.
  std::optional<std::uint64_t> content_length() const;

  // Reads at most `size` bytes of the body into `buffer`; 0 at its end. `keep_going` is asked at
  // least every 100 ms while the connection is silent; when it answers false the read gives up
  // with an error of kind Interrupted.
  ulvo_base::Result<std::size_t> read(char* buffer, std::size_t size,
                                      const std::function<bool()>& keep_going = {});
  // The whole body; more than `limit` bytes fail the read.
  ulvo_base::Result<std::string> read_to_string(std::uint64_t limit);

 private:
  std::unique_ptr<Transfer> transfer_;
};

class Agent {
 public:
  explicit Agent(AgentOptions options) : options_(options) {}
  // A plain GET with the client's default headers. Answers once the response head is in.
  ulvo_base::Result<Response> get(const std::string& url) const;

 private:
  AgentOptions options_;
};

// "30s", "250ms", "1.5s".
std::string short_duration(Millis duration);

}  // namespace ulvo_platform::update::http
