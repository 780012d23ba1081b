#pragma once
// The lane layout of the commit graph beside the history list: each commit of an ordered run
// (newest first) gets a lane, and each row the line pieces that cross it. Nothing here draws;
// the same commits always give the same rows, whether laid out in one call or page by page.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/git/pages.h"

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

// The edges of one row, in order. Over a long history most rows repeat the same lanes passing
// through, so consecutive Through edges are held as one run, and a row of a few runs keeps them
// inside itself: most rows then need no allocation of their own, which is what the layout of a
// long history spent most of its time on. Reads as a plain list of edges.
class GraphEdges {
  struct Run {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    GraphEdgeKind kind = GraphEdgeKind::Through;
    std::uint16_t more = 0;  // further Through edges on the lanes just after `from`
    bool operator==(const Run&) const = default;
  };

 public:
  class Iterator {
   public:
    using value_type = GraphEdge;
    using reference = GraphEdge;
    using pointer = void;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    GraphEdge operator*() const {
      const Run& run = runs_[index_];
      return {run.from + step_, run.to + step_, run.kind};
    }
    Iterator& operator++() {
      if (step_ < runs_[index_].more) {
        ++step_;
      } else {
        ++index_;
        step_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_ && step_ == other.step_; }

   private:
    friend class GraphEdges;
    Iterator(const Run* runs, std::uint32_t index) : runs_(runs), index_(index) {}
    const Run* runs_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t step_ = 0;
  };

  GraphEdges() = default;
  GraphEdges(std::initializer_list<GraphEdge> edges);
  GraphEdges(const std::vector<GraphEdge>& edges);  // implicit: rows are also written as plain lists
  GraphEdges(const GraphEdges& other);
  GraphEdges(GraphEdges&& other) noexcept;
  GraphEdges& operator=(GraphEdges other) noexcept;
  ~GraphEdges();

  void push_back(GraphEdge edge);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Iterator begin() const { return {runs(), 0}; }
  Iterator end() const { return {runs(), runs_}; }
  // Bytes held outside the row itself: none while its runs fit inside.
  std::size_t held_bytes() const { return on_heap() ? capacity_ * sizeof(Run) : 0; }

  bool operator==(const GraphEdges& other) const;

 private:
  static constexpr std::uint32_t kInline = 5;
  bool on_heap() const { return capacity_ > kInline; }
  const Run* runs() const { return on_heap() ? heap_ : inline_; }
  Run* runs() { return on_heap() ? heap_ : inline_; }

  std::uint32_t size_ = 0;  // edges
  std::uint32_t runs_ = 0;
  std::uint32_t capacity_ = kInline;
  union {
    Run inline_[kInline] = {};
    Run* heap_;
  };
};

// Lane numbers in 32 bits, as in the edges: a row is kept per commit of a long history.
struct GraphRow {
  GraphEdges edges;         // lanes open above the row in lane order, then one per parent
  std::uint32_t lane = 0;   // the commit's own lane
  std::uint32_t width = 1;  // lane columns the row spans, at least lane + 1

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

// The rows of a history laid out so far, with the width of the widest: every cell of one list is
// that wide, so the width is kept as rows are added rather than found again on every frame.
class GraphRows {
 public:
  GraphRows() = default;
  explicit GraphRows(std::vector<GraphRow> rows) { append(std::move(rows)); }

  void append(std::vector<GraphRow> rows);
  const pages::PagedList<GraphRow>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  // The largest row width; 0 without rows.
  std::size_t width() const { return width_; }

 private:
  pages::PagedList<GraphRow> rows_;
  std::size_t width_ = 0;
};

// The walk of `layout_commit_graph` held open between calls: a history read page by page is laid
// out page by page, each page continuing the lanes the pages before left open, and the rows of all
// the pages are those of one call over the whole history. It keeps copies of the awaited ids, so
// a page's commits need to live only for the call that lays them out.
class GraphLayout {
 public:
  // Lays out the commits that follow the ones laid out so far and adds their rows.
  void add(std::span<const GraphCommit> commits);
  const GraphRows& graph() const { return graph_; }

 private:
  friend std::vector<GraphRow> layout_commit_graph(std::span<const GraphCommit> commits);
  std::vector<GraphRow> walk(std::span<const GraphCommit> commits);

  // The lane table: per slot the key of the awaited id (0 when free) and the id itself, kept apart
  // so that a scan walks a short array of words. Slots past `open_` are storage kept for reuse, so
  // a lane opened again needs no allocation for its id.
  std::size_t find(std::uint64_t key, std::string_view id) const;
  std::size_t free_slot();
  void hold(std::size_t slot, std::uint64_t key, std::string_view id);
  void trim();

  std::vector<std::uint64_t> keys_;
  std::vector<std::string> ids_;
  std::size_t open_ = 0;
  GraphRows graph_;
};

}  // namespace ulvo_components::git::graph
