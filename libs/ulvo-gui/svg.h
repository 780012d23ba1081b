#pragma once
// SVG icons from the app's asset source, tinted to one colour, scaled and rotated about their
// centre. Each (icon, device size, colour) is rasterised once and reused while it is shown.

#include <string>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_gui {

class Svg : public Element, public Styled<Svg> {
 public:
  Style& style() { return style_; }
  Svg id(ElementId id) && {
    id_ = id;
    return std::move(*this);
  }
  Svg path(std::string asset_path) && {
    path_ = std::move(asset_path);
    return std::move(*this);
  }
  // The tint; the inherited text colour (as painted) when not given.
  Svg color(Hsla tint) && {
    color_ = tint;
    return std::move(*this);
  }
  Svg scale(float factor) && {
    scale_ = factor;
    return std::move(*this);
  }
  Svg rotate(float radians) && {
    rotation_ = radians;
    return std::move(*this);
  }

  std::optional<ElementId> id() const override { return id_; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  Style style_;
  std::optional<ElementId> id_;
  std::string path_;
  std::optional<Hsla> color_;
  float scale_ = 1;
  float rotation_ = 0;
};

inline Svg svg() { return Svg(); }

}  // namespace ulvo_gui
