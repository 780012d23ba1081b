// The flex solver: sizes and places nodes by the flex layout rules, consulting and filling the
// per-node caches. Internal to the layout tree.
#pragma once

#include "libs/ulvo-gui/layout/node.h"

#include <memory>
#include <vector>

namespace ulvo_gui::layout::flex {

class Solver {
 public:
  Solver(NodeStore& nodes, float rem_size);
  ~Solver();

  // The border-box size of the node for the input; in Layout mode the node's children are placed
  // (their location, size and content size are stored).
  Size compute(NodeId node, const LayoutInput& input, Mode mode);

 private:
  struct Item;
  struct Line;
  struct Frame;
  struct Scratch;
  class Container;

  Size compute_uncached(NodeId node, const LayoutInput& input, Mode mode);
  Size compute_leaf(NodeId node, const LayoutInput& input, Mode mode);
  Size compute_container(NodeId node, const LayoutInput& input, Mode mode);
  void place_absolute(NodeId child, const Frame& frame);

  NodeStore& nodes_;
  float rem_;
  std::size_t depth_ = 0;
  // Scratch lists per nesting depth, reused so that a layout allocates only while the tree deepens
  // (held by pointer, so that the lists of outer levels stay put while inner levels are added).
  std::vector<std::unique_ptr<Scratch>> scratch_;
};

}  // namespace ulvo_gui::layout::flex
