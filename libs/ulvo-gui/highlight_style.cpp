#include "libs/ulvo-gui/highlight_style.h"

#include <algorithm>

namespace ulvo_gui {

void HighlightStyle::apply_to(TextStyle& style) const {
  if (color) style.color = *color;
  if (background) style.background = *background;
  if (weight) style.font.weight = *weight;
  if (italic) style.font.italic = *italic;
  if (underline) style.underline = *underline;
  if (strikethrough) style.strikethrough = *strikethrough;
  if (fade) style.color.a *= 1.0f - std::clamp(*fade, 0.0f, 1.0f);
}

Hsla blend_over(Hsla below, Hsla above) {
  // Exact ends: an opaque colour hides what is under it, a clear one shows it unchanged (no
  // round trip through RGB that would move the hue of a grey).
  if (above.a >= 1) return above;
  if (above.a <= 0) return below;
  Rgba top = above.to_rgba();
  Rgba bottom = below.to_rgba();
  float alpha = top.a + bottom.a * (1 - top.a);
  if (alpha <= 0) return Hsla{0, 0, 0, 0};
  auto channel = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / alpha; };
  return Hsla::from_rgba(Rgba{channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), alpha});
}

HighlightStyle combine(const HighlightStyle& earlier, const HighlightStyle& later) {
  HighlightStyle out = earlier;
  if (later.color) out.color = earlier.color ? blend_over(*earlier.color, *later.color) : *later.color;
  if (later.background) out.background = later.background;
  if (later.weight) out.weight = later.weight;
  if (later.italic) out.italic = later.italic;
  if (later.underline) out.underline = later.underline;
  if (later.strikethrough) out.strikethrough = later.strikethrough;
  if (later.fade) out.fade = later.fade;
  return out;
}

}  // namespace ulvo_gui
