#pragma once
// How text looks: the font it asks for, its size, colour and decorations. A text style is whole;
// a refinement names only some of its parts and is laid over an inherited style (a div refines the
// text style of everything inside it).

#include <cstdint>
#include <optional>
#include <string>

#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/geometry.h"

namespace ulvo_gui {

// Weights from light (300) to bold (700); the text system picks the nearest face it has.
inline constexpr int weight_light = 300;
inline constexpr int weight_normal = 400;
inline constexpr int weight_medium = 500;
inline constexpr int weight_semibold = 600;
inline constexpr int weight_bold = 700;

struct Font {
  std::string family;
  int weight = weight_normal;
  bool italic = false;
  // Off: each character is drawn as its own glyph, with no ligature or contextual alternate
  // joining neighbours ("<=" stays two characters), so that code reads as it is written.
  bool ligatures = true;
  bool operator==(const Font&) const = default;
  // What of the face, beside its family and size, changes the glyphs: for cache keys.
  std::uint64_t face_bits() const {
    return static_cast<std::uint64_t>(weight) * 4 + (italic ? 2 : 0) + (ligatures ? 0 : 1);
  }
};

struct Underline {
  std::optional<Hsla> color;  // the text colour when absent
  float thickness = 1;
  bool wavy = false;
  bool operator==(const Underline&) const = default;
};

struct Strikethrough {
  std::optional<Hsla> color;
  float thickness = 1;
  bool operator==(const Strikethrough&) const = default;
};

// Where the rows of a text stand in its box when they are narrower.
enum class TextAlign : std::uint8_t { Left, Center, Right };

struct TextStyle {
  Font font{"sans-serif"};
  // The pixel size is the font size resolved against the rem size, times the scale.
  Length font_size = rems(1);
  float size_scale = 1;
  // Auto is 1.3 times the pixel size; a percentage is of the pixel size; px and rems are absolute.
  Length line_height = auto_length();
  Hsla color{0, 0, 0, 1};
  std::optional<Hsla> background;
  std::optional<Underline> underline;
  std::optional<Strikethrough> strikethrough;
  bool tabular_figures = false;
  TextAlign align = TextAlign::Left;

  bool operator==(const TextStyle&) const = default;

  float pixel_size(float rem_size) const;
  float line_height_px(float rem_size) const;
  // The parts that change how text is shaped (not how it is coloured or decorated).
  bool same_shape(const TextStyle& other) const {
    return font == other.font && font_size == other.font_size && size_scale == other.size_scale &&
           tabular_figures == other.tabular_figures;
  }
};

struct TextStyleRefinement {
  std::optional<std::string> family;
  std::optional<int> weight;
  std::optional<bool> italic;
  std::optional<bool> ligatures;
  std::optional<Length> font_size;
  std::optional<float> size_scale;
  std::optional<Length> line_height;
  std::optional<Hsla> color;
  std::optional<Hsla> background;
  std::optional<Underline> underline;
  std::optional<Strikethrough> strikethrough;
  std::optional<bool> tabular_figures;
  std::optional<TextAlign> align;

  bool empty() const { return *this == TextStyleRefinement{}; }
  bool operator==(const TextStyleRefinement&) const = default;
  // The parts this refinement names replace those of `style`.
  void apply_to(TextStyle& style) const;
};

// A run of text in one style: `length` bytes of UTF-8 from where the previous run ended.
struct TextRun {
  std::uint32_t length = 0;
  TextStyle style;
  bool operator==(const TextRun&) const = default;
};

inline float TextStyle::pixel_size(float rem_size) const {
  return layout::resolve(font_size, std::nullopt, rem_size).value_or(rem_size) * size_scale;
}

inline float TextStyle::line_height_px(float rem_size) const {
  float size = pixel_size(rem_size);
  if (line_height.is_auto()) return size * 1.3f;
  return layout::resolve(line_height, size, rem_size).value_or(size * 1.3f);
}

inline void TextStyleRefinement::apply_to(TextStyle& style) const {
  if (family) style.font.family = *family;
  if (weight) style.font.weight = *weight;
  if (italic) style.font.italic = *italic;
  if (ligatures) style.font.ligatures = *ligatures;
  if (font_size) style.font_size = *font_size;
  if (size_scale) style.size_scale = *size_scale;
  if (line_height) style.line_height = *line_height;
  if (color) style.color = *color;
  if (background) style.background = *background;
  if (underline) style.underline = *underline;
  if (strikethrough) style.strikethrough = *strikethrough;
  if (tabular_figures) style.tabular_figures = *tabular_figures;
  if (align) style.align = *align;
}

}  // namespace ulvo_gui
