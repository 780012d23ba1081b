#pragma once
// The two JSON documents of an update: the manifest and a forge's latest-release record, read
// strictly (every listed key required, a key given twice refused, unknown keys skipped) and
// also in their array form, holding the values in the order of the fields.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/semver.h"

namespace ulvo_platform::update::records {

struct Asset {
  std::string url;
  std::string sha256;
};

struct Manifest {
  semver::Version version;
  std::map<std::string, Asset> assets;  // by platform key
};

struct ReleaseAsset {
  std::string name;
  std::string browser_download_url;
};

struct Latest {
  std::string tag_name;
  std::vector<ReleaseAsset> assets;
};

// Errors are of kind InvalidData, worded "missing field `sha256`", "duplicate field `url`",
// "invalid length 1, expected struct Manifest with 2 elements" and the like.
ulvo_base::Result<Manifest> parse_manifest(std::string_view json);
ulvo_base::Result<Latest> parse_latest(std::string_view json);

}  // namespace ulvo_platform::update::records
