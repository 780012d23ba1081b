/*
 * Lays out and paints a scrolling column whose rows share one height, building elements just for
 * the rows in view. Prepaint measures sample rows to get that height, records the content size
 * with the scroll handle, applies a pending reveal, and only then reads the offset that decides
 * the visible range. The rows it builds stay in `rows_` for paint, which therefore relies on the
 * prepaint of the same frame. `RowRuns` joins several runs into one such list by mapping a list
 * index to a run and an index within it.
 */
#include "libs/ulvo-gui/uniform_list.h"

#include <algorithm>
#include <cmath>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

// With an offset of -50, a viewport of 100 and rows of 20, `top` is 50, so `first` is floor(2.5) =
// 2 and `last` is ceil(7.5) = 8: rows 2 to 7.
RowRange visible_rows(float offset, float viewport_height, float row_height, std::size_t count) {
  if (count == 0 || row_height <= 0 || viewport_height <= 0) return {};
  double top = std::max(0.0, -static_cast<double>(offset));
  auto first = static_cast<std::size_t>(std::floor(top / row_height));
  auto last = static_cast<std::size_t>(std::ceil((top + viewport_height) / row_height));
  // `first` is bounded before it serves as the lower bound of `last`. Scrolled past the end, both
  // become `count` and the range is empty.
  first = std::min(first, count);
  last = std::clamp(last, first, count);
  return {first, last};
}

float reveal_row(float offset, float viewport_height, float row_height, std::size_t count, std::size_t index,
                 ScrollStrategy strategy) {
  // The early return also keeps `count - 1` below from wrapping round. An index past the end then
  // reveals the last row.
  if (count == 0 || row_height <= 0) return offset;
  index = std::min(index, count - 1);
  double top = static_cast<double>(index) * row_height;
  double bottom = top + row_height;
  double visible_top = -static_cast<double>(offset);
  if (top >= visible_top && bottom <= visible_top + viewport_height) return offset;
  double scrolled = 0;
  switch (strategy) {
    case ScrollStrategy::Top:
      scrolled = top;
      break;
    case ScrollStrategy::Center:
      scrolled = top + row_height / 2.0 - viewport_height / 2.0;
      break;
    case ScrollStrategy::Bottom:
      scrolled = bottom - viewport_height;
      break;
  }
  // Ten rows of 20 in a viewport of 100 scroll by at most 100, so revealing row 9 at the top asks
  // for 180 and answers -100.
  double max = std::max(0.0, static_cast<double>(count) * row_height - viewport_height);
  return static_cast<float>(-std::clamp(scrolled, 0.0, max));
}

layout::NodeId UniformList::request_layout(Window& window, App&) { return window.request_layout(style_, {}); }

void UniformList::prepaint(Bounds bounds, Window& window, App& app) {
  UniformListScrollHandle handle = handle_ ? *handle_
                                           : window.element_state<UniformListScrollHandle>(
                                                 window.current_global_id(), [] { return UniformListScrollHandle{}; });
  const ScrollHandle& scroll = handle.scroll();
  rows_.clear();
  float row_height = 0;
  for (std::size_t index : sizing_rows_) {
    if (index >= count_) continue;
    auto sample = render_({index, index + 1}, window, app);
    if (sample.empty()) continue;
    row_height = std::max(row_height, sample.front().layout_as_root({bounds.size.width, std::nullopt}, window, app).height);
  }
  // Refreshing only on a change of height keeps the list from asking for a new frame in every
  // frame.
  if (handle.row_height() != row_height) {
    handle.record_rows(row_height);
    // What this frame sized from the row height it did not know yet (a list as high as its
    // rows) is sized again in the next.
    window.refresh();
  }
  scroll.record_frame(bounds, {bounds.size.width, static_cast<float>(static_cast<double>(count_) * row_height)});
  // The request is taken before the offset is read below, so the reveal already shows in this
  // frame.
  if (auto request = handle.take_request()) {
    float offset = reveal_row(scroll.offset().y, bounds.size.height, row_height, count_, request->index, request->strategy);
    scroll.set_offset({0, offset});
  }
  float offset = scroll.offset().y;

  HitboxId hitbox = window.insert_hitbox(bounds, false).id;
  // The listener holds its own copy of the scroll handle and does not refer to this element. When
  // `scroll_by` answers false the event is left to travel on, to an outer scroller for instance.
  add_pointer_listener(window, [scroll, hitbox, &window](const PointerEvent& e, PointerDispatch& cx) {
    auto* wheel = std::get_if<ScrollWheelEvent>(&e);
    if (!wheel || cx.phase() != DispatchPhase::Bubble || !cx.hovered(hitbox)) return;
    Point delta = wheel->pixel_delta(window.rem_size() * 1.25f);
    if (scroll.scroll_by({0, delta.y})) {
      window.refresh();
      cx.stop_propagation();
    }
  });

  RowRange visible = visible_rows(offset, bounds.size.height, row_height, count_);
  if (visible.empty()) return;
  rows_ = render_(visible, window, app);
  window.with_content_mask(bounds, [&] {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // The measured height is imposed on every row, which keeps the rows in step with the
      // positions computed from it.
      rows_[i].layout_as_root({bounds.size.width, row_height}, window, app);
      // In doubles: far down a long list the row's place and the offset are both large.
      double top = static_cast<double>(bounds.origin.y) + offset + static_cast<double>(visible.first + i) * row_height;
      rows_[i].prepaint_at({bounds.origin.x, static_cast<float>(top)}, window, app);
    }
  });
}

void UniformList::paint(Bounds bounds, Window& window, App& app) {
  window.with_content_mask(bounds, [&] {
    for (auto& row : rows_) row.paint(window, app);
  });
}

RowRuns& RowRuns::add(std::size_t count, DrawRow draw) {
  if (count == 0) return *this;
  runs_.push_back({count_, count, std::move(draw)});
  count_ += count;
  return *this;
}

std::vector<std::size_t> RowRuns::sizing_rows(std::vector<std::size_t> also) const {
  std::vector<std::size_t> rows;
  rows.reserve(runs_.size() + also.size());
  for (const Run& run : runs_) rows.push_back(run.first);
  rows.insert(rows.end(), also.begin(), also.end());
  return rows;
}

UniformList RowRuns::list(ElementId id, std::vector<std::size_t> also_sizing) && {
  // The sizing rows are read from `runs_`, so this must come before the runs are moved into the
  // closure.
  std::vector<std::size_t> sizing = sizing_rows(std::move(also_sizing));
  const std::size_t count = count_;
  auto render = [runs = std::move(runs_)](RowRange range, Window& window, App& app) {
    std::vector<AnyElement> rows;
    rows.reserve(range.size());
    // The runs are in order: the first run that ends past a row holds it.
    auto run = std::upper_bound(runs.begin(), runs.end(), range.first,
                                [](std::size_t row, const Run& r) { return row < r.first + r.count; });
    for (std::size_t i = range.first; i < range.last && run != runs.end(); ++i) {
      // One step is enough to reach the next row's run, because `add` never stores an empty run.
      if (i >= run->first + run->count) ++run;
      if (run == runs.end()) break;
      rows.push_back(run->draw(i - run->first, window, app));
    }
    return rows;
  };
  return UniformList(id, count, std::move(render)).sizing_rows(std::move(sizing));
}

}  // namespace ulvo_gui
