#pragma once
// Colours of the framework: HSLA, four 32-bit floats, the form every style and paint call takes,
// and sRGB RGBA, the form painting hands to the platform. Both hold channel values in 0..1.

#include <algorithm>
#include <cmath>

namespace ulvo_gui {

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  bool operator==(const Rgba&) const = default;
};

struct Hsla {
  float h = 0;  // a fraction of a full turn: 0 red, 1/3 green, 2/3 blue
  float s = 0;
  float l = 0;
  float a = 1;

  bool operator==(const Hsla&) const = default;

  // The standard HSL-to-RGB formula; red, green and blue clamped to 0..1, alpha unchanged.
  Rgba to_rgba() const;
  // The standard RGB-to-HSL formula; a grey has hue 0 and saturation 0.
  static Hsla from_rgba(Rgba rgba);
};

inline Rgba Hsla::to_rgba() const {
  float chroma = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  float sector = h * 6.0f;
  float x = chroma * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
  float m = l - chroma * 0.5f;
  float r = 0, g = 0, b = 0;
  if (sector < 1) {
    r = chroma, g = x;
  } else if (sector < 2) {
    r = x, g = chroma;
  } else if (sector < 3) {
    g = chroma, b = x;
  } else if (sector < 4) {
    g = x, b = chroma;
  } else if (sector < 5) {
    r = x, b = chroma;
  } else {
    r = chroma, b = x;
  }
  auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return Rgba{unit(r + m), unit(g + m), unit(b + m), a};
}

inline Hsla Hsla::from_rgba(Rgba rgba) {
  float max = std::max({rgba.r, rgba.g, rgba.b});
  float min = std::min({rgba.r, rgba.g, rgba.b});
  float delta = max - min;
  float l = (max + min) * 0.5f;
  float s = 0;
  if (l != 0 && l != 1) s = l < 0.5f ? delta / (2 * l) : delta / (2 - 2 * l);
  float h = 0;
  if (delta != 0) {
    if (max == rgba.r) {
      h = std::fmod((rgba.g - rgba.b) / delta, 6.0f);
      if (h < 0) h += 6;
      h /= 6;
    } else if (max == rgba.g) {
      h = ((rgba.b - rgba.r) / delta + 2) / 6;
    } else {
      h = ((rgba.r - rgba.g) / delta + 4) / 6;
    }
  }
  return Hsla{h, s, l, rgba.a};
}

}  // namespace ulvo_gui
