/*
 * Answers lookups in the embedded asset table and wraps the table as an asset source. A path is
 * found by binary search in asset_get, which Assets::load turns into a result with an optional
 * inside. Layered puts another source in front of that one. The checking functions work through
 * any source's load, while collect_font_data goes straight to the table and so sees no file of the
 * app's own.
 */
#include "components/src/assets.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace ulvo_components::assets {

namespace {

// Plain byte order, shorter first on a common prefix: the order the build sorted the table in.
bool path_less(std::string_view a, std::string_view b) {
  // A zero here means equal up to the shorter length, so "a/b" comes before "a/b.svg" by size
  // alone.
  int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? order < 0 : a.size() < b.size();
}

class Layered : public ulvo_gui::AssetSource {
 public:
  explicit Layered(std::shared_ptr<const ulvo_gui::AssetSource> own) : own_(std::move(own)) {}

  ulvo_base::Result<std::optional<ulvo_gui::AssetBytes>> load(std::string_view path) const override {
    auto found = own_->load(path);
    // An error of the app's source is returned as it is, not hidden by the library's copy; the
    // table is asked only after a successful "not there".
    if (!found.ok() || found.value()) return found;
    return library_.load(path);
  }

  ulvo_base::Result<std::vector<std::string>> list(std::string_view prefix) const override {
    auto paths = own_->list(prefix);
    if (!paths.ok()) return paths;
    auto library = library_.list(prefix);
    // A path both sources hold is listed once, at its place in the app's list: {b, a} and {a, c}
    // give {b, a, c}, so the result need not be sorted.
    for (auto& path : library.value())
      if (std::find(paths->begin(), paths->end(), path) == paths->end()) paths->push_back(std::move(path));
    return paths;
  }

 private:
  std::shared_ptr<const ulvo_gui::AssetSource> own_;
  Assets library_;
};

}  // namespace

std::span<const AssetEntry> asset_table() { return {detail::kAssetTable, detail::kAssetCount}; }

std::span<const std::string_view> asset_paths() { return {detail::kAssetPaths, detail::kAssetCount}; }

const AssetEntry* asset_get(std::string_view path) {
  std::string wanted(path);
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  auto table = asset_table();
  // The search must use the order the table is sorted in, or entries that exist would be missed.
  auto at = std::lower_bound(table.begin(), table.end(), wanted,
                             [](const AssetEntry& entry, std::string_view p) { return path_less(entry.path, p); });
  // The search stops at the first entry not less than the path, which may be a neighbour, hence
  // the equality test.
  if (at == table.end() || at->path != wanted) return nullptr;
  return &*at;
}

ulvo_base::Result<std::optional<ulvo_gui::AssetBytes>> Assets::load(std::string_view path) const {
  const AssetEntry* entry = asset_get(path);
  // A miss is a success holding nothing, which is what lets Layered and check_asset tell it from a
  // failure.
  if (!entry) return std::optional<ulvo_gui::AssetBytes>();
  return std::optional<ulvo_gui::AssetBytes>(entry->contents);
}

ulvo_base::Result<std::vector<std::string>> Assets::list(std::string_view prefix) const {
  std::vector<std::string> paths;
  for (std::string_view path : asset_paths())
    if (path.starts_with(prefix)) paths.emplace_back(path);
  return paths;
}

// `own` must not be null: Layered calls through it without a test.
std::shared_ptr<ulvo_gui::AssetSource> Assets::before(std::shared_ptr<const ulvo_gui::AssetSource> own) {
  return std::make_shared<Layered>(std::move(own));
}

std::optional<std::string> check_asset(const ulvo_gui::AssetSource& source, std::string_view path) {
  auto loaded = source.load(path);
  if (!loaded.ok()) return fmt::format("{}: {}", path, loaded.error().chain());
  if (!loaded.value()) return fmt::format("{}: not found", path);
  return std::nullopt;
}

std::vector<std::string> missing_assets(std::span<const std::string_view> paths,
                                        const ulvo_gui::AssetSource& source) {
  std::vector<std::string> failures;
  for (std::string_view path : paths)
    if (auto failure = check_asset(source, path)) failures.push_back(std::move(*failure));
  return failures;
}

ulvo_base::Result<std::vector<ulvo_gui::AssetBytes>> collect_font_data(
    std::span<const std::string_view> paths) {
  std::vector<ulvo_gui::AssetBytes> fonts;
  for (std::string_view path : paths) {
    if (!path.ends_with(".ttf")) continue;
    const AssetEntry* entry = asset_get(path);
    // One missing font fails the whole call, and the fonts gathered before it are dropped.
    if (!entry)
      return ulvo_base::Error(ulvo_base::ErrorKind::NotFound,
                              fmt::format("font {} vanished from the bundle", path));
    fonts.push_back(entry->contents);
  }
  return fonts;
}

}  // namespace ulvo_components::assets
