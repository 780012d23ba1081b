/*
 * Computes sizes and positions for a tree of nodes by the flexbox rules. Solver::compute is the
 * recursive entry: it answers from a node's caches where it can, sizes leaves through their
 * measure function and runs a Container for nodes with children. Measure mode returns a border-box
 * size, while Layout mode also writes the geometry of the children into their nodes. A Container
 * works through its steps in a fixed order, each reading what earlier ones left in the shared
 * items and lines, and calls back into compute for its children. Those lists come from scratch
 * buffers kept per nesting depth.
 */
#include "libs/ulvo-gui/layout/flex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ulvo_gui::layout::flex {
namespace {

using Opt = std::optional<float>;
constexpr float infinity = std::numeric_limits<float>::infinity();

bool is_row(FlexDirection direction) {
  return direction == FlexDirection::Row || direction == FlexDirection::RowReverse;
}

bool is_reversed(FlexDirection direction) {
  return direction == FlexDirection::RowReverse || direction == FlexDirection::ColumnReverse;
}

// Reads sizes and sides along a container's main and cross axes. The start sides follow a reversed
// direction, so that the flow can be computed from the start and mirrored once at the end.
struct Axes {
  bool row = true;
  bool main_reversed = false;
  // Comes from wrap-reverse and not from the direction, so lines and the items in them run from
  // the opposite cross side.
  bool cross_reversed = false;

  template <typename T>
  T main(const Dimensions<T>& d) const { return row ? d.width : d.height; }
  template <typename T>
  T cross(const Dimensions<T>& d) const { return row ? d.height : d.width; }
  // The inverse of main and cross: it turns a pair given along the axes back into width and
  // height.
  template <typename T>
  Dimensions<T> dims(T main, T cross) const { return row ? Dimensions<T>{main, cross} : Dimensions<T>{cross, main}; }

  // Returns a reference and deduces constness from its argument, so the same accessor reads
  // margins of a const item and lets align_main write them. In a reversed row the main start is
  // the right side.
  template <typename S>
  auto& main_start(S& s) const { return row ? (main_reversed ? s.right : s.left) : (main_reversed ? s.bottom : s.top); }
  template <typename S>
  auto& main_end(S& s) const { return row ? (main_reversed ? s.left : s.right) : (main_reversed ? s.top : s.bottom); }
  template <typename S>
  auto& cross_start(S& s) const { return row ? (cross_reversed ? s.bottom : s.top) : (cross_reversed ? s.right : s.left); }
  template <typename S>
  auto& cross_end(S& s) const { return row ? (cross_reversed ? s.top : s.bottom) : (cross_reversed ? s.left : s.right); }
};

// Subtracts an amount from a known length and keeps an unknown one unknown. The result stops at 0:
// a box of 10 with 16 of padding has a content side of 0, not -6.
Opt less(Opt value, float amount) {
  if (!value) return std::nullopt;
  return std::max(0.0f, *value - amount);
}

// Min wins over max, and no box is smaller than its padding and border.
float clamp_box(float value, Opt min, Opt max, float floor) {
  // The order of these steps settles conflicts. A value of 50 with max 40 and min 60 first drops
  // to 40 and then rises to 60.
  if (max) value = std::min(value, *max);
  if (min) value = std::max(value, *min);
  return std::max(value, floor);
}

AvailableSpace shrink_room(AvailableSpace room, float amount) {
  // Min-content and max-content are requests and not lengths, so there is nothing to subtract
  // from.
  if (!room.is_definite()) return room;
  return AvailableSpace::definite(std::max(0.0f, room.value - amount));
}

// The room for the content box of a node of the given (possibly unknown) border-box side.
AvailableSpace content_room(AvailableSpace room, Opt size, Opt max, float padding_border) {
  // A known side overrides whatever room was offered. Otherwise a definite room is capped by the
  // maximum: 500 offered with a max of 300 and 20 of padding and border leaves 280.
  if (size) return AvailableSpace::definite(std::max(0.0f, *size - padding_border));
  if (!room.is_definite()) return room;
  float value = max ? std::min(room.value, *max) : room.value;
  return AvailableSpace::definite(std::max(0.0f, value - padding_border));
}

// Used for padding and border. Lengths that do not resolve count as 0, and negative ones are
// raised to 0.
Sides<float> resolve_thickness(const Sides<Length>& sides, Opt reference, float rem) {
  auto one = [&](Length length) { return std::max(0.0f, resolve(length, reference, rem).value_or(0)); };
  return {one(sides.top), one(sides.right), one(sides.bottom), one(sides.left)};
}

// Margins resolve against the reference width on every side; auto ones are 0 until free space is
// shared out.
void resolve_margins(const Sides<Length>& sides, Opt reference_width, float rem, Sides<float>& margin,
                     Sides<bool>& is_auto) {
  auto one = [&](Length length, float& value, bool& automatic) {
    automatic = length.is_auto();
    // Unlike padding, a margin keeps a negative value, which lets neighbours overlap.
    value = automatic ? 0 : resolve(length, reference_width, rem).value_or(0);
  };
  one(sides.top, margin.top, is_auto.top);
  one(sides.right, margin.right, is_auto.right);
  one(sides.bottom, margin.bottom, is_auto.bottom);
  one(sides.left, margin.left, is_auto.left);
}

// A node's own sizes, resolved against its reference size.
struct Box {
  // Border-box lengths. An unset size means that side still depends on the content, and an unset
  // min or max means no limit.
  Dimensions<Opt> size, min, max;
  Sides<float> padding, border;
  Dimensions<float> padding_border;
};

// The ratio is width over height, so a width of 100 at ratio 2 gives a height of 50. It fills in
// one missing side and does nothing when both or neither are set, or when the ratio is not
// positive.
void apply_aspect_ratio(const Style& style, Dimensions<Opt>& size) {
  if (!style.aspect_ratio || *style.aspect_ratio <= 0) return;
  float ratio = *style.aspect_ratio;
  if (size.width && !size.height) size.height = *size.width / ratio;
  else if (size.height && !size.width) size.width = *size.height * ratio;
}

Box resolve_box(const Style& style, Dimensions<Opt> reference, Dimensions<Opt> known, float rem,
                Dimensions<bool> from_content = {}) {
  Box box;
  // Vertical padding and border also resolve against the reference width, so a percentage gives
  // the same thickness on all four sides.
  box.padding = resolve_thickness(style.padding, reference.width, rem);
  box.border = resolve_thickness(style.border, reference.width, rem);
  box.padding_border = {box.padding.left + box.padding.right + box.border.left + box.border.right,
                        box.padding.top + box.padding.bottom + box.border.top + box.border.bottom};
  box.min = {resolve(style.min_size.width, reference.width, rem), resolve(style.min_size.height, reference.height, rem)};
  box.max = {resolve(style.max_size.width, reference.width, rem), resolve(style.max_size.height, reference.height, rem)};
  Dimensions<Opt> styled{resolve(style.size.width, reference.width, rem),
                         resolve(style.size.height, reference.height, rem)};
  // For content sizing, the node's own size and limits on that side are dropped so that they
  // cannot stand in for the content. This comes before the ratio step, so a ratio with a set
  // height can still provide the width.
  if (from_content.width) box.min.width = box.max.width = styled.width = std::nullopt;
  if (from_content.height) box.min.height = box.max.height = styled.height = std::nullopt;
  apply_aspect_ratio(style, styled);
  // Sides set by the parent are final; the node's own sizes obey its limits.
  box.size.width = known.width ? known.width
                   : styled.width ? Opt(clamp_box(*styled.width, box.min.width, box.max.width, box.padding_border.width))
                                  : std::nullopt;
  box.size.height = known.height ? known.height
                    : styled.height ? Opt(clamp_box(*styled.height, box.min.height, box.max.height, box.padding_border.height))
                                    : std::nullopt;
  // A second chance for the ratio, now that sides fixed by the parent are in place. With no styled
  // size, ratio 2 and a known width of 300, the height becomes 150 before its limits apply.
  if (style.aspect_ratio && *style.aspect_ratio > 0) {
    float ratio = *style.aspect_ratio;
    if (box.size.width && !box.size.height)
      box.size.height = clamp_box(*box.size.width / ratio, box.min.height, box.max.height, box.padding_border.height);
    else if (box.size.height && !box.size.width)
      box.size.width = clamp_box(*box.size.height * ratio, box.min.width, box.max.width, box.padding_border.width);
  }
  return box;
}

// Where the first item (or line) starts and how much extra room goes between neighbours, for the
// distribution modes that main and cross axis share. Negative free space falls back to start for
// space-between and to centre for the space-around modes.
struct Spread {
  float lead = 0, between = 0;
};

// For 60 free and 3 boxes, space-between puts 30 between neighbours, space-around leads with 10
// and puts 20 between, and space-evenly uses 15 for both. End and centre take negative free space
// as it is, so the lead turns negative and the content overflows at the start or on both sides.
Spread spread(JustifyContent mode, float free, std::size_t count) {
  switch (mode) {
    case JustifyContent::Start:
      return {};
    case JustifyContent::End:
      return {free, 0};
    case JustifyContent::Center:
      return {free / 2, 0};
    case JustifyContent::SpaceBetween:
      // A single box has no gap to widen, and the test also avoids dividing by zero.
      if (free <= 0 || count < 2) return {};
      return {0, free / static_cast<float>(count - 1)};
    case JustifyContent::SpaceAround:
      if (free <= 0) return {free / 2, 0};
      return {free / static_cast<float>(count) / 2, free / static_cast<float>(count)};
    case JustifyContent::SpaceEvenly:
      if (free <= 0) return {free / 2, 0};
      return {free / static_cast<float>(count + 1), free / static_cast<float>(count + 1)};
  }
  return {};
}

// Lets lines share the spread arithmetic with items. Stretch maps to start because size_cross has
// by then handed positive free space to the lines themselves.
JustifyContent as_justify(AlignContent mode) {
  switch (mode) {
    case AlignContent::Start:
    case AlignContent::Stretch:
      return JustifyContent::Start;
    case AlignContent::End:
      return JustifyContent::End;
    case AlignContent::Center:
      return JustifyContent::Center;
    case AlignContent::SpaceBetween:
      return JustifyContent::SpaceBetween;
    case AlignContent::SpaceAround:
      return JustifyContent::SpaceAround;
    case AlignContent::SpaceEvenly:
      return JustifyContent::SpaceEvenly;
  }
  return JustifyContent::Start;
}

// Free space may be negative when an item is larger than its line: centring then lets it stick out
// equally on both sides.
float align_offset(AlignItems align, float free) {
  switch (align) {
    case AlignItems::Start:
    case AlignItems::Stretch:
      return 0;
    case AlignItems::End:
      return free;
    case AlignItems::Center:
      return free / 2;
  }
  return 0;
}

}  // namespace

struct Solver::Item {
  NodeId id;
  const Style* style = nullptr;
  Dimensions<Opt> size, min, max;  // border box, resolved against the container's content box
  // Auto sides hold 0 here until align_main writes their share of the free space.
  Sides<float> margin;
  Sides<bool> auto_margin;
  Dimensions<float> padding_border;
  AlignItems align = AlignItems::Stretch;
  // Copied from the style, which the flexing loops would otherwise reach through a pointer each time.
  float grow = 0, shrink = 1;
  Length basis;
  Overflow main_overflow = Overflow::Visible;
  float base = 0;             // flex base size
  bool content_base = false;  // the base is the item's max-content size
  // The automatic minimum may cost a measurement of the whole subtree, so it is computed on first
  // need and kept for the later clamps of the same run.
  bool auto_min_known = false;
  float auto_min = 0;
  // The base after clamping to the item's limits. Line breaking and the choice between growing and
  // shrinking use this, while flexing starts again from the base.
  float hypothetical = 0;
  float target = 0;  // main size while flexing, then the used main size
  // How far clamping moved the target in the current round: positive when a minimum raised it,
  // negative when a maximum cut it.
  float violation = 0;
  bool frozen = false;
  float cross = 0;  // hypothetical, then used cross size
  float main_position = 0, cross_position = 0;  // border box in the content box, from the flow start
};

struct Solver::Line {
  // A half-open range of indexes into the items, so the item list must not change once lines are
  // broken. break_lines gives each line at least one item.
  std::size_t begin = 0, end = 0;
  float cross = 0;
  float position = 0;
};

// What placing an absolute child needs from its parent once the parent's size is final.
struct Solver::Frame {
  Size size;  // the container's border box
  Sides<float> padding, border;
  const Style* style = nullptr;
  Axes axes;
};

// Buffers that successive containers at one nesting depth reuse, which saves allocating them for
// each container.
struct Solver::Scratch {
  std::vector<Item> items;
  std::vector<Line> lines;
  std::vector<NodeId> absolutes;
};

Solver::Solver(NodeStore& nodes, float rem_size) : nodes_(nodes), rem_(rem_size) {}

// Defined here because destroying the owned Scratch objects needs their complete type.
Solver::~Solver() = default;

namespace {

// Drops what cannot change the result, so that more requests hit the caches: the room on a known
// side, the reference size of a node without percentages, and content sizing of a side the node
// sets no size or limit for. The available height never matters: the height of content is what it
// takes at its width (lines wrap by width only, and a column breaks at a height it has).
LayoutInput normalised(const LayoutInput& input, const Node& node) {
  LayoutInput key = input;
  key.available.height = {};
  // With the width known, the room for content follows from that width and the offer is not read.
  if (key.known.width) key.available.width = {};
  // Relies on uses_percent being true for a node with any percentage length, since without the
  // reference such a length could not be resolved.
  if (!node.uses_percent) key.reference = {};
  const Style& style = node.style;
  if (style.size.width.is_auto() && style.min_size.width.is_auto() && style.max_size.width.is_auto())
    key.from_content.width = false;
  if (style.size.height.is_auto() && style.min_size.height.is_auto() && style.max_size.height.is_auto())
    key.from_content.height = false;
  return key;
}

}  // namespace

// The caches compare inputs and nothing else, so an entry is good only while the node's style,
// children and content stay unchanged. Measuring must not write geometry, because a node may be
// measured several times at sizes it will not end up with.
Size Solver::compute(NodeId id, const LayoutInput& raw_input, Mode mode) {
  // A size the parent fixed on both sides needs no work to answer, nor to lay out a leaf at.
  Node& node = nodes_[id.index];
  if (raw_input.known.width && raw_input.known.height) {
    const Size size{*raw_input.known.width, *raw_input.known.height};
    if (mode == Mode::Measure) return size;
    if (node.children.empty()) {
      node.content_size = size;
      node.placed = true;
      return size;
    }
  }
  // The trimmed input is also what the computation runs on, so a cached size cannot depend on a
  // field that was dropped from the key.
  const LayoutInput input = normalised(raw_input, node);
  // Serves both modes. For a layout request, a hit means that the positions written below this
  // node by the earlier pass still stand and need no second pass.
  if (node.laid_out && *node.laid_out == input) return node.laid_out_size;
  if (mode == Mode::Measure) {
    for (std::size_t i = 0; i < node.measured_count; ++i)
      if (node.measured[i].input == input) return node.measured[i].size;
  }
  Size size = compute_uncached(id, input, mode);
  if (mode == Mode::Layout) {
    node.laid_out = input;
    node.laid_out_size = size;
  } else {
    // The measured entries form a ring: once all slots are in use, the next result overwrites the
    // oldest one.
    node.measured[node.measured_next] = {input, size};
    node.measured_next = static_cast<std::uint8_t>((node.measured_next + 1) % Node::measured_slots);
    node.measured_count = static_cast<std::uint8_t>(std::min<std::size_t>(node.measured_count + 1, Node::measured_slots));
  }
  return size;
}

Size Solver::compute_uncached(NodeId id, const LayoutInput& input, Mode mode) {
  if (mode == Mode::Layout) nodes_[id.index].placed = true;
  // The test is on the child list, so a node whose children are all hidden still runs as a
  // container and its measure function is not called.
  if (nodes_[id.index].children.empty()) return compute_leaf(id, input, mode);
  return compute_container(id, input, mode);
}

// Calls the measure function only while at least one side is open. The function works in
// content-box terms: a width of 120 with 20 of padding and border is asked for as 100, and the
// padding and border are added back to what it returns.
Size Solver::compute_leaf(NodeId id, const LayoutInput& input, Mode mode) {
  Node& node = nodes_[id.index];
  Box box = resolve_box(node.style, input.reference, input.known, rem_, input.from_content);
  Size content;
  if (node.measure && !(box.size.width && box.size.height)) {
    MeasureRequest request;
    request.known_width = less(box.size.width, box.padding_border.width);
    request.known_height = less(box.size.height, box.padding_border.height);
    request.available_width =
        content_room(input.available.width, box.size.width, box.max.width, box.padding_border.width);
    content = node.measure(request);
  }
  Size size{box.size.width ? *box.size.width
                           : clamp_box(content.width + box.padding_border.width, box.min.width, box.max.width,
                                       box.padding_border.width),
            box.size.height ? *box.size.height
                            : clamp_box(content.height + box.padding_border.height, box.min.height,
                                        box.max.height, box.padding_border.height)};
  if (mode == Mode::Layout) node.content_size = size;
  return size;
}

// One flex container laid out for one input: the steps of the flex algorithm over its items, in
// the order the algorithm takes them.
class Solver::Container {
 public:
  Container(Solver& solver, Node& node, const LayoutInput& input, Scratch& scratch);

  Size run(Mode mode);

 private:
  void collect_items(Mode mode);
  void size_bases();
  void break_lines();
  void size_main();
  void flex_line(const Line& line);
  void size_cross();
  void align_main(const Line& line);
  void align_cross();
  Size place_items(Size outer);

  float margin_main(const Item& item) const { return axes_.main_start(item.margin) + axes_.main_end(item.margin); }
  float margin_cross(const Item& item) const { return axes_.cross_start(item.margin) + axes_.cross_end(item.margin); }
  bool stretches(const Item& item) const;
  Opt known_cross(const Item& item) const;
  Size measure(const Item& item, Opt main, Opt cross, AvailableSpace room_for_main, bool main_from_content = false);
  float automatic_min(const Item& item);
  float clamp_main(Item& item, float value);

  // The constructor initialises these members in the order they are declared here, and later ones
  // read earlier ones: box_ needs style_, inner_ needs box_, and the gaps need the inner sizes.
  // Moving a declaration can make another read a member that is not set yet.
  Solver& solver_;
  Node& node_;
  const Style& style_;
  const Box box_;
  const Axes axes_;
  const bool single_line_;
  // The content box, with a side left unset while it still depends on the items.
  const Dimensions<Opt> inner_;
  const Dimensions<AvailableSpace> room_;
  const Opt inner_main_, inner_cross_;
  const AvailableSpace room_main_, room_cross_;
  const float pb_main_, pb_cross_, gap_main_, gap_cross_;
  std::vector<Item>& items_;
  std::vector<Line>& lines_;
  std::vector<NodeId>& absolutes_;
  float main_size_ = 0, cross_size_ = 0, free_cross_ = 0;  // content box and the cross space lines leave
};

Solver::Container::Container(Solver& solver, Node& node, const LayoutInput& input, Scratch& scratch)
    : solver_(solver),
      node_(node),
      style_(node.style),
      box_(resolve_box(node.style, input.reference, input.known, solver.rem_, input.from_content)),
      axes_{is_row(style_.flex_direction), is_reversed(style_.flex_direction),
            style_.flex_wrap == FlexWrap::WrapReverse},
      single_line_(style_.flex_wrap == FlexWrap::NoWrap),
      inner_{less(box_.size.width, box_.padding_border.width), less(box_.size.height, box_.padding_border.height)},
      room_{content_room(input.available.width, box_.size.width, box_.max.width, box_.padding_border.width),
            content_room(input.available.height, box_.size.height, box_.max.height, box_.padding_border.height)},
      inner_main_(axes_.main(inner_)),
      inner_cross_(axes_.cross(inner_)),
      room_main_(axes_.main(room_)),
      room_cross_(axes_.cross(room_)),
      pb_main_(axes_.main(box_.padding_border)),
      pb_cross_(axes_.cross(box_.padding_border)),
      gap_main_(resolve(axes_.main(style_.gap), inner_main_, solver.rem_).value_or(0)),
      gap_cross_(resolve(axes_.cross(style_.gap), inner_cross_, solver.rem_).value_or(0)),
      items_(scratch.items),
      lines_(scratch.lines),
      absolutes_(scratch.absolutes) {
  // The buffers still hold the items of the previous container at this depth. Clearing them keeps
  // their capacity.
  items_.clear();
  lines_.clear();
  absolutes_.clear();
}

// The order is fixed by what each step reads: lines need hypothetical sizes, flexing needs the
// container's main size, and cross sizes need the flexed main sizes, since the height of wrapped
// text depends on its final width. A measurement stops as soon as the outer size is known.
Size Solver::Container::run(Mode mode) {
  if (mode == Mode::Measure && box_.size.width && box_.size.height) return {*box_.size.width, *box_.size.height};
  collect_items(mode);
  size_bases();
  break_lines();
  size_main();
  for (const Line& line : lines_) flex_line(line);
  size_cross();
  // A side that was given keeps its value. An open side is the content size found by the steps
  // above plus padding and border.
  const Size outer{box_.size.width ? *box_.size.width
                                   : (axes_.row ? main_size_ + pb_main_ : cross_size_ + pb_cross_),
                   box_.size.height ? *box_.size.height
                                    : (axes_.row ? cross_size_ + pb_cross_ : main_size_ + pb_main_)};
  if (mode == Mode::Measure) return outer;
  for (const Line& line : lines_) align_main(line);
  align_cross();
  return place_items(outer);
}

void Solver::Container::collect_items(Mode mode) {
  for (NodeId child : node_.children) {
    Node& child_node = solver_.nodes_[child.index];
    const Style& child_style = child_node.style;
    if (child_style.display == Display::None) {
      // Hidden children get empty geometry, so that none is left from a time when they were shown.
      // As with other writes to nodes, this happens in layout only.
      if (mode == Mode::Layout) {
        child_node.location = {};
        child_node.size = {};
        child_node.content_size = {};
      }
      continue;
    }
    if (child_style.position == Position::Absolute) {
      // Absolute children take no part in sizing the container, so a measurement can ignore them.
      if (mode == Mode::Layout) absolutes_.push_back(child);
      continue;
    }
    Item item;
    item.id = child;
    item.style = &child_style;
    // No known size is passed, so this is what the child's style alone says. Where the container's
    // own side is still open, the reference for percentages is missing as well.
    Box child_box = resolve_box(child_style, inner_, {}, solver_.rem_);
    item.size = child_box.size;
    item.min = child_box.min;
    item.max = child_box.max;
    item.padding_border = child_box.padding_border;
    resolve_margins(child_style.margin, inner_.width, solver_.rem_, item.margin, item.auto_margin);
    item.align = child_style.align_self.value_or(style_.align_items);
    item.grow = child_style.flex_grow;
    item.shrink = child_style.flex_shrink;
    item.basis = child_style.flex_basis;
    item.main_overflow = axes_.main(child_style.overflow);
    items_.push_back(item);
  }
}

// An item with its own cross size or an auto cross margin keeps its size. Both the early estimate
// in known_cross and the final sizing in align_cross use this test, so they agree on which items
// stretch.
bool Solver::Container::stretches(const Item& item) const {
  return item.align == AlignItems::Stretch && !axes_.cross(item.size) && !axes_.cross_start(item.auto_margin) &&
         !axes_.cross_end(item.auto_margin);
}

// The cross size an item will have when it is already known: its own, or that of one line filling
// a definite cross size it stretches to. Text measured at that width gets the height it will have.
Opt Solver::Container::known_cross(const Item& item) const {
  if (Opt cross = axes_.cross(item.size)) return cross;
  // In a wrapping container the line's cross size is not known before its items are measured, so
  // there is nothing to stretch to yet.
  if (!stretches(item) || !single_line_ || !inner_cross_) return std::nullopt;
  return clamp_box(*inner_cross_ - margin_cross(item), axes_.cross(item.min), axes_.cross(item.max),
                   axes_.cross(item.padding_border));
}

// Asks a child for its size with either side fixed or left open. The rooms passed in include the
// item's margins, which are taken off here. Only the main side can be asked for purely from
// content.
Size Solver::Container::measure(const Item& item, Opt main, Opt cross, AvailableSpace room_for_main,
                                bool main_from_content) {
  LayoutInput child_input;
  child_input.known = axes_.dims(main, cross);
  child_input.reference = inner_;
  child_input.available =
      axes_.dims(shrink_room(room_for_main, margin_main(item)), shrink_room(room_cross_, margin_cross(item)));
  child_input.from_content = axes_.dims(main_from_content, false);
  return solver_.compute(item.id, child_input, Mode::Measure);
}

// The automatic minimum main size: the min-content size, capped by a definite size and the max;
// 0 for a scroll container, whose content may exceed it.
float Solver::Container::automatic_min(const Item& item) {
  // Applies to the main axis alone, so an item that clips or scrolls along the cross axis still
  // gets a minimum from its content.
  if (item.main_overflow != Overflow::Visible) return 0;
  // A height has no separate min-content size: a content-sized base already is the answer.
  float content = !axes_.row && item.content_base
                      ? item.base
                      : axes_.main(measure(item, std::nullopt, known_cross(item), AvailableSpace::min_content(), true));
  // With a min-content width of 80 and a set width of 50, the minimum is 50, so content does not
  // force an item above the size it was given.
  if (Opt size = axes_.main(item.size)) content = std::min(content, *size);
  if (Opt max = axes_.main(item.max)) content = std::min(content, *max);
  return content;
}

// A content-sized item never goes below its base without the automatic minimum (the base is its
// max-content size), so the min-content measure is taken only when a size falls below the base.
float Solver::Container::clamp_main(Item& item, float value) {
  // Padding and border are the lowest bound in any case. A minimum from the style replaces the
  // automatic one, which is then not measured at all. The maximum is applied before the minimum,
  // so the minimum wins here as it does in clamp_box.
  float min = axes_.main(item.padding_border);
  if (Opt specified = axes_.main(item.min)) {
    min = std::max(min, *specified);
  } else if (!item.content_base || value < item.base) {
    if (!item.auto_min_known) {
      item.auto_min = automatic_min(item);
      item.auto_min_known = true;
    }
    min = std::max(min, item.auto_min);
  }
  if (Opt max = axes_.main(item.max)) value = std::min(value, *max);
  return std::max(value, min);
}

// Flex base and hypothetical main sizes.
void Solver::Container::size_bases() {
  for (Item& item : items_) {
    // The base comes from the first of these that is known: the flex basis, the item's main size,
    // its content. A basis that cannot be resolved counts as absent.
    Opt basis = resolve(item.basis, inner_main_, solver_.rem_);
    if (!basis) basis = axes_.main(item.size);
    if (basis) {
      item.base = *basis;
    } else {
      // A definite room does not limit the base. Items start from their max-content size, and
      // fitting them into the container is left to line breaking and shrinking.
      AvailableSpace content_room = room_main_.kind == AvailableSpace::Kind::MinContent
                                        ? AvailableSpace::min_content()
                                        : AvailableSpace::max_content();
      item.base = axes_.main(measure(item, std::nullopt, known_cross(item), content_room));
      item.content_base = true;
    }
    item.hypothetical = clamp_main(item, item.base);
  }
}

// A row breaks at the width it has or is offered; a column only at a height it has.
void Solver::Container::break_lines() {
  // Stays infinite when there is no width or height to break at, which puts all items on one line.
  // Under a min-content request the limit is 0, so that lines break wherever they can.
  float break_at = infinity;
  if (!single_line_) {
    if (inner_main_) break_at = *inner_main_;
    else if (axes_.row && room_main_.is_definite()) break_at = room_main_.value;
    else if (axes_.row && room_main_.kind == AvailableSpace::Kind::MinContent) break_at = 0;
    else if (Opt max = axes_.main(box_.max)) break_at = std::max(0.0f, *max - pb_main_);
  }
  std::size_t begin = 0;
  float length = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    float outer = items_[i].hypothetical + margin_main(items_[i]);
    // The first test keeps an item that is too long by itself on a line of its own and prevents
    // empty lines. The small tolerance absorbs rounding in the sums. With a limit of 100, a gap of
    // 10 and three items of 40, two make 90 and a third would make 140, so the lines are [0, 2)
    // and [2, 3).
    if (i > begin && length + gap_main_ + outer > break_at + 0.001f) {
      lines_.push_back({begin, i});
      begin = i;
      length = outer;
    } else {
      length += (i > begin ? gap_main_ : 0) + outer;
    }
  }
  if (!items_.empty()) lines_.push_back({begin, items_.size()});
}

// The container's main size: given, or its longest line (a row fits that into a definite width).
void Solver::Container::size_main() {
  if (inner_main_) {
    main_size_ = *inner_main_;
    return;
  }
  float longest = 0;
  for (const Line& line : lines_) {
    // Subtracting 1 from the unsigned count relies on lines not being empty.
    float length = gap_main_ * static_cast<float>(line.end - line.begin - 1);
    for (std::size_t i = line.begin; i < line.end; ++i) length += items_[i].hypothetical + margin_main(items_[i]);
    longest = std::max(longest, length);
  }
  main_size_ = longest;
  // In a room of 300, a single line of 220 stays at 220 and one of 380 is cut to 300 and shrunk
  // later. A row that has wrapped takes at least the full 300, even if its longest line is 280.
  if (axes_.row && room_main_.is_definite())
    main_size_ = lines_.size() > 1 ? std::max(longest, room_main_.value) : std::min(longest, room_main_.value);
  // Limits are border-box lengths, so padding and border are added for the clamp and taken off
  // again.
  main_size_ = clamp_box(main_size_ + pb_main_, axes_.main(box_.min), axes_.main(box_.max), pb_main_) - pb_main_;
}

// Flexible lengths of one line: grow or shrink the unfrozen items, clamp, freeze the violators,
// until every item is frozen.
void Solver::Container::flex_line(const Line& line) {
  const float gaps = gap_main_ * static_cast<float>(line.end - line.begin - 1);
  float used = gaps;
  for (std::size_t i = line.begin; i < line.end; ++i) used += items_[i].hypothetical + margin_main(items_[i]);
  // The direction is chosen once, from the hypothetical sizes, and kept through all rounds even if
  // later clamping changes the free space.
  const bool grow = used < main_size_;
  // Shrinking is weighted by the content part of the base, so padding and border do not count
  // towards an item's share.
  auto inner_base = [&](const Item& item) { return std::max(0.0f, item.base - axes_.main(item.padding_border)); };
  for (std::size_t i = line.begin; i < line.end; ++i) {
    Item& item = items_[i];
    item.target = item.hypothetical;
    float factor = grow ? item.grow : item.shrink;
    // Frozen from the start are items that cannot flex and those whose limits have already moved
    // them against the direction, for example an item cut by its maximum while the line grows.
    item.frozen = used == main_size_ || factor <= 0 ||
                  (grow ? item.base > item.hypothetical : item.base < item.hypothetical);
  }
  // Frozen items count with their settled size and the others with their base, so each round
  // shares out again what the frozen ones left or took.
  auto free_space = [&] {
    float free = main_size_ - gaps;
    for (std::size_t i = line.begin; i < line.end; ++i)
      free -= margin_main(items_[i]) + (items_[i].frozen ? items_[i].target : items_[i].base);
    return free;
  };
  const float initial_free = free_space();
  for (;;) {
    float factors = 0, scaled = 0;
    bool any = false;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& item = items_[i];
      if (item.frozen) continue;
      any = true;
      factors += grow ? item.grow : item.shrink;
      scaled += item.shrink * inner_base(item);
    }
    if (!any) break;
    float free = free_space();
    // Factors that sum to less than 1 hand out only that fraction of the initial free space: a
    // single item with grow 0.5 and 100 free grows by 50 and the rest stays empty.
    if (factors < 1) {
      float limited = initial_free * factors;
      if (std::abs(limited) < std::abs(free)) free = limited;
    }
    float violations = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items_[i];
      if (item.frozen) continue;
      float target = item.base;
      // With 100 free and grow factors 1 and 3, the items gain 25 and 75. When shrinking by 90
      // with equal factors and content bases of 100 and 200, they lose 30 and 60.
      if (grow && factors > 0) target += free * item.grow / factors;
      else if (!grow && scaled > 0) target += free * item.shrink * inner_base(item) / scaled;
      float clamped = clamp_main(item, target);
      item.violation = clamped - target;
      item.target = clamped;
      violations += item.violation;
    }
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items_[i];
      if (item.frozen) continue;
      // The sign of the sum tells which limits dominate, and only items that hit that kind are
      // frozen; near 0, all are. A non-zero sum has at least one violation of its own sign, so
      // each round freezes something and the loop ends. For example, two items with base 0, grow 1
      // and no minimum share 300, one with a max of 100: it is cut from 150 and frozen, and the
      // other gets 200 in the next round.
      if (std::abs(violations) < 0.0001f || (violations > 0 && item.violation > 0) ||
          (violations < 0 && item.violation < 0))
        item.frozen = true;
    }
  }
}

// Hypothetical cross sizes at the used main sizes, line cross sizes and the container's cross size.
void Solver::Container::size_cross() {
  for (Item& item : items_) {
    if (Opt cross = known_cross(item)) {
      item.cross = *cross;
    } else {
      // The margin is added because measure takes it off the room again, which leaves exactly the
      // flexed size.
      item.cross = axes_.cross(measure(item, item.target, std::nullopt,
                                       AvailableSpace::definite(item.target + margin_main(item))));
    }
  }
  // A single line in a container of definite cross size fills it whatever its items measure, so
  // alignment works against the container's full side.
  if (single_line_ && inner_cross_ && !lines_.empty()) {
    lines_[0].cross = *inner_cross_;
  } else {
    for (Line& line : lines_) {
      line.cross = 0;
      for (std::size_t i = line.begin; i < line.end; ++i)
        line.cross = std::max(line.cross, items_[i].cross + margin_cross(items_[i]));
      // Clamping the line and not just the container lets stretched items follow a minimum: with a
      // min-height of 100 and a tallest item of 40, the line becomes 100.
      if (single_line_)
        line.cross =
            clamp_box(line.cross + pb_cross_, axes_.cross(box_.min), axes_.cross(box_.max), pb_cross_) - pb_cross_;
    }
  }
  // A container without items has no lines, and the unsigned count minus 1 would wrap around.
  const float gaps = lines_.empty() ? 0 : gap_cross_ * static_cast<float>(lines_.size() - 1);
  if (inner_cross_) {
    cross_size_ = *inner_cross_;
  } else {
    float total = gaps;
    for (const Line& line : lines_) total += line.cross;
    cross_size_ = clamp_box(total + pb_cross_, axes_.cross(box_.min), axes_.cross(box_.max), pb_cross_) - pb_cross_;
  }
  free_cross_ = cross_size_ - gaps;
  for (const Line& line : lines_) free_cross_ -= line.cross;
  // Each line gets an equal part of the free space, whatever its size. Resetting free_cross_ keeps
  // align_cross from handing out the same space again.
  if (!single_line_ && style_.align_content == AlignContent::Stretch && free_cross_ > 0) {
    for (Line& line : lines_) line.cross += free_cross_ / static_cast<float>(lines_.size());
    free_cross_ = 0;
  }
}

// Main axis: auto margins take positive free space first, then justify-content spreads the rest.
void Solver::Container::align_main(const Line& line) {
  const std::size_t count = line.end - line.begin;
  float free = main_size_ - gap_main_ * static_cast<float>(count - 1);
  int auto_margins = 0;
  for (std::size_t i = line.begin; i < line.end; ++i) {
    free -= items_[i].target + margin_main(items_[i]);
    auto_margins += axes_.main_start(items_[i].auto_margin) + axes_.main_end(items_[i].auto_margin);
  }
  Spread placement;
  // When auto margins take the space, the placement stays at zero and justify-content has no
  // effect. With free space of 0 or less they stay 0. An item with 60 free and auto margins on
  // both sides gets 30 on each and ends up centred.
  if (free > 0 && auto_margins > 0) {
    float each = free / static_cast<float>(auto_margins);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      if (axes_.main_start(items_[i].auto_margin)) axes_.main_start(items_[i].margin) = each;
      if (axes_.main_end(items_[i].auto_margin)) axes_.main_end(items_[i].margin) = each;
    }
  } else {
    placement = spread(style_.justify_content, free, count);
  }
  float position = placement.lead;
  for (std::size_t i = line.begin; i < line.end; ++i) {
    Item& item = items_[i];
    position += axes_.main_start(item.margin);
    // Positions are of the border box, counted from the main start of the content box. Reversal is
    // left to place_items.
    item.main_position = position;
    position += item.target + axes_.main_end(item.margin) + gap_main_ + placement.between;
  }
}

// Cross axis: stretched items take their line's size; lines are spread by align-content, items in
// their line by auto margins or their alignment.
void Solver::Container::align_cross() {
  Spread placement = spread(as_justify(style_.align_content), free_cross_, lines_.size());
  float position = placement.lead;
  for (Line& line : lines_) {
    line.position = position;
    position += line.cross + gap_cross_ + placement.between;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items_[i];
      // Computed again from the final line size, since an earlier value may stem from a
      // measurement and the line may have grown through align-content.
      if (stretches(item))
        item.cross = clamp_box(line.cross - margin_cross(item), axes_.cross(item.min), axes_.cross(item.max),
                               axes_.cross(item.padding_border));
      float free = line.cross - item.cross - margin_cross(item);
      bool start_auto = axes_.cross_start(item.auto_margin), end_auto = axes_.cross_end(item.auto_margin);
      float offset = 0;
      // Auto margins replace the alignment altogether. If the item overflows the line they give no
      // offset, so it sits at the cross start.
      if (start_auto || end_auto) {
        if (free > 0) offset = start_auto && end_auto ? free / 2 : (start_auto ? free : 0);
      } else {
        offset = align_offset(item.align, free);
      }
      item.cross_position = line.position + offset + axes_.cross_start(item.margin);
    }
  }
}

// Lays the items out at their used sizes (mirrored for reversed directions), then the absolute
// children, and records how far the content reaches.
Size Solver::Container::place_items(Size outer) {
  // Both inner sides are settled now, so percentages that had no reference while the container was
  // being sized can be resolved for the children.
  const Dimensions<Opt> final_inner = axes_.dims<Opt>(main_size_, cross_size_);
  const float content_x = box_.padding.left + box_.border.left, content_y = box_.padding.top + box_.border.top;
  const float rem = solver_.rem_;
  float extent_x = 0, extent_y = 0;
  for (const Item& item : items_) {
    LayoutInput child_input;
    // Both sides are fixed, so the child takes exactly the size found here and the call serves to
    // lay out what is inside it.
    child_input.known = axes_.dims<Opt>(item.target, item.cross);
    child_input.reference = final_inner;
    child_input.available =
        axes_.dims(AvailableSpace::definite(item.target), AvailableSpace::definite(item.cross));
    Size size = solver_.compute(item.id, child_input, Mode::Layout);
    // Mirrors the start edge within the content box: with a main size of 300, an item of 100 at
    // position 0 lands at 200.
    float main = axes_.main_reversed ? main_size_ - item.main_position - item.target : item.main_position;
    float cross = axes_.cross_reversed ? cross_size_ - item.cross_position - item.cross : item.cross_position;
    Point location =
        axes_.row ? Point{content_x + main, content_y + cross} : Point{content_x + cross, content_y + main};
    const Sides<Length>& inset = item.style->inset;
    // Insets shift the item from its place in the flow without moving its neighbours. Left wins
    // over right and top over bottom when both are set.
    if (Opt left = resolve(inset.left, final_inner.width, rem)) location.x += *left;
    else if (Opt right = resolve(inset.right, final_inner.width, rem)) location.x -= *right;
    if (Opt top = resolve(inset.top, final_inner.height, rem)) location.y += *top;
    else if (Opt bottom = resolve(inset.bottom, final_inner.height, rem)) location.y -= *bottom;
    Node& child_node = solver_.nodes_[item.id.index];
    // Relative to the container's border box, since padding and border are part of the content
    // origin.
    child_node.location = location;
    child_node.size = size;
    extent_x = std::max(extent_x, location.x + size.width + item.margin.right);
    extent_y = std::max(extent_y, location.y + size.height + item.margin.bottom);
  }
  const Frame frame{outer, box_.padding, box_.border, &style_, axes_};
  // Absolute children come last because their insets count from the container's final size.
  for (NodeId child : absolutes_) {
    solver_.place_absolute(child, frame);
    const Node& child_node = solver_.nodes_[child.index];
    extent_x = std::max(extent_x, child_node.location.x + child_node.size.width);
    extent_y = std::max(extent_y, child_node.location.y + child_node.size.height);
  }
  // At least the container's own size, and larger when children reach past its right or bottom
  // edge. Content sticking out to the left or top does not count.
  node_.content_size = {std::max(outer.width, extent_x + box_.padding.right + box_.border.right),
                        std::max(outer.height, extent_y + box_.padding.bottom + box_.border.bottom)};
  return outer;
}

Size Solver::compute_container(NodeId id, const LayoutInput& input, Mode mode) {
  // Each nesting level needs its own buffers, because a container is still walking its items while
  // its children are computed. Holding them through pointers keeps their addresses stable when
  // scratch_ grows under the references of the outer containers.
  if (depth_ == scratch_.size()) scratch_.push_back(std::make_unique<Scratch>());
  Scratch& scratch = *scratch_[depth_];
  // The destructor lowers the depth again on each way out, including an exception from a measure
  // function.
  struct Depth {
    std::size_t& depth;
    explicit Depth(std::size_t& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth_guard(depth_);
  Container container(*this, nodes_[id.index], input, scratch);
  return container.run(mode);
}

// Works in four steps: settle the size from style and insets, shrink to fit for sides still open,
// lay the child out at that size, then position each axis. Percentages, margins and insets resolve
// against the parent's padding box.
void Solver::place_absolute(NodeId child, const Frame& frame) {
  Node& node = nodes_[child.index];
  const Style& style = node.style;
  // The containing block is the parent's padding box.
  const float block_width = std::max(0.0f, frame.size.width - frame.border.left - frame.border.right);
  const float block_height = std::max(0.0f, frame.size.height - frame.border.top - frame.border.bottom);
  const Dimensions<Opt> block{block_width, block_height};
  const Opt left = resolve(style.inset.left, block_width, rem_), right = resolve(style.inset.right, block_width, rem_);
  const Opt top = resolve(style.inset.top, block_height, rem_), bottom = resolve(style.inset.bottom, block_height, rem_);
  Sides<float> margin;
  Sides<bool> auto_margin;
  resolve_margins(style.margin, block_width, rem_, margin, auto_margin);
  Box box = resolve_box(style, block, {}, rem_);
  Dimensions<Opt> size = box.size;
  // Two insets determine an open side: in a block 300 wide, left 20 and right 30 without margins
  // give 250.
  if (!size.width && left && right)
    size.width = clamp_box(block_width - *left - *right - margin.left - margin.right, box.min.width, box.max.width,
                           box.padding_border.width);
  if (!size.height && top && bottom)
    size.height = clamp_box(block_height - *top - *bottom - margin.top - margin.bottom, box.min.height,
                            box.max.height, box.padding_border.height);
  if (!size.width || !size.height) {
    // Shrink to fit the room the insets leave.
    LayoutInput fit;
    fit.known = size;
    fit.reference = block;
    fit.available = {AvailableSpace::definite(std::max(0.0f, block_width - left.value_or(0) - right.value_or(0) -
                                                                 margin.left - margin.right)),
                     AvailableSpace::definite(std::max(0.0f, block_height - top.value_or(0) - bottom.value_or(0) -
                                                                 margin.top - margin.bottom))};
    // Sides already settled are passed as known, so that an open height is measured at the final
    // width.
    Size measured = compute(child, fit, Mode::Measure);
    if (!size.width) size.width = measured.width;
    if (!size.height) size.height = measured.height;
  }
  LayoutInput final_input;
  final_input.known = size;
  final_input.reference = block;
  final_input.available = {AvailableSpace::definite(*size.width), AvailableSpace::definite(*size.height)};
  Size used = compute(child, final_input, Mode::Layout);

  // One axis: from the start inset, from the end inset, or (with neither) where the flow would put a
  // lone item. Auto margins between two insets centre the box.
  auto place = [&](Opt start, Opt end, float& margin_start, float& margin_end, bool start_auto, bool end_auto,
                   float extent, float block_start, float block_extent, float content_start, float content_extent,
                   bool is_main) {
    // Needs both insets, as only they bound the space for the margins to share. An end margin that
    // is auto on its own needs no change, because the position below is taken from the start
    // inset.
    if (start && end) {
      float free = block_extent - *start - *end - extent - margin_start - margin_end;
      if (free > 0 && start_auto && end_auto) margin_start += free / 2;
      else if (free > 0 && start_auto) margin_start += free;
    }
    if (start) return block_start + *start + margin_start;
    if (end) return block_start + block_extent - *end - margin_end - extent;
    const Axes& axes = frame.axes;
    // Without insets the box is aligned in the parent's content box, as opposed to the padding box
    // that insets refer to.
    float free = content_extent - extent - margin_start - margin_end;
    float offset = 0;
    bool reversed = false;
    if (is_main) {
      JustifyContent justify = frame.style->justify_content;
      // A lone item has no neighbours to be spaced from, so space-between acts like start, and
      // space-around and space-evenly act like centre.
      offset = justify == JustifyContent::End ? free
               : justify == JustifyContent::Start || justify == JustifyContent::SpaceBetween ? 0
                                                                                            : free / 2;
      reversed = axes.main_reversed;
    } else {
      offset = align_offset(style.align_self.value_or(frame.style->align_items), free);
      reversed = axes.cross_reversed;
    }
    // In a reversed flow the start is at the far side, so with 80 free an offset of 0 becomes 80.
    if (reversed) offset = free - offset;
    return content_start + offset + margin_start;
  };
  const bool row = frame.axes.row;
  // The same steps serve both axes. The last argument says whether the axis is the parent's main
  // one and so decides between justify-content and the align settings.
  const float x = place(left, right, margin.left, margin.right, auto_margin.left, auto_margin.right, used.width,
                        frame.border.left, block_width, frame.border.left + frame.padding.left,
                        std::max(0.0f, block_width - frame.padding.left - frame.padding.right), row);
  const float y = place(top, bottom, margin.top, margin.bottom, auto_margin.top, auto_margin.bottom, used.height,
                        frame.border.top, block_height, frame.border.top + frame.padding.top,
                        std::max(0.0f, block_height - frame.padding.top - frame.padding.bottom), !row);
  node.location = {x, y};
  node.size = used;
}

}  // namespace ulvo_gui::layout::flex
