#pragma once
// The hand-over door of a running copy: a loopback listener whose port, process id and token are
// published in `instance.door` of the app folder, the small framed protocol spoken through it, and
// both sides of one conversation. A second launch proves it can read the door file by sending the
// token, then hands over its launch paths; a caller without the token, a silent one or one that
// sends oversized frames only ever costs its own thread, for a bounded time.


#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::instance::door {

inline constexpr std::string_view kLogTarget = "ulvo_platform::instance::door";
inline constexpr std::string_view kDoorFileName = "instance.door";
inline constexpr std::string_view kDoorNewFileName = "instance.door.new";

inline constexpr std::size_t kTokenSize = 32;
using Token = std::array<std::uint8_t, kTokenSize>;

// Caps on a frame's payload: what write_frame sends at most, what a reader takes before the token
// was proven (and for every answer), and what it takes per frame afterwards.
inline constexpr std::uint32_t kWriteCap = 67'108'864;
inline constexpr std::uint32_t kHelloCap = 64;
inline constexpr std::uint32_t kHandOverCap = 131'072;

// Owns one file descriptor and closes it when dropped.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  ~OwnedFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// A published door: the listener on 127.0.0.1 and the token drawn for it.
struct Door {
  OwnedFd listener;
  std::uint16_t port = 0;
  Token token{};
};

enum class FrameKind : std::uint8_t {
  Hello = 1,    // new copy → running copy: the token bytes
  File = 2,     // new copy → running copy: one launch path
  End = 3,      // new copy → running copy: no more paths
  Done = 3,     // running copy → new copy: the paths were taken
  Refused = 4,  // running copy → new copy: wrong token
  Welcome = 5,  // running copy → new copy: token accepted
};

// One frame as read: length (4 bytes), kind (1), id (8, not examined), payload; little-endian.
struct DoorFrame {
  FrameKind kind = FrameKind::End;
  std::uint64_t id = 0;
  std::string payload;
};

// Given the received paths in order (possibly none): true when the application took them, false
// when it is quitting and takes none. Called from the callers' threads, possibly several at once.
using HandOver = std::function<bool(std::vector<std::string> paths)>;

// How long each side waits. The defaults are the ones the application runs with; tests shorten
// the ones they wait for.
struct ClientTimes {
  std::chrono::milliseconds retry_pause{100};
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds welcome{5000};  // read time-out for the answer to Hello
  std::chrono::milliseconds done{10000};    // read time-out for the answer to End
};

struct ServerTimes {
  std::chrono::milliseconds conversation{5000};  // all reads of one caller together
};

// Binds the listener, draws the token and writes `instance.door` (through `instance.door.new`,
// created afresh with mode 0600, and a rename).
ulvo_base::Result<Door> publish_door(const std::filesystem::path& app_folder);

// The new copy's side: attempts until the running copy welcomed it or `limit` passed, then hands
// over the paths. The door file must name the process that holds `instance.lock`.
ulvo_base::Status hand_over_files(const std::filesystem::path& app_folder, const std::vector<std::string>& paths,
                                  std::chrono::milliseconds limit, const ClientTimes& times = {});

// Accepts callers for the life of the process, each on a detached "instance caller" thread.
[[noreturn]] void door_accept_loop(Door door, HandOver hand_over, ServerTimes times = {});

// The body of a caller's thread: serves the caller, logs a failure, closes the connection.
void door_caller_thread(OwnedFd stream, Token token, std::shared_ptr<const HandOver> hand_over,
                        ServerTimes times = {});

// The running copy's side of one conversation on a connected stream.
ulvo_base::Status serve_door_caller(int stream, const Token& token, const HandOver& hand_over,
                                    ServerTimes times = {});

ulvo_base::Status write_frame(int stream, FrameKind kind, std::uint64_t id, std::string_view payload);
// A frame; nothing when the peer closed the connection before its first byte.
ulvo_base::Result<std::optional<DoorFrame>> read_frame(int stream, std::uint32_t cap);
// read_frame with every socket read bounded by what remains until `deadline`.
ulvo_base::Result<std::optional<DoorFrame>> read_frame_by(int stream, std::uint32_t cap,
                                                          std::chrono::steady_clock::time_point deadline);

// The bytes of two-digit hexadecimal pairs (either case); nothing for an odd length or a non-digit.
std::optional<std::string> decode_hex(std::string_view text);

// The fields of a door file's line.
struct DoorFile {
  std::uint16_t port = 0;
  std::uint32_t pid = 0;
  std::string token;
};
// Reads `instance.door` of the folder: "an unreadable instance.door" when a field is missing or bad.
ulvo_base::Result<DoorFile> read_door_file(const std::filesystem::path& app_folder);

}  // namespace ulvo_platform::instance::door
