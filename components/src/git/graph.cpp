#include "components/src/git/graph.h"

#include <algorithm>
#include <optional>

namespace ulvo_components::git::graph {
namespace {

// A lane slot: free, or waiting for the commit whose id it holds.
struct Slot {
  std::string_view awaited;
  bool occupied = false;
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

std::vector<GraphRow> layout_commit_graph(std::span<const GraphCommit> commits) {
  std::vector<GraphRow> rows;
  rows.reserve(commits.size());
  std::vector<Slot> lanes;
  for (const GraphCommit& commit : commits) {
    const std::size_t lanes_before = lanes.size();
    // The commit's lane: the first lane waiting for it, else the first free one, else a new one.
    std::size_t waiting = kNone;
    std::size_t free = kNone;
    for (std::size_t i = 0; i < lanes.size() && waiting == kNone; ++i) {
      if (lanes[i].occupied) {
        if (lanes[i].awaited == commit.id) waiting = i;
      } else if (free == kNone) {
        free = i;
      }
    }
    std::size_t lane = waiting != kNone ? waiting : free;
    if (lane == kNone) {
      lane = lanes.size();
      lanes.push_back({});
    }
    GraphRow row;
    row.lane = lane;
    row.edges.reserve(lanes.size() + commit.parents.size());
    // The lanes open above the row, read before this commit frees the ones waiting for it.
    for (std::size_t i = 0; i < lanes_before; ++i) {
      Slot& slot = lanes[i];
      if (!slot.occupied) continue;
      if (slot.awaited == commit.id) {
        row.edges.push_back({i, lane, GraphEdgeKind::Into});
        slot = Slot{};
      } else {
        row.edges.push_back({i, i, GraphEdgeKind::Through});
      }
    }
    for (std::size_t k = 0; k < commit.parents.size(); ++k) {
      const std::string_view parent = commit.parents[k];
      std::size_t target = kNone;
      std::size_t first_free = kNone;
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].occupied) {
          if (lanes[i].awaited == parent) {
            target = i;
            break;
          }
        } else if (first_free == kNone) {
          first_free = i;
        }
      }
      if (target == kNone) {
        // The first parent continues the commit's own line; later ones branch off into the
        // first free lane, which may be the commit's own when the first parent went elsewhere.
        target = k == 0 ? lane : first_free;
        if (target == kNone) {
          target = lanes.size();
          lanes.push_back({});
        }
        lanes[target] = Slot{parent, true};
      }
      row.edges.push_back({lane, target, GraphEdgeKind::Parent});
    }
    row.width = std::max({lanes_before, lanes.size(), lane + 1});
    while (!lanes.empty() && !lanes.back().occupied) lanes.pop_back();
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace ulvo_components::git::graph
