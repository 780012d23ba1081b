/*
 * Reports whether a style holds a percentage by testing its Length fields in turn, so a Length
 * field added to Style must join the list, or an item box cached for percent-free styles would
 * outlive a change of the parent's size.
 */
#include "libs/ulvo-gui/layout/style.h"

namespace ulvo_gui::layout {
namespace {

bool is_percent(Length length) { return length.unit == Unit::Percent; }

bool any_percent(const Sides<Length>& sides) {
  return is_percent(sides.top) || is_percent(sides.right) || is_percent(sides.bottom) || is_percent(sides.left);
}

bool any_percent(const Dimensions<Length>& dimensions) {
  return is_percent(dimensions.width) || is_percent(dimensions.height);
}

}  // namespace

bool uses_percent(const Style& style) {
  return any_percent(style.inset) || any_percent(style.size) || any_percent(style.min_size) ||
         any_percent(style.max_size) || any_percent(style.margin) || any_percent(style.padding) ||
         any_percent(style.border) || any_percent(style.gap) || is_percent(style.flex_basis);
}

}  // namespace ulvo_gui::layout
