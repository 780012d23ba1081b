/*
 * Checks that version text is split into its parts and written back unchanged, that malformed text
 * is refused, and that versions have a total order in which build metadata counts too.
 */
#include "libs/ulvo-platform/semver.h"

#include <gtest/gtest.h>

namespace ulvo_platform::semver {
namespace {

// Text that does not parse fails the running test but still yields an empty Version, so the
// remaining comparisons go on.
Version v(const char* text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().chain());
  return parsed.ok() ? *parsed : Version{};
}

TEST(Semver, ParsesTheParts) {
  Version version = v("1.22.333-rc.1.x-y+build.007");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 22u);
  EXPECT_EQ(version.patch, 333u);
  EXPECT_EQ(version.pre, (std::vector<std::string>{"rc", "1", "x-y"}));
  // Build parts stay text, so 007 keeps its zeros.
  EXPECT_EQ(version.build, (std::vector<std::string>{"build", "007"}));
  EXPECT_EQ(version.to_string(), "1.22.333-rc.1.x-y+build.007");
}

TEST(Semver, RefusesWhatIsNoVersion) {
  // Leading zeros are refused in the numbers and in numeric pre-release parts. The last entry has
  // twenty nines, more than 64 bits can hold.
  for (const char* text : {"", "v1.2.3", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                           "1.2.3+", "1.2.3+a_b", " 1.2.3", "1.2.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text).ok()) << text;
  }
}

TEST(Semver, OrdersAsTheRulesSay) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Numeric parts compare as numbers (beta.2 before beta.11) and come before words, and a longer
  // list wins over its own prefix. Unlike in Semantic Versioning, build metadata decides between
  // otherwise equal versions: none, 1, 01, 2, a, a.1.
  for (const Case& c : std::vector<Case>{
           {"0.1.8", "0.1.9"},
           {"0.1.9", "0.2.0"},
           {"0.9.9", "1.0.0"},
           {"0.1.10", "0.1.11"},
           {"0.2.0-rc.1", "0.2.0"},
           {"0.1.8-rc.1", "0.1.8"},
           {"1.0.0-alpha", "1.0.0-alpha.1"},
           {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
           {"1.0.0-alpha.beta", "1.0.0-beta"},
           {"1.0.0-beta.2", "1.0.0-beta.11"},
           {"1.0.0-beta.11", "1.0.0-rc.1"},
           {"0.1.8", "0.1.8+2"},
           {"0.1.8+1", "0.1.8+01"},
           {"0.1.8+01", "0.1.8+2"},
           {"0.1.8+2", "0.1.8+a"},
           {"0.1.8+a", "0.1.8+a.1"},
       }) {
    EXPECT_LT(v(c.lower), v(c.higher)) << c.lower << " < " << c.higher;
    EXPECT_GT(v(c.higher), v(c.lower)) << c.higher << " > " << c.lower;
  }
  EXPECT_EQ(v("0.1.8"), v("0.1.8"));
  EXPECT_EQ(v("0.1.8-rc.1+b"), v("0.1.8-rc.1+b"));
}

}  // namespace
}  // namespace ulvo_platform::semver
