/*
 * Checks the table of bundled files, the lookups and sources built on it, and the fonts inside it.
 * Several tests compare data pointers instead of contents, which proves that the bundled bytes are
 * handed out without a copy. A stub source stands in for an app's own files, to exercise failures
 * and the layering of one source over another. A small font reader confirms that the bundled fonts
 * carry the family names expected of them.
 */
#include "components/src/assets.h"

#include <openssl/evp.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace ulvo_components::assets {
namespace {

using ulvo_gui::AssetBytes;

std::string text_of(AssetBytes bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(AssetTable, HoldsTheLibrarysFilesSortedByPathBytes) {
  auto table = asset_table();
  // The total is the sum of the groups checked below: 10 + 308 + 1. Adding or removing a bundled
  // file means changing both, and the other 319s in these tests.
  ASSERT_EQ(table.size(), 319u);
  auto paths = asset_paths();
  ASSERT_EQ(paths.size(), 319u);
  std::map<std::string, int> groups;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].path, paths[i]);
    if (i > 0) {
      // Strictly less, so a path that appears twice fails as well as one out of order.
      EXPECT_LT(std::string(paths[i - 1]), std::string(paths[i]));
    }
    ++groups[std::string(paths[i].substr(0, paths[i].find('/')))];
  }
  EXPECT_EQ(groups, (std::map<std::string, int>{{"fonts", 10}, {"icons", 308}, {"maps", 1}}));
  EXPECT_EQ(paths.front(), "fonts/Inter-Italic.ttf");
  // '-' sorts before '.': the numbered heading comes first.
  auto at = [&](std::string_view p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
  EXPECT_LT(at("icons/heading-3.svg"), at("icons/heading.svg"));
  // `at` gives the list's size for a path that is absent. The line above would pass even without
  // heading.svg, so this one proves that it is there.
  EXPECT_LT(at("icons/heading.svg"), paths.size());
}

TEST(AssetTable, ContentsMatchTheFilesAndTheirDigests) {
  const AssetEntry* x = asset_get("icons/x.svg");
  ASSERT_NE(x, nullptr);
  // Read from the source tree at run time, so an edited icon fails here until the table is built
  // again.
  std::string on_disk = ulvo_test::read_file(std::string(ULVO_SOURCE_DIR) + "/components/assets/icons/x.svg");
  EXPECT_EQ(text_of(x->contents), on_disk);
  for (const AssetEntry& entry : asset_table()) {
    unsigned char digest[32];
    unsigned int length = 0;
    // Hashes the bundled bytes afresh with SHA-256, so a stored digest that no longer fits its
    // contents is noticed.
    EVP_Digest(entry.contents.data(), entry.contents.size(), digest, &length, EVP_sha256(), nullptr);
    // Stops before the comparison if no digest was written, as `digest` would then be
    // uninitialised.
    ASSERT_EQ(length, 32u);
    EXPECT_TRUE(std::equal(entry.digest.begin(), entry.digest.end(), digest)) << entry.path;
    EXPECT_FALSE(entry.contents.empty()) << entry.path;
  }
  const AssetEntry* map = asset_get("maps/countries.geojson");
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(text_of(map->contents).starts_with("{\"type\":\"FeatureCollection\""));
}

TEST(AssetGet, ExactPathsWithBackslashesAsSlashes) {
  EXPECT_EQ(asset_get("icons\\x.svg"), asset_get("icons/x.svg"));
  // Rules out that the two lookups above were equal only because both gave null.
  EXPECT_NE(asset_get("icons/x.svg"), nullptr);
  // A path must match in full: no extension is added, a folder is not an entry, and a trailing
  // slash is not dropped.
  EXPECT_EQ(asset_get("icons/x"), nullptr);
  EXPECT_EQ(asset_get("icons/"), nullptr);
  EXPECT_EQ(asset_get("icons/x.svg/"), nullptr);
  EXPECT_EQ(asset_get(""), nullptr);
  EXPECT_EQ(asset_get("zzz"), nullptr);
}

TEST(Assets, LoadsAndListsByPlainPrefix) {
  Assets source;
  auto loaded = source.load("fonts/Inter-Regular.ttf");
  // There are two layers to unwrap: the result tells whether loading failed, the optional inside
  // it whether the path exists.
  ASSERT_TRUE(loaded.ok());
  ASSERT_TRUE(loaded.value().has_value());
  EXPECT_EQ(loaded.value()->data(), asset_get("fonts/Inter-Regular.ttf")->contents.data());  // borrowed
  // An unknown path is a success with an empty optional, not an error, which lets a caller tell
  // "not there" from "could not be read".
  auto none = source.load("fonts/Nope.ttf");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());

  // The prefix is compared as plain text and may end in the middle of a folder's name: "fonts/ibm"
  // reaches into "fonts/ibm-plex-sans/".
  EXPECT_EQ(source.list("fonts/ibm").value(),
            (std::vector<std::string>{"fonts/ibm-plex-sans/IBMPlexSans-LICENSE.txt",
                                      "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf"}));
  auto a = source.list("icons/a").value();
  EXPECT_EQ(a.front(), "icons/a-arrow-down.svg");
  EXPECT_NE(std::find(a.begin(), a.end(), "icons/accessibility.svg"), a.end());
  EXPECT_EQ(source.list("").value().size(), 319u);
  EXPECT_TRUE(source.list("Icons/").value().empty());
}

// A source that knows nothing, or fails for one path.
class StubSource : public ulvo_gui::AssetSource {
 public:
  std::string failing;
  std::map<std::string, std::string> files;
  ulvo_base::Result<std::optional<AssetBytes>> load(std::string_view path) const override {
    // Tested before `files`, so the failing path fails even if it is also in the map.
    if (path == failing) return ulvo_base::Error(ulvo_base::ErrorKind::PermissionDenied, "the disk said no");
    auto found = files.find(std::string(path));
    if (found == files.end()) return std::optional<AssetBytes>();
    auto* data = reinterpret_cast<const std::uint8_t*>(found->second.data());
    // The bytes point into the string held by the map, so they are valid only while that entry
    // exists unchanged.
    return std::optional<AssetBytes>(AssetBytes(data, found->second.size()));
  }
  ulvo_base::Result<std::vector<std::string>> list(std::string_view prefix) const override {
    std::vector<std::string> out;
    for (const auto& [path, _] : files)
      if (path.starts_with(prefix)) out.push_back(path);
    return out;
  }
};

TEST(CheckAsset, NamesThePathAndWhyItFailed) {
  StubSource empty;
  empty.failing = "icons/x.svg";
  EXPECT_EQ(check_asset(empty, "icons/bell.svg"), "icons/bell.svg: not found");
  // A load that fails reports the error's own text, whereas an empty optional is reported as "not
  // found".
  EXPECT_EQ(check_asset(empty, "icons/x.svg"), "icons/x.svg: the disk said no");
  Assets library;
  EXPECT_EQ(check_asset(library, "icons/bell.svg"), std::nullopt);
  EXPECT_TRUE(missing_assets(asset_paths(), library).empty());
  auto missing = missing_assets(asset_paths(), empty);
  // One message for each path in the order given; the path that fails and those not found count
  // alike.
  ASSERT_EQ(missing.size(), 319u);
  EXPECT_EQ(missing.front(), "fonts/Inter-Italic.ttf: not found");
}

TEST(AssetsBefore, AsksTheAppsOwnSourceFirst) {
  auto own = std::make_shared<StubSource>();
  own->files["icons/x.svg"] = "<svg>mine</svg>";
  own->files["app/logo.svg"] = "<svg>logo</svg>";
  auto layered = Assets::before(own);
  // Both sources have this path, and the app's own bytes win.
  EXPECT_EQ(text_of(*layered->load("icons/x.svg").value()), "<svg>mine</svg>");
  EXPECT_EQ(text_of(*layered->load("app/logo.svg").value()), "<svg>logo</svg>");
  // The app's source lacks this one, so the request falls through to the library, again without
  // copying.
  EXPECT_EQ(layered->load("icons/bell.svg").value()->data(), asset_get("icons/bell.svg")->contents.data());
  EXPECT_TRUE(missing_assets(asset_paths(), *layered).empty());
  auto icons = layered->list("icons/x").value();
  // The path is in both sources, yet the merged list must hold it once.
  EXPECT_EQ(std::count(icons.begin(), icons.end(), "icons/x.svg"), 1);
}

// The family names a font's "name" table gives (name ids 1 and 16, Windows platform), so that a
// test can see which family the theme's "Inter" and "JetBrains Mono" will resolve to.
std::vector<std::string> font_families(AssetBytes font) {
  // Font files store numbers with the high byte first: the bytes 1 and 2 read as 1 × 256 + 2 =
  // 258. The offsets found this way are used as they are, so the font has to be well formed.
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(font[at] << 8 | font[at + 1]); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::vector<std::string> families;
  std::size_t tables = u16(4);
  for (std::size_t i = 0; i < tables; ++i) {
    // The table directory follows a 12-byte header, with 16 bytes per record: tag, checksum,
    // offset, length. Record 2 therefore starts at 12 + 32 = 44, and its table's offset is at 44 +
    // 8.
    std::size_t record = 12 + 16 * i;
    if (std::string(font.begin() + record, font.begin() + record + 4) != "name") continue;
    std::size_t table = u32(record + 8);
    std::size_t count = u16(table + 2);
    // The offset of the text storage counts from the start of the "name" table, not from the start
    // of the file.
    std::size_t strings = table + u16(table + 4);
    for (std::size_t n = 0; n < count; ++n) {
      // Name records of 12 bytes follow the table's 6-byte header.
      std::size_t entry = table + 6 + 12 * n;
      std::size_t id = u16(entry + 6);
      // Both ids are gathered because fonts of weights such as Medium often put the weight into id
      // 1 and leave the plain family to id 16.
      if (u16(entry) != 3 || (id != 1 && id != 16)) continue;
      std::string name;  // UTF-16BE; the family names are ASCII
      // The length is in bytes and each character takes two, of which the second is kept: 10 bytes
      // give the five letters of "Inter".
      for (std::size_t at = strings + u16(entry + 10), end = at + u16(entry + 8); at < end; at += 2)
        name += static_cast<char>(font[at + 1]);
      families.push_back(name);
    }
  }
  return families;
}

TEST(AssetTable, TheFontsAreTheFamiliesTheThemeNames) {
  struct Case {
    std::string_view path;
    std::string family;
  };
  Case cases[] = {
      {"fonts/Inter-Italic.ttf", "Inter"},
      {"fonts/Inter-Medium.ttf", "Inter"},
      {"fonts/Inter-Regular.ttf", "Inter"},
      {"fonts/Inter-SemiBold.ttf", "Inter"},
      {"fonts/JetBrainsMono-Medium.ttf", "JetBrains Mono"},
      {"fonts/JetBrainsMono-Regular.ttf", "JetBrains Mono"},
      {"fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf", "IBM Plex Sans"},
  };
  for (const auto& c : cases) {
    const AssetEntry* entry = asset_get(c.path);
    ASSERT_NE(entry, nullptr) << c.path;
    auto families = font_families(entry->contents);
    // One match among the collected names is enough, as a font may list a family several times or
    // under both ids.
    EXPECT_NE(std::find(families.begin(), families.end(), c.family), families.end()) << c.path;
  }
}

TEST(CollectFontData, TheSevenFontsInListOrder) {
  auto fonts = collect_font_data(asset_paths());
  ASSERT_TRUE(fonts.ok());
  // The "fonts" group holds 10 files, a licence text among them, so the list is filtered down to
  // the 7 fonts.
  ASSERT_EQ(fonts->size(), 7u);
  EXPECT_EQ((*fonts)[0].data(), asset_get("fonts/Inter-Italic.ttf")->contents.data());
  EXPECT_EQ((*fonts)[6].data(), asset_get("fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf")->contents.data());
  // One missing font fails the whole call: the error names it, and the font before it in the list
  // is not returned on its own.
  std::vector<std::string_view> paths{"fonts/Inter-Regular.ttf", "fonts/Gone.ttf", "maps/countries.geojson"};
  auto gone = collect_font_data(paths);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().text(), "font fonts/Gone.ttf vanished from the bundle");
}

}  // namespace
}  // namespace ulvo_components::assets
