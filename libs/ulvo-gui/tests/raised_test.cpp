// Raised content on the element phases: a stand-in for the widget set's layer and raised
// elements, built only on what the framework offers (layout as a root, prepaint at an origin,
// the id stack, the window's size and deferred drawing).
#include <gtest/gtest.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

// What a raised element hands to the layer around it during prepaint: the content, now owned by
// the layer, the place where the element landed, and its priority.
struct RaisedEntry {
  ElementId id;
  AnyElement content;
  Point origin;
  std::uint64_t priority;
};
// One list for each layer that is now laying out or prepainting its child on this thread, the
// innermost last. An empty stack tells a raised element that it is outside any layer.
thread_local std::vector<std::vector<RaisedEntry>> layer_stack;

// Lays out its child as usual, collects the raised elements found inside it during prepaint, and
// paints them above the child.
class Layer : public Element {
 public:
  explicit Layer(AnyElement child) : child_(std::move(child)) {}
  layout::NodeId request_layout(Window& window, App& app) override {
    // The list pushed for layout stays empty. It is there so that raised elements can see that
    // they are nested, and it must be popped again before returning.
    layer_stack.emplace_back();
    auto node = child_.request_layout(window, app);
    layer_stack.pop_back();
    return node;
  }
  void prepaint(Bounds, Window& window, App& app) override {
    layer_stack.emplace_back();
    child_.prepaint(window, app);
    // The list is taken off the stack before its entries are prepared, so layers within the raised
    // content start from the same stack as this one did and gather their own entries.
    auto entries = std::move(layer_stack.back());
    layer_stack.pop_back();
    // The sort has to be stable, because entries of equal priority must stay in document order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RaisedEntry& a, const RaisedEntry& b) { return a.priority < b.priority; });
    for (auto& entry : entries) {
      // Raised content is laid out only now, against the size of the window and not that of the
      // parent. Layout must come before prepaint_at, which places the result at the recorded
      // origin.
      window.with_id(entry.id, [&] {
        Size room = window.viewport_size();
        entry.content.layout_as_root({room.width, room.height}, window, app);
        entry.content.prepaint_at(entry.origin, window, app);
      });
      // The content has to live until paint, and it is kept in sorted order so that paint need not
      // sort again.
      kept_.push_back({entry.id, std::move(entry.content)});
    }
  }
  void paint(Bounds, Window& window, App& app) override {
    child_.paint(window, app);
    // Later entries cover earlier ones, so the highest priority ends on top. The same id is
    // entered as in prepaint, which keeps the content's id path equal in both phases.
    for (auto& [id, content] : kept_) window.with_id(id, [&] { content.paint(window, app); });
  }

 private:
  AnyElement child_;
  std::vector<std::pair<ElementId, AnyElement>> kept_;
};

// Content drawn above its surroundings. Inside a layer it gives itself to that layer; outside one
// it keeps its place in the layout and asks the window to draw it later.
class Raised : public Element {
 public:
  Raised(ElementId id, AnyElement content, std::uint64_t priority)
      : id_(id), content_(std::move(content)), priority_(priority) {}
  layout::NodeId request_layout(Window& window, App& app) override {
    // Decided once in layout and used again in prepaint, so both phases take the same path.
    nested_ = !layer_stack.empty();
    if (nested_) {
      Style style;
      // An empty absolute node takes no room among its siblings but still gets a position, which
      // becomes the origin of the content.
      style.layout.position = layout::Position::Absolute;
      return window.request_layout(style, {});
    }
    return content_.request_layout(window, app);
  }
  void prepaint(Bounds bounds, Window& window, App&) override {
    // Either way the content is moved out, so this element has nothing left to paint. In the
    // second case it has already been laid out in place and only its drawing is deferred.
    if (nested_) layer_stack.back().push_back({id_, std::move(content_), bounds.origin, priority_});
    else window.defer_draw(std::move(content_), window.element_offset(), priority_);
  }

 private:
  ElementId id_;
  AnyElement content_;
  std::uint64_t priority_;
  bool nested_ = false;
};

// Wraps the child in a layer of its own, so anything raised inside the child is collected there
// and not by the outer layer.
template <class C>
Raised raise_layer(ElementId id, C&& child, std::uint64_t priority = 0) {
  return Raised(id, AnyElement(Layer(into_any(std::forward<C>(child)))), priority);
}

// A 20 by 10 box whose canvas adds the name to the list when it paints, so the list shows the
// order of painting. The list must outlive the window's frames.
AnyElement recording_box(std::vector<std::string>* order, std::string name, std::optional<ElementId> id = {}) {
  auto box = div().w(px(20)).h(px(10)).child(canvas([](Bounds, Window&, App&) { return 0; },
                                                    [order, name](Bounds, int&, Window&, App&) {
                                                      order->push_back(name);
                                                    }).size_full());
  if (id) return AnyElement(std::move(box).id(*id));
  return AnyElement(std::move(box));
}

using testing::WindowHarness;

TEST(RaisedTest, OutsideAnyLayerItTakesItsPlaceAndPaintsAboveTheWindow) {
  WindowHarness harness;
  std::vector<std::string> order;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(div().flex().flex_col()
                          .child(raise_layer("toasts", recording_box(&order, "raised", ElementId("content"))))
                          .child(recording_box(&order, "sibling", ElementId("sibling"))));
  });
  EXPECT_EQ(harness.bounds("content"), (Bounds{{0, 0}, {20, 10}}));
  // The sibling starts at y 10, below the raised box, which shows that the raised one kept its
  // room in the column.
  EXPECT_EQ(harness.bounds("sibling"), (Bounds{{0, 10}, {20, 10}}));
  EXPECT_EQ(order, (std::vector<std::string>{"sibling", "raised"}));
}

TEST(RaisedTest, InsideALayerItTakesNoRoomAndLaysOutAgainstTheWindow) {
  WindowHarness harness;
  std::vector<std::string> order;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(Layer(AnyElement(
        div().flex().flex_col().p(px(5))
            .child(recording_box(&order, "first", ElementId("first")))
            .child(raise_layer("popup", div().id("popup").w_full().h(px(40))))
            .child(recording_box(&order, "second", ElementId("second"))))));
  }, {400, 300});
  // The 5 px of padding and the 10 px first box put the second at y 15.
  EXPECT_EQ(harness.bounds("second"), (Bounds{{5, 15}, {20, 10}}));  // as if the raised one were absent
  // Placed where it landed (an absolute box with no insets sits at its container's content
  // start), as wide as the window.
  EXPECT_EQ(harness.bounds("popup"), (Bounds{{5, 5}, {400, 40}}));
}

TEST(RaisedTest, HigherPriorityPaintsAboveAndEqualPrioritiesKeepDocumentOrder) {
  WindowHarness harness;
  std::vector<std::string> order;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(Layer(AnyElement(div()
                                           .child(raise_layer("a", recording_box(&order, "two"), 2))
                                           .child(raise_layer("b", recording_box(&order, "one"), 1))
                                           .child(raise_layer("c", recording_box(&order, "one later"), 1))
                                           .child(recording_box(&order, "plain")))));
  });
  // The plain box is part of the layer's child and so comes first. The entries arrive as 2, 1, 1
  // and are sorted to 1, 1, 2, with "one" still before "one later".
  EXPECT_EQ(order, (std::vector<std::string>{"plain", "one", "one later", "two"}));
}

TEST(RaisedTest, RaisedInsideRaisedIsCollectedByItsOwnLayer) {
  WindowHarness harness;
  std::vector<std::string> order;
  // The outer layer collects the dialog and the later sibling. The menu is met only when the
  // dialog is prepainted, and by then the dialog's own layer is on top of the stack.
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(Layer(AnyElement(
        div()
            .child(raise_layer("dialog", div().child(recording_box(&order, "dialog"))
                                             .child(raise_layer("menu", recording_box(&order, "menu"), 1)), 1))
            .child(raise_layer("later", recording_box(&order, "later sibling"), 1)))));
  });
  // The menu belongs to the dialog's layer: above the dialog, below what the outer layer
  // paints after the dialog.
  EXPECT_EQ(order, (std::vector<std::string>{"dialog", "menu", "later sibling"}));
}

TEST(RaisedTest, ALayerWithoutRaisedContentPaintsItsChild) {
  WindowHarness harness;
  std::vector<std::string> order;
  testing::open_fn(harness, [&](Window&, App&) {
    return AnyElement(Layer(recording_box(&order, "child", ElementId("child"))));
  });
  // With no entries the layer adds nothing, and the child is painted exactly once.
  EXPECT_EQ(order, (std::vector<std::string>{"child"}));
  EXPECT_EQ(harness.bounds("child"), (Bounds{{0, 0}, {20, 10}}));
}

}  // namespace
}  // namespace ulvo_gui
