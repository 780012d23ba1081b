#pragma once
// The commit list: a scrolling column of commit rows, each led by its cell of the commit graph,
// of which only the rows in view are built. A graph cell draws one row of the lane layout: one
// straight segment per edge, then the commit's dot. Nothing is kept between frames: the owner
// hands over its commits, graph rows and selection on every render and hears back through the
// callbacks (a row was clicked; the rows in view came near the end).
//
//   CommitList("tree-log", commits).graph(layout.graph()).selected(hash).on_select(select)

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "components/src/data_display/badge.h"
#include "components/src/git/diff.h"
#include "components/src/git/graph.h"
#include "components/src/git/pages.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_components::git::commits {

using diff::SharedText;
using graph::GraphRow;
using graph::GraphRows;
using pages::PagedList;

// One commit as a row shows it; the date comes formatted by the owner, who lays the graph out
// from the parents, which a row does not keep: over a long history they were a fifth of its
// memory.
struct CommitEntry {
  std::vector<SharedText> refs;  // in the owner's order
  SharedText hash;
  SharedText subject;
  SharedText author;
  SharedText date;
};

using LaneColors = std::array<ulvo_gui::Hsla, 8>;

// What the cells of one list share: lane n is drawn in colour n mod 8; sizes in pixels.
struct GraphPaint {
  LaneColors lane_colors{};
  float lane_width = 16;
  float row_height = 32;
  float stroke_width = 1.5f;
};
// The palette's categorical colours, a lane 1 rem times the text scale wide and the control height
// tall, at the window's rem size.
GraphPaint graph_paint(const theme::Theme& theme, float rem_px);

// What one cell paints: copies of its row's edges and lane, and the list's parameters.
struct GraphCell {
  graph::GraphEdges edges;
  std::size_t lane = 0;
  GraphPaint paint;
};

// A canvas graph_width × lane_width by row_height pixels that neither grows nor shrinks in its
// row, painted by `paint_graph_row`.
ulvo_gui::AnyElement graph_cell(const GraphRow& row, std::size_t graph_width, const LaneColors& lane_colors,
                                float lane_width, float row_height, float stroke_width);
// Strokes each edge as its own segment, in the colour of the larger of its two lanes, then fills
// the commit's dot over them. An edge whose path cannot be built is logged and left out.
void paint_graph_row(const GraphCell& cell, ulvo_gui::Bounds bounds, ulvo_gui::Window& window);

// The control height (rem) of a density step: commit rows and their graph cells are this tall.
float commit_row_height(std::uint8_t density);
// A ref's tag tone: warning for a name beginning with "v", neutral for one holding "/", else info.
data_display::badge::BadgeTone ref_tone(std::string_view name);
// The row's accessible label: the subject, then the refs joined with ", " in parentheses.
std::string commit_label(const CommitEntry& entry);
// The first 7 characters of a hash, or the whole of a shorter one.
std::string_view short_hash(std::string_view hash);
// Whether rows in view reach within 20 rows of the end of `count`.
bool near_the_end(ulvo_gui::RowRange range, std::size_t count);

using SelectFn = std::shared_ptr<const std::function<void(std::string_view hash, ulvo_gui::Window&, ulvo_gui::App&)>>;
using LoadMoreFn = std::shared_ptr<const std::function<void(ulvo_gui::App&)>>;

// One commit row, one control height tall. The list is its only maker.
class CommitItem : public component::Component<CommitItem> {
 public:
  CommitItem(ulvo_gui::ElementId id, CommitEntry entry, SelectFn on_click, bool selected)
      : id_(id), entry_(std::move(entry)), on_click_(std::move(on_click)), selected_(selected) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  CommitEntry entry_;
  SelectFn on_click_;
  bool selected_;
};

class CommitList : public component::Component<CommitList> {
 public:
  // The commits newest first; the list fills its parent.
  CommitList(ulvo_gui::ElementId id, PagedList<CommitEntry> commits) : list_id_(id), commits_(std::move(commits)) {}

  // One row per commit, in the same order; a search's results come without one.
  CommitList graph(GraphRows rows) && { return set(graph_, std::optional(std::move(rows))); }
  CommitList selected(std::string hash) && { return set(selected_, std::optional(std::move(hash))); }
  CommitList on_select(SelectFn fn) && { return set(on_select_, std::move(fn)); }
  // Asked, after the frame's update, on every frame whose rows in view come near the end.
  CommitList on_load_more(LoadMoreFn fn) && { return set(on_load_more_, std::move(fn)); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId list_id_;
  PagedList<CommitEntry> commits_;
  std::optional<GraphRows> graph_;
  std::optional<std::string> selected_;
  SelectFn on_select_;
  LoadMoreFn on_load_more_;
};

}  // namespace ulvo_components::git::commits
