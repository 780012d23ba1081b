#pragma once
// The lane layout of the commit graph beside the history list: each commit of an ordered run
// (newest first) gets a lane, and each row the line pieces that cross it. Nothing here draws;
// the same commits always give the same rows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ulvo_components::git::graph {

enum class GraphEdgeKind : std::uint8_t {
  Into = 0,     // a lane that waited for this commit runs into its dot
  Parent = 1,   // from the dot down to the lane that now waits for one of its parents
  Through = 2,  // a lane passing the row unchanged
};

// Lane numbers are held in 32 bits: a row keeps one edge per open lane, so over a long history the
// edges are most of the layout's memory, and no history opens four billion lanes.
struct GraphEdge {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  GraphEdgeKind kind = GraphEdgeKind::Through;

  bool operator==(const GraphEdge&) const = default;
};

struct GraphRow {
  std::vector<GraphEdge> edges;  // lanes open above the row in lane order, then one per parent
  std::size_t lane = 0;          // the commit's own lane
  std::size_t width = 1;         // lane columns the row spans, at least lane + 1

  bool operator==(const GraphRow&) const = default;
};

// One commit of the walk: its id and its parents' ids, first parent first; both borrowed for the
// length of the call.
struct GraphCommit {
  std::string_view id;
  std::span<const std::string> parents;
};

// One row per commit, in input order. Parents that are not among the commits keep their lanes
// open down to the last row.
std::vector<GraphRow> layout_commit_graph(std::span<const GraphCommit> commits);

}  // namespace ulvo_components::git::graph
