#pragma once
// The library's own files, embedded into the program: 307 line icons with their licence, seven
// fonts with three licence texts, and the countries map. The build generates the table from
// components/assets/, sorted by the bytes of the paths; `Assets` serves it to the framework as an
// asset source, and `check_asset` proves that the app's own source holds each file.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/asset_source.h"

namespace ulvo_components::assets {

struct AssetEntry {
  std::string_view path;  // below the asset root, with forward slashes
  ulvo_gui::AssetBytes contents;
  std::array<std::uint8_t, 32> digest;  // SHA-256 of the contents
  // Seconds since the Unix epoch, as the files had them when the table was made.
  std::optional<std::uint64_t> modified;
  std::optional<std::uint64_t> created;
};

// The whole table, sorted by the bytes of the paths.
std::span<const AssetEntry> asset_table();
// The same paths in the same order.
std::span<const std::string_view> asset_paths();

// The entry of `path` (a backslash counts as a slash), or nothing.
const AssetEntry* asset_get(std::string_view path);

// The library's asset source: the embedded table, borrowed, never copied.
class Assets : public ulvo_gui::AssetSource {
 public:
  ulvo_base::Result<std::optional<ulvo_gui::AssetBytes>> load(std::string_view path) const override;
  // Every path of the table that begins with `prefix` (a plain text test), in table order.
  ulvo_base::Result<std::vector<std::string>> list(std::string_view prefix) const override;

  // A source that asks `own` first and then the library's table, for an app with files of its own.
  static std::shared_ptr<ulvo_gui::AssetSource> before(std::shared_ptr<const ulvo_gui::AssetSource> own);
};

// Nothing when `source` loads `path`; else "{path}: not found" or "{path}: {error}".
std::optional<std::string> check_asset(const ulvo_gui::AssetSource& source, std::string_view path);
// The failure texts of every path `source` does not load, in the order of `paths`.
std::vector<std::string> missing_assets(std::span<const std::string_view> paths,
                                        const ulvo_gui::AssetSource& source);

// The contents of every ".ttf" path of `paths`, looked up in the embedded table, in list order.
ulvo_base::Result<std::vector<ulvo_gui::AssetBytes>> collect_font_data(
    std::span<const std::string_view> paths);

namespace detail {
// Filled by the build's generated table.
extern const AssetEntry kAssetTable[];
extern const std::size_t kAssetCount;
extern const std::string_view kAssetPaths[];
}  // namespace detail

}  // namespace ulvo_components::assets
