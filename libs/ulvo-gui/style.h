/*
 * Collects a box's look and layout in one plain record and fills it through chained calls. A
 * setter passes a small change to the private set, which applies it to the element's own Style and
 * then moves the element out as the result. Layout values land in the layout part, text values in
 * the text part and the rest in the painting fields. Calls take effect in the order written, so a
 * later one overwrites an earlier one on the same field, except that shadows add up.
 */
#pragma once
// The style of a box: its layout record, how it is painted (background, borders, corner radii,
// shadows, opacity) and the text style it hands to what it contains. `Styled<Self>` gives every
// element that has a style the same chained setters:
//
//   div().flex().flex_col().gap(rems(0.5)).p(px(8)).bg(color).rounded(px(4)).child(text("…"))

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/layout/style.h"
#include "libs/ulvo-gui/text_style.h"

namespace ulvo_gui {

// The colour with its alpha multiplied by `factor` (clamped to 0..1 first).
inline Hsla fade(Hsla color, float factor) {
  // Scales the alpha the colour already has: 0.5 faded by 0.5 gives 0.25. A factor above 1 counts
  // as 1, so fading never makes a colour more opaque.
  color.a *= std::clamp(factor, 0.0f, 1.0f);
  return color;
}

// A shadow as the style describes it, in plain floats rather than Lengths, so nothing here scales
// with a font or a parent. The defaults give black at a quarter of full alpha, moved down by 1.
struct BoxShadow {
  Hsla color{0, 0, 0, 0.25f};
  Point offset{0, 1};
  float blur = 2;
  float spread = 0;
  bool operator==(const BoxShadow&) const = default;
};

// Radii of this size or more make a pill (or a disc of a square).
inline constexpr float round_radius = 9999;

// All a box carries from the setters below. Border widths sit in the layout part while the border
// colour sits here, so a change to borders may touch both.
struct Style {
  // What every phase reads and what the destructor frees come first, ahead of the large layout
  // part: a frame touches fewer cache lines of each of its thousands of boxes.
  TextStyleRefinement text;
  std::vector<BoxShadow> shadows;
  layout::Style layout;
  // Empty means that no background was set, which stays distinct from a background whose alpha is
  // 0.
  std::optional<Hsla> background;
  // Fully transparent by default: a border given only a width has no visible colour until
  // border_color is called.
  Hsla border_color{0, 0, 0, 0};
  // Kept as Lengths, not pixels, so a radius has to be resolved before it can be painted.
  Corners<Length> corner_radii = Corners<Length>::all(px(0));
  // Multiplies the alpha of everything the box and its subtree paint.
  float opacity = 1;

  // Compares member by member, so a field added to this struct takes part without further work,
  // provided its type has an equality of its own.
  bool operator==(const Style&) const = default;
};

// Chained setters over a `Style` held by `Self` (which provides `Style& style()`). Each setter
// hands the element on by value, so that `row = std::move(row).child(…)` in a loop keeps what
// `row` held instead of moving the element onto itself.
template <class Self>
class Styled {
 public:
  // ---- Display and flex
  Self flex() && { return set([](Style& s) { s.layout.display = layout::Display::Flex; }); }
  // Writes the same field as flex(), so whichever comes last wins: hidden().flex() is displayed
  // again.
  Self hidden() && { return set([](Style& s) { s.layout.display = layout::Display::None; }); }
  // Uses a field apart from display, so it combines with flex() and is not undone by it.
  Self invisible() && { return set([](Style& s) { s.layout.visibility = layout::Visibility::Hidden; }); }
  Self flex_row() && { return set([](Style& s) { s.layout.flex_direction = layout::FlexDirection::Row; }); }
  Self flex_col() && { return set([](Style& s) { s.layout.flex_direction = layout::FlexDirection::Column; }); }
  Self flex_wrap() && { return set([](Style& s) { s.layout.flex_wrap = layout::FlexWrap::Wrap; }); }
  Self flex_grow(float grow = 1) && { return set([=](Style& s) { s.layout.flex_grow = grow; }); }
  Self flex_shrink(float shrink = 1) && { return set([=](Style& s) { s.layout.flex_shrink = shrink; }); }
  Self flex_shrink_0() && { return set([](Style& s) { s.layout.flex_shrink = 0; }); }
  Self flex_basis(Length basis) && { return set([=](Style& s) { s.layout.flex_basis = basis; }); }
  // Grows and shrinks from a basis of 0: shares of the free room.
  Self flex_1() && {
    // With a basis of 0 the boxes' own sizes drop out of the sharing: three such boxes in a row of
    // 300 without gaps get 100 each, if no minimum size interferes. A flex_grow(2) called
    // afterwards changes only the share and keeps the zero basis.
    return set([](Style& s) {
      s.layout.flex_grow = 1;
      s.layout.flex_shrink = 1;
      s.layout.flex_basis = percent(0);
    });
  }
  // Leaves the basis as it is. After flex_1() the basis therefore stays at 0 percent, and
  // flex_basis has to be called to change that.
  Self flex_none() && {
    return set([](Style& s) {
      s.layout.flex_grow = 0;
      s.layout.flex_shrink = 0;
    });
  }
  // Sets both axes at once; width is the gap between columns and height the one between rows. Call
  // gap_x or gap_y after it to change one of them, since the reverse order loses their value.
  Self gap(Length gap) && { return set([=](Style& s) { s.layout.gap = {gap, gap}; }); }
  Self gap_x(Length gap) && { return set([=](Style& s) { s.layout.gap.width = gap; }); }
  Self gap_y(Length gap) && { return set([=](Style& s) { s.layout.gap.height = gap; }); }
  // The items_ setters place this box's children across the main axis, whereas the self_ setters
  // further down place this box within its parent. Both use the same AlignItems values but
  // separate fields.
  Self items_start() && { return align_items(layout::AlignItems::Start); }
  Self items_center() && { return align_items(layout::AlignItems::Center); }
  Self items_end() && { return align_items(layout::AlignItems::End); }
  Self items_stretch() && { return align_items(layout::AlignItems::Stretch); }
  Self self_start() && { return set([](Style& s) { s.layout.align_self = layout::AlignItems::Start; }); }
  Self self_center() && { return set([](Style& s) { s.layout.align_self = layout::AlignItems::Center; }); }
  Self self_end() && { return set([](Style& s) { s.layout.align_self = layout::AlignItems::End; }); }
  Self self_stretch() && { return set([](Style& s) { s.layout.align_self = layout::AlignItems::Stretch; }); }
  Self justify_start() && { return justify(layout::JustifyContent::Start); }
  Self justify_center() && { return justify(layout::JustifyContent::Center); }
  Self justify_end() && { return justify(layout::JustifyContent::End); }
  Self justify_between() && { return justify(layout::JustifyContent::SpaceBetween); }
  Self justify_around() && { return justify(layout::JustifyContent::SpaceAround); }

  // ---- Position
  Self relative() && { return set([](Style& s) { s.layout.position = layout::Position::Relative; }); }
  // Changes only the positioning mode. The insets are stored separately, so they may be set before
  // or after this call.
  Self absolute() && { return set([](Style& s) { s.layout.position = layout::Position::Absolute; }); }
  Self top(Length v) && { return set([=](Style& s) { s.layout.inset.top = v; }); }
  Self right(Length v) && { return set([=](Style& s) { s.layout.inset.right = v; }); }
  Self bottom(Length v) && { return set([=](Style& s) { s.layout.inset.bottom = v; }); }
  Self left(Length v) && { return set([=](Style& s) { s.layout.inset.left = v; }); }
  // Replaces all four sides: inset(px(0)).top(px(4)) keeps the 4, while top(px(4)).inset(px(0))
  // ends with 0 everywhere.
  Self inset(Length v) && { return set([=](Style& s) { s.layout.inset = Sides<Length>::all(v); }); }

  // ---- Size
  Self w(Length v) && { return set([=](Style& s) { s.layout.size.width = v; }); }
  Self h(Length v) && { return set([=](Style& s) { s.layout.size.height = v; }); }
  Self size(Length v) && { return set([=](Style& s) { s.layout.size = {v, v}; }); }
  // Percentages run to 100, not to 1. The explicit move is needed because the setters accept only
  // rvalues, and inside a member function *this is an lvalue.
  Self w_full() && { return std::move(*this).w(percent(100)); }
  Self h_full() && { return std::move(*this).h(percent(100)); }
  Self size_full() && { return std::move(*this).size(percent(100)); }
  Self min_w(Length v) && { return set([=](Style& s) { s.layout.min_size.width = v; }); }
  Self min_h(Length v) && { return set([=](Style& s) { s.layout.min_size.height = v; }); }
  Self max_w(Length v) && { return set([=](Style& s) { s.layout.max_size.width = v; }); }
  Self max_h(Length v) && { return set([=](Style& s) { s.layout.max_size.height = v; }); }
  Self aspect_ratio(float ratio) && { return set([=](Style& s) { s.layout.aspect_ratio = ratio; }); }

  // ---- Margin and padding
  Self m(Length v) && { return set([=](Style& s) { s.layout.margin = Sides<Length>::all(v); }); }
  Self mt(Length v) && { return set([=](Style& s) { s.layout.margin.top = v; }); }
  Self mr(Length v) && { return set([=](Style& s) { s.layout.margin.right = v; }); }
  Self mb(Length v) && { return set([=](Style& s) { s.layout.margin.bottom = v; }); }
  Self ml(Length v) && { return set([=](Style& s) { s.layout.margin.left = v; }); }
  // Touches left and right only, so margins set by mt and mb survive; an earlier ml or mr is lost.
  Self mx_auto() && {
    return set([](Style& s) { s.layout.margin.left = s.layout.margin.right = auto_length(); });
  }
  // Overwrites the four sides, so the general call goes first: p(px(8)).pt(px(2)) gives 2 at the
  // top and 8 elsewhere, while the reverse order gives 8 all round.
  Self p(Length v) && { return set([=](Style& s) { s.layout.padding = Sides<Length>::all(v); }); }
  Self pt(Length v) && { return set([=](Style& s) { s.layout.padding.top = v; }); }
  Self pr(Length v) && { return set([=](Style& s) { s.layout.padding.right = v; }); }
  Self pb(Length v) && { return set([=](Style& s) { s.layout.padding.bottom = v; }); }
  Self pl(Length v) && { return set([=](Style& s) { s.layout.padding.left = v; }); }
  Self padding_x(Length v) && {
    return set([=](Style& s) { s.layout.padding.left = s.layout.padding.right = v; });
  }
  Self padding_y(Length v) && {
    return set([=](Style& s) { s.layout.padding.top = s.layout.padding.bottom = v; });
  }

  // ---- Overflow
  Self overflow_hidden() && {
    // The pair is ordered width then height, that is, horizontal then vertical.
    return set([](Style& s) { s.layout.overflow = {layout::Overflow::Hidden, layout::Overflow::Hidden}; });
  }
  // The other axis keeps its mode, so one axis can be hidden while the other scrolls.
  Self overflow_x_hidden() && { return set([](Style& s) { s.layout.overflow.width = layout::Overflow::Hidden; }); }
  Self overflow_y_hidden() && { return set([](Style& s) { s.layout.overflow.height = layout::Overflow::Hidden; }); }
  Self overflow_scroll() && {
    return set([](Style& s) { s.layout.overflow = {layout::Overflow::Scroll, layout::Overflow::Scroll}; });
  }
  Self overflow_x_scroll() && { return set([](Style& s) { s.layout.overflow.width = layout::Overflow::Scroll; }); }
  Self overflow_y_scroll() && { return set([](Style& s) { s.layout.overflow.height = layout::Overflow::Scroll; }); }

  // ---- Painting
  Self bg(Hsla color) && { return set([=](Style& s) { s.background = color; }); }
  // The width belongs to the layout record, unlike border_color, which only affects painting.
  Self border(Length width) && { return set([=](Style& s) { s.layout.border = Sides<Length>::all(width); }); }
  Self border_t(Length width) && { return set([=](Style& s) { s.layout.border.top = width; }); }
  Self border_r(Length width) && { return set([=](Style& s) { s.layout.border.right = width; }); }
  Self border_b(Length width) && { return set([=](Style& s) { s.layout.border.bottom = width; }); }
  Self border_l(Length width) && { return set([=](Style& s) { s.layout.border.left = width; }); }
  // One colour serves all four sides; there is no colour per side.
  Self border_color(Hsla color) && { return set([=](Style& s) { s.border_color = color; }); }
  Self rounded(Length radius) && { return set([=](Style& s) { s.corner_radii = Corners<Length>::all(radius); }); }
  Self rounded_full() && { return std::move(*this).rounded(px(round_radius)); }
  Self rounded_tl(Length r) && { return set([=](Style& s) { s.corner_radii.top_left = r; }); }
  Self rounded_tr(Length r) && { return set([=](Style& s) { s.corner_radii.top_right = r; }); }
  Self rounded_br(Length r) && { return set([=](Style& s) { s.corner_radii.bottom_right = r; }); }
  Self rounded_bl(Length r) && { return set([=](Style& s) { s.corner_radii.bottom_left = r; }); }
  // Appends instead of replacing: two calls leave two shadows, in call order.
  Self shadow(BoxShadow shadow) && { return set([=](Style& s) { s.shadows.push_back(shadow); }); }
  // Replaces the earlier factor rather than multiplying with it, so opacity(0.5).opacity(0.5)
  // leaves 0.5. Values outside 0 to 1 are clamped before they are stored.
  Self opacity(float factor) && { return set([=](Style& s) { s.opacity = std::clamp(factor, 0.0f, 1.0f); }); }

  // ---- Text of the subtree
  Self text_color(Hsla color) && { return set([=](Style& s) { s.text.color = color; }); }
  Self text_bg(Hsla color) && { return set([=](Style& s) { s.text.background = color; }); }
  Self text_size(Length size) && { return set([=](Style& s) { s.text.font_size = size; }); }
  // Stored beside the font size, not multiplied into it here, so text_size and text_scale can be
  // called in either order.
  Self text_scale(float scale) && { return set([=](Style& s) { s.text.size_scale = scale; }); }
  Self font_family(std::string family) && {
    // The name is moved into the lambda and copied from there into the style, because captures are
    // const in a lambda that is not mutable.
    return set([f = std::move(family)](Style& s) { s.text.family = f; });
  }
  Self font_weight(int weight) && {
    // Weights beyond the two limits are pulled to the nearer one instead of being rejected.
    return set([=](Style& s) { s.text.weight = std::clamp(weight, weight_light, weight_bold); });
  }
  // Only switches the flag on; to switch it off again, use style_with.
  Self italic() && { return set([](Style& s) { s.text.italic = true; }); }
  // Code as written: no ligatures or contextual alternates in the subtree's text.
  Self no_ligatures() && { return set([](Style& s) { s.text.ligatures = false; }); }
  Self line_height(Length height) && { return set([=](Style& s) { s.text.line_height = height; }); }
  Self underline(Underline line = {}) && { return set([=](Style& s) { s.text.underline = line; }); }
  Self strikethrough(Strikethrough line = {}) && { return set([=](Style& s) { s.text.strikethrough = line; }); }
  Self tabular_figures() && { return set([](Style& s) { s.text.tabular_figures = true; }); }
  Self text_align(TextAlign align) && { return set([=](Style& s) { s.text.align = align; }); }
  Self text_center() && { return std::move(*this).text_align(TextAlign::Center); }

  // Any other change: `.style_with([](Style& s) { … })`.
  template <class F>
  Self style_with(F&& change) && {
    // The change runs at once, at its place in the chain, and exactly once. It sees what earlier
    // setters wrote, later setters can override it, and what it captures by reference need only
    // live until the call returns.
    return set(std::forward<F>(change));
  }

 private:
  // The one place where setters reach the style. Self must derive from Styled<Self>, or the casts
  // are invalid. The change has to run before the return, because the return moves the element,
  // style included, into the result and leaves the old object moved from.
  template <class F>
  Self set(F&& change) {
    change(static_cast<Self&>(*this).style());
    return static_cast<Self&&>(*this);
  }
  // Like set, not limited to rvalues, so that the public setters can call it on themselves without
  // a move.
  Self align_items(layout::AlignItems a) { return set([=](Style& s) { s.layout.align_items = a; }); }
  Self justify(layout::JustifyContent j) { return set([=](Style& s) { s.layout.justify_content = j; }); }
};

}  // namespace ulvo_gui
