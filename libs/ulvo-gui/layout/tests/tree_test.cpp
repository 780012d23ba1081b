/*
 * Checks LayoutTree over several frames by comparing bounds and counting how often leaves are
 * measured. A typical test has a Builder request the nodes of a Sketch, lays them out in a room of
 * 1000 by 1000 and reads bounds back by name. Calling finish_frame between two runs lets the
 * second run meet the nodes of the first through their keys. Unchanged measure counts show that
 * cached results were used.
 */
#include "libs/ulvo-gui/layout/tree.h"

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

// A list of rows, each with a label that wraps at the list's width.
Sketch list(const std::vector<std::string>& labels, float width = 100) {
  std::vector<Sketch> rows;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // The zero minimum width lets a label shrink below its text's own width, so that it wraps.
    rows.push_back(box(fmt::format("row{}", i), {.padding = Sides<Length>::all(px(2))},
                       {text(fmt::format("label{}", i), labels[i], {.min_size = {px(0), auto_length()}, .flex_grow = 1})}));
  }
  return box("list", {.size = {px(width), auto_length()}, .flex_direction = FlexDirection::Column}, rows);
}

// Leaves the frame open after layout. A test must call finish_frame before it runs the same names
// again, or the repeated keys would get separate anonymous nodes.
struct Frame {
  LayoutTree& tree;
  Builder& builder;

  NodeId run(const Sketch& root, const LayoutParams& params = {}) {
    NodeId id = builder.build(root);
    tree.compute_layout(id, room(1000, 1000), params);
    return id;
  }
  Bounds bounds(const std::string& name) { return tree.bounds(builder.nodes.at(name)); }
};

TEST(LayoutTree, AnUnchangedFrameMeasuresNothingAndKeepsItsBounds) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  const Sketch sketch = list({"aaaa bbbb cccc", "dddd", "eeee ffff"});
  frame.run(sketch);
  const Bounds before = frame.bounds("row2");
  const auto calls = builder.measure_calls;
  tree.finish_frame();

  frame.run(sketch);
  EXPECT_EQ(builder.measure_calls, calls);
  EXPECT_EQ(frame.bounds("row2"), before);
  EXPECT_EQ(before, (Bounds{0, 68, 100, 24}));
}

// The new text invalidates label1, and adopt passes that on to row1 and the list. row1 grows from
// 24 to 44, so row2 moves from 48 to 68.
TEST(LayoutTree, ChangedTextIsMeasuredAgainAloneAndMovesWhatFollows) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  frame.run(list({"aaaa", "dddd", "eeee"}));
  EXPECT_EQ(frame.bounds("row2"), (Bounds{0, 48, 100, 24}));
  const auto calls = builder.measure_calls;
  tree.finish_frame();

  frame.run(list({"aaaa", "dddd dddd dddd", "eeee"}));
  EXPECT_EQ(frame.bounds("row1"), (Bounds{0, 24, 100, 44}));
  EXPECT_EQ(frame.bounds("row2"), (Bounds{0, 68, 100, 24}));
  EXPECT_GT(builder.measure_calls["label1"], calls.at("label1"));
  EXPECT_EQ(builder.measure_calls["label0"], calls.at("label0"));
  EXPECT_EQ(builder.measure_calls["label2"], calls.at("label2"));
}

TEST(LayoutTree, MarkingALeafDirtyMeasuresItAgain) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  const Sketch sketch = list({"aaaa", "bbbb"});
  frame.run(sketch);
  const auto calls = builder.measure_calls;

  // The parent links of this frame are set, so the mark climbs from label0 through row0 to the
  // list without new requests.
  tree.mark_dirty(builder.nodes.at("label0"));
  tree.compute_layout(builder.nodes.at("list"), room(1000, 1000));
  EXPECT_GT(builder.measure_calls["label0"], calls.at("label0"));
  EXPECT_EQ(builder.measure_calls["label1"], calls.at("label1"));

  // Marked during the next frame's requests, before its parent is requested.
  tree.finish_frame();
  const auto before_frame = builder.measure_calls;
  NodeId label = tree.request_measured_layout(
      child_key(1, std::hash<std::string>{}("label1")), {.min_size = {px(0), auto_length()}, .flex_grow = 1},
      [&](const MeasureRequest& request) {
        ++builder.measure_calls["label1"];
        return testing::measure_text("bbbb", request);
      },
      std::hash<std::string>{}("bbbb"));
  // acquire has just cleared the parent link, so this mark reaches the label alone; requesting
  // row1 and the list passes it on through adopt.
  tree.mark_dirty(label);
  builder.nodes["label1"] = label;
  NodeId row1 = tree.request_layout(child_key(1, std::hash<std::string>{}("row1")),
                                    {.padding = Sides<Length>::all(px(2))}, std::vector<NodeId>{label});
  NodeId row0 = builder.build(sketch.children[0]);
  NodeId root = tree.request_layout(child_key(1, std::hash<std::string>{}("list")), sketch.style,
                                    std::vector<NodeId>{row0, row1});
  tree.compute_layout(root, room(1000, 1000));
  EXPECT_GT(builder.measure_calls["label1"], before_frame.at("label1"));
  EXPECT_EQ(builder.measure_calls["label0"], before_frame.at("label0"));
  EXPECT_EQ(tree.bounds(row1), (Bounds{0, 24, 100, 24}));
}

// A leaf whose measure depends only on its stamp keeps the measure it was first given: an
// unchanged frame makes none, a narrower room measures again with the kept one, and a new stamp
// brings a new measure.
TEST(LayoutTree, AStampedMeasureIsMadeOnlyWhenItsStampChanges) {
  LayoutTree tree;
  int made = 0, measured = 0;
  auto frame = [&](const std::string& content, float width) {
    NodeKey key = child_key(1, 7);
    NodeId leaf = tree.request_measured_layout(key, {}, std::hash<std::string>{}(content), [&]() -> MeasureFn {
      ++made;
      // content is captured by value because the tree keeps this measure for later frames, after
      // the argument string is gone.
      return [content, &measured](const MeasureRequest& request) {
        ++measured;
        return testing::measure_text(content, request);
      };
    });
    NodeId root = tree.request_layout(child_key(1, 8), {.size = {px(width), auto_length()}, .flex_direction = FlexDirection::Column},
                                     std::vector<NodeId>{leaf});
    tree.compute_layout(root, room(1000, 1000));
    Bounds bounds = tree.bounds(leaf);
    tree.finish_frame();
    return bounds;
  };

  EXPECT_EQ(frame("aaaa bbbb", 100), (Bounds{0, 0, 100, 20}));
  EXPECT_EQ(made, 1);
  int before = measured;
  EXPECT_EQ(frame("aaaa bbbb", 100), (Bounds{0, 0, 100, 20}));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(measured, before);

  // The leaf keeps its stamp and its measure, but no cached size answers for 50 pixels, so the
  // kept measure runs again and wraps to two lines.
  EXPECT_EQ(frame("aaaa bbbb", 50), (Bounds{0, 0, 50, 40}));
  EXPECT_EQ(made, 1);
  EXPECT_GT(measured, before);

  EXPECT_EQ(frame("aaaa bbbb cccc dddd", 50), (Bounds{0, 0, 50, 80}));
  EXPECT_EQ(made, 2);
}

// The text stays the same. At 200 the label has 196 and fits on one line; at 100 it has 96 and
// takes two, 40 + 4 = 44.
TEST(LayoutTree, AStyleChangeLaysTheSubtreeOutAgain) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  frame.run(list({"aaaa bbbb cccc"}, 200));
  EXPECT_EQ(frame.bounds("row0"), (Bounds{0, 0, 200, 24}));
  tree.finish_frame();

  frame.run(list({"aaaa bbbb cccc"}, 100));
  EXPECT_EQ(frame.bounds("row0"), (Bounds{0, 0, 100, 44}));
  EXPECT_EQ(frame.bounds("label0"), (Bounds{2, 2, 96, 40}));
}

// Swapping invalidates the list, whose children differ, but not the rows: their keys still find
// them, and the labels answer from their caches.
TEST(LayoutTree, ReorderedChildrenKeepTheirCachesAndTakeTheirNewPlaces) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  Sketch sketch = list({"aaaa", "bbbb bbbb bbbb"});
  frame.run(sketch);
  const auto calls = builder.measure_calls;
  tree.finish_frame();

  std::swap(sketch.children[0], sketch.children[1]);
  frame.run(sketch);
  EXPECT_EQ(frame.bounds("row1"), (Bounds{0, 0, 100, 44}));
  EXPECT_EQ(frame.bounds("row0"), (Bounds{0, 44, 100, 24}));
  EXPECT_EQ(builder.measure_calls, calls);
}

TEST(LayoutTree, NodesAFrameDidNotRequestAreForgotten) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  frame.run(list({"a", "b", "c"}));
  tree.finish_frame();
  EXPECT_EQ(tree.node_count(), 7u);

  frame.run(list({"a"}));
  tree.finish_frame();
  EXPECT_EQ(tree.node_count(), 3u);

  // A forgotten row comes back with fresh results.
  frame.run(list({"a", "b b b b b b b b b b b b b b b"}));
  // Fifteen letters fill three lines, 60 + 4 = 64. The row may reuse a freed slot, so leftovers of
  // its old node would show here.
  EXPECT_EQ(frame.bounds("row1"), (Bounds{0, 24, 100, 64}));
}

// No node is requested again before the second layout, so the new rem size alone must drop the
// cached sizes: the child goes from 2 * 16 = 32 to 2 * 20 = 40 wide.
TEST(LayoutTree, ANewRemSizeDropsCachedSizes) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  const Sketch sketch = box("root", {.size = {rems(10), rems(1)}}, {box("child", {.size = {rems(2), auto_length()}})});
  frame.run(sketch);
  EXPECT_EQ(frame.bounds("child"), (Bounds{0, 0, 32, 16}));
  tree.compute_layout(builder.nodes.at("root"), room(1000, 1000), {.rem_size = 20});
  EXPECT_EQ(frame.bounds("root"), (Bounds{0, 0, 200, 20}));
  EXPECT_EQ(frame.bounds("child"), (Bounds{0, 0, 40, 20}));
}

// The second request finds the key taken in this frame and becomes an anonymous node, placed at x
// = 10 after the first.
TEST(LayoutTree, AKeyRequestedTwiceInAFrameGetsTwoNodes) {
  LayoutTree tree;
  const NodeKey key = 42;
  NodeId a = tree.request_layout(key, {.size = {px(10), px(10)}}, {});
  NodeId b = tree.request_layout(key, {.size = {px(30), px(10)}}, {});
  NodeId root = tree.request_layout(7, {}, std::vector<NodeId>{a, b});
  tree.compute_layout(root, room(1000, 1000));
  EXPECT_EQ(tree.bounds(a), (Bounds{0, 0, 10, 10}));
  EXPECT_EQ(tree.bounds(b), (Bounds{10, 0, 30, 10}));
  tree.finish_frame();

  // The next frame matches the first request to the keyed node again.
  NodeId again = tree.request_layout(key, {.size = {px(10), px(10)}}, {});
  NodeId root2 = tree.request_layout(7, {}, std::vector<NodeId>{again});
  tree.compute_layout(root2, room(1000, 1000));
  EXPECT_EQ(again, a);
  EXPECT_EQ(tree.bounds(again), (Bounds{0, 0, 10, 10}));
}

// A box that did not change is reached at another fraction of a pixel: its children round anew.
TEST(LayoutTree, AMovedSubtreeIsRoundedFromItsNewPlace) {
  LayoutTree tree;
  Builder builder(tree);
  Frame frame{tree, builder};
  auto sketch = [](float spacer) {
    return box("root", {.size = {px(100), auto_length()}, .flex_direction = FlexDirection::Column},
               {box("spacer", {.size = {auto_length(), px(spacer)}}),
                box("b", {.padding = {px(0.3f), px(0), px(0), px(0)}}, {box("c", {.size = {px(10), px(10)}})})});
  };
  // b spans 10.4 to 20.7, which rounds to 10 and 21, so it is 11 high; c starts at 10.7, rounds to
  // 11 and so sits 1 below b's top.
  frame.run(sketch(10.4f));
  EXPECT_EQ(frame.bounds("b"), (Bounds{0, 10, 100, 11}));
  EXPECT_EQ(frame.bounds("c"), (Bounds{0, 1, 10, 10}));
  tree.finish_frame();

  // b now spans 10 to 20.3 and c starts at 10.3. b's distance from its rounded edge went from 0.4
  // to 0, enough to make round visit c again.
  frame.run(sketch(10));
  EXPECT_EQ(frame.bounds("b"), (Bounds{0, 10, 100, 10}));
  EXPECT_EQ(frame.bounds("c"), (Bounds{0, 0, 10, 10}));
}

TEST(LayoutTree, ChildKeysDifferByPartAndParent) {
  EXPECT_NE(child_key(1, 0), child_key(1, 1));
  EXPECT_NE(child_key(1, 0), child_key(2, 0));
  // Parent 0 with part 0 must not give the anonymous key, or such a node would never be matched
  // across frames.
  EXPECT_NE(child_key(0, 0), anonymous_key);
}

}  // namespace
}  // namespace ulvo_gui::layout
