#pragma once
// Asking whether a newer release exists: the rules every update URL must pass, a fetch that
// follows redirects by hand so that each hop passes them, and the manifest's version weighed
// against the running one. Log records carry the target `ulvo_platform::update` and name hosts,
// never whole URLs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/semver.h"
#include "libs/ulvo-platform/update/http.h"

namespace ulvo_platform::update {

inline constexpr std::string_view kLogTarget = "ulvo_platform::update";
// "{os}-{arch}" of this build.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";
// Both documents are read whole up to this size.
inline constexpr std::uint64_t kDocumentLimit = 1024 * 1024;
inline constexpr http::Millis kCheckTimeLimit{30'000};

struct UpdateOffer {
  semver::Version version;
  std::string url;     // the platform asset's "url", unchanged
  std::string sha256;  // lower-cased
};

// The URL's host (IPv6 hosts keep their brackets), or why it may not be used: not a URL, no
// host, credentials in it, or not https (plain http only to localhost, 127.0.0.0/8 and [::1]).
ulvo_base::Result<std::string> check_update_url(std::string_view url);

// GETs the URL, following at most five redirects by hand; every URL asked for passes
// `check_update_url`. Answers the first response outside 300-399.
ulvo_base::Result<http::Response> fetch_following_redirects(const http::Agent& agent, std::string_view url);

// Nothing when the manifest offers nothing newer than `current`.
ulvo_base::Result<std::optional<UpdateOffer>> check_manifest(const semver::Version& current,
                                                              std::string_view manifest_url);

// The "browser_download_url" of the asset named `asset_name` in the latest-release record.
ulvo_base::Result<std::string> find_release_manifest(std::string_view latest_url, std::string_view asset_name);

}  // namespace ulvo_platform::update
