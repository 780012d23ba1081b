/*
 * Checks the flex solver through the public LayoutTree. A Sketch describes a tree by value,
 * Builder requests its nodes bottom-up, compute_layout solves and rounds them, and the bounds
 * found by node name are compared with values worked out by hand. Bounds are relative to the
 * parent's box, so a nested node's expected position leaves out its ancestors' offsets. Items
 * without a cross size fill their line, because Stretch is the default alignment. Text is measured
 * at 10 px per character and 20 px per line.
 */
#include "libs/ulvo-gui/layout/flex.h"

#include "libs/ulvo-gui/layout/tests/fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ulvo_gui::layout {
namespace {

using testing::box;
using testing::Builder;
using testing::room;
using testing::Sketch;
using testing::text;

// One node's expected bounds after rounding; nodes of the sketch that a case does not list are not
// checked.
struct Expect {
  std::string node;
  Bounds bounds;
};

// The tables fill the members by position, so a case that sets params has to state the available
// room before it. The 1000 by 1000 default is wider than the roots that rely on it, so it does not
// limit them.
struct Case {
  std::string what;
  Sketch root;
  std::vector<Expect> expect;
  Dimensions<AvailableSpace> available = room(1000, 1000);
  LayoutParams params = {};
};

// Doubled braces print as single ones, so a failure shows the bounds in the form the tables use.
std::string show(const Bounds& b) { return fmt::format("{{{}, {}, {}, {}}}", b.x, b.y, b.width, b.height); }

// Each case gets a fresh tree, so no cached result of an earlier case can hide an error. Node keys
// come from the names, which must therefore be unique within a sketch. The builder has to live
// until compute_layout returns, because the measure functions of text leaves count into its map.
void check(const Case& c) {
  LayoutTree tree;
  Builder builder(tree);
  NodeId root = builder.build(c.root);
  tree.compute_layout(root, c.available, c.params);
  for (const Expect& e : c.expect) {
    // A failed ASSERT leaves only this function, so the caller's loop goes on to the next case; it
    // also keeps at() below from throwing on a misspelled name.
    ASSERT_TRUE(builder.nodes.count(e.node)) << c.what << ": no node " << e.node;
    Bounds got = tree.bounds(builder.nodes.at(e.node));
    EXPECT_EQ(got, e.bounds) << c.what << ": " << e.node << " is " << show(got) << ", expected " << show(e.bounds);
  }
}

// The one-sided helpers leave the other side auto, which lets stretching, the content or an aspect
// ratio decide it; size() fixes both sides.
constexpr Dimensions<Length> size(float width, float height) { return {px(width), px(height)}; }
constexpr Dimensions<Length> width(float w) { return {px(w), auto_length()}; }
constexpr Dimensions<Length> height(float h) { return {auto_length(), px(h)}; }

TEST(Flex, GrowAndShrinkFollowTheirFactorsAndClampAtLimits) {
  // Shrinking by base size: 100 + 300 in 200 is 200 too wide, split 1:3, so a loses 50 and b 150.
  // With limits, the even split of 150 + 150 in 200 would give 100 each; a stops at 130 and b
  // takes the remaining 70. The text is 110 wide and its longest word 60: shrinking with x would
  // bring it to 52.4, so its automatic minimum holds it at 60, while min width 0 lets it through.
  // The edge at 52.4 then rounds to 52 for both neighbours, giving widths 52 and 48.
  const Case cases[] = {
      {"grow shares the free space by factor",
       box("root", {.size = size(300, 100)},
           {box("a", {.flex_grow = 1, .flex_basis = px(0)}), box("b", {.flex_grow = 2, .flex_basis = px(0)})}),
       {{"a", {0, 0, 100, 100}}, {"b", {100, 0, 200, 100}}}},
      {"an item stopped by its max width leaves the rest to the others",
       box("root", {.size = size(300, 100)},
           {box("a", {.max_size = width(50), .flex_grow = 1, .flex_basis = px(0)}),
            box("b", {.flex_grow = 1, .flex_basis = px(0)})}),
       {{"a", {0, 0, 50, 100}}, {"b", {50, 0, 250, 100}}}},
      {"shrinking is weighted by the base size",
       box("root", {.size = size(200, 100)}, {box("a", {.size = width(100)}), box("b", {.size = width(300)})}),
       {{"a", {0, 0, 50, 100}}, {"b", {50, 0, 150, 100}}}},
      {"an item stopped by its min width leaves the shrinking to the others",
       box("root", {.size = size(200, 100)},
           {box("a", {.size = width(150), .min_size = width(130)}), box("b", {.size = width(150)})}),
       {{"a", {0, 0, 130, 100}}, {"b", {130, 0, 70, 100}}}},
      {"text does not shrink below its longest word",
       box("root", {.size = size(100, 100), .align_items = AlignItems::Start},
           {text("t", "aaaa bbbbbb"), box("x", {.size = width(100)})}),
       {{"t", {0, 0, 60, 40}}, {"x", {60, 0, 40, 0}}}},
      {"min width 0 lets text shrink with the rest (rounded without a gap)",
       box("root", {.size = size(100, 100), .align_items = AlignItems::Start},
           {text("t", "aaaa bbbbbb", {.min_size = width(0)}), box("x", {.size = width(100)})}),
       {{"t", {0, 0, 52, 40}}, {"x", {52, 0, 48, 0}}}},
      {"a scroll container on the main axis shrinks below its content",
       box("root", {.size = size(100, 20)},
           {box("a", {.overflow = {Overflow::Hidden, Overflow::Visible}}, {text("t", "aaaaaaaaaaaa")}),
            box("b", {.size = width(50), .flex_shrink = 0})}),
       {{"a", {0, 0, 50, 20}}, {"t", {0, 0, 120, 20}}, {"b", {50, 0, 50, 20}}}},
      {"without it the content holds the item at its min-content width",
       box("root", {.size = size(100, 20)},
           {box("a", {}, {text("t", "aaaaaaaaaaaa")}), box("b", {.size = width(50), .flex_shrink = 0})}),
       {{"a", {0, 0, 120, 20}}, {"b", {120, 0, 50, 20}}}},
      {"items without flex factors keep their size",
       box("root", {.size = size(100, 50)},
           {box("a", {.size = width(80), .flex_shrink = 0}), box("b", {.size = width(80), .flex_shrink = 0})}),
       {{"a", {0, 0, 80, 50}}, {"b", {80, 0, 80, 50}}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Flex, WrapsIntoLinesWithGapsAndAlignsTheLines) {
  // The four boxes share one style, so with two to a line a and b form the first line, c and d the
  // second.
  auto four = [](Style item) {
    return std::vector<Sketch>{box("a", item), box("b", item), box("c", item), box("d", item)};
  };
  const Style item{.size = size(100, 30)};
  const Style tall_item{.size = size(100, 50)};
  // With a 10 px gap two items take 210 of 250 and a third would need 320, so lines hold two; 30 +
  // 20 + 30 gives the auto height of 80. Without a gap two items fill 200 exactly and still share
  // a line. Two 50 px lines in 200 leave 100: centring puts 50 above them, space-between puts all
  // of it in the middle. Auto-height items make empty lines, which stretch to 100 each. In the 70
  // px column two items take 60 and a third would need 90, so c opens a new line at x 100.
  const Case cases[] = {
      {"wrap with column and row gaps",
       box("root", {.size = width(250), .flex_wrap = FlexWrap::Wrap, .gap = {px(10), px(20)}}, four(item)),
       {{"root", {0, 0, 250, 80}}, {"a", {0, 0, 100, 30}}, {"b", {110, 0, 100, 30}}, {"c", {0, 50, 100, 30}},
        {"d", {110, 50, 100, 30}}}},
      {"wrap-reverse stacks lines from the bottom",
       box("root", {.size = size(200, 100), .flex_wrap = FlexWrap::WrapReverse, .align_content = AlignContent::Start},
           four(item)),
       {{"a", {0, 70, 100, 30}}, {"c", {0, 40, 100, 30}}}},
      {"align-content centre",
       box("root", {.size = size(200, 200), .flex_wrap = FlexWrap::Wrap, .align_content = AlignContent::Center},
           four(tall_item)),
       {{"a", {0, 50, 100, 50}}, {"d", {100, 100, 100, 50}}}},
      {"align-content space-between",
       box("root",
           {.size = size(200, 200), .flex_wrap = FlexWrap::Wrap, .align_content = AlignContent::SpaceBetween},
           four(tall_item)),
       {{"a", {0, 0, 100, 50}}, {"c", {0, 150, 100, 50}}}},
      {"align-content stretch grows the lines and their stretched items",
       box("root", {.size = size(200, 200), .flex_wrap = FlexWrap::Wrap}, four({.size = width(100)})),
       {{"a", {0, 0, 100, 100}}, {"c", {0, 100, 100, 100}}}},
      {"a column wraps only at a height it has",
       box("root", {.size = size(300, 70), .flex_direction = FlexDirection::Column, .flex_wrap = FlexWrap::Wrap,
                    .align_content = AlignContent::Start},
           four(item)),
       {{"a", {0, 0, 100, 30}}, {"b", {0, 30, 100, 30}}, {"c", {100, 0, 100, 30}}, {"d", {100, 30, 100, 30}}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Flex, AbsoluteChildrenTakeNoRoomAndFollowTheirInsets) {
  // Insets are listed top, right, bottom, left. They count from the padding box, so the root's 10
  // px padding does not move corner: 200 - 40 = 160 and 100 - 40 = 60. Opposite insets give span
  // its missing width, 200 less 20 on both sides. The after box sits at 10 + 50 = 60, as if the
  // three absolute boxes were absent. The tip has 200 - 120 = 80 px of room; two words need 90, so
  // the text breaks into three lines, 60 tall.
  const Case cases[] = {
      {"insets against the padding box",
       box("root", {.size = size(200, 100), .padding = Sides<Length>::all(px(10))},
           {box("flow", {.size = size(50, 20)}),
            box("topleft", {.position = Position::Absolute,
                            .inset = {percent(20), auto_length(), auto_length(), px(10)},
                            .size = size(50, 30)}),
            box("corner", {.position = Position::Absolute, .inset = {auto_length(), px(0), px(0), auto_length()},
                           .size = size(40, 40)}),
            box("span", {.position = Position::Absolute, .inset = {px(0), percent(10), px(0), percent(10)}}),
            box("after", {.size = size(50, 20)})}),
       {{"flow", {10, 10, 50, 20}},
        {"topleft", {10, 20, 50, 30}},
        {"corner", {160, 60, 40, 40}},
        {"span", {20, 0, 160, 100}},
        {"after", {60, 10, 50, 20}}}},
      {"auto margins between two insets centre the box",
       box("root", {.size = size(200, 100)},
           {box("dialog", {.position = Position::Absolute,
                           .inset = Sides<Length>::all(px(0)),
                           .size = size(100, 50),
                           .margin = Sides<Length>::all(auto_length())})}),
       {{"dialog", {50, 25, 100, 50}}}},
      {"without insets it sits where the flow would put it alone",
       box("root", {.size = size(200, 100), .align_items = AlignItems::Center,
                    .justify_content = JustifyContent::End},
           {box("badge", {.position = Position::Absolute, .size = size(20, 20)})}),
       {{"badge", {180, 40, 20, 20}}}},
      {"text in an absolute box fits the room its insets leave",
       box("root", {.size = size(200, 100)},
           {box("tip", {.position = Position::Absolute, .inset = {px(0), auto_length(), auto_length(), px(120)}},
                {text("t", "aaaa bbbb cccc")})}),
       {{"tip", {120, 0, 80, 60}}, {"t", {0, 0, 80, 60}}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Flex, PercentagesResolveAgainstDefiniteSizesOnly) {
  // Vertical margins also resolve against the width: the 5 percent top margin is 20 of 400, not 10
  // of the height 200. In the auto-height column, 50 percent has nothing to resolve against, so
  // the empty half box is 0 tall and the root takes its 40 from fixed alone. The -10 percent
  // margin is -30 of 300 and pulls the second box from 100 back to 70. The root has no parent, so
  // its reference is the room passed in, 800 by 600.
  const Case cases[] = {
      {"percent of a definite parent; margins against its width",
       box("root", {.size = size(400, 200), .align_items = AlignItems::Start},
           {box("c", {.size = {percent(50), percent(25)}, .margin = {percent(5), px(0), px(0), percent(5)}})}),
       {{"c", {20, 20, 200, 50}}}},
      {"a percent height of an auto-height parent is auto",
       box("root", {.size = width(400), .flex_direction = FlexDirection::Column},
           {box("half", {.size = {percent(50), percent(50)}}), box("fixed", {.size = height(40)})}),
       {{"root", {0, 0, 400, 40}}, {"half", {0, 0, 200, 0}}, {"fixed", {0, 0, 400, 40}}}},
      {"fractional and negative percentages",
       box("root", {.size = size(300, 100), .align_items = AlignItems::Start},
           {box("third", {.size = {percent(100.0f / 3), px(10)}}),
            box("pulled", {.size = size(60, 10), .margin = {px(0), px(0), px(0), percent(-10)}})}),
       {{"third", {0, 0, 100, 10}}, {"pulled", {70, 0, 60, 10}}}},
      {"a max width in percent caps a stretched child",
       box("root", {.size = width(400), .flex_direction = FlexDirection::Column},
           {box("c", {.size = height(10), .max_size = {percent(50), auto_length()}})}),
       {{"c", {0, 0, 200, 10}}}},
      {"the root resolves percentages against the available room",
       box("root", {.size = {percent(100), percent(50)}}), {{"root", {0, 0, 800, 300}}}, room(800, 600)},
  };
  for (const Case& c : cases) check(c);
}

TEST(Flex, AutoMarginsAndAlignmentPlaceItems) {
  // Auto margins take the free space before alignment does: 200 and 50 left over are halved to 100
  // and 25. The button is 30 tall, but its -5 margins make it count as 20, so the row stays one
  // text line high and the button starts at -5. Growth stops at 20 rems, 320 px at the default rem
  // size, and centring halves the other 680 to 340. In row-reverse a ends at 300 and starts at
  // 250; its left margin of 5 still lies on its left, so b ends at 245 and starts at 185.
  const Case cases[] = {
      {"auto margins centre on both axes",
       box("root", {.size = size(300, 100)},
           {box("c", {.size = size(100, 50), .margin = Sides<Length>::all(auto_length())})}),
       {{"c", {100, 25, 100, 50}}}},
      {"an auto left margin pushes an item to the end",
       box("root", {.size = size(300, 100), .align_items = AlignItems::Start},
           {box("a", {.size = size(50, 10)}),
            box("b", {.size = size(50, 10), .margin = {px(0), px(0), px(0), auto_length()}})}),
       {{"a", {0, 0, 50, 10}}, {"b", {250, 0, 50, 10}}}},
      {"align-items and align-self on the cross axis",
       box("root", {.size = size(300, 100), .align_items = AlignItems::Center},
           {box("a", {.size = size(50, 20)}), box("b", {.size = size(50, 20), .align_self = AlignItems::End}),
            box("c", {.size = width(50), .align_self = AlignItems::Stretch}),
            box("d", {.size = size(50, 20), .align_self = AlignItems::Start})}),
       {{"a", {0, 40, 50, 20}}, {"b", {50, 80, 50, 20}}, {"c", {100, 0, 50, 100}}, {"d", {150, 0, 50, 20}}}},
      {"negative margins overlap the neighbour",
       box("root", {.size = size(300, 50)},
           {box("a", {.size = width(100)}), box("b", {.size = width(100), .margin = {px(0), px(0), px(0), px(-20)}})}),
       {{"b", {80, 0, 100, 50}}}},
      {"negative cross margins keep a row as tall as its text",
       box("root", {.size = width(300), .align_items = AlignItems::Center},
           {text("t", "aaaa"),
            box("button", {.margin = {px(-5), px(0), px(-5), px(0)}}, {box("icon", {.size = size(30, 30)})})}),
       {{"root", {0, 0, 300, 20}}, {"button", {40, -5, 30, 30}}}},
      {"an item grown to its max leaves the rest to justify-content",
       box("root", {.size = size(1000, 50), .justify_content = JustifyContent::Center},
           {box("c", {.min_size = width(0), .max_size = {rems(20), auto_length()}, .flex_grow = 1,
                      .flex_basis = px(0)})}),
       {{"c", {340, 0, 320, 50}}}},
      {"relative insets shift an item without moving its neighbours",
       box("root", {.size = size(300, 50)},
           {box("a", {.inset = {px(5), auto_length(), auto_length(), px(10)}, .size = width(100)}),
            box("b", {.size = width(100)})}),
       {{"a", {10, 5, 100, 50}}, {"b", {100, 0, 100, 50}}}},
      {"row-reverse starts at the right",
       box("root", {.size = size(300, 50), .flex_direction = FlexDirection::RowReverse},
           {box("a", {.size = width(50), .margin = {px(0), px(0), px(0), px(5)}}), box("b", {.size = width(60)})}),
       {{"a", {250, 0, 50, 50}}, {"b", {185, 0, 60, 50}}}},
      {"column-reverse starts at the bottom",
       box("root", {.size = size(100, 300), .flex_direction = FlexDirection::ColumnReverse},
           {box("a", {.size = height(50)}), box("b", {.size = height(20)})}),
       {{"a", {0, 250, 100, 50}}, {"b", {0, 230, 100, 20}}}},
  };
  for (const Case& c : cases) check(c);
}

// Three 50 px items in 300 leave 150 free. Space-between makes two gaps of 75; space-around gives
// each item 50, half on either side, so the first starts at 25; space-evenly makes four gaps of
// 37.5.
TEST(Flex, EveryJustifyModeSpreadsTheFreeSpace) {
  // Within this test the local struct hides the layout::Mode enum that flex.h brings in.
  struct Mode {
    JustifyContent justify;
    std::vector<float> x;
  } modes[] = {
      {JustifyContent::Start, {0, 50, 100}},
      {JustifyContent::End, {150, 200, 250}},
      {JustifyContent::Center, {75, 125, 175}},
      {JustifyContent::SpaceBetween, {0, 125, 250}},
      {JustifyContent::SpaceAround, {25, 125, 225}},
      {JustifyContent::SpaceEvenly, {38, 125, 213}},  // 37.5 and 212.5, rounded
  };
  for (const Mode& mode : modes) {
    const Style item{.size = width(50)};
    // The enum is cast to a number because fmt has no formatter for a scoped enum by default; the
    // number is its position in JustifyContent.
    Case c{fmt::format("justify mode {}", static_cast<int>(mode.justify)),
           box("root", {.size = size(300, 50), .justify_content = mode.justify},
               {box("a", item), box("b", item), box("c", item)}),
           {{"a", {mode.x[0], 0, 50, 50}}, {"b", {mode.x[1], 0, 50, 50}}, {"c", {mode.x[2], 0, 50, 50}}}};
    check(c);
  }
  // Overflowing items: space-between falls back to start, the space-around modes to centre.
  const Style wide{.size = width(200), .flex_shrink = 0};
  // Two 200 px items in 300 leave -100. Used as a gap, that would put b at 100, on top of a; from
  // the start, b follows at 200 and the overflow stays at the end.
  check({"space-between with negative free space",
         box("root", {.size = size(300, 50), .justify_content = JustifyContent::SpaceBetween},
             {box("a", wide), box("b", wide)}),
         {{"a", {0, 0, 200, 50}}, {"b", {200, 0, 200, 50}}}});
  // Half of the -100 goes before the first item, so the pair runs from -50 to 350 and hangs out
  // equally at both sides.
  check({"space-evenly with negative free space",
         box("root", {.size = size(300, 50), .justify_content = JustifyContent::SpaceEvenly},
             {box("a", wide), box("b", wide)}),
         {{"a", {-50, 0, 200, 50}}, {"b", {150, 0, 200, 50}}}});
}

TEST(Flex, AspectRatioGivesTheMissingSide) {
  // The ratio is width over height: 100 / 2 = 50 tall, and 60 * 0.5 = 30 wide. In the column the
  // width is not given by the style but by stretching to 200; the height of 100 derived from it
  // then sets the root's auto height.
  const Case cases[] = {
      {"width given",
       box("root", {.size = size(300, 300), .align_items = AlignItems::Start},
           {box("a", {.size = width(100), .aspect_ratio = 2.0f}),
            box("b", {.size = height(60), .aspect_ratio = 0.5f})}),
       {{"a", {0, 0, 100, 50}}, {"b", {100, 0, 30, 60}}}},
      {"a stretched width gives the height",
       box("root", {.size = width(200), .flex_direction = FlexDirection::Column},
           {box("a", {.aspect_ratio = 2.0f})}),
       {{"root", {0, 0, 200, 100}}, {"a", {0, 0, 200, 100}}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Flex, TextLeavesWrapToTheWidthTheyAreOffered) {
  // The three words need 140 on one line and two of them 90, so 100 px gives two lines. Beside the
  // icon, 120 less 10 of padding, 16 of icon and 10 of gap leaves 84, too little for two words:
  // the text takes three lines, the root is 60 + 10 = 70 tall, and the icon is centred at 5 + (60
  // - 16) / 2 = 27. The height thus has to be measured at the final width, not at the text's
  // unwrapped one.
  const Case cases[] = {
      {"stretched in a column",
       box("root", {.size = width(100), .flex_direction = FlexDirection::Column}, {text("t", "aaaa bbbb cccc")}),
       {{"root", {0, 0, 100, 40}}, {"t", {0, 0, 100, 40}}}},
      {"shrunk in a row",
       box("root", {.size = width(100), .align_items = AlignItems::Start}, {text("t", "aaaa bbbb cccc")}),
       {{"t", {0, 0, 100, 40}}}},
      {"grows with the rest of the row after a fixed icon",
       box("root", {.size = width(120), .padding = Sides<Length>::all(px(5)), .gap = {px(10), px(0)},
                    .align_items = AlignItems::Center},
           {box("icon", {.size = size(16, 16), .flex_shrink = 0}),
            text("t", "aaaa bbbb cccc", {.min_size = width(0), .flex_grow = 1})}),
       {{"root", {0, 0, 120, 70}}, {"icon", {5, 27, 16, 16}}, {"t", {31, 5, 84, 60}}}},
      {"a root with an auto width fits its text",
       box("root", {}, {text("t", "aaaa bbbb")}), {{"root", {0, 0, 90, 20}}}},
      {"with padding the text gets the content box",
       box("root", {.size = width(120), .padding = {px(0), px(10), px(0), px(10)},
                    .flex_direction = FlexDirection::Column},
           {text("t", "aaaa bbbb cccc")}),
       {{"t", {10, 0, 100, 40}}}},
  };
  for (const Case& c : cases) check(c);
}

TEST(Flex, DisplayNoneTakesNoRoomAndHiddenKeepsIt) {
  LayoutTree tree;
  Builder builder(tree);
  // This test builds its tree directly because the table cases compare bounds only, and a hidden
  // node differs from a shown one only in visible().
  NodeId root = builder.build(box("root", {.size = size(300, 50)},
                                  {box("gone", {.display = Display::None, .size = width(50)}, {box("inner", {.size = width(10)})}),
                                   box("hidden", {.visibility = Visibility::Hidden, .size = width(50)},
                                       {box("under", {.size = width(10)})}),
                                   box("shown", {.size = width(50)})}));
  tree.compute_layout(root, room(1000, 1000));
  // A node that is not displayed collapses with its subtree: inner ends at zero although its own
  // style asks for 10 px. The shown box at x 50 proves that only hidden kept its room.
  EXPECT_EQ(tree.bounds(builder.nodes["gone"]), (Bounds{0, 0, 0, 0}));
  EXPECT_EQ(tree.bounds(builder.nodes["inner"]), (Bounds{0, 0, 0, 0}));
  EXPECT_EQ(tree.bounds(builder.nodes["hidden"]), (Bounds{0, 0, 50, 50}));
  EXPECT_EQ(tree.bounds(builder.nodes["shown"]), (Bounds{50, 0, 50, 50}));
  EXPECT_FALSE(tree.visible(builder.nodes["gone"]));
  // Neither inner nor under is hidden by its own style; both take it from their parent.
  EXPECT_FALSE(tree.visible(builder.nodes["inner"]));
  EXPECT_FALSE(tree.visible(builder.nodes["hidden"]));
  EXPECT_FALSE(tree.visible(builder.nodes["under"]));
  EXPECT_TRUE(tree.visible(builder.nodes["shown"]));
}

// A panel of a fixed header over a list: the list scrolls inside the panel when it is a scroll
// container (its minimum height is 0), and pushes the panel's content out when it is not.
TEST(Flex, NestedScrollContainersKeepTheirContentInside) {
  // Both variants share this tree: a 30 px header and 200 px of rows in a panel 100 tall, 130 too
  // much. Only the list's vertical overflow differs.
  auto panel = [](Overflow list_overflow) {
    std::vector<Sketch> rows;
    // Without shrink factor 0 the rows could give way themselves, and the list would have no
    // overflow to test.
    for (int i = 0; i < 5; ++i) rows.push_back(box(fmt::format("row{}", i), {.size = height(40), .flex_shrink = 0}));
    return box("panel",
               {.size = size(200, 100), .flex_direction = FlexDirection::Column, .overflow = {Overflow::Visible, Overflow::Scroll}},
               {box("header", {.size = height(30), .flex_shrink = 0}),
                box("list", {.flex_direction = FlexDirection::Column, .flex_grow = 1, .overflow = {Overflow::Visible, list_overflow}},
                    rows)});
  };
  {
    LayoutTree tree;
    Builder builder(tree);
    NodeId root = builder.build(panel(Overflow::Scroll));
    tree.compute_layout(root, room(1000, 1000));
    // The header cannot shrink, so the list gives up all 130 and ends at 70.
    EXPECT_EQ(tree.bounds(builder.nodes["list"]), (Bounds{0, 30, 200, 70}));
    // Rows keep their place in the content: the fifth starts at 4 * 40 = 160, beyond the list's 70
    // px.
    EXPECT_EQ(tree.bounds(builder.nodes["row4"]), (Bounds{0, 160, 200, 40}));
    // The list reports its full 200 px of rows, while the panel's content size stays at 100: what
    // overflows inside a scroll container does not count for the box around it.
    EXPECT_EQ(tree.content_size(builder.nodes["list"]), (Size{200, 200}));
    EXPECT_EQ(tree.content_size(root), (Size{200, 100}));
  }
  {
    LayoutTree tree;
    Builder builder(tree);
    NodeId root = builder.build(panel(Overflow::Visible));
    tree.compute_layout(root, room(1000, 1000));
    // With visible overflow the automatic minimum is the rows' 200 px, so the list cannot shrink
    // and the panel's own content grows to 30 + 200 = 230.
    EXPECT_EQ(tree.bounds(builder.nodes["list"]), (Bounds{0, 30, 200, 200}));
    EXPECT_EQ(tree.content_size(root), (Size{200, 230}));
  }
}

TEST(Flex, RemsPaddingAndBordersAndRounding) {
  // Edges are rounded, not widths, so neighbours share an edge: thirds of 100 end at 33.3 and
  // 66.7, giving 33, 34 and 33. At scale 2 the edges fall at 66.7 and 133.3 device pixels, so 33.5
  // and 66.5. Nested offsets add up first: a runs from 0.4 to 10.6, hence 0 to 11, and b starts at
  // 0.8, hence 1. With the origin at 20.25 the root lands on 40.5 device pixels, rounds to 41,
  // which is 20.5, and so reports 0.25 from its origin.
  const Case cases[] = {
      {"rems scale with the rem size",
       box("root", {.size = {rems(10), rems(2)}, .padding = Sides<Length>::all(rems(0.5f))},
           {box("c", {.flex_grow = 1})}),
       {{"root", {0, 0, 200, 40}}, {"c", {10, 10, 180, 20}}},
       room(1000, 1000),
       {.rem_size = 20}},
      {"padding and border make the content box",
       box("root", {.size = size(200, 100), .padding = Sides<Length>::all(px(10)), .border = Sides<Length>::all(px(5))},
           {box("c", {.flex_grow = 1})}),
       {{"c", {15, 15, 170, 70}}}},
      {"thirds round to whole pixels without gaps",
       box("root", {.size = size(100, 10)},
           {box("a", {.flex_grow = 1, .flex_basis = px(0)}), box("b", {.flex_grow = 1, .flex_basis = px(0)}),
            box("c", {.flex_grow = 1, .flex_basis = px(0)})}),
       {{"a", {0, 0, 33, 10}}, {"b", {33, 0, 34, 10}}, {"c", {67, 0, 33, 10}}}},
      {"thirds at scale 2 round to half pixels",
       box("root", {.size = size(100, 10)},
           {box("a", {.flex_grow = 1, .flex_basis = px(0)}), box("b", {.flex_grow = 1, .flex_basis = px(0)}),
            box("c", {.flex_grow = 1, .flex_basis = px(0)})}),
       {{"a", {0, 0, 33.5f, 10}}, {"b", {33.5f, 0, 33, 10}}, {"c", {66.5f, 0, 33.5f, 10}}},
       room(1000, 1000),
       {.scale_factor = 2}},
      {"a nested box is rounded on absolute edges",
       box("root", {.size = size(100, 10), .padding = {px(0), px(0), px(0), px(0.4f)}},
           {box("a", {.size = width(10.2f), .padding = {px(0), px(0), px(0), px(0.4f)}}, {box("b", {.size = width(5)})})}),
       {{"a", {0, 0, 11, 10}}, {"b", {1, 0, 5, 10}}}},
      {"a root placed at a fractional origin rounds where it lands",
       box("root", {.size = size(10.5f, 10)}, {box("a", {.size = width(5)})}),
       {{"root", {0.25f, 0, 10.5f, 10}}, {"a", {0, 0, 5, 10}}},
       room(1000, 1000),
       {.scale_factor = 2, .origin_x = 20.25f}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace ulvo_gui::layout
