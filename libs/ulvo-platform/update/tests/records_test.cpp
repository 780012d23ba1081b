/*
 * Feeds JSON literals to the two parse functions and checks the values read or the error given.
 * Most refusals are compared with the full text, so rewording a message in the parser breaks these
 * tests.
 */
#include "libs/ulvo-platform/update/records.h"

#include <gtest/gtest.h>

namespace ulvo_platform::update::records {
namespace {

constexpr const char* kSum = "ab12";

TEST(UpdateRecords, ReadsAManifestSkippingUnknownKeys) {
  // Unknown keys appear at both levels, one of them with nested content that must be skipped
  // whole, and the known keys are not in field order. The sum must come back in upper case, as
  // parsing does not change it.
  auto manifest = parse_manifest(R"({"notes": {"x": [1, 2]}, "assets": {"linux-x86_64": {"sha256": "AB12",
      "url": "https://h/p.tar.gz", "size": 5}}, "version": "0.2.0-rc.1"})");
  ASSERT_TRUE(manifest.ok()) << manifest.error().chain();
  EXPECT_EQ(manifest->version.to_string(), "0.2.0-rc.1");
  ASSERT_EQ(manifest->assets.count("linux-x86_64"), 1u);
  EXPECT_EQ(manifest->assets.at("linux-x86_64").url, "https://h/p.tar.gz");
  EXPECT_EQ(manifest->assets.at("linux-x86_64").sha256, "AB12");
}

TEST(UpdateRecords, AcceptsTheArrayForm) {
  // Only records have an array form: the assets of a manifest stay an object keyed by platform,
  // while the asset inside is given as url, then sha256.
  auto manifest = parse_manifest(R"(["1.0.0", {"linux-x86_64": ["https://h/p", "ab12"]}])");
  ASSERT_TRUE(manifest.ok()) << manifest.error().chain();
  EXPECT_EQ(manifest->assets.at("linux-x86_64").sha256, kSum);
  // Of the nested brackets, the outer pair is the list of assets and the inner pair is one asset
  // in array form.
  auto latest = parse_latest(R"(["v1", [["m.json", "https://h/m.json"]]])");
  ASSERT_TRUE(latest.ok()) << latest.error().chain();
  EXPECT_EQ(latest->assets.at(0).browser_download_url, "https://h/m.json");
}

TEST(UpdateRecords, RefusesBrokenRecordsWithTheReadersText) {
  struct Case {
    const char* json;
    const char* text;
  };
  // The cases differ in the step that refuses them. In {"assets": {}} the version's slot is still
  // empty after all members are read, which gives the missing field. An empty array for the assets
  // is refused as well, rather than taken for an empty map.
  for (const Case& c : std::vector<Case>{
           {R"({"version": "1.0.0", "version": "1.0.1", "assets": {}})", "duplicate field `version`"},
           {R"({"version": "1.0.0", "assets": {"k": {"url": "a", "url": "b", "sha256": "c"}}})",
            "duplicate field `url`"},
           {R"({"version": "1.0.0", "assets": {"k": {"url": "a"}}})", "missing field `sha256`"},
           {R"({"assets": {}})", "missing field `version`"},
           {R"(["1.0.0"])", "invalid length 1, expected struct Manifest with 2 elements"},
           {R"(["1.0.0", {}, 3])", "invalid length 3, expected struct Manifest with 2 elements"},
           {R"({"version": 5, "assets": {}})", "invalid type: integer `5`, expected a string"},
           {R"({"version": "1.0.0", "assets": []})", "invalid type: sequence, expected a map"},
           {R"("text")", "invalid type: string \"text\", expected struct Manifest"},
       }) {
    auto manifest = parse_manifest(c.json);
    ASSERT_FALSE(manifest.ok()) << c.json;
    EXPECT_EQ(manifest.error().text(), c.text) << c.json;
    EXPECT_EQ(manifest.error().kind(), ulvo_base::ErrorKind::InvalidData);
  }
}

TEST(UpdateRecords, RefusesAVersionThatIsNotSemantic) {
  auto manifest = parse_manifest(R"({"version": "v1.0", "assets": {}})");
  ASSERT_FALSE(manifest.ok());
  // The wording comes from the version parser, so only part of it is matched.
  EXPECT_NE(manifest.error().text().find("not a semantic version"), std::string::npos);
}

TEST(UpdateRecords, ReadsTheLatestReleaseAndItsChecks) {
  auto latest = parse_latest(R"({"id": 7, "tag_name": "v0.2.0", "assets": [
      {"name": "a.json", "browser_download_url": "https://h/a", "size": 1, "uploader": {"login": "x"}}]})");
  ASSERT_TRUE(latest.ok()) << latest.error().chain();
  // The tag keeps its leading "v", since it is not parsed as a version here.
  EXPECT_EQ(latest->tag_name, "v0.2.0");
  ASSERT_EQ(latest->assets.size(), 1u);
  EXPECT_EQ(latest->assets[0].name, "a.json");

  auto duplicate = parse_latest(R"({"tag_name": "a", "tag_name": "b", "assets": []})");
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().text(), "duplicate field `tag_name`");
  // Cut off in the middle of the array: the text is the JSON library's own, so only the failure is
  // checked.
  auto broken = parse_latest(R"({"tag_name": "a", "assets": [)");
  EXPECT_FALSE(broken.ok());
}

}  // namespace
}  // namespace ulvo_platform::update::records
