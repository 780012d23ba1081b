#pragma once
// Shared by the window tests: where renders are saved, a font read from bytes, an in-memory asset
// source, and a view made of a function.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_gui::testing {

// Where a window test saves a render to be looked at: `name`.png in the build folder's renders.
inline std::string render_path(const std::string& name) {
  std::filesystem::path folder = ULVO_TEST_RENDERS;
  std::filesystem::create_directories(folder);
  return (folder / (name + ".png")).string();
}

inline std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// DejaVu Sans as bytes (from fonts-dejavu-core), so that no test depends on a family name that
// the system may or may not resolve.
inline std::vector<std::uint8_t> test_font_bytes() { return read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

class MemoryAssets final : public AssetSource {
 public:
  void add(std::string path, std::string content) { files_[std::move(path)].assign(content.begin(), content.end()); }
  ulvo_base::Result<std::optional<AssetBytes>> load(std::string_view path) const override {
    auto found = files_.find(std::string(path));
    if (found == files_.end()) return std::optional<AssetBytes>();
    return std::optional<AssetBytes>(AssetBytes(found->second));
  }
  ulvo_base::Result<std::vector<std::string>> list(std::string_view prefix) const override {
    std::vector<std::string> out;
    for (auto& [path, bytes] : files_)
      if (path.starts_with(prefix)) out.push_back(path);
    return out;
  }

 private:
  std::map<std::string, std::vector<std::uint8_t>> files_;
};

// A view whose render is a function of the window and app; `version` is bumped to redraw.
struct FnView {
  std::function<AnyElement(Window&, App&)> build;
  int version = 0;
  AnyElement render(Window& window, Context<FnView>& cx) { return build(window, cx.app()); }
};

inline Window& open_fn(WindowHarness& harness, std::function<AnyElement(Window&, App&)> build, Size size = {400, 300},
                       Entity<FnView>* out = nullptr) {
  return harness.open(
      [&, build = std::move(build)](Window&, App& app) {
        auto entity = app.new_entity<FnView>(FnView{build});
        if (out) *out = entity;
        return AnyView(entity);
      },
      size);
}

}  // namespace ulvo_gui::testing
