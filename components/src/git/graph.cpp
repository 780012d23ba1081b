#include "components/src/git/graph.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace ulvo_components::git::graph {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

GraphEdge edge(std::size_t from, std::size_t to, GraphEdgeKind kind) {
  return {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), kind};
}

// A cheap stand-in for an id, so that the lane scans compare one word per slot and look at the
// whole id only when the words agree. Ids of one history often share their first bytes (padded
// numbers, abbreviated runs), so both ends go in. Never 0: 0 marks a free slot.
std::uint64_t id_key(std::string_view id) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  if (id.size() >= 8) {
    std::memcpy(&head, id.data(), 8);
    std::memcpy(&tail, id.data() + id.size() - 8, 8);
  } else {
    std::memcpy(&head, id.data(), id.size());
  }
  std::uint64_t key = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ id.size()) * 0xFF51AFD7ED558CCDull;
  return (key ^ (key >> 29)) | 1;
}

}  // namespace

GraphEdges::GraphEdges(std::initializer_list<GraphEdge> edges) {
  for (const GraphEdge& edge : edges) push_back(edge);
}

GraphEdges::GraphEdges(const std::vector<GraphEdge>& edges) {
  for (const GraphEdge& edge : edges) push_back(edge);
}

GraphEdges::GraphEdges(const GraphEdges& other) : size_(other.size_), runs_(other.runs_) {
  if (other.on_heap()) {
    capacity_ = std::max(runs_, kInline + 1);
    heap_ = new Run[capacity_];
  }
  std::copy_n(other.runs(), runs_, runs());
}

GraphEdges::GraphEdges(GraphEdges&& other) noexcept
    : size_(other.size_), runs_(other.runs_), capacity_(other.capacity_) {
  if (other.on_heap()) {
    heap_ = other.heap_;
    other.capacity_ = kInline;
  } else {
    std::copy_n(other.inline_, runs_, inline_);
  }
  other.size_ = 0;
  other.runs_ = 0;
}

GraphEdges& GraphEdges::operator=(GraphEdges other) noexcept {
  this->~GraphEdges();
  new (this) GraphEdges(std::move(other));
  return *this;
}

GraphEdges::~GraphEdges() {
  if (on_heap()) delete[] heap_;
}

void GraphEdges::push_back(GraphEdge edge) {
  ++size_;
  if (runs_ > 0 && edge.kind == GraphEdgeKind::Through && edge.from == edge.to) {
    Run& last = runs()[runs_ - 1];
    if (last.kind == GraphEdgeKind::Through && last.from == last.to &&
        last.more < std::numeric_limits<std::uint16_t>::max() && edge.from == last.from + last.more + 1u) {
      ++last.more;
      return;
    }
  }
  if (runs_ == capacity_) {
    const std::uint32_t grown = capacity_ * 2;
    Run* moved = new Run[grown];
    std::copy_n(runs(), runs_, moved);
    if (on_heap()) delete[] heap_;
    heap_ = moved;
    capacity_ = grown;
  }
  runs()[runs_++] = Run{edge.from, edge.to, edge.kind, 0};
}

bool GraphEdges::operator==(const GraphEdges& other) const {
  return size_ == other.size_ && std::equal(runs(), runs() + runs_, other.runs(), other.runs() + other.runs_);
}

std::size_t GraphLayout::find(std::uint64_t key, std::string_view id) const {
  for (std::size_t i = 0; i < open_; ++i) {
    if (keys_[i] == key && ids_[i] == id) return i;
  }
  return kNone;
}

std::size_t GraphLayout::free_slot() {
  for (std::size_t i = 0; i < open_; ++i) {
    if (keys_[i] == 0) return i;
  }
  if (open_ == keys_.size()) {
    keys_.push_back(0);
    ids_.emplace_back();
  }
  keys_[open_] = 0;
  return open_++;
}

void GraphLayout::hold(std::size_t slot, std::uint64_t key, std::string_view id) {
  keys_[slot] = key;
  ids_[slot].assign(id);
}

void GraphLayout::trim() {
  while (open_ > 0 && keys_[open_ - 1] == 0) --open_;
}

std::vector<GraphRow> GraphLayout::walk(std::span<const GraphCommit> commits) {
  std::vector<GraphRow> rows;
  rows.reserve(commits.size());
  for (const GraphCommit& commit : commits) {
    const std::size_t lanes_before = open_;
    const std::uint64_t key = id_key(commit.id);
    // The commit's lane: the first lane waiting for it, else the first free one, else a new one.
    std::size_t lane = find(key, commit.id);
    const bool awaited = lane != kNone;
    if (!awaited) lane = free_slot();
    GraphRow row;
    row.lane = static_cast<std::uint32_t>(lane);
    // The lanes open above the row, read before this commit frees the ones waiting for it.
    for (std::size_t i = 0; i < lanes_before; ++i) {
      if (keys_[i] == 0) continue;
      if (awaited && keys_[i] == key && ids_[i] == commit.id) {
        row.edges.push_back(edge(i, lane, GraphEdgeKind::Into));
        keys_[i] = 0;
      } else {
        row.edges.push_back(edge(i, i, GraphEdgeKind::Through));
      }
    }
    for (std::size_t k = 0; k < commit.parents.size(); ++k) {
      const std::string_view parent = commit.parents[k];
      const std::uint64_t parent_key = id_key(parent);
      std::size_t target = find(parent_key, parent);
      if (target == kNone) {
        // The first parent continues the commit's own line; later ones branch off into the
        // first free lane, which may be the commit's own when the first parent went elsewhere.
        target = k == 0 ? lane : free_slot();
        hold(target, parent_key, parent);
      }
      row.edges.push_back(edge(lane, target, GraphEdgeKind::Parent));
    }
    row.width = static_cast<std::uint32_t>(std::max({lanes_before, open_, lane + 1}));
    trim();
    rows.push_back(std::move(row));
  }
  return rows;
}

void GraphLayout::add(std::span<const GraphCommit> commits) { graph_.append(walk(commits)); }

void GraphRows::append(std::vector<GraphRow> rows) {
  for (const GraphRow& row : rows) width_ = std::max<std::size_t>(width_, row.width);
  rows_.append(std::move(rows));
}

std::vector<GraphRow> layout_commit_graph(std::span<const GraphCommit> commits) {
  GraphLayout layout;
  return layout.walk(commits);
}

}  // namespace ulvo_components::git::graph
