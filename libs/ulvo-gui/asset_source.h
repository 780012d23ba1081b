#pragma once
// Where the app's files come from (icons, fonts and other bundled files): a source that loads one
// path and lists the paths under a prefix. The app is given one before it starts; elements that
// draw an icon or an image ask it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_gui {

using AssetBytes = std::span<const std::uint8_t>;

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The file's bytes; nothing when the source has no such file; an error when it has the file
  // but cannot give it. The bytes stay valid as long as the source lives.
  virtual ulvo_base::Result<std::optional<AssetBytes>> load(std::string_view path) const = 0;
  // Every path that begins with `prefix`, in the source's order.
  virtual ulvo_base::Result<std::vector<std::string>> list(std::string_view prefix) const = 0;
};

}  // namespace ulvo_gui
