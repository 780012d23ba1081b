/*
 * Exercises the door's framing, token check and door file from both ends, mostly in one thread
 * over local socket pairs. Raw bytes are built by hand and sent first, then the reader or server
 * runs on them, so what is queued must fit the socket's buffer. Shutting or closing an end decides
 * whether the other side sees an end of stream or has to wait for its deadline. Log assertions go
 * through a capturing logger that is swapped in and put back around the calls. The publishing
 * tests use a real folder and a real loopback listener.
 */
#include "libs/ulvo-platform/instance/door.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <regex>

#include <gtest/gtest.h>

#include "libs/ulvo-base/log.h"
#include "tests/support/temp_dir.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::instance::door {
namespace {

using namespace std::chrono_literals;
using ulvo_base::ErrorKind;

// Collects the log records written while it is installed.
class CapturedLog : public ulvo_base::log::Logger {
 public:
  // Installs the new logger and keeps the one it displaced, so stop() can put that back. The
  // caller's own pointer keeps the records readable after stop().
  static std::shared_ptr<CapturedLog> start() {
    auto log = std::make_shared<CapturedLog>();
    log->previous_ = ulvo_base::log::swap_logger(log);
    return log;
  }
  void stop() { ulvo_base::log::swap_logger(previous_); }

  // Accepts every level, so the INFO and WARN records asserted below both arrive.
  bool enabled(ulvo_base::log::Level, std::string_view) const override { return true; }
  void write(const ulvo_base::log::Record& record) override {
    // Guarded because door code may log from callers' threads while a test reads the lines.
    std::lock_guard guard(mutex_);
    lines_.push_back(fmt::format("{} {} {}", ulvo_base::log::level_name(record.level), record.target, record.message));
  }
  std::vector<std::string> lines() const {
    std::lock_guard guard(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::shared_ptr<ulvo_base::log::Logger> previous_;
};

// Both ends of a local stream connection.
struct Pair {
  OwnedFd client;
  OwnedFd server;
};

// The two ends are interchangeable; the names only fix which role a test plays on each. Each
// descriptor has one owner, so resetting an end is how a test hangs up.
Pair socket_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair failed");
  return {OwnedFd(fds[0]), OwnedFd(fds[1])};
}

// One send must take all the bytes, since nobody reads yet and a short send fails the test.
// MSG_NOSIGNAL turns a closed peer into a failed assertion instead of a SIGPIPE that would kill
// the test program.
void send_raw(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Builds the 13 bytes before a payload: four of length with the lowest first, one of kind, eight
// zero bytes of id. Length 65 becomes 41 00 00 00. The length need not match what follows, which
// lets tests announce more than they send.
std::string header(std::uint32_t length, std::uint8_t kind) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
  bytes.push_back(static_cast<char>(kind));
  bytes.append(8, '\0');
  return bytes;
}

std::string frame(std::uint8_t kind, const std::string& payload) {
  return header(static_cast<std::uint32_t>(payload.size()), kind) + payload;
}

// Bytes a0 to bf, all different, so a shifted or reordered token can't compare equal.
Token test_token() {
  Token token;
  for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xa0 + i);
  return token;
}

std::string token_bytes(const Token& token) { return std::string(token.begin(), token.end()); }

TEST(DoorFrames, WireFormatIsLittleEndianLengthKindIdPayload) {
  auto pair = socket_pair();
  // Each byte of this id differs, so a wrong byte order shows up in the comparison.
  ASSERT_TRUE(write_frame(pair.client.get(), FrameKind::File, 0x0102030405060708, "abc"));
  // Closing the writer ends the MSG_WAITALL receive after 16 bytes; otherwise it would wait for
  // all 64.
  pair.client.reset();
  std::string raw(64, '\0');
  ssize_t n = ::recv(pair.server.get(), raw.data(), raw.size(), MSG_WAITALL);
  raw.resize(static_cast<std::size_t>(n));
  // 4 + 1 + 8 + 3 = 16 bytes. The explicit size keeps the embedded zeros, and the literal is split
  // because "\x01abc" would be read as one long hex escape.
  EXPECT_EQ(raw, std::string("\x03\0\0\0\x02\x08\x07\x06\x05\x04\x03\x02\x01" "abc", 16));

  auto again = socket_pair();
  ASSERT_TRUE(write_frame(again.client.get(), FrameKind::Welcome, 7, ""));
  ASSERT_TRUE(write_frame(again.client.get(), FrameKind::File, 0, std::string(1000, 'x')));
  again.client.reset();
  auto first = read_frame(again.server.get(), 64);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->kind, FrameKind::Welcome);
  EXPECT_EQ((*first)->id, 7u);
  EXPECT_EQ((*first)->payload, "");
  // The cap is inclusive: a payload of exactly 1000 bytes passes a cap of 1000.
  auto second = read_frame(again.server.get(), 1000);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->payload, std::string(1000, 'x'));
  auto end = read_frame(again.server.get(), 64);
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end) << "a close between frames reads as nothing";
}

TEST(DoorFrames, ReadingCutOrOversizedFramesFails) {
  struct Case {
    std::string name;
    std::string bytes;
    std::uint32_t cap;
    ErrorKind kind;
    std::string text;
  };
  // Two bytes end inside the length and give the header text. Eight bytes hold the length, the
  // kind and three id bytes, and that already counts as a cut frame.
  std::vector<Case> cases = {
      {"two header bytes", std::string("\x05\0", 2), 64, ErrorKind::UnexpectedEof, "a cut frame header"},
      {"over the cap", header(65, 1) + std::string(65, 'p'), 64, ErrorKind::InvalidData,
       "a 65 byte frame is over the 64 byte cap"},
      {"cut inside the id", header(3, 2).substr(0, 8), 64, ErrorKind::UnexpectedEof, "a cut frame"},
      {"cut inside the payload", header(10, 2) + "abc", 64, ErrorKind::UnexpectedEof, "a cut frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pair = socket_pair();
    send_raw(pair.client.get(), c.bytes);
    ::shutdown(pair.client.get(), SHUT_WR);
    auto read = read_frame(pair.server.get(), c.cap);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), c.kind);
    EXPECT_EQ(read.error().text(), c.text);
  }

  // An oversized frame is refused on its length alone: the rest of it stays unread.
  auto pair = socket_pair();
  send_raw(pair.client.get(), header(65, 1) + "PAYLOAD");
  ASSERT_FALSE(read_frame(pair.server.get(), 64));
  char rest[64];
  // Of the 20 bytes sent only the four of length were consumed, leaving nine of kind and id plus
  // the seven of "PAYLOAD".
  EXPECT_EQ(::recv(pair.server.get(), rest, sizeof rest, MSG_DONTWAIT), 9 + 7);
}

TEST(DoorFrames, WritingOverTheCapSendsNothing) {
  auto pair = socket_pair();
  std::string big(kWriteCap + 1, 'x');
  auto written = write_frame(pair.client.get(), FrameKind::File, 0, big);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(written.error().text(), "a 67108865 byte frame is over the 67108864 byte cap");
  char byte;
  // The client is still open, so -1 means nothing is waiting; a close would give 0 and a partly
  // sent frame 1.
  EXPECT_EQ(::recv(pair.server.get(), &byte, 1, MSG_DONTWAIT), -1);
}

TEST(DoorFrames, ReadByDeadlineCoversSilentAndDrippingPeers) {
  // A silent peer, one that stops after two length bytes, and one that sends two of four payload
  // bytes. Their ends stay open, so the failure must come from the deadline and not from an end of
  // stream.
  for (std::string sent : {std::string(), std::string("\x20\0", 2), header(4, 2) + "ab"}) {
    SCOPED_TRACE(sent.size());
    auto pair = socket_pair();
    if (!sent.empty()) send_raw(pair.client.get(), sent);
    auto read = read_frame_by(pair.server.get(), 64, std::chrono::steady_clock::now() + 50ms);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::TimedOut);
    EXPECT_EQ(read.error().text(), "a caller held the door too long");
  }
}

TEST(DoorHex, DecodesPairsInEitherCaseAndRejectsTheRest) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  // Empty text decodes to an empty string, which differs from nothing. "-1" and "12 4" have even
  // lengths, so they must fail on their characters: a sign or a blank is not a digit.
  std::vector<Case> cases = {
      {"", std::string()},
      {"00ff7A", std::string("\x00\xff\x7a", 3)},
      {"DEADbeef", std::string("\xde\xad\xbe\xef")},
      {"abc", std::nullopt},
      {"0g", std::nullopt},
      {"-1", std::nullopt},
      {"12 4", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_hex(c.text), c.bytes) << c.text;
  }
  EXPECT_EQ(ulvo_base::hex_lower(std::string("\x00\x0f\xf0\xff", 4)), "000ff0ff");
}

struct Served {
  ulvo_base::Status status;
  std::vector<std::uint8_t> answers;  // the kinds the server sent
  // Stays empty when the callback never ran; a hand-over of no paths gives an empty vector
  // instead.
  std::optional<std::vector<std::string>> handed;
};

// Runs one conversation: the caller's bytes are all sent up front (then its side is shut, unless
// it stays open), the server answers, and everything it answered is collected.
Served serve(const std::string& caller_bytes, bool hang_up = true, bool take = true,
             ServerTimes times = {}) {
  auto pair = socket_pair();
  if (!caller_bytes.empty()) send_raw(pair.client.get(), caller_bytes);
  // Shuts only the sending direction, so the server sees the end of the stream while its answers
  // can still be read here.
  if (hang_up) ::shutdown(pair.client.get(), SHUT_WR);
  Served served;
  HandOver hand_over = [&](std::vector<std::string> paths) {
    served.handed = std::move(paths);
    return take;
  };
  served.status = serve_door_caller(pair.server.get(), test_token(), hand_over, times);
  // The server's end must close before the loop below, or its last read would block for good.
  pair.server.reset();
  for (;;) {
    auto answer = read_frame(pair.client.get(), 64);
    // A read error ends the collection just as a close does.
    if (!answer || !*answer) break;
    served.answers.push_back(static_cast<std::uint8_t>((*answer)->kind));
  }
  return served;
}

TEST(DoorServer, TakesThePathsInOrderAfterTheToken) {
  auto log = CapturedLog::start();
  std::string hello = frame(1, token_bytes(test_token()));
  // An empty payload is still a path, so three are expected.
  auto served = serve(hello + frame(2, "/repo/one") + frame(2, "/repo/two words") + frame(2, "") + frame(3, ""));
  ASSERT_TRUE(served.status) << served.status.error().chain();
  // 5 is Welcome and 3 is Done, which shares its number with the caller's End.
  EXPECT_EQ(served.answers, (std::vector<std::uint8_t>{5, 3}));
  ASSERT_TRUE(served.handed);
  EXPECT_EQ(*served.handed, (std::vector<std::string>{"/repo/one", "/repo/two words", ""}));

  auto none = serve(hello + frame(3, ""));
  ASSERT_TRUE(none.status);
  EXPECT_EQ(none.answers, (std::vector<std::uint8_t>{5, 3}));
  EXPECT_EQ(none.handed, std::vector<std::string>{});
  log->stop();
  EXPECT_EQ(log->lines(), (std::vector<std::string>{
                              "INFO ulvo_platform::instance::door instance: another copy handed over 3 files",
                              "INFO ulvo_platform::instance::door instance: another copy handed over 0 files"}));
}

TEST(DoorServer, RefusesBadCallersWithTheirTexts) {
  std::string token = token_bytes(test_token());
  std::string wrong = token;
  // Flips one bit of the last byte, bf to be, so a comparison that stops early would let it
  // through.
  wrong.back() ^= 1;
  std::string hello = frame(1, token);
  struct Case {
    std::string name;
    std::string bytes;
    bool hang_up;
    bool take;
    ErrorKind kind;
    std::string text;
    std::vector<std::uint8_t> answers;
  };
  // The 33-byte token fits the 64-byte cap, so it is refused as a wrong token and answered with 4.
  // Oversized frames get no answer of their own. The right bytes under kind 2 don't count as a
  // Hello. When the app quits, the caller sees Welcome but no Done.
  std::vector<Case> cases = {
      {"wrong token", frame(1, wrong), true, true, ErrorKind::PermissionDenied, "a caller without the token", {4}},
      {"short token", frame(1, token.substr(0, 31)), true, true, ErrorKind::PermissionDenied,
       "a caller without the token", {4}},
      {"token longer", frame(1, token + "x"), true, true, ErrorKind::PermissionDenied, "a caller without the token",
       {4}},
      {"paths before the token", frame(2, token), true, true, ErrorKind::PermissionDenied,
       "a caller without the token", {4}},
      {"hung up at once", "", true, true, ErrorKind::UnexpectedEof, "the other copy hung up", {}},
      {"hung up among the paths", hello + frame(2, "/a"), true, true, ErrorKind::UnexpectedEof,
       "the other copy hung up", {5}},
      {"a second hello", hello + frame(1, token), true, true, ErrorKind::InvalidData,
       "frame 1 is not a hand-over's", {5}},
      {"oversized hello", header(65, 1), true, true, ErrorKind::InvalidData, "a 65 byte frame is over the 64 byte cap",
       {}},
      {"oversized path", hello + header(131073, 2), true, true, ErrorKind::InvalidData,
       "a 131073 byte frame is over the 131072 byte cap", {5}},
      {"the app is quitting", hello + frame(3, ""), true, false, ErrorKind::Other,
       "the app is quitting and took no files", {5}},
      {"silent", "", false, true, ErrorKind::TimedOut, "a caller held the door too long", {}},
      {"slow after the token", hello + frame(2, "/a"), false, true, ErrorKind::TimedOut,
       "a caller held the door too long", {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 100 ms only matter for the two callers that stay connected; the others end on their
    // bytes or the hang-up.
    auto served = serve(c.bytes, c.hang_up, c.take, ServerTimes{100ms});
    ASSERT_FALSE(served.status);
    EXPECT_EQ(served.status.error().kind(), c.kind);
    EXPECT_EQ(served.status.error().text(), c.text);
    EXPECT_EQ(served.answers, c.answers);
    // Only the quitting case gets as far as the callback.
    if (c.take) {
      EXPECT_FALSE(served.handed) << "nothing reaches the application";
    }
  }
}

TEST(DoorServer, CallerThreadLogsTheFailureAndCloses) {
  auto log = CapturedLog::start();
  auto pair = socket_pair();
  std::string wrong(kTokenSize, 'w');
  send_raw(pair.client.get(), frame(1, wrong));
  auto hand_over = std::make_shared<const HandOver>([](std::vector<std::string>) { return true; });
  // Called directly instead of on a thread, so the record is written and the connection closed by
  // the time it returns.
  door_caller_thread(std::move(pair.server), test_token(), hand_over);
  log->stop();
  EXPECT_EQ(log->lines(),
            std::vector<std::string>{
                "WARN ulvo_platform::instance::door instance: a hand-over failed: a caller without the token"});
  auto refused = read_frame(pair.client.get(), 64);
  ASSERT_TRUE(refused && *refused);
  EXPECT_EQ((*refused)->kind, FrameKind::Refused);
  auto closed = read_frame(pair.client.get(), 64);
  ASSERT_TRUE(closed);
  EXPECT_FALSE(*closed);
}

TEST(DoorPublish, WritesPortPidAndTokenOwnerOnlyAndListensOnLoopback) {
  ulvo_test::TempDir folder;
  // Leftovers with loose permissions must not lend them to the new file.
  ulvo_test::write_file(folder / "instance.door.new", "old\n");
  ulvo_test::write_file(folder / "instance.door", "1 2 3\n");
  ::chmod((folder / "instance.door.new").c_str(), 0666);
  ::chmod((folder / "instance.door").c_str(), 0644);

  auto door = publish_door(folder.path());
  ASSERT_TRUE(door) << door.error().chain();
  std::string line = ulvo_test::read_file(folder / "instance.door");
  std::smatch fields;
  // 64 lower-case digits are the 32 token bytes, and the line must end in one newline.
  ASSERT_TRUE(std::regex_match(line, fields, std::regex("([0-9]+) ([0-9]+) ([0-9a-f]{64})\n"))) << line;
  EXPECT_EQ(fields[1].str(), std::to_string(door->port));
  EXPECT_EQ(fields[2].str(), std::to_string(::getpid()));
  EXPECT_EQ(fields[3].str(), ulvo_base::hex_lower(token_bytes(door->token)));
  EXPECT_NE(door->token, Token{});
  struct stat info {};
  ASSERT_EQ(::stat((folder / "instance.door").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // The rename must have consumed the temporary file.
  EXPECT_FALSE(std::filesystem::exists(folder / "instance.door.new"));

  auto parsed = read_door_file(folder.path());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->port, door->port);
  EXPECT_EQ(parsed->token, token_bytes(door->token));

  OwnedFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(door->port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Succeeds without an accept, because the kernel completes the connection into the listener's
  // queue.
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  ASSERT_EQ(::getsockname(door->listener.get(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
  // The connect alone would also succeed on a listener bound to all interfaces, so the bound
  // address is checked itself.
  EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
}

TEST(DoorPublish, DoorFileLinesThatDoNotParse) {
  ulvo_test::TempDir folder;
  std::string token(64, 'a');
  // In order: no fields, no token, a port above 65535, a signed port, a pid that is no number, an
  // odd-length token and one with non-digits.
  std::vector<std::string> lines = {"",       "12345 77\n", "70000 77 " + token, "-1 77 " + token,
                                    "80 x " + token, "80 77 abc",   "80 77 zz"};
  for (const auto& line : lines) {
    ulvo_test::write_file(folder / "instance.door", line);
    auto parsed = read_door_file(folder.path());
    ASSERT_FALSE(parsed) << line;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(parsed.error().text(), "an unreadable instance.door");
  }
  // Tabs and repeated blanks separate fields, and what follows the third is ignored.
  ulvo_test::write_file(folder / "instance.door", "80\t77  " + token + " extra\n");
  auto parsed = read_door_file(folder.path());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->port, 80);
  EXPECT_EQ(parsed->pid, 77u);

  std::filesystem::remove(folder / "instance.door");
  auto missing = read_door_file(folder.path());
  ASSERT_FALSE(missing);
  // A missing file keeps its own kind, distinct from InvalidData for one that doesn't parse.
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
}

}  // namespace
}  // namespace ulvo_platform::instance::door
