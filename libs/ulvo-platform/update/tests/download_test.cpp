/*
 * Runs download_update against a local HTTP server whose handler each test scripts, then checks
 * the answer, the files left in a temporary folder, the log lines and the progress calls. An
 * answer has three forms: a path when the package was saved, an empty optional after a cancel, and
 * an error. A success must leave just the package under its final name, while a failure or a
 * cancel must leave the folder empty. Cancelling goes through a shared flag, which the tests set
 * from inside the progress callback so that the download is known to be under way.
 */
#include "libs/ulvo-platform/update/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "libs/ulvo-platform/update/digest.h"
#include "tests/support/http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::update::download {
namespace {

using namespace std::chrono_literals;
using ulvo_test::HttpConnection;
using ulvo_test::HttpRequest;
using ulvo_test::HttpServer;
namespace fs = std::filesystem;

std::string sha256_of(std::string_view bytes) {
  digest::Sha256 state;
  state.update(bytes);
  auto sum = state.finish();
  return ulvo_base::hex_lower(std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
}

// The version is fixed, which is why the expected log lines name 0.2.0.
UpdateOffer offer_for(const std::string& url, const std::string& sha256) {
  return UpdateOffer{*semver::parse_version("0.2.0"), url, sha256};
}

std::shared_ptr<std::atomic<bool>> flag() { return std::make_shared<std::atomic<bool>>(false); }

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UpdatePackageName, TakesTheLastSegmentAndRefusesUnsafeOnes) {
  struct Case {
    const char* url;
    const char* answer;  // the name, or the error text
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {"https://h/dl/pkg.tar.gz", "pkg.tar.gz", true},
           {"https://h/dl/pkg.tar.gz?x=1", "pkg.tar.gz", true},
           {"https://h:8443/a/b/pkg.deb#frag", "pkg.deb", true},
           {"https://h/%2e%2e", "%2e%2e", true},
           {"https://h/dl/", "https://h/dl/ names no safe file", false},
           {"https://h", "https://h names no safe file", false},
           {"https://h?name=pkg", "https://h names no safe file", false},
           {"https://h/dl/.", "https://h/dl/. names no safe file", false},
           {"https://h/dl/..?x=1#y", "https://h/dl/.. names no safe file", false},
           {"https://h/dl/c:pkg", "https://h/dl/c:pkg names no safe file", false},
           {"https://h/dl/a\\b", "https://h/dl/a\\b names no safe file", false},
       }) {
    auto name = package_name(c.url);
    // Asserted first, because the next line reads the value or the error according to c.ok.
    ASSERT_EQ(name.ok(), c.ok) << c.url;
    EXPECT_EQ(c.ok ? *name : name.error().text(), c.answer) << c.url;
  }
}

TEST(UpdateDownload, SavesAVerifiedPackageAndReportsProgress) {
  // Large enough that the client holds the connection while the reader catches up.
  std::string body(3'000'000, 'x');
  // Varied bytes (0, 7, 14 and so on, repeating after 256), so that shifted or swapped pieces are
  // likely to show in the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  HttpServer server([&](const HttpRequest& request, HttpConnection& c) {
    if (request.target.starts_with("/start")) {
      c.respond(302, {{"Location", "/dl/pkg.tar.gz?token=1"}}, "");
    } else {
      c.respond(200, {}, body);
    }
  });
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir / "pkg.tar.gz.part", std::string(300'000, 'o'));  // left by an earlier run
  std::string upper = sha256_of(body);
  // The offer carries the sum in upper case, so the download must compare it without regard to
  // case.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> calls;
  ulvo_test::LogCapture logs;
  auto saved = download_update(offer_for(server.url("/dl/pkg.tar.gz?x=1"), upper), dir.path(), flag(), {},
                               [&](std::uint64_t received, std::optional<std::uint64_t> total) {
                                 calls.emplace_back(received, total);
                               });
  ASSERT_TRUE(saved.ok()) << saved.error().chain();
  // The outer result says that nothing failed, the inner optional that nothing was cancelled; the
  // path lies beneath both, hence the double dereference.
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ(**saved, dir / "pkg.tar.gz");
  // Equality also shows that the 300,000 bytes of the old part file were replaced, not appended
  // to.
  EXPECT_EQ(ulvo_test::read_file(dir / "pkg.tar.gz"), body);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"pkg.tar.gz"});
  // The first line names the host alone: neither the port nor the query of the address may show up
  // in the log.
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{
                                 "update download: 0.2.0 from 127.0.0.1",
                                 "update download: 0.2.0 saved to " + (dir / "pkg.tar.gz").string(),
                             }));
  ASSERT_FALSE(calls.empty());
  // The last call must report the complete body, with the total taken from the declared length.
  EXPECT_EQ(calls.back().first, body.size());
  EXPECT_EQ(calls.back().second, body.size());
  // Strictly growing: a call that repeats an earlier count would fail here.
  for (std::size_t i = 1; i < calls.size(); ++i) ASSERT_LT(calls[i - 1].first, calls[i].first);
}

TEST(UpdateDownload, WithoutADeclaredLengthProgressHasNoTotal) {
  HttpServer server([](const HttpRequest&, HttpConnection& c) {
    // No length: the body ends when the connection closes.
    c.send_head(200, {});
    c.send("body without a length");
  });
  ulvo_test::TempDir dir;
  // Starts with a value, so that finding it empty afterwards proves the callback ran and was given
  // no total.
  std::optional<std::uint64_t> last_total = 1;
  auto saved = download_update(offer_for(server.url("/pkg"), sha256_of("body without a length")), dir.path(), flag(),
                               {}, [&](std::uint64_t, std::optional<std::uint64_t> total) { last_total = total; });
  ASSERT_TRUE(saved.ok()) << saved.error().chain();
  EXPECT_EQ(last_total, std::nullopt);
}

TEST(UpdateDownload, RejectsAChangedByteAndLeavesNoPartFile) {
  std::string body = "package bytes";
  std::string sum = sha256_of(body);
  // Flips the lowest bit of the fourth byte, turning "package" into "pacjage". The sum was taken
  // before, so it no longer fits, while the length stays right.
  body[3] ^= 1;
  HttpServer server([&](const HttpRequest&, HttpConnection& c) { c.respond(200, {}, body); });
  ulvo_test::TempDir dir;
  ulvo_test::LogCapture logs;
  auto saved = download_update(offer_for(server.url("/pkg.bin?k=secret"), sum), dir.path(), flag(), {}, {});
  ASSERT_FALSE(saved.ok());
  // The address carries a query with a secret; the exact comparison makes sure that it stays out
  // of the log.
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{
                                 "update download: 0.2.0 from 127.0.0.1",
                                 "update download: 0.2.0 failed: " + saved.error().chain(),
                             }));
  // The message gives the sum of the received bytes first and the expected one second.
  EXPECT_EQ(saved.error().text(),
            "the file has sha256 " + sha256_of(body) + ", the release says " + sum);
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(UpdateDownload, AStalledServerEndsTheDownload) {
  HttpServer server([](const HttpRequest&, HttpConnection& c) {
    c.send_head(200, {{"Content-Length", "100"}});
    c.send("first part");
    // Ten of the 100 promised bytes are sent, then the handler keeps the connection open.
    // Returning here would close it, and the test would see a broken body instead of a stall.
    c.wait_for_stop(60s);
  });
  ulvo_test::TempDir dir;
  auto saved = download_update(offer_for(server.url("/pkg.bin"), std::string(64, '0')), dir.path(), flag(),
                               Limits{.stall = 300ms}, {});
  ASSERT_FALSE(saved.ok());
  // The text repeats the limit that was passed in, so it changes with the 300ms above.
  EXPECT_EQ(saved.error().chain(), "the download stalled: no data for 300ms");
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(UpdateDownload, ASlowButSteadyServerIsNoStall) {
  std::string body = "12345";
  HttpServer server([&](const HttpRequest&, HttpConnection& c) {
    c.send_head(200, {{"Content-Length", "5"}});
    for (char ch : body) {
      c.send(std::string(1, ch));
      if (c.wait_for_stop(100ms)) return;
    }
  });
  ulvo_test::TempDir dir;
  // The bytes leave at about 0, 100, 200, 300 and 400 ms. The whole body takes about as long as
  // the limit, but each gap is a quarter of it, so the limit has to count from the last data
  // received, not from the start.
  auto saved = download_update(offer_for(server.url("/pkg.bin"), sha256_of(body)), dir.path(), flag(),
                               Limits{.stall = 400ms}, {});
  ASSERT_TRUE(saved.ok()) << saved.error().chain();
  EXPECT_EQ(ulvo_test::read_file(dir / "pkg.bin"), body);
}

TEST(UpdateDownload, ACancelIsAnsweredWhileTheServerIsSilent) {
  auto cancel = flag();
  HttpServer server([&](const HttpRequest&, HttpConnection& c) {
    c.send_head(200, {{"Content-Length", "100"}});
    c.send("some");
    c.wait_for_stop(60s);
  });
  ulvo_test::TempDir dir;
  ulvo_test::LogCapture logs;
  // If the callback never ran, this would stay at the clock's epoch, and the time measured below
  // would normally be far too long to pass.
  std::chrono::steady_clock::time_point cancelled_at;
  auto saved = download_update(offer_for(server.url("/pkg.bin"), std::string(64, '0')), dir.path(), cancel, {},
                               [&](std::uint64_t, std::optional<std::uint64_t>) {
                                 // The first chunk is in: the server now says nothing more.
                                 cancelled_at = std::chrono::steady_clock::now();
                                 cancel->store(true);
                               });
  auto answered = std::chrono::steady_clock::now() - cancelled_at;
  ASSERT_TRUE(saved.ok()) << saved.error().chain();
  // A cancel is no error: the result is ok and holds no path.
  EXPECT_FALSE(saved->has_value());
  // The server stays silent for up to 60 seconds, so an answer within 200 ms shows that the cancel
  // is noticed without waiting for more data.
  EXPECT_LT(answered, 200ms);
  EXPECT_TRUE(entries(dir.path()).empty());
  EXPECT_EQ(logs.messages().back(), "update download: 0.2.0 cancelled");
}

TEST(UpdateDownload, AfterACancelTheReaderEndsAndClosesItsConnection) {
  // The server keeps sending after the cancel; the reader, which owns the connection and its
  // buffers, must notice the closed channel, end and close the connection by itself.
  auto cancel = flag();
  // Declared before the server, so it is destroyed after it: the handler refers to this promise.
  std::promise<void> client_closed;
  HttpServer server([&](const HttpRequest&, HttpConnection& c) {
    // 4,294,967,296 bytes, or 65,536 pieces of 65,536 bytes. With a pause of up to 1 ms after each
    // piece the body is not complete within the 10 seconds allowed below, so the client has no
    // finished body as a reason to close.
    c.send_head(200, {{"Content-Length", std::to_string(1ull << 32)}});
    std::string piece(65536, 'z');
    while (c.send(piece)) {
      // A stopping server leaves without setting the promise, so its own shutdown is not mistaken
      // for the client closing.
      if (c.wait_for_stop(1ms)) return;
    }
    client_closed.set_value();
  });
  ulvo_test::TempDir dir;
  auto saved = download_update(offer_for(server.url("/pkg.bin"), std::string(64, '0')), dir.path(), cancel, {},
                               [&](std::uint64_t, std::optional<std::uint64_t>) { cancel->store(true); });
  ASSERT_TRUE(saved.ok()) << saved.error().chain();
  EXPECT_FALSE(saved->has_value());
  // The wait is bounded, so that a reader which never closes fails the test instead of hanging it.
  EXPECT_EQ(client_closed.get_future().wait_for(10s), std::future_status::ready);
}

TEST(UpdateDownload, RefusesBeforeConnecting) {
  ulvo_test::TempDir dir;
  // No server runs in this test: both addresses must be refused for their text alone, the first
  // for its scheme, the second for its last segment.
  auto plain = download_update(offer_for("http://example.com/pkg", ""), dir.path(), flag(), {}, {});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().text(), "http://example.com/pkg is not https");
  auto unsafe = download_update(offer_for("https://example.com/dl/..?x", ""), dir.path(), flag(), {}, {});
  ASSERT_FALSE(unsafe.ok());
  EXPECT_EQ(unsafe.error().text(), "https://example.com/dl/.. names no safe file");
}

TEST(UpdateDownload, AMissingFolderFailsToCreateThePartFile) {
  HttpServer server([](const HttpRequest&, HttpConnection& c) { c.respond(200, {}, "x"); });
  ulvo_test::TempDir dir;
  // The error names "pkg.part" because the bytes go to that file first. The download does not
  // create the target folder itself.
  auto saved = download_update(offer_for(server.url("/pkg"), sha256_of("x")), dir / "missing", flag(), {}, {});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), "cannot create " + (dir / "missing" / "pkg.part").string());
  EXPECT_EQ(saved.error().kind(), ulvo_base::ErrorKind::NotFound);
}

TEST(UpdateDownload, RemovesOnlyWhatIsThere) {
  ulvo_test::TempDir dir;
  // A file that is not there counts as removed, so callers need not look first.
  EXPECT_TRUE(remove_if_present(dir / "none").ok());
  ulvo_test::write_file(dir / "file", "x");
  EXPECT_TRUE(remove_if_present(dir / "file").ok());
  EXPECT_FALSE(fs::exists(dir / "file"));
  // The folder is empty, so std::filesystem::remove would delete it; the refusal is for being a
  // folder, not for having contents.
  fs::create_directory(dir / "folder");
  auto folder = remove_if_present(dir / "folder");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().text(), "cannot remove " + (dir / "folder").string());
}

}  // namespace
}  // namespace ulvo_platform::update::download
