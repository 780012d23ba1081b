#pragma once
// The arithmetic of the uniform list: a scrolling column of rows that all have one height, of
// which only the rows in view are built (so a million rows cost what sixty do). Its scroll
// handle reveals a row at the top, the centre or the bottom of the viewport, and only when the
// row is not wholly visible already; the request is kept until the list lays out next, and the
// latest request wins.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/scroll.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_gui {

enum class ScrollStrategy { Top, Center, Bottom };

// Rows [first, last).
struct RowRange {
  std::size_t first = 0, last = 0;
  std::size_t size() const { return last - first; }
  bool empty() const { return first == last; }
  bool operator==(const RowRange&) const = default;
};

// The rows that a viewport of `viewport_height` shows at the vertical offset `offset` (zero or
// negative) of a list of `count` rows of `row_height`; a row partly in view counts.
RowRange visible_rows(float offset, float viewport_height, float row_height, std::size_t count);

// The vertical offset after revealing row `index` with `strategy`: unchanged when the row is
// wholly visible, else with the row's top at the viewport's top, its middle at the middle or its
// bottom at the bottom, never past either end of the list.
float reveal_row(float offset, float viewport_height, float row_height, std::size_t count, std::size_t index,
                 ScrollStrategy strategy);

struct RowReveal {
  std::size_t index = 0;
  ScrollStrategy strategy = ScrollStrategy::Top;
};

class UniformListScrollHandle {
 public:
  const ScrollHandle& scroll() const { return scroll_; }
  // Asks the list to reveal the row when it lays out next; replaces an earlier request.
  void scroll_to_item(std::size_t index, ScrollStrategy strategy = ScrollStrategy::Top) const {
    *request_ = RowReveal{index, strategy};
  }
  // The list takes the request when it lays out.
  std::optional<RowReveal> take_request() const { return std::exchange(*request_, std::nullopt); }

  // The row height of the list in the last frame.
  float row_height() const { return *row_height_; }
  void record_rows(float row_height) const { *row_height_ = row_height; }

 private:
  ScrollHandle scroll_;
  std::shared_ptr<std::optional<RowReveal>> request_ = std::make_shared<std::optional<RowReveal>>();
  std::shared_ptr<float> row_height_ = std::make_shared<float>(0);
};

// The element: `render(rows, window, app)` builds the rows of the range, in order. Rows are as
// high as the first row is when laid out at the list's width (or the tallest of the rows named
// by `sizing_rows`, for a list whose rows are of a few kinds); a shorter row keeps the top of
// its slot. The list's own size comes from its style (give it a height, or let it grow in a
// column).
class UniformList : public Element, public Styled<UniformList> {
 public:
  using RenderRows = std::function<std::vector<AnyElement>(RowRange, Window&, App&)>;

  UniformList(ElementId id, std::size_t count, RenderRows render)
      : id_(id), count_(count), render_(std::move(render)) {}

  Style& style() { return style_; }
  UniformList track_scroll(const UniformListScrollHandle& handle) && {
    handle_ = handle;
    return std::move(*this);
  }
  // The rows measured for the row height, one of each kind; past the end they are left out.
  UniformList sizing_rows(std::vector<std::size_t> rows) && {
    sizing_rows_ = std::move(rows);
    return std::move(*this);
  }

  std::optional<ElementId> id() const override { return id_; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  ElementId id_;
  std::size_t count_;
  RenderRows render_;
  Style style_;
  std::optional<UniformListScrollHandle> handle_;
  std::vector<std::size_t> sizing_rows_{0};
  std::vector<AnyElement> rows_;
};

inline UniformList uniform_list(ElementId id, std::size_t count, UniformList::RenderRows render) {
  return UniformList(id, count, std::move(render));
}

// The rows of a uniform list that come in runs of one kind each (a heading, a section's rows, a
// failure line, the next heading…), each run drawn by its own function from its own data, so
// that a list of lists scrolls as one uniform list and builds only the rows in view:
//
//   RowRuns runs;
//   runs.add(1, [](std::size_t, Window&, App&) { return heading(); });
//   runs.add(rows->size(), [rows](std::size_t i, Window&, App& app) { return row((*rows)[i], app); });
//   auto list = std::move(runs).list("places");
//
// The first row of every run is measured for the row height (`sizing_rows`).
class RowRuns {
 public:
  using DrawRow = std::function<AnyElement(std::size_t index_in_run, Window&, App&)>;

  // A run of `count` rows; an empty run is left out.
  RowRuns& add(std::size_t count, DrawRow draw);
  std::size_t count() const { return count_; }
  // The first row of each run, and `also` (rows of a run that are taller than its first).
  std::vector<std::size_t> sizing_rows(std::vector<std::size_t> also = {}) const;
  UniformList list(ElementId id, std::vector<std::size_t> also_sizing = {}) &&;

 private:
  struct Run {
    std::size_t first = 0, count = 0;
    DrawRow draw;
  };
  std::vector<Run> runs_;
  std::size_t count_ = 0;
};

}  // namespace ulvo_gui
