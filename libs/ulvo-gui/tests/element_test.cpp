/*
 * Drives element trees through whole window frames in a test harness and checks what comes out:
 * the frame count, the bounds recorded under ids, paint order, keyed state and animation progress.
 * Most tests hand open_fn a closure that builds the tree, and one frame has already been drawn
 * when it returns. For a further frame a test usually changes a local that the closure captured by
 * reference, notifies the root FnView and runs the harness until idle. Animations move only when
 * the test advances the harness clock.
 */
#include <gtest/gtest.h>

#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/deferred.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

using testing::FnView;
using testing::WindowHarness;

// A box that records the order in which it was painted.
AnyElement recorder(std::vector<std::string>* order, std::string name, float size = 10) {
  // The first callback runs in prepaint and its result is handed to the second, which runs at
  // paint time. Only the second touches `order`, so the vector shows paint order and not the order
  // of construction or layout. The vector must outlive the frames that draw this box.
  return canvas([](Bounds b, Window&, App&) { return b; },
                [order, name](Bounds, Bounds&, Window&, App&) { order->push_back(name); })
      .size(px(size));
}

TEST(WindowTest, DrawsOnlyWhenSomethingRenderedNotifies) {
  WindowHarness harness;
  Entity<FnView> root;
  auto& window = testing::open_fn(harness, [](Window&, App&) { return AnyElement(div().size(px(10))); }, {100, 100}, &root);
  EXPECT_EQ(window.frame_count(), 1u);
  harness.run_until_idle();
  harness.advance_ms(1000);
  EXPECT_EQ(window.frame_count(), 1u);  // idle: no frames

  // Nothing in the window's tree reads this entity, so its notification must not cost a frame.
  auto unrelated = harness.app().new_entity<int>(0);
  unrelated.update(harness.app(), [](int&, Context<int>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(window.frame_count(), 1u);

  root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(window.frame_count(), 2u);  // two notifications, one frame

  // No notification goes with this callback, yet running until idle is enough to have it called.
  window.on_next_frame([](Window& w, App&) { w.set_rem_size(20); });
  harness.run_until_idle();
  EXPECT_EQ(window.rem_size(), 20);
}

TEST(WindowTest, LaysOutByFlexAndReportsBoundsById) {
  WindowHarness harness;
  testing::open_fn(harness, [](Window&, App&) {
    return AnyElement(div().flex().flex_row().gap(rems(0.5)).p(px(4))
                          .child(div().id("a").w(px(30)).h(rems(1)))
                          .child(div().id("b").flex_1().h(px(10))));
  }, {200, 100});
  // One rem is 16 px here, so the gap of half a rem is 8. "a" starts at the padding, 4, and ends
  // at 34; "b" starts at 34 + 8 = 42 and takes what is left up to the right padding: 200 - 4 - 42
  // = 154.
  EXPECT_EQ(harness.bounds("a"), (Bounds{{4, 4}, {30, 16}}));
  EXPECT_EQ(harness.bounds("b"), (Bounds{{42, 4}, {154, 10}}));
  // An id that no element carried gives an empty result, not zero bounds.
  EXPECT_FALSE(harness.bounds("c"));
}

TEST(WindowTest, AChildThatStretchesItselfTakesTheRowsHeightInACentredRow) {
  WindowHarness harness;
  testing::open_fn(harness, [](Window&, App&) {
    return AnyElement(div().flex().flex_row().items_center()
                          .child(div().id("tall").w(px(10)).h(px(40)))
                          .child(div().id("line").w(px(1)).self_stretch())
                          .child(div().id("centred").w(px(10)).h(px(10))));
  }, {200, 100});
  // The line sets no height of its own. The row is as high as its tallest child, 40, and
  // self_stretch overrides the row's centring for this one child.
  EXPECT_EQ(harness.bounds("line"), (Bounds{{10, 0}, {1, 40}}));
  // The x is 10 + 1, past the two children before it; the y is (40 - 10) / 2 = 15.
  EXPECT_EQ(harness.bounds("centred"), (Bounds{{11, 15}, {10, 10}}));
}

TEST(WindowTest, BoundsAreThoseOfTheLastFrameOnly) {
  WindowHarness harness;
  Entity<FnView> root;
  bool shown = true;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    auto column = div().flex_col().child(div().id("kept").h(px(10)));
    // The builder methods consume the element they are called on, so the result has to be assigned
    // back for the column to keep its children.
    if (shown) column = std::move(column).child(div().id("dropped").h(px(20)));
    return AnyElement(std::move(column));
  }, {100, 100}, &root);
  EXPECT_EQ(window.bounds_of("dropped"), (Bounds{{0, 10}, {100, 20}}));
  // Looked up while the next frame prepares, the last frame's bounds no longer count.
  std::optional<Bounds> seen_in_frame{Bounds{}};
  // `seen_in_frame` starts out holding a value, so finding it empty afterwards also proves that
  // this callback ran.
  auto seen = window.on_frame_prepainted([&](Window& w) { seen_in_frame = w.bounds_of("dropped"); });
  shown = false;
  root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_FALSE(seen_in_frame);
  EXPECT_FALSE(window.bounds_of("dropped"));
  EXPECT_EQ(window.bounds_of("kept"), (Bounds{{0, 0}, {100, 10}}));
  // An id that comes back is recorded again like a new one.
  shown = true;
  root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(window.bounds_of("dropped"), (Bounds{{0, 10}, {100, 20}}));
}

TEST(WindowTest, ChildrenAddedOneByOneInALoopAllStay) {
  WindowHarness harness;
  testing::open_fn(harness, [](Window&, App&) {
    auto list = div().id("list").flex_col();
    for (int i = 0; i < 3; ++i) list = std::move(list).child(div().id(element_id("row-{}", i)).h(px(20)));
    return AnyElement(std::move(list));
  }, {200, 100});
  for (int i = 0; i < 3; ++i) {
    // Each row sits below the ones before it, so row-2 starts at 40; a child lost in the loop
    // would leave its id without bounds.
    EXPECT_EQ(harness.bounds(element_id("row-{}", i)), (Bounds{{0, 20.0f * i}, {200, 20}})) << i;
  }
}

// State kept under an id. The zero count tells a freshly made value from one the test has changed.
struct Clicks {
  int count = 0;
};

TEST(WindowTest, KeyedStateLivesWhileItsIdRenders) {
  WindowHarness harness;
  bool shown = true;
  std::vector<Entity<Clicks>> seen;
  Entity<FnView> root;
  testing::open_fn(harness, [&](Window& window, App&) {
    if (!shown) return AnyElement(div());
    // The state is requested in the canvas's prepaint, while the frame is being drawn inside
    // "menu". Each frame that shows the menu appends one handle, so the size of `seen` also counts
    // those frames. The 0 returned is merely the value that canvas passes on to its paint
    // callback.
    return AnyElement(div().id("menu").child(canvas([&](Bounds, Window& w, App&) {
      seen.push_back(w.use_keyed_state<Clicks>(ElementId("row", 3), Clicks{}));
      return 0;
    }, [](Bounds, int&, Window&, App&) {})));
    (void)window;
  }, {100, 100}, &root);
  auto redraw = [&] {
    root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
    harness.run_until_idle();
  };
  ASSERT_EQ(seen.size(), 1u);
  // Changed without a notification, so the next redraw comes from the root alone and must find the
  // 5 still there.
  seen[0].update(harness.app(), [](Clicks& c, Context<Clicks>&) { c.count = 5; });
  redraw();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].id(), seen[0].id());
  EXPECT_EQ(seen[1].read(harness.app()).count, 5);

  // Notifying keyed state redraws the window that keeps it.
  auto frames = harness.window().frame_count();
  seen[1].update(harness.app(), [](Clicks&, Context<Clicks>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(harness.window().frame_count(), frames + 1);

  shown = false;
  redraw();  // a frame without the id drops the state
  shown = true;
  redraw();
  // Four handles: the opening frame, the first redraw, the redraw caused by the state itself, and
  // the frame that shows the menu again. The hidden frame adds none.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[3].id(), seen[0].id());
  EXPECT_EQ(seen[3].read(harness.app()).count, 0);
}

TEST(WindowTest, IdsCombineAndFormat) {
  // element_id formats its arguments into one name, equal to the same text written out. An id made
  // of a name and a number differs by the number, and a pair of ids depends on their order.
  EXPECT_EQ(element_id("row-{}", 7), ElementId("row-7"));
  EXPECT_NE(ElementId("row", 7), ElementId("row", 8));
  EXPECT_NE(ElementId(ElementId("a"), ElementId("b")), ElementId(ElementId("b"), ElementId("a")));
}

TEST(WindowTest, DeferredDrawingPaintsLastByPriorityThenDocumentOrder) {
  WindowHarness harness;
  std::vector<std::string> order;
  testing::open_fn(harness, [&](Window&, App&) {
    // The children are written in an order that differs from the expected one, so painting in
    // document order alone, or by priority alone, would fail. The two boxes of priority 1 settle
    // the tie by their place in the tree.
    return AnyElement(div()
                          .child(deferred(recorder(&order, "high")).priority(2))
                          .child(deferred(recorder(&order, "low first")).priority(1))
                          .child(recorder(&order, "inline"))
                          .child(deferred(recorder(&order, "low second")).priority(1)));
  });
  EXPECT_EQ(order, (std::vector<std::string>{"inline", "low first", "low second", "high"}));
}

TEST(WindowTest, AnchoredContentIsPlacedByItsCornerAndKeptInTheWindow) {
  WindowHarness harness;
  testing::open_fn(harness, [](Window&, App&) {
    return AnyElement(div()
                          .child(anchored().position({100, 100}).corner(Corner::BottomRight)
                                     .child(div().id("menu").w(px(40)).h(px(20))))
                          .child(anchored().position({390, 290}).child(div().id("clamped").w(px(50)).h(px(30))))
                          .child(div().id("after").size(px(5))));
  });
  // The bottom right corner is put at (100, 100), so the origin is 100 - 40 = 60 and 100 - 20 =
  // 80.
  EXPECT_EQ(harness.bounds("menu"), (Bounds{{60, 80}, {40, 20}}));
  // Placed at (390, 290), the box would reach 440 by 320. It is shifted back until it ends at 400
  // and 300, the window's edges, and keeps its size.
  EXPECT_EQ(harness.bounds("clamped"), (Bounds{{350, 270}, {50, 30}}));
  EXPECT_EQ(harness.bounds("after"), (Bounds{{0, 0}, {5, 5}}));  // anchored takes no room
}

TEST(WindowTest, AnimationKeepsFramesComingUntilItEndsAndRestartsWithANewId) {
  WindowHarness harness;
  std::vector<float> progress;
  int generation = 0;
  Entity<FnView> root;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    // The generation is part of the id, so raising it makes the animation a new one.
    return AnyElement(with_animation(ElementId("fade", generation), Animation{std::chrono::milliseconds(100)},
                                     [&](float t) {
                                       progress.push_back(t);
                                       return div().size(px(10)).opacity(t);
                                     }));
  }, {100, 100}, &root);
  // Ten steps of 16 ms make 160 ms, well past the 100 ms the animation lasts, so the last value
  // must be exactly 1.
  for (int i = 0; i < 10; ++i) harness.advance_ms(16);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 1);
  auto frames = window.frame_count();
  harness.advance_ms(500);
  EXPECT_EQ(window.frame_count(), frames);  // finished: the window is idle again

  generation = 1;
  root.update(harness.app(), [](FnView&, Context<FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  // The clock has not moved since the new id first rendered, so the restarted animation is still
  // at 0.
  EXPECT_EQ(progress.back(), 0);
}

TEST(WindowTest, CanvasSeesItsBoundsInPrepaint) {
  WindowHarness harness;
  Bounds seen;
  testing::open_fn(harness, [&](Window&, App&) {
    // The comma expression stores the bounds and then yields 0, since the prepaint callback has to
    // return a value for paint.
    return AnyElement(div().p(px(10)).child(canvas([&](Bounds b, Window&, App&) { return seen = b, 0; },
                                                   [](Bounds, int&, Window&, App&) {})
                                                .w(px(20)).h(px(30))));
  });
  EXPECT_EQ(seen, (Bounds{{10, 10}, {20, 30}}));
}

TEST(WindowTest, AProbeCoversItsParentWithoutTakingRoom) {
  WindowHarness harness;
  Bounds seen;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().p(px(10)).child(div().id("box").relative().p(px(4)).w(px(50)).h(px(40))
                                                .child(probe([&](Bounds b, Window&, App&) { seen = b; }))
                                                .child(div().id("content").w(px(8)).h(px(8)))));
  });
  // The probe reports the whole box, padding included, from the origin left by the outer padding
  // of 10.
  EXPECT_EQ(seen, (Bounds{{10, 10}, {50, 40}}));
  // Although the probe comes first among the children, the content still starts at the box's own
  // padding: 10 + 4 = 14.
  EXPECT_EQ(harness.bounds("content"), (Bounds{{14, 14}, {8, 8}}));
}

TEST(WindowTest, PathsFailToBuildWithoutSegments) {
  // Three separate reasons to fail: a stroke with no segment at all, a stroke of zero width
  // although it has a segment, and a fill whose line has no move_to to start from.
  EXPECT_FALSE(PathBuilder::stroke(1).build());
  EXPECT_FALSE(PathBuilder::stroke(0).move_to({0, 0}).line_to({1, 1}).build());
  EXPECT_FALSE(PathBuilder::fill().line_to({1, 1}).build());
  auto path = PathBuilder::stroke(2).move_to({0, 0}).line_to({10, 0}).line_to({10, 10}).build();
  ASSERT_TRUE(path);
  // Both lines continue from the single move_to, so they belong to one contour.
  EXPECT_EQ(path->contours.size(), 1u);
}

// A leaf whose measure callback counts its calls.
class CountingLeaf : public Element {
 public:
  explicit CountingLeaf(int* measured) : measured_(measured) {}
  // The callback takes a copy of the pointer and not `this`, so it does not depend on the element
  // still existing when layout calls it. It answers 20 by 10 whatever space is offered.
  layout::NodeId request_layout(Window& window, App&) override {
    int* measured = measured_;
    return window.request_measured_layout(Style{}, [measured](const layout::MeasureRequest&) {
      ++*measured;
      return layout::Size{20, 10};
    }, 0);
  }

 private:
  int* measured_;
};

TEST(WindowTest, AnUnchangedFrameOfUnkeyedElementsReusesItsLayout) {
  WindowHarness harness;
  int measured = 0;
  auto& window = testing::open_fn(harness, [&measured](Window&, App&) {
    return AnyElement(div().flex().child(div().p(px(2)).child(CountingLeaf(&measured))));
  }, {100, 100});
  // Layout may measure a leaf more than once in a frame, so the count after the first frame is the
  // baseline, not 1.
  int first = measured;
  EXPECT_GT(first, 0);
  // Drawn directly, without a notification. The elements carry no ids, so reuse cannot rest on
  // matching them by id.
  window.draw();
  window.draw();
  EXPECT_EQ(measured, first);
}

}  // namespace
}  // namespace ulvo_gui

namespace ulvo_gui {
namespace {

// Under reduced motion an animation finishes within a millisecond; setting the flag redraws.
TEST(WindowTest, ReducedMotionShortensAnimationsAndRedraws) {
  testing::WindowHarness harness;
  std::vector<float> progress;
  auto& window = testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(with_animation("slow", Animation{std::chrono::milliseconds(1000)}, [&](float t) {
      progress.push_back(t);
      return div().size(px(10)).opacity(t);
    }));
  }, {100, 100});
  harness.advance_ms(16);
  ASSERT_LT(progress.back(), 1);
  EXPECT_FALSE(reduced_motion(harness.app()));

  const auto frames = window.frame_count();
  set_reduced_motion(harness.app(), true);
  harness.run_until_idle();
  EXPECT_TRUE(reduced_motion(harness.app()));
  EXPECT_GT(window.frame_count(), frames);
  // The clock was not advanced after the flag changed. The 16 ms already elapsed exceed the
  // shortened duration, so the redraw alone takes the animation to its end.
  EXPECT_EQ(progress.back(), 1);

  // Setting the same value again draws nothing.
  harness.advance_ms(100);
  // Counted only after the clock has moved on, so that a last frame of the finished animation
  // cannot be mistaken for one caused by the setter.
  const auto idle = window.frame_count();
  set_reduced_motion(harness.app(), true);
  harness.run_until_idle();
  EXPECT_EQ(window.frame_count(), idle);
}

}  // namespace
}  // namespace ulvo_gui
