#pragma once
// Images: decoded from bytes, a file or a path of the app's asset source on the background
// executor, cached per source for the app, and drawn by the `img` element, which shows a loading
// element until the image is decoded and a fallback element when it cannot be. There is no URL
// source: nothing that draws an image starts network work.
//
//   img(ImageSource::from_asset("images/welcome.png")).size_full().fallback([] { return … ; })

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_gui {

// A decoded image (its pixels stay below the line).
class ImageData {
 public:
  virtual ~ImageData() = default;
  virtual Size size() const = 0;  // in pixels
};

struct ImageSource {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // or
  std::filesystem::path file;                              // or
  std::string asset;  // a path of the app's asset source

  static ImageSource from_bytes(std::vector<std::uint8_t> bytes) {
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), {}, {}};
  }
  static ImageSource from_file(std::filesystem::path path) { return {nullptr, std::move(path), {}}; }
  // Fails to load (the fallback shows) when the asset source lacks the path or cannot give it.
  static ImageSource from_asset(std::string path) { return {nullptr, {}, std::move(path)}; }
};

enum class ImageStatus { Loading, Loaded, Failed };

class Img : public Element, public Styled<Img> {
 public:
  explicit Img(ImageSource source) : source_(std::move(source)) {}
  Style& style() { return style_; }

  Img id(ElementId id) && {
    id_ = id;
    return std::move(*this);
  }
  // What to show while decoding and when decoding failed (nothing when not given).
  Img loading(std::function<AnyElement()> make) && {
    loading_ = std::move(make);
    return std::move(*this);
  }
  Img fallback(std::function<AnyElement()> make) && {
    fallback_ = std::move(make);
    return std::move(*this);
  }
  // Draws the image at its own aspect ratio, centred in the element and never larger than its
  // pixels, instead of stretched over it: at the scale that fits a frame into the element, at
  // most 1. The frame is the image's own size or, with `shared` (the pictures it is compared with
  // over each other), the larger width and height of all of them once decoded, so that they
  // share one scale.
  Img contain(std::vector<ImageSource> shared = {}) && {
    contain_ = true;
    shared_ = std::move(shared);
    return std::move(*this);
  }

  std::optional<ElementId> id() const override { return id_; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  ImageSource source_;
  Style style_;
  std::optional<ElementId> id_;
  std::function<AnyElement()> loading_, fallback_;
  AnyElement placeholder_;
  std::shared_ptr<const ImageData> image_;
  std::vector<ImageSource> shared_;
  Size frame_;
  bool contain_ = false;
};

// Where an image of `image` pixels is drawn in `bounds` when it is contained in `frame`: centred,
// at the scale that fits the frame into the bounds, at most 1.
Bounds contained_bounds(Bounds bounds, Size image, Size frame);

inline Img img(ImageSource source) { return Img(std::move(source)); }

// The state of a source in the app's image cache; starts decoding it on first ask, and
// refreshes `window` when decoding ends.
ImageStatus image_status(App& app, Window& window, const ImageSource& source,
                         std::shared_ptr<const ImageData>* image);

}  // namespace ulvo_gui
