/*
 * Matches requested nodes by key to those of the last frame, so that cached sizes outlive the
 * rebuild of the tree. A request compares its input with what the node holds and drops the caches
 * on a difference; adopt then carries the change to the parent, which works because children are
 * requested first. compute_layout solves the flex layout and round turns it into pixel-aligned
 * bounds. finish_frame frees nodes that were not requested and advances the frame number, by which
 * acquire and adopt tell old state from new.
 */
#include "libs/ulvo-gui/layout/tree.h"

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/layout/flex.h"
#include "libs/ulvo-gui/layout/node.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace ulvo_gui::layout {

struct LayoutTree::Store {
  NodeStore nodes;
  // Built from nodes, so it must stay declared after it: members are initialised in this order.
  flex::Solver solver{nodes};
  std::vector<std::uint32_t> free;
  std::unordered_map<NodeKey, std::uint32_t> by_key;
  // The order of requests in this frame and the last: a frame usually repeats the last one, so the
  // node at the same position is tried before the key map.
  std::vector<std::uint32_t> order, previous_order;
  std::uint64_t frame = 1;
  std::optional<float> rem_size;  // of the cached results
  float scale_factor = 1;

  // Ends the program on an index out of range or a forgotten node, rather than handing out stale
  // results.
  Node& at(NodeId id) {
    if (id.index >= nodes.size() || !nodes[id.index].alive) ulvo_base::fatal("layout: a node id of an earlier frame was used");
    return nodes[id.index];
  }
  const Node& at(NodeId id) const { return const_cast<Store*>(this)->at(id); }
};

NodeKey child_key(NodeKey parent, std::uint64_t part) {
  // A 64-bit mix (splitmix finaliser) of the parent's key and the part, never the anonymous key.
  std::uint64_t z = parent * 0x9E3779B97F4A7C15ull + part + 0x632BE59BD9B4E019ull;
  // Each mixing step can be undone, so two parts under one parent never collide, except that a
  // part mixing to zero shares key 1.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return z == anonymous_key ? 1 : z;
}

LayoutTree::LayoutTree() : store_(std::make_unique<Store>()) {}

LayoutTree::~LayoutTree() = default;

// Returns last frame's node for the key, or a blank one. A reused node keeps its old style and
// children, because the callers compare their input against them.
NodeId LayoutTree::acquire(NodeKey key) {
  Store& s = *store_;
  std::uint32_t index = no_node;
  std::uint32_t* slot = nullptr;  // the key map's entry for a new keyed node
  if (key != anonymous_key) {
    std::size_t position = s.order.size();
    if (position < s.previous_order.size()) {
      std::uint32_t candidate = s.previous_order[position];
      const Node& node = s.nodes[candidate];
      // The frame check refuses a node already requested in this frame, which would otherwise be
      // handed out twice.
      if (node.alive && node.key == key && node.frame != s.frame) index = candidate;
    }
    if (index == no_node) {
      auto [found, inserted] = s.by_key.try_emplace(key, no_node);
      // finish_frame erases the entries of forgotten nodes, so an entry found here belongs to a
      // live node.
      if (!inserted && s.nodes[found->second].frame != s.frame) {
        index = found->second;
      } else if (!inserted) {
        // A key requested twice in one frame gets an anonymous node the second time, rather than
        // sharing (and corrupting) the first one's results.
        key = anonymous_key;
      } else {
        slot = &found->second;
      }
    }
  }
  bool fresh = index == no_node;
  if (fresh) {
    if (!s.free.empty()) {
      index = s.free.back();
      s.free.pop_back();
    } else {
      index = s.nodes.add();
    }
    Node& node = s.nodes[index];
    node.alive = true;
    node.key = key;
    node.style = Style{};
    node.uses_percent = false;
    node.children.clear();
    node.measure = nullptr;
    node.content_stamp = 0;
    // Forces round to go down into the children the first time, whatever rounded_from holds.
    node.placed = true;
    if (slot) *slot = index;
  }
  Node& node = s.nodes[index];
  node.frame = s.frame;
  // Last frame's parent may not take this node again, so the link stays empty until adopt sets it.
  node.parent = no_node;
  s.order.push_back(index);
  if (fresh) invalidate(NodeId{index});
  return NodeId{index};
}

void LayoutTree::invalidate(NodeId id) {
  Node& node = store_->nodes[id.index];
  node.clear_caches();
  node.changed_frame = store_->frame;
}

void LayoutTree::adopt(NodeId parent, std::span<const NodeId> children) {
  Store& s = *store_;
  bool child_changed = false;
  for (NodeId child : children) {
    Node& node = s.at(child);
    node.parent = parent.index;
    child_changed = child_changed || node.changed_frame == s.frame;
  }
  // Moves a change up one level per request: new text in a label invalidates the label, then its
  // row, then the list around it.
  if (child_changed) invalidate(parent);
}

NodeId LayoutTree::request_layout(NodeKey key, const Style& style, std::span<const NodeId> children) {
  NodeId id = acquire(key);
  Node& node = store_->nodes[id.index];
  bool changed = false;
  if (!(node.style == style)) {
    node.style = style;
    node.uses_percent = uses_percent(style);
    changed = true;
  }
  // Order counts, so swapped children are a change. A new node in a reused slot may compare equal
  // here, but acquire has invalidated it and adopt picks that up.
  if (!std::equal(node.children.begin(), node.children.end(), children.begin(), children.end())) {
    node.children.assign(children.begin(), children.end());
    changed = true;
  }
  if (node.measure) {
    node.measure = nullptr;
    changed = true;
  }
  if (changed) invalidate(id);
  adopt(id, children);
  return id;
}

NodeId LayoutTree::request_measured_layout(NodeKey key, const Style& style, MeasureFn measure,
                                           std::uint64_t content_stamp) {
  NodeId id = request_measured_layout(key, style, content_stamp, [] { return MeasureFn(); });
  // Replaced on each request even under an unchanged stamp, since what the old measure captured
  // may not outlive its frame. The cached sizes stay.
  store_->nodes[id.index].measure = std::move(measure);
  return id;
}

NodeId LayoutTree::request_measured_layout(NodeKey key, const Style& style, std::uint64_t content_stamp,
                                           FunctionRef<MeasureFn()> make) {
  NodeId id = acquire(key);
  Node& node = store_->nodes[id.index];
  bool changed = !node.measure || !node.children.empty() || node.content_stamp != content_stamp;
  if (!(node.style == style)) {
    node.style = style;
    node.uses_percent = uses_percent(style);
    changed = true;
  }
  node.children.clear();
  if (!node.measure || node.content_stamp != content_stamp) node.measure = make();
  node.content_stamp = content_stamp;
  if (changed) invalidate(id);
  return id;
}

void LayoutTree::mark_dirty(NodeId id) {
  Store& s = *store_;
  s.at(id);
  // Parent links are those of the frame that last requested each node, so they form a tree.
  for (std::uint32_t index = id.index; index != no_node; index = s.nodes[index].parent) invalidate(NodeId{index});
}

void LayoutTree::compute_layout(NodeId root, Dimensions<AvailableSpace> available, const LayoutParams& params) {
  Store& s = *store_;
  Node& node = s.at(root);
  if (s.rem_size != params.rem_size) {
    // Every cached size in rems is now wrong.
    for (std::uint32_t index = 0; index < s.nodes.size(); ++index) s.nodes[index].clear_caches();
    s.rem_size = params.rem_size;
  }
  // round divides by the scale, so zero and negative values fall back to 1.
  s.scale_factor = params.scale_factor > 0 ? params.scale_factor : 1;

  LayoutInput input;
  input.available = available;
  if (available.width.is_definite()) input.reference.width = available.width.value;
  if (available.height.is_definite()) input.reference.height = available.height.value;
  s.solver.set_rem_size(params.rem_size);
  node.size = s.solver.compute(root, input, Mode::Layout);
  node.location = {};
  const bool displayed = node.style.display != Display::None;
  if (!displayed) node.size = {};
  // The origin serves as both exact and rounded parent position. With origin 0.4 at scale 1 the
  // root's edge rounds to 0 and its x becomes -0.4, which added to the origin lands on the pixel.
  round(root, params.origin_x, params.origin_y, params.origin_x, params.origin_y, true, displayed);
}

namespace {

// Half away from zero, without a library call per edge.
float round_half_away(float value) {
  // The cast cuts towards zero, so 2.5 becomes 3 and -2.5 becomes -3. The value must fit in 64
  // bits.
  return value >= 0 ? static_cast<float>(static_cast<std::int64_t>(value + 0.5f))
                    : -static_cast<float>(static_cast<std::int64_t>(0.5f - value));
}

}  // namespace

// Rounds absolute edges, not sizes, so that boxes that touch before rounding still touch after it.
void LayoutTree::round(NodeId id, float parent_x, float parent_y, float parent_rounded_x, float parent_rounded_y,
                       bool parent_visible, bool displayed) {
  Store& s = *store_;
  Node& node = s.nodes[id.index];
  const float scale = s.scale_factor;
  auto snap = [scale](float value) { return round_half_away(value * scale) / scale; };
  displayed = displayed && node.style.display != Display::None;
  node.visible = parent_visible && displayed && node.style.visibility == Visibility::Visible;
  float x = parent_x, y = parent_y, rounded_x = parent_rounded_x, rounded_y = parent_rounded_y;
  if (displayed) {
    x += node.location.x;
    y += node.location.y;
    rounded_x = snap(x);
    rounded_y = snap(y);
    // A box from 10.4 to 20.7 gets 21 - 10 = 11, although its size of 10.3 alone would round to
    // 10.
    node.rounded = {rounded_x - parent_rounded_x, rounded_y - parent_rounded_y, snap(x + node.size.width) - rounded_x,
                    snap(y + node.size.height) - rounded_y};
  } else {
    node.rounded = {};
  }
  const Node::RoundedFrom from{x - rounded_x, y - rounded_y, scale, node.visible, displayed};
  // The node's own bounds are already updated. Those below it depend on the distance between exact
  // and rounded position, so a shift by whole pixels, such as 48 to 68, can skip the subtree.
  if (!node.placed && node.rounded_from == from) return;
  node.rounded_from = from;
  node.placed = false;
  for (NodeId child : node.children) round(child, x, y, rounded_x, rounded_y, node.visible, displayed);
}

Bounds LayoutTree::bounds(NodeId node) const { return store_->at(node).rounded; }

Size LayoutTree::content_size(NodeId id) const {
  return store_->at(id).content_size;
}

bool LayoutTree::visible(NodeId node) const { return store_->at(node).visible; }

void LayoutTree::finish_frame() {
  Store& s = *store_;
  for (std::uint32_t index = 0; index < s.nodes.size(); ++index) {
    Node& node = s.nodes[index];
    if (!node.alive || node.frame == s.frame) continue;
    if (node.key != anonymous_key) {
      auto found = s.by_key.find(node.key);
      if (found != s.by_key.end() && found->second == index) s.by_key.erase(found);
    }
    node.alive = false;
    node.measure = nullptr;
    node.parent = no_node;
    node.clear_caches();
    s.free.push_back(index);
  }
  std::swap(s.order, s.previous_order);
  s.order.clear();
  ++s.frame;
}

// Each slot is either live or on the free list once. Nodes not requested in this frame still count
// until finish_frame.
std::size_t LayoutTree::node_count() const { return store_->nodes.size() - store_->free.size(); }

}  // namespace ulvo_gui::layout
