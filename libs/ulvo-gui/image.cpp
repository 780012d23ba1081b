/*
 * Decodes images away from the UI thread and draws them from a cache shared by the app. The first
 * request for a source creates its entry and starts decoding; later ones read the entry's state.
 * When decoding ends, windows are refreshed, and the next layout picks up the image or the
 * fallback. Layout chooses between picture and placeholder, and prepaint and paint follow that
 * choice.
 */
#include "libs/ulvo-gui/image.h"

#include <QFile>

#include <algorithm>
#include <map>

#include "libs/ulvo-gui/image_data.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

namespace {

struct ImageEntry {
  ImageStatus status = ImageStatus::Loading;
  std::shared_ptr<const ImageData> image;
  std::vector<std::weak_ptr<bool>> waiting;  // windows to refresh once decoded
  Task<> decoding;
};

struct ImageCache {
  std::shared_ptr<std::map<std::string, std::shared_ptr<ImageEntry>>> entries =
      std::make_shared<std::map<std::string, std::shared_ptr<ImageEntry>>>();
};

// Bytes are keyed by address, so copies of one source share an entry while equal bytes in separate
// vectors do not. The prefixes keep an asset and a file of the same path apart.
std::string key_of(const ImageSource& source) {
  if (source.bytes) return fmt::format("bytes:{}", static_cast<const void*>(source.bytes.get()));
  if (!source.asset.empty()) return "asset:" + source.asset;
  return "file:" + source.file.string();
}

// The bytes of an asset path, copied for the decoder (the source's own bytes belong to the UI
// thread's source); none when the app's source lacks the path or fails to give it.
std::shared_ptr<const std::vector<std::uint8_t>> asset_bytes(App& app, const std::string& path) {
  const AssetSource* assets = asset_source(app);
  if (!assets) return nullptr;
  auto loaded = assets->load(path);
  if (!loaded || !*loaded) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>((*loaded)->begin(), (*loaded)->end());
}

}  // namespace

ImageStatus image_status(App& app, Window& window, const ImageSource& source, std::shared_ptr<const ImageData>* image) {
  auto entries = app.default_global<ImageCache>().entries;
  auto& entry = (*entries)[key_of(source)];
  // An empty slot means a first request. A failed entry stays in the map, so its source is not
  // tried again.
  if (!entry) {
    entry = std::make_shared<ImageEntry>();
    ImageSource readable = source;
    if (!source.asset.empty()) {
      // Only the copy receives the bytes; the entry remains keyed by the asset path.
      readable.bytes = asset_bytes(app, source.asset);
      if (!readable.bytes) {
        entry->status = ImageStatus::Failed;
        if (image) *image = nullptr;
        return entry->status;
      }
    }
    // The entry stores the task, so the task refers back to it weakly; otherwise each could keep
    // the other alive.
    std::weak_ptr<ImageEntry> weak = entry;
    auto decode = [source = std::move(readable)] {
      QImage decoded;
      if (source.bytes) {
        decoded.loadFromData(reinterpret_cast<const uchar*>(source.bytes->data()), static_cast<int>(source.bytes->size()));
      } else {
        decoded.load(QString::fromStdString(source.file.string()));
      }
      if (!decoded.isNull()) decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      return decoded;
    };
    WindowId window_id = window.id();
    entry->decoding = app.spawn([weak, decode, window_id](AsyncApp cx) -> Task<> {
      QImage decoded = co_await cx.background().spawn(decode);
      auto done = weak.lock();
      if (!done) co_return;
      done->status = decoded.isNull() ? ImageStatus::Failed : ImageStatus::Loaded;
      if (!decoded.isNull()) done->image = std::make_shared<QtImageData>(std::move(decoded));
      (void)window_id;
      // Any window may show the cached image, so all are refreshed, not just the one that asked
      // first.
      for (auto& waiting : windows(cx.app())) waiting->refresh();
    });
  }
  if (image) *image = entry->image;
  return entry->status;
}

layout::NodeId Img::request_layout(Window& window, App& app) {
  ImageStatus status = image_status(app, window, source_, &image_);
  if (contain_ && image_) {
    frame_ = image_->size();
    // Asking for a shared picture also starts its decoding. Those not yet decoded are left out, so
    // the frame can grow later: 100x50 and 80x90 give 100x90.
    for (const ImageSource& other : shared_) {
      std::shared_ptr<const ImageData> decoded;
      if (image_status(app, window, other, &decoded) != ImageStatus::Loaded || !decoded) continue;
      frame_ = Size{std::max(frame_.width, decoded->size().width), std::max(frame_.height, decoded->size().height)};
    }
  }
  // Cleared on each layout so that a loading element does not remain once the image has arrived.
  placeholder_ = AnyElement();
  if (status == ImageStatus::Loading && loading_) placeholder_ = loading_();
  if (status == ImageStatus::Failed && fallback_) placeholder_ = fallback_();
  if (placeholder_) {
    layout::NodeId child = placeholder_.request_layout(window, app);
    return window.request_layout(style_, std::span(&child, 1));
  }
  return window.request_layout(style_, {});
}

void Img::prepaint(Bounds bounds, Window& window, App& app) {
  if (placeholder_) window.with_absolute_element_offset(bounds.origin, [&] { placeholder_.prepaint(window, app); });
}

void Img::paint(Bounds bounds, Window& window, App& app) {
  if (placeholder_) {
    placeholder_.paint(window, app);
    return;
  }
  if (!image_) return;
  const Bounds drawn = contain_ ? contained_bounds(bounds, image_->size(), frame_) : bounds;
  window.paint_image(ImagePrimitive{drawn, window.corner_radii(style_, drawn.size), image_, 1});
}

Bounds contained_bounds(Bounds bounds, Size image, Size frame) {
  // An empty frame would mean dividing by zero below.
  if (frame.width <= 0 || frame.height <= 0) return Bounds{bounds.center(), {0, 0}};
  // Both axes use one scale, so proportions hold. An image of 100x50 in a frame of 200x100 and
  // bounds of 100x100 gets min(1, 0.5, 1) = 0.5, is drawn at 50x25 and sits 25 right and 37.5 down
  // from the origin.
  const float scale = std::min({1.0f, bounds.size.width / frame.width, bounds.size.height / frame.height});
  const Size size{image.width * scale, image.height * scale};
  return Bounds{{bounds.origin.x + (bounds.size.width - size.width) / 2, bounds.origin.y + (bounds.size.height - size.height) / 2},
                size};
}

}  // namespace ulvo_gui
