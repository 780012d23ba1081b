/*
 * Carries file paths from a newly started copy to the running one over a loopback TCP connection.
 * The running side listens on a port, writes that port, its process id and a random token to the
 * door file, and serves each caller on a thread of its own. The new side reads the file, checks
 * the process id against the holder of the instance lock and sends Hello with the token. After
 * Welcome it sends one File frame per path and an End, and success means that Done came back. Both
 * sides use the same length-prefixed frames.
 */
#include "libs/ulvo-platform/instance/door.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/instance.h"

namespace ulvo_platform::instance::door {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_base::Status;
using Clock = std::chrono::steady_clock;

// The descriptor held so far is closed before the other one is taken over. Without the self test,
// a self-move would close the very descriptor it is meant to keep.
OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

// Gives the descriptor up without closing it: from here on the caller has to close it or keep it
// open on purpose.
int OwnedFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

constexpr std::string_view kHungUp = "the other copy hung up";
constexpr std::string_view kHeldTooLong = "a caller held the door too long";
// Four length bytes, one kind byte and eight id bytes: 4 + 1 + 8 = 13.
constexpr std::size_t kHeaderSize = 13;
// The door file is one line of about 90 bytes.
constexpr std::size_t kDoorFileLimit = 4096;

// Splits the time into whole seconds and the rest: 2,500,000 microseconds become tv_sec 2 and
// tv_usec 500,000. The system takes zero as "wait without limit", so a caller with no time left
// must not come here. The setting stays on the socket until it is replaced.
Status set_read_timeout(int stream, std::chrono::microseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000);
  value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1'000'000);
  if (::setsockopt(stream, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0) {
    return Error::from_errno(errno, "setting the door's read time-out");
  }
  return {};
}

// Reads up to `size` bytes, stopping early only when the peer closes; answers how many came.
// With a deadline, each socket read may wait only for what remains of it.
Result<std::size_t> read_up_to(int stream, char* buffer, std::size_t size,
                               std::optional<Clock::time_point> deadline) {
  std::size_t got = 0;
  while (got < size) {
    if (deadline) {
      // Rounded up, since a remainder under a microsecond would otherwise become zero and switch
      // the time-out off: 300 ns left gives 1 microsecond.
      auto left = std::chrono::ceil<std::chrono::microseconds>(*deadline - Clock::now());
      if (left.count() <= 0) return Error(ErrorKind::TimedOut, std::string(kHeldTooLong));
      if (auto set = set_read_timeout(stream, left); !set) return set.error();
    }
    ssize_t n = ::recv(stream, buffer + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The socket's read time-out ran out.
      if (deadline) return Error(ErrorKind::TimedOut, std::string(kHeldTooLong));
      return Error(ErrorKind::TimedOut, "the other copy did not answer in time");
    } else {
      return Error::from_errno(errno, "reading from the door");
    }
  }
  return got;
}

// Answers no frame only when the peer closes before the first byte, which is a tidy end between
// frames. A close at any later point is an UnexpectedEof error. The order of the reads is the wire
// layout: length, kind, id, payload.
Result<std::optional<DoorFrame>> read_frame_until(int stream, std::uint32_t cap,
                                                  std::optional<Clock::time_point> deadline) {
  unsigned char length_bytes[4];
  auto got = read_up_to(stream, reinterpret_cast<char*>(length_bytes), sizeof length_bytes, deadline);
  if (!got) return got.error();
  if (*got == 0) return std::optional<DoorFrame>();
  if (*got < sizeof length_bytes) return Error(ErrorKind::UnexpectedEof, "a cut frame header");
  std::uint32_t length = 0;
  // The length travels lowest byte first, so the loop starts at the last byte: 2C 01 00 00 becomes
  // 0x12C, which is 300.
  for (int i = 3; i >= 0; --i) length = (length << 8) | length_bytes[i];
  // Tested before anything is reserved for the payload.
  if (length > cap) {
    return Error(ErrorKind::InvalidData, fmt::format("a {} byte frame is over the {} byte cap", length, cap));
  }

  unsigned char kind_and_id[9];
  got = read_up_to(stream, reinterpret_cast<char*>(kind_and_id), sizeof kind_and_id, deadline);
  if (!got) return got.error();
  if (*got < sizeof kind_and_id) return Error(ErrorKind::UnexpectedEof, "a cut frame");
  DoorFrame frame;
  // The kind byte is not checked here; the callers compare it with the kinds they expect at that
  // point.
  frame.kind = static_cast<FrameKind>(kind_and_id[0]);
  for (int i = 8; i >= 1; --i) frame.id = (frame.id << 8) | kind_and_id[i];

  // For an empty payload the read below returns 0 at once without touching the socket, which
  // equals `length` and passes as a full frame.
  frame.payload.resize(length);
  got = read_up_to(stream, frame.payload.data(), length, deadline);
  if (!got) return got.error();
  if (*got < length) return Error(ErrorKind::UnexpectedEof, "a cut frame");
  return std::optional<DoorFrame>(std::move(frame));
}

// send may take only part of the bytes, so the loop moves on by what was taken until nothing is
// left. A size of zero sends nothing and succeeds, which is how frames without a payload pass.
Status send_all(int stream, const char* bytes, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL: a peer that hung up must give an error here, not a SIGPIPE that ends us.
    ssize_t n = ::send(stream, bytes, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno, "writing to the door");
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// Every byte pair is combined, so the time taken says nothing about where a wrong token differs.
bool token_matches(std::string_view offered, const Token& token) {
  if (offered.size() != token.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // XOR leaves a bit wherever two bytes differ and OR keeps it: 0x41 against 0x43 leaves 0x02,
    // and no later equal pair can clear it.
    difference |= static_cast<unsigned char>(offered[i]) ^ token[i];
  }
  return difference == 0;
}

// The whole text has to be one number that fits the type. For 16 bits, "65535" is accepted, while
// "65536", "80x" and the empty text give nothing.
template <class Unsigned>
std::optional<Unsigned> parse_decimal(std::string_view text) {
  Unsigned value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Runs of white space count as one separator, so no field is empty and the line's closing newline
// adds none. The fields are views into `text`, which must outlive them.
std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  auto is_white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (at < text.size()) {
    while (at < text.size() && is_white(text[at])) ++at;
    std::size_t start = at;
    while (at < text.size() && !is_white(text[at])) ++at;
    if (at > start) fields.push_back(text.substr(start, at - start));
  }
  return fields;
}

// The line is written to a second file in the same folder and then renamed over the door file, so
// a reader sees either the old line or the whole new one, never a part.
Status write_door_file(const std::filesystem::path& app_folder, const std::string& line) {
  auto fresh = app_folder / kDoorNewFileName;
  // A leftover file would keep its owner and permissions through O_TRUNC; start from nothing so
  // that the token is only ever readable by this user.
  if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) return Error::from_errno(errno, fresh.string());
  OwnedFd file(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.valid()) return Error::from_errno(errno, fresh.string());
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(file.get(), line.data() + written, line.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno, fresh.string());
    }
    written += static_cast<std::size_t>(n);
  }
  // Closed by hand because a failed write may be reported only at close, and the file must not be
  // renamed into place then. release() comes first so that the destructor does not close the same
  // number again.
  if (::close(file.release()) != 0) return Error::from_errno(errno, fresh.string());
  auto door = app_folder / kDoorFileName;
  if (::rename(fresh.c_str(), door.c_str()) != 0) return Error::from_errno(errno, door.string());
  return {};
}

// The socket starts out non-blocking so that poll, rather than the system's own much longer limit,
// decides how long connecting may take.
Result<OwnedFd> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  OwnedFd stream(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!stream.valid()) return Error::from_errno(errno, "opening a socket for the door");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string where = fmt::format("connecting to the door at port {}", port);
  if (::connect(stream.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return Error::from_errno(errno, where);
    pollfd wait{stream.get(), POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return Error::from_errno(errno, where);
    if (ready == 0) return Error(ErrorKind::TimedOut, where + ": timed out");
    // poll also reports the socket as ready when connecting failed; only SO_ERROR tells the two
    // apart.
    int failure = 0;
    socklen_t size = sizeof failure;
    if (::getsockopt(stream.get(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return Error::from_errno(errno, where);
    if (failure != 0) return Error::from_errno(failure, where);
  }
  // Back to blocking mode: on a non-blocking socket recv would return EAGAIN at once instead of
  // waiting for the read time-out, and the frame readers would take that for a time-out.
  int flags = ::fcntl(stream.get(), F_GETFL);
  if (flags < 0 || ::fcntl(stream.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Error::from_errno(errno, where);
  return stream;
}

// How one attempt of the new copy ended.
enum class Outcome { Done, Refused, Retry, Fail };
// `error` is filled for Retry and Fail and empty for Done and Refused. hand_over_files relies on
// this when it dereferences it.
struct Attempt {
  Outcome outcome;
  std::optional<Error> error;
};

Attempt retry(Error error) { return {Outcome::Retry, std::move(error)}; }
Attempt fail(Error error) { return {Outcome::Fail, std::move(error)}; }

Error unexpected_answer(const DoorFrame& frame) {
  return Error(ErrorKind::InvalidData, fmt::format("it answered frame {}", static_cast<int>(frame.kind)));
}

// Every failure before Welcome may be tried again, since no path has been sent yet. Such failures
// are to be expected for a short while: the running copy takes its lock first and publishes its
// door afterwards, so a launch in between finds no door file or an old one.
Attempt attempt_hand_over(const std::filesystem::path& app_folder, const std::vector<std::string>& paths,
                          const ClientTimes& times) {
  auto door = read_door_file(app_folder);
  if (!door) return retry(door.error());

  // The paths go only to the copy that holds the lock: a door file left by an earlier copy may
  // name a port that some other program listens on now.
  auto holder = lock_holder(app_folder);
  if (!holder) return retry(holder.error());
  if (!*holder) return retry(Error(ErrorKind::NotFound, fmt::format("no copy holds {}", kLockFileName)));
  if (static_cast<std::uint32_t>(**holder) != door->pid) {
    return retry(Error(ErrorKind::PermissionDenied, fmt::format("{} names process {}, but process {} holds {}",
                                                                kDoorFileName, door->pid, **holder, kLockFileName)));
  }

  auto stream = connect_loopback(door->port, times.connect);
  if (!stream) return retry(stream.error());
  // Only borrowed: `stream` keeps ownership and closes the connection on every return below.
  int fd = stream->get();
  if (auto set = set_read_timeout(fd, times.welcome); !set) return retry(set.error());
  if (auto sent = write_frame(fd, FrameKind::Hello, 0, door->token); !sent) return retry(sent.error());
  auto answer = read_frame(fd, kHelloCap);
  if (!answer) return retry(answer.error());
  if (!*answer) return retry(Error(ErrorKind::UnexpectedEof, std::string(kHungUp)));
  // Has no error of its own. hand_over_files tries again with the door file read afresh, and
  // supplies the text if the limit runs out.
  if ((*answer)->kind == FrameKind::Refused) return {Outcome::Refused, std::nullopt};
  if ((*answer)->kind != FrameKind::Welcome) return retry(unexpected_answer(**answer));

  // Welcomed: one pass, no second attempt, so that no path is handed over twice.
  for (const auto& path : paths) {
    if (auto sent = write_frame(fd, FrameKind::File, 0, path); !sent) return fail(sent.error());
  }
  if (auto sent = write_frame(fd, FrameKind::End, 0, {}); !sent) return fail(sent.error());
  // Without this the Welcome time-out would still apply to the wait for Done, which lasts as long
  // as the app's callback takes.
  if (auto set = set_read_timeout(fd, times.done); !set) return fail(set.error());
  // Done is sent only after the app has accepted the list. If it does not arrive, the files may or
  // may not have been taken, so this counts as final instead of being tried again.
  answer = read_frame(fd, kHelloCap);
  if (!answer) return fail(answer.error());
  if (!*answer) return fail(Error(ErrorKind::UnexpectedEof, std::string(kHungUp)));
  if ((*answer)->kind != FrameKind::Done) return fail(unexpected_answer(**answer));
  return {Outcome::Done, std::nullopt};
}

}  // namespace

// The socket listens before the door file is written, so whoever reads the file finds a port that
// accepts connections; early callers wait in the queue until door_accept_loop runs. The instance
// lock has to be held by then, because callers compare the process id in the file with the lock's
// holder.
Result<Door> publish_door(const std::filesystem::path& app_folder) {
  Door door;
  door.listener = OwnedFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!door.listener.valid()) return Error::from_errno(errno, "opening the door's socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the system choose a free one; getsockname below reads back which it was.
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(door.listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Error::from_errno(errno, "binding the door to 127.0.0.1");
  }
  if (::listen(door.listener.get(), SOMAXCONN) != 0) return Error::from_errno(errno, "listening at the door");
  socklen_t size = sizeof address;
  if (::getsockname(door.listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return Error::from_errno(errno, "reading the door's port");
  }
  door.port = ntohs(address.sin_port);

  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for or be interrupted, so the loop goes on until
  // the whole token is filled.
  while (filled < door.token.size()) {
    ssize_t n = ::getrandom(door.token.data() + filled, door.token.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(ErrorKind::Other, "system randomness failed");
    }
    filled += static_cast<std::size_t>(n);
  }

  // Written as hex, two digits a byte, the token can contain no white space, so read_door_file can
  // split the line into its three fields.
  std::string token(reinterpret_cast<const char*>(door.token.data()), door.token.size());
  std::string line = fmt::format("{} {} {}\n", door.port, ::getpid(), ulvo_base::hex_lower(token));
  if (auto written = write_door_file(app_folder, line); !written) return written.error();
  return door;
}

// Makes at least one attempt, even with a limit of zero, and goes through the whole exchange even
// when `paths` is empty. The limit is tested only between attempts, so one that has begun may run
// past it by its own time-outs.
Status hand_over_files(const std::filesystem::path& app_folder, const std::vector<std::string>& paths,
                       std::chrono::milliseconds limit, const ClientTimes& times) {
  // The running copy hangs up on a frame over its cap, which would read as a lost connection.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].size() <= kHandOverCap) continue;
    constexpr std::size_t kShown = 60;
    // The cut at 60 bytes may fall inside a UTF-8 sequence; the lossy conversion keeps the message
    // valid text all the same.
    const std::string shown = ulvo_base::utf8_lossy(std::string_view(paths[i]).substr(0, kShown));
    return Error(ErrorKind::InvalidInput,
                 fmt::format("launch path {} ({}…) is {} bytes, over the {} byte cap of a hand-over", i + 1, shown,
                             paths[i].size(), kHandOverCap));
  }
  auto deadline = Clock::now() + limit;
  for (;;) {
    Attempt attempt = attempt_hand_over(app_folder, paths, times);
    if (attempt.outcome == Outcome::Done) return {};
    if (attempt.outcome == Outcome::Fail) return std::move(*attempt.error);
    auto now = Clock::now();
    if (now >= deadline) {
      if (attempt.outcome == Outcome::Refused) {
        return Error(ErrorKind::PermissionDenied, "it refused the door's token");
      }
      return std::move(*attempt.error);
    }
    // The pause never reaches beyond the deadline: with 30 ms left and a pause of 100 ms it sleeps
    // 30 ms, and one last attempt follows.
    std::this_thread::sleep_for(std::min<Clock::duration>(times.retry_pause, deadline - now));
  }
}

// The loop has no way out, so it needs a thread to itself. It owns the door, which keeps the
// listener open as long as it runs. Callers are served side by side, so `hand_over` must bear
// being called from several threads at once.
void door_accept_loop(Door door, HandOver hand_over, ServerTimes times) {
  auto shared = std::make_shared<const HandOver>(std::move(hand_over));
  for (;;) {
    // SOCK_CLOEXEC keeps programs started by this process from inheriting the connection, which
    // would leave it open after the caller's thread has closed it.
    OwnedFd stream(::accept4(door.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!stream.valid()) {
      if (errno == EINTR) continue;
      ulvo_base::log::warn(kLogTarget, "instance: a caller was not answered: {}",
                           Error::from_errno(errno, "accepting at the door").chain());
      // Errors such as running out of descriptors last a while; do not spin on them.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    try {
      // When the thread cannot start, the lambda and the connection it owns are dropped.
      std::thread caller([stream = std::move(stream), token = door.token, shared, times]() mutable {
        ::pthread_setname_np(::pthread_self(), "instance caller");
        door_caller_thread(std::move(stream), token, std::move(shared), times);
      });
      // Nobody waits for the thread. It can outlive this round of the loop because it owns the
      // connection and its own copies of the token, the times and the shared callback.
      caller.detach();
    } catch (const std::system_error& failure) {
      ulvo_base::log::warn(kLogTarget, "instance: a caller was not answered: {}", failure.what());
    }
  }
}

// A failure goes no further than the log, so one bad caller does not disturb the others. A refused
// caller is logged as well, since serve_door_caller answers with an error after sending Refused.
void door_caller_thread(OwnedFd stream, Token token, std::shared_ptr<const HandOver> hand_over, ServerTimes times) {
  auto served = serve_door_caller(stream.get(), token, *hand_over, times);
  if (!served) ulvo_base::log::warn(kLogTarget, "instance: a hand-over failed: {}", served.error().chain());
  stream.reset();
}

// One deadline covers the whole conversation, so a caller that sends a byte now and then cannot
// hold the thread beyond it. The paths are collected and passed on in a single call after End, so
// a conversation that breaks off hands over nothing.
Status serve_door_caller(int stream, const Token& token, const HandOver& hand_over, ServerTimes times) {
  auto deadline = Clock::now() + times.conversation;
  auto hello = read_frame_by(stream, kHelloCap, deadline);
  if (!hello) return hello.error();
  if (!*hello) return Error(ErrorKind::UnexpectedEof, std::string(kHungUp));
  // A wrong kind and a wrong token get the same answer. Until this test is passed, only frames up
  // to kHelloCap are read; the cap for paths applies afterwards.
  if ((*hello)->kind != FrameKind::Hello || !token_matches((*hello)->payload, token)) {
    if (auto sent = write_frame(stream, FrameKind::Refused, 0, {}); !sent) return sent.error();
    return Error(ErrorKind::PermissionDenied, "a caller without the token");
  }
  if (auto sent = write_frame(stream, FrameKind::Welcome, 0, {}); !sent) return sent.error();

  std::vector<std::string> paths;
  for (;;) {
    auto frame = read_frame_by(stream, kHandOverCap, deadline);
    if (!frame) return frame.error();
    if (!*frame) return Error(ErrorKind::UnexpectedEof, std::string(kHungUp));
    if ((*frame)->kind == FrameKind::End) break;
    if ((*frame)->kind != FrameKind::File) {
      return Error(ErrorKind::InvalidData,
                   fmt::format("frame {} is not a hand-over's", static_cast<int>((*frame)->kind)));
    }
    paths.push_back(std::move((*frame)->payload));
  }

  ulvo_base::log::info(kLogTarget, "instance: another copy handed over {} files", paths.size());
  // When the app declines, no Done is sent. The connection then closes, and the new copy reports
  // the hang-up as a failed hand-over instead of believing its files were opened.
  if (!hand_over(std::move(paths))) return Error(ErrorKind::Other, "the app is quitting and took no files");
  return write_frame(stream, FrameKind::Done, 0, {});
}

// The mirror image of read_frame_until: numbers go out lowest byte first, so a 5 byte payload with
// id 0 starts 05 00 00 00, then the kind and eight zero bytes. Header and payload are sent
// separately, so two threads must not write to one stream at the same time.
Status write_frame(int stream, FrameKind kind, std::uint64_t id, std::string_view payload) {
  if (payload.size() > kWriteCap) {
    return Error(ErrorKind::InvalidInput,
                 fmt::format("a {} byte frame is over the {} byte cap", payload.size(), kWriteCap));
  }
  char header[kHeaderSize];
  auto length = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((length >> (8 * i)) & 0xff);
  header[4] = static_cast<char>(kind);
  for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<char>((id >> (8 * i)) & 0xff);
  if (auto sent = send_all(stream, header, sizeof header); !sent) return sent;
  return send_all(stream, payload.data(), payload.size());
}

// Sets no time-out itself: the one last set on the socket applies, and it starts anew with each
// recv. Without one, the call waits until the peer sends or closes.
Result<std::optional<DoorFrame>> read_frame(int stream, std::uint32_t cap) {
  return read_frame_until(stream, cap, std::nullopt);
}

// The deadline spans header and payload together, and it replaces whatever read time-out the
// socket had.
Result<std::optional<DoorFrame>> read_frame_by(int stream, std::uint32_t cap, Clock::time_point deadline) {
  return read_frame_until(stream, cap, deadline);
}

// Takes both letter cases: "0aFF" gives the bytes 0x0A and 0xFF. An odd length or any other
// character gives nothing, while the empty text gives an empty string.
std::optional<std::string> decode_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = digit(text[i]);
    int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the upper half: 'f' and '3' give 15 * 16 + 3 = 243.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

// Fields after the third are ignored, and a port over 65535 makes the file unreadable. The token's
// length is not tested here; the running copy compares it in token_matches.
Result<DoorFile> read_door_file(const std::filesystem::path& app_folder) {
  auto text = ulvo_base::read_file(app_folder / kDoorFileName, kDoorFileLimit);
  if (!text) return text.error();
  Error unreadable(ErrorKind::InvalidData, fmt::format("an unreadable {}", kDoorFileName));
  auto fields = split_white(*text);
  if (fields.size() < 3) return unreadable;
  auto port = parse_decimal<std::uint16_t>(fields[0]);
  auto pid = parse_decimal<std::uint32_t>(fields[1]);
  auto token = decode_hex(fields[2]);
  if (!port || !pid || !token) return unreadable;
  return DoorFile{*port, *pid, std::move(*token)};
}

}  // namespace ulvo_platform::instance::door
