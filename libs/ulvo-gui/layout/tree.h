// The layout tree: a tree of styled nodes rebuilt by the element code on every frame, laid out with
// the flex rules, with results cached across frames so that an unchanged subtree is not laid out
// again.
//
// A frame: request every node children first (request_layout for boxes, request_measured_layout
// for leaves whose size comes from their content, such as text), compute_layout for each root, read
// bounds, then finish_frame. Nodes are matched to the previous frame by their key; a node whose key,
// style, children and content are unchanged keeps its cached results.
#pragma once

#include "libs/ulvo-gui/function_ref.h"
#include "libs/ulvo-gui/layout/style.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace ulvo_gui::layout {

using Size = Dimensions<float>;

// Rounded to device pixels; x and y are relative to the parent's border box (the element code adds
// its parent's origin and any scroll offset).
struct Bounds {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Bounds&) const = default;
};

// The room offered along one axis: a definite number of pixels, or the smallest or largest size
// the content can take.
struct AvailableSpace {
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0;

  static constexpr AvailableSpace definite(float pixels) { return {Kind::Definite, pixels}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
  bool is_definite() const { return kind == Kind::Definite; }
  bool operator==(const AvailableSpace&) const = default;
};

// What a measured leaf is asked: a known side is final (the leaf answers the other one, e.g. the
// height of text wrapped to a known width); otherwise the leaf fits the available width (text wraps
// there; min-content asks for the narrowest width, max-content for no wrapping). Heights are never
// offered: content takes the height it needs at its width. All values are content-box pixels
// (without the leaf's padding and border).
struct MeasureRequest {
  std::optional<float> known_width, known_height;
  AvailableSpace available_width;
};

// Returns the content-box size of a leaf. Called only from compute_layout, when no cached answer
// fits, and never after the leaf was requested again or forgotten; it must not call into the tree.
// Offered at least its max-content width, a leaf is taken to have its max-content height (text
// that fits does not wrap), so such requests may be answered from the cache.
using MeasureFn = std::function<Size(const MeasureRequest&)>;

// Identifies a node across frames. The element code derives it from element ids or from the parent's
// key and the child's index (child_key); anonymous_key nodes are never matched to an earlier frame.
using NodeKey = std::uint64_t;
inline constexpr NodeKey anonymous_key = 0;
NodeKey child_key(NodeKey parent, std::uint64_t part);

// A node as requested in a frame. It stays valid until a finish_frame ends a frame that did not
// request it; a frame that requests the same key again usually gets the same id.
struct NodeId {
  std::uint32_t index = 0;
  bool operator==(const NodeId&) const = default;
};

struct LayoutParams {
  float rem_size = 16;
  float scale_factor = 1;  // device pixels per logical pixel, for rounding
  // Where the root will be placed in the window, so that its edges round onto device pixels there;
  // the root's bounds are then relative to this point.
  float origin_x = 0, origin_y = 0;
};

class LayoutTree {
 public:
  LayoutTree();
  ~LayoutTree();
  LayoutTree(const LayoutTree&) = delete;
  LayoutTree& operator=(const LayoutTree&) = delete;

  // A box with the given children (requested earlier in this frame), in order.
  NodeId request_layout(NodeKey key, const Style& style, std::span<const NodeId> children);
  // A leaf sized by measure. content_stamp fingerprints what the measure depends on (text, font):
  // a different value than last frame drops the leaf's cached sizes.
  NodeId request_measured_layout(NodeKey key, const Style& style, MeasureFn measure,
                                 std::uint64_t content_stamp);
  // The same for a measure that depends on nothing but what content_stamp covers: the measure an
  // earlier frame gave under the same stamp is kept, and `make` runs only when there is none, so
  // an unchanged leaf copies nothing into a new measure.
  NodeId request_measured_layout(NodeKey key, const Style& style, std::uint64_t content_stamp,
                                 FunctionRef<MeasureFn()> make);
  // Drops the cached results of the node and its ancestors (as last requested): for content that
  // changed without a new content stamp. Works before or after the parent's request in a frame.
  void mark_dirty(NodeId node);

  // Lays out the tree under root in the available room. A root whose width or height is auto fits
  // its content (no wider than a definite available width); percentages of the root resolve
  // against a definite available size. Only subtrees whose inputs changed are laid out again; a
  // new rem size drops every cached result (one tree per window keeps one rem size).
  void compute_layout(NodeId root, Dimensions<AvailableSpace> available, const LayoutParams& params = {});

  Bounds bounds(NodeId node) const;
  // The extent of the node's content from its border-box origin, never less than its own size; a
  // scroll container can scroll by content_size minus its size.
  Size content_size(NodeId node) const;
  // False when the node or an ancestor has visibility hidden or display none.
  bool visible(NodeId node) const;

  // Forgets the nodes that the frame now ending did not request and starts the next frame.
  void finish_frame();
  std::size_t node_count() const;

 private:
  NodeId acquire(NodeKey key);
  void invalidate(NodeId node);
  void adopt(NodeId parent, std::span<const NodeId> children);
  void round(NodeId node, float parent_x, float parent_y, float parent_rounded_x, float parent_rounded_y,
             bool parent_visible, bool displayed);

  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace ulvo_gui::layout
