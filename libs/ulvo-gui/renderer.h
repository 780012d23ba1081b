#pragma once
// Internal to the framework: draws a scene with QPainter (raster or OpenGL paint engine).
// Blurred shadows and tinted SVG rasters are cached across frames; entries a frame did not use
// are dropped after it.

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "libs/ulvo-gui/asset_source.h"
#include "libs/ulvo-gui/paint.h"

namespace ulvo_gui {

class Renderer {
 public:
  // `painter` paints on a device of `scale` device pixels per logical pixel.
  void render(const Scene& scene, QPainter& painter, float scale, const AssetSource* assets);
  std::size_t shadow_rasters() const { return shadow_rasters_; }
  std::size_t svg_rasters() const { return svg_rasters_; }

 private:
  struct Cached {
    QImage image;
    std::uint64_t frame = 0;
  };
  void draw(const Quad& quad, QPainter& painter, float scale);
  void draw_square_bordered(const Quad& quad, QRectF outer, float scale, QPainter& painter);
  void draw(const Shadow& shadow, QPainter& painter, float scale);
  void draw(const GlyphsPrimitive& glyphs, QPainter& painter);
  void draw(const PathPrimitive& path, QPainter& painter);
  void draw(const SvgPrimitive& svg, QPainter& painter, float scale, const AssetSource* assets);
  void draw(const ImagePrimitive& image, QPainter& painter);
  void sweep();

  std::unordered_map<std::string, Cached> shadows_;
  std::unordered_map<std::string, Cached> svgs_;
  std::uint64_t frame_ = 0;
  std::size_t shadow_rasters_ = 0;
  std::size_t svg_rasters_ = 0;
};

// Renders a scene into a new image of the viewport's device size.
QImage render_to_image(Renderer& renderer, const Scene& scene, Size viewport, float scale, const AssetSource* assets);

}  // namespace ulvo_gui
