#pragma once
// A release server on 127.0.0.1 for the update tests: "/manifest.json" names `version` and a
// package whose digest is `digest` (the package's own unless the test spoils it); any other path
// answers with the package.

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/update/digest.h"
#include "tests/support/http_server.h"

namespace ulvo_ui::testing {

inline std::string sha256_hex(std::string_view bytes) {
  ulvo_platform::update::digest::Sha256 state;
  state.update(bytes);
  auto digest = state.finish();
  return ulvo_base::hex_lower(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

struct Release {
  explicit Release(std::string version, std::string digest_of = "")
      : version(std::move(version)),
        package(std::string(200'000, 'p')),
        digest(sha256_hex(digest_of.empty() ? package : digest_of)),
        server([this](const ulvo_test::HttpRequest& request, ulvo_test::HttpConnection& connection) {
          if (request.target == "/manifest.json") {
            connection.respond(200, {{"Content-Type", "application/json"}},
                               fmt::format(R"({{"version": "{}", "assets": {{"linux-x86_64": {{"url": "{}", "sha256": "{}"}}}}}})",
                                           this->version, server.url("/UlvoTree-0.2.0.tar.gz"), digest));
          } else {
            connection.respond(200, {}, package);
          }
        }) {}
  std::string manifest_url() const { return server.url("/manifest.json"); }

  std::string version, package, digest;
  ulvo_test::HttpServer server;
};

}  // namespace ulvo_ui::testing
