/*
 * Runs each GET on libcurl's multi interface, driven by the calling thread. Agent::get sets up a
 * Transfer and pumps it until the response head is in; the Response then owns it, and a read pumps
 * further only when no body bytes are waiting. During a pump libcurl calls on_header and on_body,
 * which fill the Transfer's headers and pending buffer, while the pump loop watches the time
 * limits. Nothing drives the transfer between calls, so it advances only as fast as the caller
 * reads.
 */
#include "libs/ulvo-platform/update/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

namespace ulvo_platform::update::http {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using Clock = std::chrono::steady_clock;

namespace {

// Unread body bytes above this make the client hold the connection until the reader catches up.
constexpr std::size_t kMaxPending = 256 * 1024;
// The longest single wait, so that silence limits and `keep_going` are looked at often enough.
constexpr Millis kPollStep{100};

// curl_global_init has to come before the other libcurl calls, and call_once keeps two threads
// from running it at the same time.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Line ends are cut only at the back. The blank line that closes a head is just a line end and so
// becomes empty, which is how on_header recognises it.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

// One request with its handles and buffers. It never moves (the client's callbacks point at it),
// and whoever holds the Response owns all of it, so a reader thread that outlives its caller
// still reads into memory of its own.
struct Response::Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  AgentOptions options;
  Clock::time_point started;
  Clock::time_point last_activity;
  std::string pending;
  // Bytes before this offset have been handed out. The string is emptied only once all of it has
  // been read, so a read need not shift the rest.
  std::size_t pending_pos = 0;
  bool paused = false;
  bool head_done = false;
  bool finished = false;
  CURLcode result = CURLE_OK;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  char error_buffer[CURL_ERROR_SIZE] = {};

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // libcurl wants the easy handle taken out of the multi handle before either is cleaned up. The
  // null checks cover a Transfer for which only one handle, or none, could be made.
  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }

  std::size_t unread() const { return pending.size() - pending_pos; }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    std::size_t length = size * count;
    self->last_activity = Clock::now();
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      // A new head starts (after an informational 1xx the real one follows).
      self->headers.clear();
      self->head_done = false;
      auto space = line.find(' ');
      self->status = space == line.npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (trim_blanks(line).empty()) {
      if (self->status >= 200) self->head_done = true;
    } else if (auto colon = line.find(':'); colon != line.npos) {
      self->headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                                 std::string(trim_blanks(line.substr(colon + 1))));
    }
    // Returning any other count would make libcurl abort the transfer.
    return length;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    std::size_t length = size * count;
    // A paused call consumes nothing: libcurl keeps these bytes and delivers them again after the
    // unpause. The test comes before the append, so the unread bytes can pass 256 KiB by one
    // delivery.
    if (self->unread() >= kMaxPending) {
      self->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self->pending_pos == self->pending.size()) {
      self->pending.clear();
      self->pending_pos = 0;
    }
    self->pending.append(data, length);
    self->last_activity = Clock::now();
    return length;
  }

  // The buffer holds libcurl's detailed message when it wrote one; otherwise the generic text for
  // the code is used.
  Error transfer_error() const {
    std::string text = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(result));
    ErrorKind kind = result == CURLE_OPERATION_TIMEDOUT ? ErrorKind::TimedOut : ErrorKind::Other;
    return Error(kind, text);
  }

  // Drives the client until `done` holds, the transfer ends, or a limit is reached.
  template <class Done>
  ulvo_base::Status pump(Done done, const std::function<bool()>& keep_going) {
    // Each wait is a fresh one: time the caller spent between two reads is not silence.
    last_activity = Clock::now();
    while (true) {
      int running = 0;
      if (CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK)
        return Error(ErrorKind::Other, curl_multi_strerror(code));
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          finished = true;
          result = message->data.result;
        }
      }
      // `done` is asked before `finished` is looked at, so bytes that arrived together with a
      // failure are still delivered; read reports the failure once they are used up.
      if (done()) return {};
      if (finished) {
        if (result != CURLE_OK) return transfer_error();
        return {};
      }
      auto now = Clock::now();
      Millis wait = kPollStep;
      // Tells whether a limit is used up, and otherwise shortens the wait to what is left of it.
      // With an idle limit of 30 s and 29,950 ms of silence, the wait drops from 100 to 50 ms.
      auto cap = [&](std::optional<Millis> limit, Clock::time_point since) -> bool {
        if (!limit) return false;
        auto used = std::chrono::duration_cast<Millis>(now - since);
        if (used >= *limit) return true;
        wait = std::min(wait, *limit - used);
        return false;
      };
      if (cap(options.idle, last_activity))
        return Error(ErrorKind::TimedOut, fmt::format("no data for {}", short_duration(*options.idle)));
      if (!head_done && cap(options.head, started))
        return Error(ErrorKind::TimedOut, fmt::format("no response head within {}", short_duration(*options.head)));
      if (cap(options.total, started))
        return Error(ErrorKind::TimedOut, fmt::format("the request took longer than {}", short_duration(*options.total)));
      if (keep_going && !keep_going()) return Error(ErrorKind::Interrupted, "the read was given up");
      int wait_ms = static_cast<int>(std::max<Millis::rep>(wait.count(), 1));
      if (CURLMcode code = curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr); code != CURLM_OK)
        return Error(ErrorKind::Other, curl_multi_strerror(code));
    }
  }
};

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

int Response::status() const { return transfer_->status; }

std::optional<std::string> Response::header(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& [key, text] : transfer_->headers) {
    if (equal_ignoring_case(key, name)) value = text;
  }
  return value;
}

std::optional<std::uint64_t> Response::content_length() const {
  auto text = header("Content-Length");
  // Text with anything but digits, such as "-5" or "12, 12", counts as no declared length.
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(*text);
}

// Waiting bytes are served without touching the network, so a call may return fewer than `size`.
// `size` must be above 0, because a result of 0 is taken as the end of the body.
Result<std::size_t> Response::read(char* buffer, std::size_t size, const std::function<bool()>& keep_going) {
  Transfer& t = *transfer_;
  if (t.unread() == 0 && !t.finished) {
    if (t.paused) {
      // Cleared before the unpause, because curl_easy_pause may call on_body at once, and that may
      // set the flag again.
      t.paused = false;
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    if (auto status = t.pump([&] { return t.unread() > 0; }, keep_going); !status) return status.error();
  }
  if (t.unread() == 0) {
    if (t.result != CURLE_OK) return t.transfer_error();
    return std::size_t{0};
  }
  std::size_t n = std::min(size, t.unread());
  std::memcpy(buffer, t.pending.data() + t.pending_pos, n);
  t.pending_pos += n;
  return n;
}

Result<std::string> Response::read_to_string(std::uint64_t limit) {
  auto too_long = [&] {
    return Error(ErrorKind::InvalidData, fmt::format("the body is longer than {} bytes", limit));
  };
  // A declared length over the limit fails before the body is read here; the count in the loop
  // covers bodies that declare none. Exactly `limit` bytes pass.
  if (auto declared = content_length(); declared && *declared > limit) return too_long();
  std::string body;
  char buffer[65536];
  while (true) {
    auto n = read(buffer, sizeof buffer);
    if (!n) return n.error();
    if (*n == 0) return body;
    if (body.size() + *n > limit) return too_long();
    body.append(buffer, *n);
  }
}

// The Transfer lives on the heap, so libcurl's pointers to it stay good when the Response is
// moved, and an early return frees its handles. A 3xx is returned for the caller to follow, while
// for 400 to 599 the body is dropped and only the status reaches the error text.
Result<Response> Agent::get(const std::string& url) const {
  init_curl_once();
  auto transfer = std::make_unique<Response::Transfer>();
  Response::Transfer& t = *transfer;
  t.options = options_;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  if (!t.easy || !t.multi) return Error(ErrorKind::Other, "the HTTP client cannot start");
  curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
  // threads.
  curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, &Response::Transfer::on_header);
  curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &Response::Transfer::on_body);
  curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
  if (options_.connect) curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect->count()));
  if (options_.total) curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total->count()));
  if (CURLMcode code = curl_multi_add_handle(t.multi, t.easy); code != CURLM_OK)
    return Error(ErrorKind::Other, curl_multi_strerror(code));
  // The head limit and the pump's total limit are measured from here.
  t.started = Clock::now();
  if (auto status = t.pump([&] { return t.head_done; }, {}); !status) return status.error();
  if (!t.head_done && t.result != CURLE_OK) return t.transfer_error();
  if (t.status >= 400 && t.status <= 599)
    return Error(ErrorKind::Other, fmt::format("the server answered with status {}", t.status));
  return Response(std::move(transfer));
}

// 1050 ms leaves 50 over, padded to "050" and trimmed to "05", which gives "1.05s"; without the
// padding it would come out as "1.5s". The remainder is not 0 at that point, so trimming stops
// before the text is empty.
std::string short_duration(Millis duration) {
  auto ms = duration.count();
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  if (ms < 1000) return fmt::format("{}ms", ms);
  std::string fraction = fmt::format("{:03}", ms % 1000);
  while (fraction.back() == '0') fraction.pop_back();
  return fmt::format("{}.{}s", ms / 1000, fraction);
}

}  // namespace ulvo_platform::update::http
