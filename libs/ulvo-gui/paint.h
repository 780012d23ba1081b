#pragma once
// What a frame paints: a list of primitives in paint order (later ones above earlier ones), in
// window coordinates, each clipped to the content mask it was painted under, with the opacity of
// its subtree already multiplied into its colours. The window records them during paint and hands
// the list to its surface.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/style.h"
#include "libs/ulvo-gui/text_system.h"

namespace ulvo_gui {

// A filled rounded rectangle with per-side borders drawn inside its bounds.
struct Quad {
  Bounds bounds;
  Corners<float> radii;
  std::optional<Hsla> background;
  Sides<float> border_widths;
  Hsla border_color{0, 0, 0, 0};
};

struct Shadow {
  Bounds bounds;  // of the box that casts it
  Corners<float> radii;
  BoxShadow shadow;
};

// A path of line segments in window coordinates, stroked or filled.
struct Path {
  std::vector<std::vector<Point>> contours;
  std::optional<float> stroke_width;  // filled when absent
};

// Builds a path: move_to starts a contour, line_to extends it. `build` fails on a path with no
// segment, a line before any move, or a stroke width that is not positive.
class PathBuilder {
 public:
  static PathBuilder stroke(float width) {
    PathBuilder builder;
    builder.path_.stroke_width = width;
    return builder;
  }
  static PathBuilder fill() { return PathBuilder(); }

  PathBuilder& move_to(Point point) {
    path_.contours.push_back({point});
    return *this;
  }
  PathBuilder& line_to(Point point) {
    if (path_.contours.empty()) line_before_move_ = true;
    else path_.contours.back().push_back(point);
    return *this;
  }
  // Consumes the path built so far.
  ulvo_base::Result<Path> build();

 private:
  Path path_;
  bool line_before_move_ = false;
};

struct TextPaint {
  Hsla color;
  std::optional<Hsla> background;
  std::optional<Underline> underline;
  std::optional<Strikethrough> strikethrough;
};

// One shaped line, its box's top-left corner at `origin`.
struct GlyphsPrimitive {
  Point origin;
  float line_height = 0;
  std::shared_ptr<const ShapedLine> line;
  // Per text run the line was shaped with; byte starts of the runs in `run_starts`.
  std::vector<TextPaint> runs;
  std::vector<std::uint32_t> run_starts;
};

struct PathPrimitive {
  Path path;
  Hsla color;
};

struct SvgPrimitive {
  Bounds bounds;
  std::string path;  // in the asset source
  Hsla color;
  float scale = 1;     // about the centre
  float rotation = 0;  // radians, clockwise, about the centre
};

class ImageData;  // a decoded image (image.h)

struct ImagePrimitive {
  Bounds bounds;
  Corners<float> radii;
  std::shared_ptr<const ImageData> image;
  float opacity = 1;
};

struct Primitive {
  std::variant<Quad, Shadow, GlyphsPrimitive, PathPrimitive, SvgPrimitive, ImagePrimitive> shape;
  Bounds clip;
};

// A line of text as a frame drew it: the text it shows (a cut one's with its "…"), the box of
// the line and the clip it was drawn in. Kept only by a window asked to keep them (a test that
// reads what a frame shows).
struct DrawnText {
  std::string text;
  Bounds bounds;
  Bounds clip;
};

struct Scene {
  std::vector<Primitive> primitives;
  bool keeps_texts = false;
  std::vector<DrawnText> texts;
  void clear() {
    primitives.clear();
    texts.clear();
  }
};

}  // namespace ulvo_gui
