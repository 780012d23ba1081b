// The stored form of a layout node, shared by the tree (which keeps nodes across frames) and the
// flex solver (which fills in their results). Not part of the public interface.
#pragma once

#include "libs/ulvo-gui/layout/style.h"
#include "libs/ulvo-gui/layout/tree.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ulvo_gui::layout {

inline constexpr std::uint32_t no_node = UINT32_MAX;

// What a node is asked to do. Measure only answers a size; Layout also places the children.
enum class Mode : std::uint8_t { Measure, Layout };

struct LayoutInput {
  Dimensions<std::optional<float>> known;      // final border-box sides set by the parent
  Dimensions<std::optional<float>> reference;  // the size percentages of this node resolve against
  Dimensions<AvailableSpace> available;        // room for the margin-less box
  // Sides sized by the content alone, disregarding the node's own size and limits there (the
  // min-content size behind an item's automatic minimum).
  Dimensions<bool> from_content;
  bool operator==(const LayoutInput&) const = default;
};

struct Point {
  float x = 0, y = 0;
};

// A style's lengths in pixels: border-box sizes (after the aspect ratio and the limits), limits,
// padding and border.
struct ResolvedBox {
  Dimensions<std::optional<float>> size, min, max;
  Sides<float> padding, border;
  Dimensions<float> padding_border;
};

struct Node {
  NodeKey key = anonymous_key;
  bool alive = false;
  // The rounding pass fills these; beside `alive`, so that reading a node's bounds after layout
  // touches one cache line of it.
  bool visible = true;
  Bounds rounded;
  std::uint64_t frame = 0;          // the frame that last requested it
  std::uint64_t changed_frame = 0;  // the frame in which its caches were last dropped
  std::uint32_t parent = no_node;   // set when a parent requests it in the current frame
  Style style;
  bool uses_percent = false;  // of style
  std::vector<NodeId> children;
  MeasureFn measure;
  std::uint64_t content_stamp = 0;

  // Results of the last Layout, unrounded; location is relative to the parent's border box.
  Point location;
  Size size;
  Size content_size;
  // The children's rounded bounds depend only on their own layout and on how far this node's
  // unrounded origin lies from its rounded one. A node whose children were not placed again since
  // the last rounding (placed is false) and whose offset is unchanged keeps its subtree's results.
  struct RoundedFrom {
    float offset_x = 0, offset_y = 0, scale = 0;
    bool visible = false, displayed = false;
    bool operator==(const RoundedFrom&) const = default;
  };
  RoundedFrom rounded_from;
  bool placed = true;

  // Caches, valid until the node is invalidated (style, children or content changed).
  struct Measured {
    LayoutInput input;
    Size size;
  };
  static constexpr std::size_t measured_slots = 4;
  std::array<Measured, measured_slots> measured{};
  std::uint8_t measured_count = 0;
  std::uint8_t measured_next = 0;
  std::optional<LayoutInput> laid_out;  // the input of the last Layout, whose results are stored
  Size laid_out_size;
  // The node's box and margins as a flex item, kept while its style has no percentages (they then
  // do not depend on the parent's size).
  struct ItemBox {
    ResolvedBox box;
    Sides<float> margin;
    Sides<bool> auto_margin;
  };
  std::optional<ItemBox> item_box;

  void clear_caches() {
    measured_count = 0;
    measured_next = 0;
    laid_out.reset();
    item_box.reset();
  }
};

// Nodes in fixed chunks: adding one never moves the others (a growing tree copies nothing, and
// references stay valid while the solver adds nothing).
class NodeStore {
 public:
  Node& operator[](std::uint32_t index) { return chunks_[index / chunk_size][index % chunk_size]; }
  const Node& operator[](std::uint32_t index) const { return chunks_[index / chunk_size][index % chunk_size]; }
  std::uint32_t size() const { return size_; }

  std::uint32_t add() {
    if (size_ % chunk_size == 0) chunks_.push_back(std::make_unique<Node[]>(chunk_size));
    return size_++;
  }

 private:
  static constexpr std::uint32_t chunk_size = 256;
  std::vector<std::unique_ptr<Node[]>> chunks_;
  std::uint32_t size_ = 0;
};

}  // namespace ulvo_gui::layout
