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
  bool cross_reversed = false;

  template <typename T>
  T main(const Dimensions<T>& d) const { return row ? d.width : d.height; }
  template <typename T>
  T cross(const Dimensions<T>& d) const { return row ? d.height : d.width; }
  template <typename T>
  Dimensions<T> dims(T main, T cross) const { return row ? Dimensions<T>{main, cross} : Dimensions<T>{cross, main}; }

  template <typename S>
  auto& main_start(S& s) const { return row ? (main_reversed ? s.right : s.left) : (main_reversed ? s.bottom : s.top); }
  template <typename S>
  auto& main_end(S& s) const { return row ? (main_reversed ? s.left : s.right) : (main_reversed ? s.top : s.bottom); }
  template <typename S>
  auto& cross_start(S& s) const { return row ? (cross_reversed ? s.bottom : s.top) : (cross_reversed ? s.right : s.left); }
  template <typename S>
  auto& cross_end(S& s) const { return row ? (cross_reversed ? s.top : s.bottom) : (cross_reversed ? s.left : s.right); }
};

Opt less(Opt value, float amount) {
  if (!value) return std::nullopt;
  return std::max(0.0f, *value - amount);
}

// Min wins over max, and no box is smaller than its padding and border.
float clamp_box(float value, Opt min, Opt max, float floor) {
  if (max) value = std::min(value, *max);
  if (min) value = std::max(value, *min);
  return std::max(value, floor);
}

AvailableSpace shrink_room(AvailableSpace room, float amount) {
  if (!room.is_definite()) return room;
  return AvailableSpace::definite(std::max(0.0f, room.value - amount));
}

// The room for the content box of a node of the given (possibly unknown) border-box side.
AvailableSpace content_room(AvailableSpace room, Opt size, Opt max, float padding_border) {
  if (size) return AvailableSpace::definite(std::max(0.0f, *size - padding_border));
  if (!room.is_definite()) return room;
  float value = max ? std::min(room.value, *max) : room.value;
  return AvailableSpace::definite(std::max(0.0f, value - padding_border));
}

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
    value = automatic ? 0 : resolve(length, reference_width, rem).value_or(0);
  };
  one(sides.top, margin.top, is_auto.top);
  one(sides.right, margin.right, is_auto.right);
  one(sides.bottom, margin.bottom, is_auto.bottom);
  one(sides.left, margin.left, is_auto.left);
}

// A node's own sizes, resolved against its reference size.
struct Box {
  Dimensions<Opt> size, min, max;
  Sides<float> padding, border;
  Dimensions<float> padding_border;
};

void apply_aspect_ratio(const Style& style, Dimensions<Opt>& size) {
  if (!style.aspect_ratio || *style.aspect_ratio <= 0) return;
  float ratio = *style.aspect_ratio;
  if (size.width && !size.height) size.height = *size.width / ratio;
  else if (size.height && !size.width) size.width = *size.height * ratio;
}

Box resolve_box(const Style& style, Dimensions<Opt> reference, Dimensions<Opt> known, float rem,
                Dimensions<bool> from_content = {}) {
  Box box;
  box.padding = resolve_thickness(style.padding, reference.width, rem);
  box.border = resolve_thickness(style.border, reference.width, rem);
  box.padding_border = {box.padding.left + box.padding.right + box.border.left + box.border.right,
                        box.padding.top + box.padding.bottom + box.border.top + box.border.bottom};
  box.min = {resolve(style.min_size.width, reference.width, rem), resolve(style.min_size.height, reference.height, rem)};
  box.max = {resolve(style.max_size.width, reference.width, rem), resolve(style.max_size.height, reference.height, rem)};
  Dimensions<Opt> styled{resolve(style.size.width, reference.width, rem),
                         resolve(style.size.height, reference.height, rem)};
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

Spread spread(JustifyContent mode, float free, std::size_t count) {
  switch (mode) {
    case JustifyContent::Start:
      return {};
    case JustifyContent::End:
      return {free, 0};
    case JustifyContent::Center:
      return {free / 2, 0};
    case JustifyContent::SpaceBetween:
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
  Sides<float> margin;
  Sides<bool> auto_margin;
  Dimensions<float> padding_border;
  AlignItems align = AlignItems::Stretch;
  float base = 0;             // flex base size
  bool content_base = false;  // the base is the item's max-content size
  bool auto_min_known = false;
  float auto_min = 0;
  float hypothetical = 0;
  float target = 0;  // main size while flexing, then the used main size
  float violation = 0;
  bool frozen = false;
  float cross = 0;  // hypothetical, then used cross size
  float main_position = 0, cross_position = 0;  // border box in the content box, from the flow start
};

struct Solver::Line {
  std::size_t begin = 0, end = 0;
  float cross = 0;
  float position = 0;
};

struct Solver::Frame {
  Size size;  // the container's border box
  Sides<float> padding, border;
  const Style* style = nullptr;
  Axes axes;
};

struct Solver::Scratch {
  std::vector<Item> items;
  std::vector<Line> lines;
  std::vector<NodeId> absolutes;
};

Solver::Solver(NodeStore& nodes, float rem_size) : nodes_(nodes), rem_(rem_size) {}

Solver::~Solver() = default;

namespace {

// Drops what cannot change the result, so that more requests hit the caches: the room on a known
// side, the reference size of a node without percentages, and content sizing of a side the node
// sets no size or limit for. The available height never matters: the height of content is what it
// takes at its width (lines wrap by width only, and a column breaks at a height it has).
LayoutInput normalised(const LayoutInput& input, const Node& node) {
  LayoutInput key = input;
  key.available.height = {};
  if (key.known.width) key.available.width = {};
  if (!node.uses_percent) key.reference = {};
  const Style& style = node.style;
  if (style.size.width.is_auto() && style.min_size.width.is_auto() && style.max_size.width.is_auto())
    key.from_content.width = false;
  if (style.size.height.is_auto() && style.min_size.height.is_auto() && style.max_size.height.is_auto())
    key.from_content.height = false;
  return key;
}

}  // namespace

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
  const LayoutInput input = normalised(raw_input, node);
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
    node.measured[node.measured_next] = {input, size};
    node.measured_next = static_cast<std::uint8_t>((node.measured_next + 1) % Node::measured_slots);
    node.measured_count = static_cast<std::uint8_t>(std::min<std::size_t>(node.measured_count + 1, Node::measured_slots));
  }
  return size;
}

Size Solver::compute_uncached(NodeId id, const LayoutInput& input, Mode mode) {
  if (mode == Mode::Layout) nodes_[id.index].placed = true;
  if (nodes_[id.index].children.empty()) return compute_leaf(id, input, mode);
  return compute_container(id, input, mode);
}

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

Size Solver::compute_container(NodeId id, const LayoutInput& input, Mode mode) {
  Node& node = nodes_[id.index];
  const Style& style = node.style;
  Box box = resolve_box(style, input.reference, input.known, rem_, input.from_content);
  if (mode == Mode::Measure && box.size.width && box.size.height) return {*box.size.width, *box.size.height};

  const Axes axes{is_row(style.flex_direction), is_reversed(style.flex_direction),
                  style.flex_wrap == FlexWrap::WrapReverse};
  const bool single_line = style.flex_wrap == FlexWrap::NoWrap;
  const Dimensions<Opt> inner{less(box.size.width, box.padding_border.width),
                              less(box.size.height, box.padding_border.height)};
  const Dimensions<AvailableSpace> room{
      content_room(input.available.width, box.size.width, box.max.width, box.padding_border.width),
      content_room(input.available.height, box.size.height, box.max.height, box.padding_border.height)};
  const Opt inner_main = axes.main(inner), inner_cross = axes.cross(inner);
  const AvailableSpace room_main = axes.main(room), room_cross = axes.cross(room);
  const float pb_main = axes.main(box.padding_border), pb_cross = axes.cross(box.padding_border);
  const float gap_main = resolve(axes.main(style.gap), inner_main, rem_).value_or(0);
  const float gap_cross = resolve(axes.cross(style.gap), inner_cross, rem_).value_or(0);

  if (depth_ == scratch_.size()) scratch_.push_back(std::make_unique<Scratch>());
  Scratch& scratch = *scratch_[depth_];
  struct Depth {
    std::size_t& depth;
    explicit Depth(std::size_t& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth_guard(depth_);
  std::vector<Item>& items = scratch.items;
  std::vector<Line>& lines = scratch.lines;
  std::vector<NodeId>& absolutes = scratch.absolutes;
  items.clear();
  lines.clear();
  absolutes.clear();

  for (NodeId child : node.children) {
    Node& child_node = nodes_[child.index];
    const Style& child_style = child_node.style;
    if (child_style.display == Display::None) {
      if (mode == Mode::Layout) {
        child_node.location = {};
        child_node.size = {};
        child_node.content_size = {};
      }
      continue;
    }
    if (child_style.position == Position::Absolute) {
      if (mode == Mode::Layout) absolutes.push_back(child);
      continue;
    }
    Item item;
    item.id = child;
    item.style = &child_style;
    Box child_box = resolve_box(child_style, inner, {}, rem_);
    item.size = child_box.size;
    item.min = child_box.min;
    item.max = child_box.max;
    item.padding_border = child_box.padding_border;
    resolve_margins(child_style.margin, inner.width, rem_, item.margin, item.auto_margin);
    item.align = child_style.align_self.value_or(style.align_items);
    items.push_back(item);
  }

  auto margin_main = [&](const Item& item) { return axes.main_start(item.margin) + axes.main_end(item.margin); };
  auto margin_cross = [&](const Item& item) { return axes.cross_start(item.margin) + axes.cross_end(item.margin); };
  auto stretches = [&](const Item& item) {
    return item.align == AlignItems::Stretch && !axes.cross(item.size) && !axes.cross_start(item.auto_margin) &&
           !axes.cross_end(item.auto_margin);
  };
  // The cross size an item will be stretched to when it is already known: one line filling a
  // definite cross size. Text measured at that width gets the height it will have.
  auto known_cross = [&](const Item& item) -> Opt {
    if (Opt cross = axes.cross(item.size)) return cross;
    if (!stretches(item) || !single_line || !inner_cross) return std::nullopt;
    return clamp_box(*inner_cross - margin_cross(item), axes.cross(item.min), axes.cross(item.max),
                     axes.cross(item.padding_border));
  };
  auto measure = [&](const Item& item, Opt main, Opt cross, AvailableSpace room_for_main, bool main_from_content = false) {
    LayoutInput child_input;
    child_input.from_content = axes.dims(main_from_content, false);
    child_input.known = axes.dims(main, cross);
    child_input.reference = inner;
    child_input.available = axes.dims(shrink_room(room_for_main, margin_main(item)),
                                      shrink_room(room_cross, margin_cross(item)));
    return compute(item.id, child_input, Mode::Measure);
  };
  // The automatic minimum main size: the min-content size, capped by a definite size and the max;
  // 0 for a scroll container, whose content may exceed it.
  auto automatic_min = [&](const Item& item) -> float {
    if (axes.main(item.style->overflow) != Overflow::Visible) return 0;
    // A height has no separate min-content size: a content-sized base already is the answer.
    float content = !axes.row && item.content_base
                        ? item.base
                        : axes.main(measure(item, std::nullopt, known_cross(item), AvailableSpace::min_content(), true));
    if (Opt size = axes.main(item.size)) content = std::min(content, *size);
    if (Opt max = axes.main(item.max)) content = std::min(content, *max);
    return content;
  };
  // A content-sized item never goes below its base without the automatic minimum (the base is its
  // max-content size), so the min-content measure is taken only when a size falls below the base.
  auto clamp_main = [&](Item& item, float value) {
    float min = axes.main(item.padding_border);
    if (Opt specified = axes.main(item.min)) {
      min = std::max(min, *specified);
    } else if (!item.content_base || value < item.base) {
      if (!item.auto_min_known) {
        item.auto_min = automatic_min(item);
        item.auto_min_known = true;
      }
      min = std::max(min, item.auto_min);
    }
    if (Opt max = axes.main(item.max)) value = std::min(value, *max);
    return std::max(value, min);
  };

  // Flex base and hypothetical main sizes.
  for (Item& item : items) {
    Opt basis = resolve(item.style->flex_basis, inner_main, rem_);
    if (!basis) basis = axes.main(item.size);
    if (basis) {
      item.base = *basis;
    } else {
      AvailableSpace content_room = room_main.kind == AvailableSpace::Kind::MinContent
                                        ? AvailableSpace::min_content()
                                        : AvailableSpace::max_content();
      item.base = axes.main(measure(item, std::nullopt, known_cross(item), content_room));
      item.content_base = true;
    }
    item.hypothetical = clamp_main(item, item.base);
  }

  // Lines. A row breaks at the width it has or is offered; a column only at a height it has.
  float break_at = infinity;
  if (!single_line) {
    if (inner_main) break_at = *inner_main;
    else if (axes.row && room_main.is_definite()) break_at = room_main.value;
    else if (axes.row && room_main.kind == AvailableSpace::Kind::MinContent) break_at = 0;
    else if (Opt max = axes.main(box.max)) break_at = std::max(0.0f, *max - pb_main);
  }
  {
    std::size_t begin = 0;
    float length = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      float outer = items[i].hypothetical + margin_main(items[i]);
      if (i > begin && length + gap_main + outer > break_at + 0.001f) {
        lines.push_back({begin, i});
        begin = i;
        length = outer;
      } else {
        length += (i > begin ? gap_main : 0) + outer;
      }
    }
    if (!items.empty()) lines.push_back({begin, items.size()});
  }

  // The container's main size: given, or its longest line (a row fits that into a definite width).
  float main_size = 0;
  if (inner_main) {
    main_size = *inner_main;
  } else {
    float longest = 0;
    for (const Line& line : lines) {
      float length = gap_main * static_cast<float>(line.end - line.begin - 1);
      for (std::size_t i = line.begin; i < line.end; ++i) length += items[i].hypothetical + margin_main(items[i]);
      longest = std::max(longest, length);
    }
    main_size = longest;
    if (axes.row && room_main.is_definite())
      main_size = lines.size() > 1 ? std::max(longest, room_main.value) : std::min(longest, room_main.value);
    main_size = clamp_box(main_size + pb_main, axes.main(box.min), axes.main(box.max), pb_main) - pb_main;
  }

  // Flexible lengths, line by line: grow or shrink unfrozen items, clamp, freeze the violators.
  for (const Line& line : lines) {
    const float gaps = gap_main * static_cast<float>(line.end - line.begin - 1);
    float used = gaps;
    for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].hypothetical + margin_main(items[i]);
    const bool grow = used < main_size;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items[i];
      item.target = item.hypothetical;
      float factor = grow ? item.style->flex_grow : item.style->flex_shrink;
      item.frozen = used == main_size || factor <= 0 || (grow ? item.base > item.hypothetical : item.base < item.hypothetical);
    }
    auto free_space = [&] {
      float free = main_size - gaps;
      for (std::size_t i = line.begin; i < line.end; ++i)
        free -= margin_main(items[i]) + (items[i].frozen ? items[i].target : items[i].base);
      return free;
    };
    const float initial_free = free_space();
    for (;;) {
      float factors = 0, scaled = 0;
      bool any = false;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const Item& item = items[i];
        if (item.frozen) continue;
        any = true;
        factors += grow ? item.style->flex_grow : item.style->flex_shrink;
        scaled += item.style->flex_shrink * std::max(0.0f, item.base - axes.main(item.padding_border));
      }
      if (!any) break;
      float free = free_space();
      if (factors < 1) {
        float limited = initial_free * factors;
        if (std::abs(limited) < std::abs(free)) free = limited;
      }
      float violations = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items[i];
        if (item.frozen) continue;
        float target = item.base;
        if (grow && factors > 0) {
          target += free * item.style->flex_grow / factors;
        } else if (!grow && scaled > 0) {
          target += free * item.style->flex_shrink * std::max(0.0f, item.base - axes.main(item.padding_border)) / scaled;
        }
        float clamped = clamp_main(item, target);
        item.violation = clamped - target;
        item.target = clamped;
        violations += item.violation;
      }
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items[i];
        if (item.frozen) continue;
        if (std::abs(violations) < 0.0001f || (violations > 0 && item.violation > 0) ||
            (violations < 0 && item.violation < 0))
          item.frozen = true;
      }
    }
  }

  // Hypothetical cross sizes, at the used main size.
  for (Item& item : items) {
    if (Opt cross = known_cross(item)) {
      item.cross = *cross;
    } else {
      item.cross = axes.cross(measure(item, item.target, std::nullopt,
                                      AvailableSpace::definite(item.target + margin_main(item))));
    }
  }

  // Line cross sizes and the container's cross size.
  if (single_line && inner_cross && !lines.empty()) {
    lines[0].cross = *inner_cross;
  } else {
    for (Line& line : lines) {
      line.cross = 0;
      for (std::size_t i = line.begin; i < line.end; ++i)
        line.cross = std::max(line.cross, items[i].cross + margin_cross(items[i]));
      if (single_line) {
        line.cross = clamp_box(line.cross + pb_cross, axes.cross(box.min), axes.cross(box.max), pb_cross) - pb_cross;
      }
    }
  }
  float cross_size = 0;
  if (inner_cross) {
    cross_size = *inner_cross;
  } else {
    float total = lines.empty() ? 0 : gap_cross * static_cast<float>(lines.size() - 1);
    for (const Line& line : lines) total += line.cross;
    cross_size = clamp_box(total + pb_cross, axes.cross(box.min), axes.cross(box.max), pb_cross) - pb_cross;
  }
  float free_cross = cross_size - (lines.empty() ? 0 : gap_cross * static_cast<float>(lines.size() - 1));
  for (const Line& line : lines) free_cross -= line.cross;
  if (!single_line && style.align_content == AlignContent::Stretch && free_cross > 0) {
    for (Line& line : lines) line.cross += free_cross / static_cast<float>(lines.size());
    free_cross = 0;
  }

  const Size outer{box.size.width ? *box.size.width
                                  : (axes.row ? main_size + pb_main : cross_size + pb_cross),
                   box.size.height ? *box.size.height
                                   : (axes.row ? cross_size + pb_cross : main_size + pb_main)};
  if (mode == Mode::Measure) return outer;

  // Used cross sizes of stretched items.
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items[i];
      if (stretches(item))
        item.cross = clamp_box(line.cross - margin_cross(item), axes.cross(item.min), axes.cross(item.max),
                               axes.cross(item.padding_border));
    }
  }

  // Main axis: auto margins take positive free space first, then justify-content spreads the rest.
  for (const Line& line : lines) {
    const std::size_t count = line.end - line.begin;
    float free = main_size - gap_main * static_cast<float>(count - 1);
    int auto_margins = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      free -= items[i].target + margin_main(items[i]);
      auto_margins += axes.main_start(items[i].auto_margin) + axes.main_end(items[i].auto_margin);
    }
    Spread placement;
    if (free > 0 && auto_margins > 0) {
      float each = free / static_cast<float>(auto_margins);
      for (std::size_t i = line.begin; i < line.end; ++i) {
        if (axes.main_start(items[i].auto_margin)) axes.main_start(items[i].margin) = each;
        if (axes.main_end(items[i].auto_margin)) axes.main_end(items[i].margin) = each;
      }
    } else {
      placement = spread(style.justify_content, free, count);
    }
    float position = placement.lead;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items[i];
      position += axes.main_start(item.margin);
      item.main_position = position;
      position += item.target + axes.main_end(item.margin) + gap_main + placement.between;
    }
  }

  // Cross axis: lines by align-content, items in their line by auto margins or their alignment.
  {
    Spread placement = spread(as_justify(style.align_content), free_cross, lines.size());
    float position = placement.lead;
    for (Line& line : lines) {
      line.position = position;
      position += line.cross + gap_cross + placement.between;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items[i];
        float free = line.cross - item.cross - margin_cross(item);
        bool start_auto = axes.cross_start(item.auto_margin), end_auto = axes.cross_end(item.auto_margin);
        float offset = 0;
        if (start_auto || end_auto) {
          if (free > 0) offset = start_auto && end_auto ? free / 2 : (start_auto ? free : 0);
        } else {
          offset = align_offset(item.align, free);
        }
        item.cross_position = line.position + offset + axes.cross_start(item.margin);
      }
    }
  }

  // Final layout of the items at their used sizes, mirrored for reversed directions.
  const Dimensions<Opt> final_inner = axes.dims<Opt>(main_size, cross_size);
  const float content_x = box.padding.left + box.border.left, content_y = box.padding.top + box.border.top;
  float extent_x = 0, extent_y = 0;
  for (const Item& item : items) {
    LayoutInput child_input;
    child_input.known = axes.dims<Opt>(item.target, item.cross);
    child_input.reference = final_inner;
    child_input.available = axes.dims(AvailableSpace::definite(item.target), AvailableSpace::definite(item.cross));
    Size size = compute(item.id, child_input, Mode::Layout);
    float main = axes.main_reversed ? main_size - item.main_position - item.target : item.main_position;
    float cross = axes.cross_reversed ? cross_size - item.cross_position - item.cross : item.cross_position;
    Point location = axes.row ? Point{content_x + main, content_y + cross} : Point{content_x + cross, content_y + main};
    const Sides<Length>& inset = item.style->inset;
    if (Opt left = resolve(inset.left, final_inner.width, rem_)) location.x += *left;
    else if (Opt right = resolve(inset.right, final_inner.width, rem_)) location.x -= *right;
    if (Opt top = resolve(inset.top, final_inner.height, rem_)) location.y += *top;
    else if (Opt bottom = resolve(inset.bottom, final_inner.height, rem_)) location.y -= *bottom;
    Node& child_node = nodes_[item.id.index];
    child_node.location = location;
    child_node.size = size;
    extent_x = std::max(extent_x, location.x + size.width + item.margin.right);
    extent_y = std::max(extent_y, location.y + size.height + item.margin.bottom);
  }

  const Frame frame{outer, box.padding, box.border, &style, axes};
  for (NodeId child : absolutes) {
    place_absolute(child, frame);
    const Node& child_node = nodes_[child.index];
    extent_x = std::max(extent_x, child_node.location.x + child_node.size.width);
    extent_y = std::max(extent_y, child_node.location.y + child_node.size.height);
  }
  node.content_size = {std::max(outer.width, extent_x + box.padding.right + box.border.right),
                       std::max(outer.height, extent_y + box.padding.bottom + box.border.bottom)};
  return outer;
}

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
    if (start && end) {
      float free = block_extent - *start - *end - extent - margin_start - margin_end;
      if (free > 0 && start_auto && end_auto) margin_start += free / 2;
      else if (free > 0 && start_auto) margin_start += free;
    }
    if (start) return block_start + *start + margin_start;
    if (end) return block_start + block_extent - *end - margin_end - extent;
    const Axes& axes = frame.axes;
    float free = content_extent - extent - margin_start - margin_end;
    float offset = 0;
    bool reversed = false;
    if (is_main) {
      JustifyContent justify = frame.style->justify_content;
      offset = justify == JustifyContent::End ? free
               : justify == JustifyContent::Start || justify == JustifyContent::SpaceBetween ? 0
                                                                                            : free / 2;
      reversed = axes.main_reversed;
    } else {
      offset = align_offset(style.align_self.value_or(frame.style->align_items), free);
      reversed = axes.cross_reversed;
    }
    if (reversed) offset = free - offset;
    return content_start + offset + margin_start;
  };
  const bool row = frame.axes.row;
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
