/*
 * Plain value types for placing and clipping content, with a rectangle stored as origin and size
 * and its far edges computed when asked for. Operations return new values and leave their operands
 * unchanged.
 */
#pragma once
// Points, sizes and rectangles of the window, in logical pixels (device pixels divided by the
// window's scale factor). The layout engine's lengths and sides are reused as they are.

#include <algorithm>

#include "libs/ulvo-gui/layout/style.h"

namespace ulvo_gui {

using layout::Length;
using layout::auto_length;
using layout::percent;
using layout::px;
using layout::rems;
using layout::Sides;

struct Point {
  float x = 0, y = 0;
  Point operator+(Point other) const { return {x + other.x, y + other.y}; }
  Point operator-(Point other) const { return {x - other.x, y - other.y}; }
  bool operator==(const Point&) const = default;
};

struct Size {
  float width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Bounds {
  Point origin;
  Size size;

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  bool empty() const { return size.width <= 0 || size.height <= 0; }
  // The left and top edges count, the right and bottom ones do not, so a point on the edge between
  // two adjoining boxes lies in only one of them.
  bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
  Bounds intersect(const Bounds& other) const {
    float l = std::max(left(), other.left()), t = std::max(top(), other.top());
    float r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
    // Boxes that do not meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30 give
    // origin 20 and width max(0, 10 - 20) = 0.
    return {{l, t}, {std::max(0.0f, r - l), std::max(0.0f, b - t)}};
  }
  Bounds offset(Point by) const { return {origin + by, size}; }
  // The smallest box holding both.
  Bounds united(const Bounds& other) const {
    float l = std::min(left(), other.left()), t = std::min(top(), other.top());
    float r = std::max(right(), other.right()), b = std::max(bottom(), other.bottom());
    return {{l, t}, {r - l, b - t}};
  }
  // A negative amount shrinks the box and can take its size below zero, which empty() also
  // reports: width 4 inflated by -3 is -2.
  Bounds inflated(float by) const { return {{origin.x - by, origin.y - by}, {size.width + 2 * by, size.height + 2 * by}}; }
  bool operator==(const Bounds&) const = default;
};

template <class T>
struct Corners {
  T top_left{}, top_right{}, bottom_right{}, bottom_left{};
  static constexpr Corners all(T value) { return {value, value, value, value}; }
  bool operator==(const Corners&) const = default;
};

// The order differs from Corners, which runs clockwise, so the two do not match by position.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

}  // namespace ulvo_gui
