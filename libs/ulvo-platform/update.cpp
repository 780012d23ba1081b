/*
 * Asks a server for a release manifest and offers its build for this platform when the version is
 * greater than the running one. check_manifest is the main path: it checks the URL, fetches and
 * parses the document, finds the platform's asset, checks that asset's URL and only then compares
 * versions. find_release_manifest can come before it and turns a release listing into a manifest
 * URL. Both fetch through fetch_following_redirects, which puts every address it visits through
 * check_update_url.
 */
#include "libs/ulvo-platform/update.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/update/records.h"

namespace ulvo_platform::update {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

namespace {

struct UrlParts {
  std::string scheme;  // lower-cased; empty when the text has none
  std::string authority;
  bool has_authority = false;
};

// The cast matters: std::isalnum is undefined for negative values, which a plain char above 0x7f
// can have.
bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Characters a URI may hold as they stand (percent escapes included).
bool is_uri_char(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  // strchr also finds the zero that ends its string, so a zero byte in the text has to be excluded
  // by hand.
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

// The split that the URL rules need; the reason of a failure becomes the cause of the error.
Result<UrlParts> split_url(std::string_view text) {
  auto refuse = [](std::string reason) { return Error(ErrorKind::InvalidInput, std::move(reason)); };
  if (text.empty()) return refuse("empty string");
  if (!std::all_of(text.begin(), text.end(), is_uri_char)) return refuse("invalid uri character");
  UrlParts parts;
  std::string_view rest = text;
  if (auto marker = text.find("://"); marker != std::string_view::npos) {
    std::string_view scheme = text.substr(0, marker);
    // The test for empty must come first, as scheme[0] is read right after it.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])) ||
        !std::all_of(scheme.begin(), scheme.end(), is_scheme_char))
      return refuse("invalid scheme");
    for (char c : scheme) parts.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    rest = text.substr(marker + 3);
    parts.has_authority = true;
    parts.authority = std::string(rest.substr(0, rest.find_first_of("/?#")));
  } else if (text.front() == '/' || text.front() == '*') {
    // A bare path: no authority at all.
  } else if (text.find_first_of("/?#") == std::string_view::npos) {
    // "host:port" alone names an authority without a scheme.
    parts.has_authority = true;
    parts.authority = std::string(text);
  } else {
    // Reached by text such as "next/step", which has a path but neither a scheme nor a leading
    // slash.
    return refuse("invalid format");
  }
  return parts;
}

// The host of an authority without its port; IPv6 hosts keep their brackets.
Result<std::string> authority_host(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  // Brackets are handled first because an IPv6 address is full of colons. "[::1]:9000" splits into
  // host "[::1]" and port "9000", where a search for a colon alone could cut into the address.
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return Error(ErrorKind::InvalidInput, "invalid authority");
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Error(ErrorKind::InvalidInput, "invalid authority");
      port = after.substr(1);
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    // A second colon means an IPv6 address without brackets, where host and port can't be told
    // apart.
    if (host.find(':') != std::string_view::npos) return Error(ErrorKind::InvalidInput, "invalid authority");
  }
  // An absent port passes, because all_of is true for an empty range.
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) || port.size() > 5)
    return Error(ErrorKind::InvalidInput, "invalid port");
  return std::string(host);
}

// Only the loopback itself, written out: a name that merely resolves there does not count.
bool is_local_host(std::string_view host) {
  // Compared as written, since only the scheme is lower-cased: LOCALHOST over http is refused.
  if (host == "localhost") return true;
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  // inet_pton needs a string that ends in zero, which a view doesn't promise.
  std::string bare(host);
  in_addr v4{};
  if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // Exactly ::1 and nothing else, so an IPv4 loopback address mapped into IPv6 doesn't count.
  if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}

// Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7e.
// An empty text passes; as a redirect target it is then refused as a URL.
bool is_visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 0x20 && c <= 0x7e) || c == '\t'; });
}

http::Agent check_agent() { return http::Agent(http::AgentOptions{.total = kCheckTimeLimit}); }

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

Result<std::string> check_update_url(std::string_view url) {
  auto parts = split_url(url);
  if (!parts) return Error(ErrorKind::InvalidInput, fmt::format("{} is not a URL", url), parts.error());
  if (!parts->has_authority || parts->authority.empty())
    return Error(ErrorKind::InvalidInput, fmt::format("{} has no host", url));
  if (parts->authority.find('@') != std::string::npos)
    return Error(ErrorKind::InvalidInput, fmt::format("{} carries credentials", url));
  auto host = authority_host(parts->authority);
  if (!host) return Error(ErrorKind::InvalidInput, fmt::format("{} is not a URL", url), host.error());
  // Catches an authority that holds only a port, such as ":80", which isn't empty itself.
  if (host->empty()) return Error(ErrorKind::InvalidInput, fmt::format("{} has no host", url));
  // A text without a scheme has an empty one here and so ends as not https.
  bool allowed = parts->scheme == "https" || (parts->scheme == "http" && is_local_host(*host));
  if (!allowed) return Error(ErrorKind::InvalidInput, fmt::format("{} is not https", url));
  return std::move(*host);
}

Result<http::Response> fetch_following_redirects(const http::Agent& agent, std::string_view url) {
  constexpr int kMaxRedirects = 5;
  std::string current(url);
  // hop counts the redirects already followed; the loop ends only through a return.
  for (int hop = 0;; ++hop) {
    // Repeated on each round, so a redirect can't lead from an accepted URL to one that would have
    // been refused at the start.
    if (auto host = check_update_url(current); !host) return host.error();
    auto response = agent.get(current);
    if (!response) return Error(ErrorKind::Other, fmt::format("cannot fetch {}", current), response.error());
    int status = response->status();
    // Everything outside 3xx goes back to the caller as it is. Inside the range, even 304 is taken
    // for a redirect.
    if (status < 300 || status > 399) return std::move(*response);
    auto location = response->header("Location");
    if (!location || !is_visible_ascii(*location))
      return Error(ErrorKind::InvalidData, fmt::format("{} redirects without a location", current));
    if (location->starts_with("/")) {
      auto parts = split_url(current);
      std::string scheme = parts && !parts->scheme.empty() ? parts->scheme : "https";
      std::string authority = parts ? parts->authority : "";
      current = fmt::format("{}://{}{}", scheme, authority, *location);
    } else {
      current = *location;
    }
    // At hop 5 this is the sixth redirect. Six requests have been sent by then, and the new
    // address is not asked for.
    if (hop == kMaxRedirects) return Error(ErrorKind::Other, "too many redirects");
  }
}

Result<std::optional<UpdateOffer>> check_manifest(const semver::Version& current, std::string_view manifest_url) {
  auto host_result = check_update_url(manifest_url);
  // Returned before the first log record, so a refused URL leaves no trace in the log. Later
  // failures go through failed.
  if (!host_result) return host_result.error();
  const std::string host = std::move(*host_result);
  ulvo_base::log::info(kLogTarget, "update check: asking {}", host);

  // Logs the failure and hands the same error back, so every exit below can do both in one return.
  auto failed = [&](Error error) {
    ulvo_base::log::warn(kLogTarget, "update check: {} failed: {}", host, error.chain());
    return error;
  };
  auto response = fetch_following_redirects(check_agent(), manifest_url);
  if (!response) return failed(response.error());
  auto body = response->read_to_string(kDocumentLimit);
  if (!body) return failed(Error(ErrorKind::Other, "cannot read the update manifest", body.error()));
  auto manifest = records::parse_manifest(*body);
  if (!manifest) return failed(Error(ErrorKind::InvalidData, "the update manifest is not valid", manifest.error()));
  auto asset = manifest->assets.find(std::string(kPlatformKey));
  // Comes before the version comparison, so a manifest without a build for this platform is an
  // error even when it is no newer.
  if (asset == manifest->assets.end())
    return failed(Error(ErrorKind::NotFound, fmt::format("release {} has no build for {}",
                                                         manifest->version.to_string(), kPlatformKey)));
  if (auto asset_host = check_update_url(asset->second.url); !asset_host) return failed(asset_host.error());
  // An equal version is no offer. The empty optional is a successful answer, which lets callers
  // tell "nothing newer" from a check that failed.
  if (manifest->version <= current) {
    ulvo_base::log::info(kLogTarget, "update check: {} has nothing newer than {}", host, current.to_string());
    return std::optional<UpdateOffer>();
  }
  ulvo_base::log::info(kLogTarget, "update check: {} offers {}", host, manifest->version.to_string());
  // The hash is lower-cased so that the offer holds one form, however the manifest writes its hex
  // digits.
  return std::optional<UpdateOffer>(
      UpdateOffer{manifest->version, asset->second.url, lower_ascii(asset->second.sha256)});
}

// Doesn't check the address itself, since the fetch does so before its first request. Unlike
// check_manifest it logs nothing and leaves reporting to the caller.
Result<std::string> find_release_manifest(std::string_view latest_url, std::string_view asset_name) {
  auto response = fetch_following_redirects(check_agent(), latest_url);
  if (!response) return response.error();
  auto body = response->read_to_string(kDocumentLimit);
  if (!body) return Error(ErrorKind::Other, "cannot read the latest release", body.error());
  auto latest = records::parse_latest(*body);
  if (!latest) return Error(ErrorKind::InvalidData, "the latest release is not valid", latest.error());
  // Names must match in case too, and the first match wins.
  for (const auto& asset : latest->assets) {
    if (asset.name == asset_name) return asset.browser_download_url;
  }
  return Error(ErrorKind::NotFound, fmt::format("release {} has no {}", latest->tag_name, asset_name));
}

}  // namespace ulvo_platform::update
