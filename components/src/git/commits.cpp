#include "components/src/git/commits.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "components/src/data_display/avatar.h"
#include "components/src/git/refs.h"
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

float lane_x(const ulvo_gui::Bounds& bounds, std::size_t lane, float lane_width) {
  return bounds.left() + (static_cast<float>(lane) + 0.5f) * lane_width;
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
  for (const graph::GraphEdge& edge : cell.edges) {
    const float from = lane_x(bounds, edge.from, paint.lane_width);
    const float to = lane_x(bounds, edge.to, paint.lane_width);
    ulvo_gui::Point start{from, top};
    ulvo_gui::Point end{to, bottom};
    switch (edge.kind) {
      case graph::GraphEdgeKind::Into: end.y = middle; break;
      case graph::GraphEdgeKind::Parent: start.y = middle; break;
      case graph::GraphEdgeKind::Through: break;
    }
    auto path = ulvo_gui::PathBuilder::stroke(paint.stroke_width).move_to(start).line_to(end).build();
    if (!path.ok()) {
      ulvo_base::log::error(kTarget, "commit graph: a stroke failed to build: {}", path.error().chain());
      continue;
    }
    window.paint_path(std::move(path).value(), paint.lane_colors[std::max(edge.from, edge.to) % 8]);
  }
  window.paint_disc({lane_x(bounds, cell.lane, paint.lane_width), middle}, 0.225f * paint.lane_width,
                    paint.lane_colors[cell.lane % 8]);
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

AnyElement CommitItem::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto row = refs::git_row_frame(id_, app)
                 .flex_1()
                 .min_w(px(0))
                 .h(rems(commit_row_height(theme.density)))
                 .text_size(rems(12.0f / 16.0f * theme.text_scale));
  if (selected_) {
    row = std::move(row).bg(palette.active);
  } else {
    row = std::move(row).hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); });
  }
  if (on_click_) {
    row = std::move(row).cursor_pointer().on_click(
        [on_click = on_click_, hash = entry_.hash](const ulvo_gui::ClickEvent&, Window& window, App& app) {
          (*on_click)(hash.view(), window, app);
        });
  }

  row = std::move(row).child(data_display::avatar::Avatar(ElementId(id_, "author"), entry_.author.str()).size(0));
  // The refs and the author, hash and date are laid in rows of their own as tall as the row and
  // wrap: what the width has no room for wraps below the row and is hidden whole, never cut. The
  // first of each still shortens to an ellipsis; the author, hash and date give way first.
  auto dropping = [](ulvo_gui::Div box) {
    return std::move(box).flex().flex_row().flex_wrap().h_full().min_w(px(0)).overflow_hidden().gap(rems(0.5f));
  };
  auto cell = [](ulvo_gui::Div box) { return std::move(box).flex().items_center().h_full().min_w(px(0)).max_w(ulvo_gui::percent(100)); };
  if (!entry_.refs.empty()) {
    auto refs = dropping(ulvo_gui::div()).flex_shrink();
    for (std::size_t n = 0, shown = std::min(entry_.refs.size(), kMostRefTags); n < shown; ++n) {
      const std::string_view name = entry_.refs[n].view();
      const ElementId ref_id(id_, ulvo_gui::element_id("ref-{}", n));
      refs = std::move(refs).child(
          cell(ulvo_gui::div()).child(data_display::badge::Tag(ref_id, std::string(name)).tone(ref_tone(name)).id(ref_id)));
    }
    row = std::move(row).child(std::move(refs));
  }
  row = std::move(row).child(
      ulvo_gui::div().flex_1().min_w(rems(4)).text_color(palette.fg).child(ulvo_gui::text(entry_.subject.str()).truncate()));
  auto meta = [&](ulvo_gui::Div box, std::string text) {
    return cell(std::move(box)).child(ulvo_gui::text(std::move(text)).truncate());
  };
  row = std::move(row).child(
      dropping(ulvo_gui::div())
          .flex_shrink(1000)
          .child(meta(ulvo_gui::div().text_color(palette.fg_muted), entry_.author.str()))
          .child(meta(ulvo_gui::div().font_family(theme.mono_font).text_color(palette.fg_subtle),
                      std::string(short_hash(entry_.hash.view()))))
          .child(meta(ulvo_gui::div().text_color(palette.fg_subtle), entry_.date.str())));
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
      auto row = ulvo_gui::div().flex().flex_row().items_center().w_full();
      if (graph && i < graph->size()) {
        row = std::move(row).child(graph_cell(graph->rows()[i], graph_width, paint.lane_colors, paint.lane_width,
                                              paint.row_height, paint.stroke_width));
      }
      const bool is_selected = selected && entry.hash.view() == *selected;
      rows.push_back(AnyElement(
          std::move(row).child(CommitItem(ElementId(list_id, ElementId(entry.hash.view())), entry, on_select, is_selected))));
    }
    return rows;
  };
  return AnyElement(ulvo_gui::div().size_full().child(
      ulvo_gui::uniform_list(ElementId(list_id_, "rows"), count, std::move(build)).size_full()));
}

}  // namespace ulvo_components::git::commits
