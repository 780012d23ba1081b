#include "components/src/git/commits.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "components/src/data_display/avatar.h"
#include "components/src/git/refs.h"
#include "components/src/lists/row_line.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/paint.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::git::commits {
namespace {

using data_display::badge::BadgeTone;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::git::commits";

// The graph and commit counts a list was last reported with, per list: views are rebuilt on every
// frame, and the same data drawn again must not log again.
struct ReportedRowCounts {
  std::unordered_map<std::uint64_t, std::pair<std::size_t, std::size_t>> by_list;
};

void report_row_counts_once(ElementId list, std::size_t graph_rows, std::size_t commits, App& app) {
  const bool fits = graph_rows == commits;
  if (app.has_global<ReportedRowCounts>()) {
    const auto& by_list = app.global<ReportedRowCounts>().by_list;
    auto found = by_list.find(list.digest());
    if (found != by_list.end() && found->second == std::pair(graph_rows, commits)) return;
    if (found == by_list.end() && fits) return;
  } else if (fits) {
    return;
  }
  app.update_default_global<ReportedRowCounts>([&](ReportedRowCounts& reported, App&) {
    if (fits) reported.by_list.erase(list.digest());
    else reported.by_list[list.digest()] = {graph_rows, commits};
  });
  if (!fits) {
    ulvo_base::log::error(kTarget, "commit list: {} graph rows for {} commits; rows past them draw bare", graph_rows,
                          commits);
  }
}

// A commit row's parts, in rem: its side padding and the gap between its parts (those of the git
// row frame), its avatar's size and the subject's least width.
constexpr float kRowPaddingRems = 0.5f;
constexpr float kRowGapRems = 0.5f;
constexpr std::uint8_t kAvatarSize = 0;
constexpr float kSubjectLeastRems = 6;
// The width the subject keeps before the refs collapse and the author, hash and date give way:
// room for several words of it.
constexpr float kSubjectKeepsRems = 10;
// The least widths a ref's chip and the author's name are shown in, cut: a few letters of each.
constexpr float kRefLeastRems = 3.5f;
constexpr float kAuthorLeastRems = 3;

// What a row holds at its least: its padding and border, the avatar, the gap after it and the
// subject at its least (its refs' count gives way there). Every row of a list gives its graph
// column the same width.
float commit_row_least_width(float rem_px) {
  const float rems_wide =
      2 * kRowPaddingRems + data_display::avatar::avatar_metrics(kAvatarSize).side + kRowGapRems + kSubjectLeastRems;
  return rems_wide * rem_px + 2;  // the 1-pixel border on either side
}

float lane_x(const ulvo_gui::Bounds& bounds, std::size_t lane, float lane_width) {
  return bounds.left() + (static_cast<float>(lane) + 0.5f) * lane_width;
}

// Where a graph cut by the column's edge fades: over the last lane and a half before the edge, in
// steps of falling opacity, so that the lanes read as going on past it rather than ending there.
struct Fade {
  float start = 0;  // left of it a lane is drawn whole
  float edge = 0;   // right of it nothing is drawn
  static constexpr int kSteps = 4;

  float step_width() const { return (edge - start) / kSteps; }
  // The opacity of the band a point at `x` lies in: 1 before the fade, 0 past the edge.
  float opacity_at(float x) const {
    if (x < start) return 1;
    if (x > edge) return 0;
    const int band = std::min(kSteps - 1, static_cast<int>((x - start) / step_width()));
    return 1 - (static_cast<float>(band) + 0.5f) / kSteps;
  }
};

// The part of the segment whose x lies in [left, right), when there is one.
std::optional<std::pair<ulvo_gui::Point, ulvo_gui::Point>> part_between(ulvo_gui::Point a, ulvo_gui::Point b, float left,
                                                                        float right) {
  if (a.x == b.x) {
    if (a.x < left || a.x >= right) return std::nullopt;
    return std::pair(a, b);
  }
  const float dx = b.x - a.x;
  float t0 = (left - a.x) / dx, t1 = (right - a.x) / dx;
  if (t0 > t1) std::swap(t0, t1);
  t0 = std::max(t0, 0.0f);
  t1 = std::min(t1, 1.0f);
  if (t0 >= t1) return std::nullopt;
  auto at = [&](float t) { return ulvo_gui::Point{a.x + t * dx, a.y + t * (b.y - a.y)}; };
  return std::pair(at(t0), at(t1));
}

void stroke(ulvo_gui::Point start, ulvo_gui::Point end, float width, ulvo_gui::Hsla color, Window& window) {
  auto path = ulvo_gui::PathBuilder::stroke(width).move_to(start).line_to(end).build();
  if (!path.ok()) {
    ulvo_base::log::error(kTarget, "commit graph: a stroke failed to build: {}", path.error().chain());
    return;
  }
  window.paint_path(std::move(path).value(), color);
}

// A click on any part of a commit's row, its graph column included, selects the commit.
std::function<void(const ulvo_gui::ClickEvent&, Window&, App&)> selecting(SelectFn on_select, SharedText hash) {
  return [on_select = std::move(on_select), hash = std::move(hash)](const ulvo_gui::ClickEvent&, Window& window, App& app) {
    (*on_select)(hash.view(), window, app);
  };
}

ulvo_gui::Hsla faded(ulvo_gui::Hsla color, float opacity) {
  color.a *= opacity;
  return color;
}

}  // namespace

float commit_row_height(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{1.75f, 2.0f, 2.25f};
  return kHeights[std::min<std::size_t>(density, 2)];
}

GraphPaint graph_paint(const theme::Theme& theme, float rem_px) {
  return {theme.palette.categorical, rem_px * theme.text_scale, rem_px * commit_row_height(theme.density), 1.5f};
}

AnyElement graph_cell(const GraphRow& row, std::size_t graph_width, const LaneColors& lane_colors, float lane_width,
                      float row_height, float stroke_width) {
  GraphCell cell{row.edges, row.lane, {lane_colors, lane_width, row_height, stroke_width}};
  return AnyElement(ulvo_gui::canvas([](ulvo_gui::Bounds, Window&, App&) { return 0; },
                                     [cell = std::move(cell)](ulvo_gui::Bounds bounds, int&, Window& window, App&) {
                                       paint_graph_row(cell, bounds, window);
                                     })
                        .flex_none()
                        .w(px(static_cast<float>(graph_width) * lane_width))
                        .h(px(row_height)));
}

void paint_graph_row(const GraphCell& cell, ulvo_gui::Bounds bounds, Window& window) {
  const GraphPaint& paint = cell.paint;
  const float top = bounds.top();
  const float bottom = top + paint.row_height;
  const float middle = top + 0.5f * paint.row_height;
  // The list's graph column may be narrower than the cell, which it then clips: the lanes fade
  // out before its edge.
  const float edge = std::min(bounds.right(), window.content_mask().right());
  const bool cut = edge < bounds.right() - 0.5f;
  if (edge <= bounds.left()) return;
  const Fade fade{std::max(bounds.left(), edge - 1.5f * paint.lane_width), edge};
  for (const graph::GraphEdge& edge_of_row : cell.edges) {
    const float from = lane_x(bounds, edge_of_row.from, paint.lane_width);
    const float to = lane_x(bounds, edge_of_row.to, paint.lane_width);
    ulvo_gui::Point start{from, top};
    ulvo_gui::Point end{to, bottom};
    switch (edge_of_row.kind) {
      case graph::GraphEdgeKind::Into: end.y = middle; break;
      case graph::GraphEdgeKind::Parent: start.y = middle; break;
      case graph::GraphEdgeKind::Through: break;
    }
    const ulvo_gui::Hsla color = paint.lane_colors[std::max(edge_of_row.from, edge_of_row.to) % 8];
    if (!cut) {
      stroke(start, end, paint.stroke_width, color, window);
      continue;
    }
    // Whole before the fade, then one piece per band of it; nothing past the edge.
    if (auto part = part_between(start, end, bounds.left(), fade.start)) {
      stroke(part->first, part->second, paint.stroke_width, color, window);
    }
    for (int band = 0; band < Fade::kSteps; ++band) {
      const float left = fade.start + static_cast<float>(band) * fade.step_width();
      if (auto part = part_between(start, end, left, left + fade.step_width())) {
        stroke(part->first, part->second, paint.stroke_width, faded(color, fade.opacity_at(left)), window);
      }
    }
  }
  const float dot_x = lane_x(bounds, cell.lane, paint.lane_width);
  const float opacity = cut ? fade.opacity_at(dot_x) : 1.0f;
  if (opacity > 0) {
    window.paint_disc({dot_x, middle}, 0.225f * paint.lane_width, faded(paint.lane_colors[cell.lane % 8], opacity));
  }
}

BadgeTone ref_tone(std::string_view name) {
  if (name.starts_with('v')) return BadgeTone::Warning;
  if (name.find('/') != std::string_view::npos) return BadgeTone::Neutral;
  return BadgeTone::Info;
}

std::string commit_label(const CommitEntry& entry) {
  std::string label = entry.subject.str();
  if (entry.refs.empty()) return label;
  label += " (";
  for (std::size_t i = 0; i < entry.refs.size(); ++i) {
    if (i > 0) label += ", ";
    label += entry.refs[i].view();
  }
  return label + ")";
}

std::string_view short_hash(std::string_view hash) { return hash.substr(0, 7); }

// A commit can carry thousands of refs (a loop of `git branch` leaves them on one commit); a row
// has room for a few dozen tags at most and hides what does not fit, so only these are built.
// The row's label still names every ref.
constexpr std::size_t kMostRefTags = 32;

bool near_the_end(ulvo_gui::RowRange range, std::size_t count) { return range.last + 20 >= count; }

AnyElement CommitItem::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  // Never narrower than what it holds at its least, so that the graph column beside it gives way
  // first and the subject keeps its room.
  auto row = refs::git_row_frame(id_, app)
                 .flex_1()
                 .min_w(px(commit_row_least_width(window.rem_size())))
                 .h(rems(commit_row_height(theme.density)))
                 .text_size(rems(12.0f / 16.0f * theme.text_scale));
  if (selected_) {
    row = std::move(row).bg(palette.active);
  } else {
    row = std::move(row).hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); });
  }
  if (on_click_) {
    row = std::move(row).cursor_pointer().on_click(selecting(on_click_, entry_.hash));
  }

  row = std::move(row).child(data_display::avatar::Avatar(ElementId(id_, "author"), entry_.author.str()).size(kAvatarSize));
  // One line fitted by the rows' rule: the subject keeps its room first; the author gives way,
  // then the refs (each cut to a few letters, then collapsed into a count), then the hash and the
  // date, which stands at the line's right end.
  namespace line = lists::row_line;
  std::vector<line::Part> parts;
  for (std::size_t n = 0, shown = std::min(entry_.refs.size(), kMostRefTags); n < shown; ++n) {
    const std::string_view name = entry_.refs[n].view();
    const data_display::badge::ToneColors tone = data_display::badge::tone_colors(ref_tone(name), palette);
    line::Part chip = line::detail_part(std::string(name), 3);
    chip.least = kRefLeastRems;
    chip.cut = line::Cut::Middle;
    chip.chip = line::Chip{tone.background, tone.foreground, 0.5f, 0.25f * theme.radius_scale,
                           commit_row_height(theme.density) - 0.5f};
    chip.id = ElementId(id_, ulvo_gui::element_id("ref-{}", n));
    parts.push_back(std::move(chip));
  }
  line::Part subject = line::name_part(entry_.subject.str(), line::Cut::End);
  subject.keeps = kSubjectKeepsRems;
  subject.least = kSubjectLeastRems;
  subject.fills = true;
  subject.color = palette.fg;
  subject.id = ElementId(id_, "subject");
  parts.push_back(std::move(subject));
  line::Part author = line::detail_part(entry_.author.str(), 4);
  author.least = kAuthorLeastRems;
  author.color = palette.fg_muted;
  parts.push_back(std::move(author));
  line::Part hash = line::detail_part(std::string(short_hash(entry_.hash.view())), 2);
  hash.family = theme.mono_font;
  hash.color = palette.fg_subtle;
  parts.push_back(std::move(hash));
  line::Part date = line::detail_part(entry_.date.str(), 1);
  date.tabular = true;
  date.color = palette.fg_subtle;
  parts.push_back(std::move(date));
  row = std::move(row).child(line::row_line(std::move(parts)).flex_1().min_w(px(0)));
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem)
                        .name(commit_label(entry_))
                        .selected(selected_));
}

AnyElement CommitList::render(Window&, App& app) {
  if (graph_) report_row_counts_once(list_id_, graph_->size(), commits_.size(), app);
  const std::size_t count = commits_.size();
  // The list builds its first row once more to measure it: one ask per frame is enough.
  auto asked = std::make_shared<bool>(false);
  auto build = [list_id = list_id_, commits = commits_, graph = graph_, selected = selected_, on_select = on_select_,
                on_load_more = on_load_more_, asked](ulvo_gui::RowRange range, Window& window, App& app) {
    // Asked after the update that builds the rows: the owner's answer may change what they show.
    if (on_load_more && !*asked && near_the_end(range, commits.size())) {
      *asked = true;
      app.defer([on_load_more](App& app) { (*on_load_more)(app); });
    }
    const GraphPaint paint = graph_paint(app.global<theme::Theme>(), window.rem_size());
    const std::size_t graph_width = graph ? graph->width() : 0;
    std::vector<AnyElement> rows;
    rows.reserve(range.size());
    for (std::size_t i = range.first; i < range.last; ++i) {
      const CommitEntry& entry = commits[i];
      const ElementId item_id(list_id, ElementId(entry.hash.view()));
      auto row = ulvo_gui::div().flex().flex_row().items_center().w_full();
      if (graph && i < graph->size()) {
        // The graph column takes a third of the list's width at most, and less where the row
        // beside it needs the room; the lanes past its edge are cut there.
        auto column = ulvo_gui::div()
                          .id(ElementId(item_id, "graph"))
                          .flex_shrink()
                          .min_w(px(0))
                          .max_w(ulvo_gui::percent(100.0f / 3))
                          .overflow_hidden()
                          .child(graph_cell(graph->rows()[i], graph_width, paint.lane_colors, paint.lane_width,
                                            paint.row_height, paint.stroke_width));
        if (on_select) column = std::move(column).cursor_pointer().on_click(selecting(on_select, entry.hash));
        row = std::move(row).child(std::move(column));
      }
      const bool is_selected = selected && entry.hash.view() == *selected;
      rows.push_back(AnyElement(std::move(row).child(CommitItem(item_id, entry, on_select, is_selected))));
    }
    return rows;
  };
  return AnyElement(ulvo_gui::div().size_full().child(
      ulvo_gui::uniform_list(ElementId(list_id_, "rows"), count, std::move(build)).size_full()));
}

}  // namespace ulvo_components::git::commits
