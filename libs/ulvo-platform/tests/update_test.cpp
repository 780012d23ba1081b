/*
 * Tests the update check against small HTTP servers on the loopback address, whose handlers play
 * manifests, redirects and faulty answers. Plain http is accepted for loopback hosts only, which
 * is what lets these servers take part. The asset URLs inside the documents are checked or
 * returned but not fetched, so their hosts need not exist. The tests climb from the URL rule
 * through redirect following to the manifest check and the release lookup, both of which rely on
 * the first two.
 */
#include "libs/ulvo-platform/update.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/support/http_server.h"
#include "tests/support/log_capture.h"

namespace ulvo_platform::update {
namespace {

using ulvo_test::HttpConnection;
using ulvo_test::HttpRequest;
using ulvo_test::HttpServer;

// Dereferences the parse result directly, so it is meant for literals that are known to parse.
semver::Version version(const char* text) { return *semver::parse_version(text); }

// Doubled braces are fmt's way to write a literal brace. The hash is in upper case so that a test
// can see it lowered to "abcdef", and another key gives a manifest without a build for this
// platform.
std::string manifest_json(const std::string& version, const std::string& asset_url, const char* key = "linux-x86_64") {
  return fmt::format(R"({{"version": "{}", "assets": {{"{}": {{"url": "{}", "sha256": "ABCDEF"}}}}}})", version, key,
                     asset_url);
}

// Serves one document at /manifest.
struct DocumentServer {
  // The handler captures this and reads body on each request, so the object must stay where it was
  // built. It doesn't look at the request, so other paths such as /m.json get the same document.
  explicit DocumentServer(std::string body)
      : body(std::move(body)), server([this](const HttpRequest&, HttpConnection& c) { c.respond(200, {}, this->body); }) {}
  // Declared before server, so the text exists before the first request can arrive and is
  // destroyed only after the server.
  std::string body;
  HttpServer server;
};

TEST(UpdateUrl, PassesOnlyHttpsAndLoopbackHttp) {
  struct Case {
    const char* url;
    const char* answer;  // the host, or the error text
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {"https://example.com/m.json", "example.com", true},
           {"https://example.com:8443/m.json", "example.com", true},
           {"http://localhost:8080/m.json", "localhost", true},
           {"http://127.0.0.5/m.json", "127.0.0.5", true},
           {"http://[::1]:9000/m.json", "[::1]", true},
           {"https://[2001:db8::1]/x", "[2001:db8::1]", true},
           {"http://example.com/m.json", "http://example.com/m.json is not https", false},
           {"http://LOCALHOST/m.json", "http://LOCALHOST/m.json is not https", false},
           {"http://127.example.com/m", "http://127.example.com/m is not https", false},
           {"http://[::2]/m", "http://[::2]/m is not https", false},
           {"ftp://example.com/m", "ftp://example.com/m is not https", false},
           {"example.com", "example.com is not https", false},
           {"https://user@example.com/m", "https://user@example.com/m carries credentials", false},
           {"https://user:pw@example.com/m", "https://user:pw@example.com/m carries credentials", false},
           {"/releases/m.json", "/releases/m.json has no host", false},
           {"https:///m.json", "https:///m.json has no host", false},
           {"https://exa mple.com/", "https://exa mple.com/ is not a URL", false},
           {"", " is not a URL", false},
       }) {
    auto host = check_update_url(c.url);
    ASSERT_EQ(host.ok(), c.ok) << c.url;
    EXPECT_EQ(c.ok ? *host : host.error().text(), c.answer) << c.url;
  }
}

TEST(UpdateFetch, FollowsFiveRedirectsButNotSix) {
  // The prefix "/hop/" is five characters long, so substr(5) turns "/hop/5" into "5".
  HttpServer server([](const HttpRequest& request, HttpConnection& c) {
    // /hop/N redirects to /hop/N-1; /hop/0 answers.
    int n = std::stoi(request.target.substr(5));
    if (n == 0) {
      c.respond(200, {}, "arrived");
    } else {
      c.respond(302, {{"Location", fmt::format("/hop/{}", n - 1)}}, "");
    }
  });
  http::Agent agent({});
  auto five = fetch_following_redirects(agent, server.url("/hop/5"));
  ASSERT_TRUE(five.ok()) << five.error().chain();
  EXPECT_EQ(five->status(), 200);
  EXPECT_EQ(*five->read_to_string(100), "arrived");
  // Five redirects and the final answer make six requests.
  EXPECT_EQ(server.requests(), 6);

  auto six = fetch_following_redirects(agent, server.url("/hop/6"));
  ASSERT_FALSE(six.ok());
  EXPECT_EQ(six.error().chain(), "too many redirects");
  // The counter runs on from the first fetch. /hop/6 down to /hop/1 are six more requests, and the
  // sixth redirect is refused before /hop/0 is asked for, which gives 6 + 6 = 12.
  EXPECT_EQ(server.requests(), 12);
}

TEST(UpdateFetch, JoinsAnAbsolutePathToTheCurrentAuthority) {
  // Declared before the server because the handler holds a reference to it.
  std::string seen;
  HttpServer server([&](const HttpRequest& request, HttpConnection& c) {
    if (request.target == "/start") {
      // The location has neither scheme nor host, so the port of the test server must be carried
      // over for the second request to arrive. The query has to survive the joining as well.
      c.respond(301, {{"Location", "/next?x=1"}}, "");
    } else {
      seen = request.target;
      c.respond(200, {}, "ok");
    }
  });
  auto response = fetch_following_redirects(http::Agent({}), server.url("/start"));
  ASSERT_TRUE(response.ok()) << response.error().chain();
  EXPECT_EQ(seen, "/next?x=1");
}

TEST(UpdateFetch, RefusesBadRedirects) {
  HttpServer server([](const HttpRequest& request, HttpConnection& c) {
    // Neither a full URL nor an absolute path: such a location isn't resolved against the current
    // path but refused.
    if (request.target == "/relative") c.respond(302, {{"Location", "next/step"}}, "");
    // Starting from an accepted URL doesn't help: the target is held to the same rule and refused
    // before it is contacted.
    if (request.target == "/plain") c.respond(302, {{"Location", "http://example.com/m"}}, "");
    // 304 lies in the 3xx range, so it is treated as a redirect and fails for want of a Location
    // header.
    if (request.target == "/none") c.respond(304, {}, "");
    // The two escaped bytes are a UTF-8 letter outside ASCII. Such a header counts as no location
    // at all, so this path shares its expected error with /none.
    if (request.target == "/binary") c.respond(302, {{"Location", "/caf\xc3\xa9"}}, "");
    if (request.target == "/missing") c.respond(404, {}, "gone");
  });
  http::Agent agent({});
  auto relative = fetch_following_redirects(agent, server.url("/relative"));
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().text(), "next/step is not a URL");

  auto plain = fetch_following_redirects(agent, server.url("/plain"));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().text(), "http://example.com/m is not https");

  for (const char* path : {"/none", "/binary"}) {
    auto none = fetch_following_redirects(agent, server.url(path));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), server.url(path) + " redirects without a location");
  }

  auto missing = fetch_following_redirects(agent, server.url("/missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "cannot fetch " + server.url("/missing"));
  // The status is reported by the cause and not by the outer text, so the cause must exist before
  // the next line reads it.
  ASSERT_NE(missing.error().cause(), nullptr);
  EXPECT_NE(missing.error().cause()->text().find("404"), std::string::npos) << missing.error().chain();
}

TEST(UpdateCheck, OffersOnlyAStrictlyGreaterVersion) {
  struct Case {
    const char* manifest;
    const char* running;
    bool offer;
  };
  // 0.2.0-rc.1 is a pre-release but still above 0.1.8, whereas 0.1.8-rc.1 sorts below 0.1.8. The
  // last row shows that build metadata takes part in the comparison: 0.1.8+2 is offered to 0.1.8,
  // although Semantic Versioning itself ignores it for precedence.
  for (const Case& c : std::vector<Case>{
           {"0.1.8", "0.1.8", false},
           {"0.1.7", "0.1.8", false},
           {"0.2.0-rc.1", "0.1.8", true},
           {"0.1.8-rc.1", "0.1.8", false},
           {"0.1.8+2", "0.1.8", true},
       }) {
    DocumentServer document(manifest_json(c.manifest, "https://downloads.example.com/ulvo.tar.gz?sig=1"));
    auto answer = check_manifest(version(c.running), document.server.url("/manifest"));
    ASSERT_TRUE(answer.ok()) << answer.error().chain();
    // Fatal, since the checks below dereference the offer.
    ASSERT_EQ(answer->has_value(), c.offer) << c.manifest << " against " << c.running;
    if (c.offer) {
      EXPECT_EQ((*answer)->version.to_string(), c.manifest);
      // The query must come through unchanged, because the URL is handed on for the download.
      EXPECT_EQ((*answer)->url, "https://downloads.example.com/ulvo.tar.gz?sig=1");
      EXPECT_EQ((*answer)->sha256, "abcdef");
    }
  }
}

TEST(UpdateCheck, FailsWithTheStepThatFailed) {
  struct Case {
    // Owned strings, not pointers as in the other tables, because several bodies are built at run
    // time.
    std::string body;
    std::string chain_start;
  };
  // One byte over the limit is enough to fail, and it fails while reading, before anything tries
  // to parse the blanks.
  std::string over_limit(kDocumentLimit + 1, ' ');
  // The first row is older than the running 0.1.8 and still fails: the platform's build is looked
  // up before the versions are compared, so an old manifest can't hide a missing build.
  for (const Case& c : std::vector<Case>{
           {manifest_json("0.1.0", "https://h/p", "linux-aarch64"), "release 0.1.0 has no build for linux-x86_64"},
           {R"({"version": "0.2.0", "assets": {"linux-x86_64": {"url": "https://h/p"}}})",
            "the update manifest is not valid: missing field `sha256`"},
           {R"({"version": "0.2.0", "version": "0.3.0", "assets": {}})",
            "the update manifest is not valid: duplicate field `version`"},
           {manifest_json("0.2.0", "http://example.com/p"), "http://example.com/p is not https"},
           {over_limit, "cannot read the update manifest: "},
       }) {
    DocumentServer document(c.body);
    auto answer = check_manifest(version("0.1.8"), document.server.url("/manifest"));
    ASSERT_FALSE(answer.ok()) << c.chain_start;
    // Only the beginning is compared, as the text after it can come from deeper causes.
    EXPECT_TRUE(answer.error().chain().starts_with(c.chain_start)) << answer.error().chain();
  }
}

TEST(UpdateCheck, ReadsABodyOfExactlyTheLimit) {
  std::string body = manifest_json("0.2.0", "https://h/p");
  // Trailing blanks are valid JSON white space, so the body reaches the limit to the byte without
  // changing its meaning.
  body.resize(kDocumentLimit, ' ');
  DocumentServer document(body);
  auto answer = check_manifest(version("0.1.8"), document.server.url("/manifest"));
  ASSERT_TRUE(answer.ok()) << answer.error().chain();
  EXPECT_TRUE(answer->has_value());
}

TEST(UpdateCheck, LogsTheHostNeverTheWholeUrl) {
  DocumentServer newer(manifest_json("0.2.0", "https://h/p"));
  DocumentServer same(manifest_json("0.1.8", "https://h/p"));
  DocumentServer broken("{");
  // Three of the calls below log two records each, one when asking and one with the outcome, which
  // makes six. The outcomes therefore sit at 1, 3 and 5. check_update_url alone and the refused
  // http URL add none.
  ulvo_test::LogCapture logs;
  EXPECT_FALSE(check_update_url("ftp://x/secret?token=1").ok());
  ASSERT_TRUE(check_manifest(version("0.1.8"), newer.server.url("/m.json?token=secret")).ok());
  ASSERT_TRUE(check_manifest(version("0.1.8"), same.server.url("/m.json")).ok());
  ASSERT_FALSE(check_manifest(version("0.1.8"), broken.server.url("/m.json")).ok());
  ASSERT_FALSE(check_manifest(version("0.1.8"), "http://example.com/m.json").ok());  // refused unlogged
  auto records = logs.records();
  std::vector<std::string> messages;
  for (const auto& record : records) {
    EXPECT_EQ(record.target, "ulvo_platform::update");
    messages.push_back(record.message);
  }
  // Fatal, because the next lines index up to 5.
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0], "update check: asking 127.0.0.1");
  EXPECT_EQ(messages[1], "update check: 127.0.0.1 offers 0.2.0");
  EXPECT_EQ(messages[3], "update check: 127.0.0.1 has nothing newer than 0.1.8");
  EXPECT_TRUE(messages[5].starts_with("update check: 127.0.0.1 failed: the update manifest is not valid: "))
      << messages[5];
  EXPECT_EQ(records[5].level, ulvo_base::log::Level::Warn);
}

TEST(UpdateLatest, FindsTheNamedAssetExactly) {
  DocumentServer document(R"({"tag_name": "v0.2.0", "draft": false, "assets": [
      {"name": "Manifest.json", "browser_download_url": "https://h/upper"},
      {"name": "manifest.json", "browser_download_url": "https://h/lower"}]})");
  auto url = find_release_manifest(document.server.url("/releases/latest"), "manifest.json");
  ASSERT_TRUE(url.ok()) << url.error().chain();
  EXPECT_EQ(*url, "https://h/lower");

  auto missing = find_release_manifest(document.server.url("/releases/latest"), "other.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().chain(), "release v0.2.0 has no other.json");

  // A release without the assets field is an invalid document, a different error from a valid
  // release that lacks the asked asset.
  DocumentServer broken(R"({"tag_name": "v1"})");
  auto invalid = find_release_manifest(broken.server.url("/releases/latest"), "manifest.json");
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().chain(), "the latest release is not valid: missing field `assets`");
}

}  // namespace
}  // namespace ulvo_platform::update
