// The style record the flex layout engine reads: one per node, compared by value across frames so
// that an unchanged node keeps its cached layout.
#pragma once

#include <cstdint>
#include <optional>

namespace ulvo_gui::layout {

enum class Unit : std::uint8_t { Auto, Px, Rems, Percent };

// A length in pixels, rems (scaled by the rem size of the computation) or percent of the reference
// size (the parent's content box, or the containing block for absolute children). Percent values may
// be fractional and negative: percent(33.3f), percent(-50).
struct Length {
  float value = 0;
  Unit unit = Unit::Auto;

  bool is_auto() const { return unit == Unit::Auto; }
  bool operator==(const Length&) const = default;
};

constexpr Length auto_length() { return {}; }
constexpr Length px(float value) { return {value, Unit::Px}; }
constexpr Length rems(float value) { return {value, Unit::Rems}; }
constexpr Length percent(float value) { return {value, Unit::Percent}; }

template <typename T>
struct Sides {
  T top{}, right{}, bottom{}, left{};

  static constexpr Sides all(T value) { return {value, value, value, value}; }
  bool operator==(const Sides&) const = default;
};

template <typename T>
struct Dimensions {
  T width{}, height{};

  bool operator==(const Dimensions&) const = default;
};

enum class Display : std::uint8_t { Flex, None };
// Hidden keeps its room in the layout; only painting skips it (and its subtree).
enum class Visibility : std::uint8_t { Visible, Hidden };
// Absolute children take no room in the flow and are placed by their insets against the padding
// box of their parent, which is their containing block.
enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
// Start and End are the flex start and end of the axis (they follow a reversed direction).
enum class AlignItems : std::uint8_t { Start, End, Center, Stretch };
enum class AlignContent : std::uint8_t { Start, End, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };
enum class JustifyContent : std::uint8_t { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
// Hidden and Scroll both make a scroll container on that axis: its content may exceed it and its
// automatic minimum size on that axis is 0.
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };

// Sizes are border-box sizes: width and height include padding and border.
struct Style {
  Display display = Display::Flex;
  Visibility visibility = Visibility::Visible;
  Position position = Position::Relative;
  // Offsets: for absolute children their place in the containing block, for relative ones a shift
  // from where the flow put them.
  Sides<Length> inset{};
  Dimensions<Length> size{};
  Dimensions<Length> min_size{};
  Dimensions<Length> max_size{};
  // Width divided by height; used when one side is given and the other is auto.
  std::optional<float> aspect_ratio{};
  Sides<Length> margin = Sides<Length>::all(px(0));
  Sides<Length> padding = Sides<Length>::all(px(0));
  Sides<Length> border = Sides<Length>::all(px(0));
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  // width: the gap between columns (items of a row), height: the gap between rows.
  Dimensions<Length> gap{px(0), px(0)};
  float flex_grow = 0;
  float flex_shrink = 1;
  Length flex_basis{};
  AlignItems align_items = AlignItems::Stretch;
  std::optional<AlignItems> align_self{};
  AlignContent align_content = AlignContent::Stretch;
  JustifyContent justify_content = JustifyContent::Start;
  Dimensions<Overflow> overflow{};

  bool operator==(const Style&) const = default;
};

// The length in pixels, or none for auto and for a percentage of an unknown reference size.
inline std::optional<float> resolve(Length length, std::optional<float> reference, float rem_size) {
  switch (length.unit) {
    case Unit::Auto:
      return std::nullopt;
    case Unit::Px:
      return length.value;
    case Unit::Rems:
      return length.value * rem_size;
    case Unit::Percent:
      if (!reference) return std::nullopt;
      return *reference * length.value / 100.0f;
  }
  return std::nullopt;
}

// Whether any length of the style is a percentage (its results then depend on the reference size).
bool uses_percent(const Style& style);

}  // namespace ulvo_gui::layout
