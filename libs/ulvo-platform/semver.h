#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build identifiers) and their
// order: pre-releases rank below the release, and build metadata breaks the last tie.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers after "-"
  std::vector<std::string> build;  // dot-separated identifiers after "+"

  // "1.2.3-rc.1+build.5".
  std::string to_string() const;
};

// Strict: no leading "v", no leading zeros in the numbers or in numeric pre-release identifiers,
// identifiers non-empty and made of ASCII letters, digits and "-".
ulvo_base::Result<Version> parse_version(std::string_view text);

// The total order: numbers, then pre-release (none above any), then build (none below any).
std::strong_ordering compare(const Version& a, const Version& b);

inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b); }

}  // namespace ulvo_platform::semver
