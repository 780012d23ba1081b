#include "components/src/git/graph.h"

#include <map>
#include <optional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/git_repo.h"

namespace ulvo_components::git::graph {
namespace {

using K = GraphEdgeKind;

struct History {
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> parents;

  void add(std::string id, std::vector<std::string> of) {
    ids.push_back(std::move(id));
    parents.push_back(std::move(of));
  }
  std::vector<GraphRow> layout() const {
    std::vector<GraphCommit> commits;
    for (std::size_t i = 0; i < ids.size(); ++i) commits.push_back({ids[i], parents[i]});
    return layout_commit_graph(commits);
  }
};

std::string fmt_seed(const std::string& what, std::uint32_t seed) { return what + ", seed " + std::to_string(seed); }

GraphRow row(std::vector<GraphEdge> edges, std::uint32_t lane, std::uint32_t width) { return {std::move(edges), lane, width}; }

TEST(Graph, NoCommitsNoRows) { EXPECT_TRUE(History{}.layout().empty()); }

TEST(Graph, AChainStaysOnLaneZero) {
  History h;
  h.add("c", {"b"});
  h.add("b", {"a"});
  h.add("a", {});
  EXPECT_EQ(h.layout(), (std::vector<GraphRow>{row({{0, 0, K::Parent}}, 0, 1),
                                               row({{0, 0, K::Into}, {0, 0, K::Parent}}, 0, 1),
                                               row({{0, 0, K::Into}}, 0, 1)}));
}

TEST(Graph, AMergeOpensALaneForItsSecondParent) {
  History h;
  h.add("m", {"a", "b"});
  h.add("b", {"a"});
  h.add("a", {});
  EXPECT_EQ(h.layout(), (std::vector<GraphRow>{
                            row({{0, 0, K::Parent}, {0, 1, K::Parent}}, 0, 2),
                            // b waits on lane 1; its first parent a is already awaited on lane 0.
                            row({{0, 0, K::Through}, {1, 1, K::Into}, {1, 0, K::Parent}}, 1, 2),
                            row({{0, 0, K::Into}}, 0, 1)}));
}

TEST(Graph, TwoChildrenOfOneParentJoinAtItsDot) {
  History h;
  h.add("x", {"p"});
  h.add("y", {"p"});
  h.add("p", {});
  const std::vector<GraphRow> rows = h.layout();
  // p is awaited on lane 0 already, so the second child's line runs into that lane at once; its
  // own lane ends at its dot and, being rightmost, is trimmed after the width counts it.
  EXPECT_EQ(rows[1], row({{0, 0, K::Through}, {1, 0, K::Parent}}, 1, 2));
  EXPECT_EQ(rows[2], row({{0, 0, K::Into}}, 0, 1));
}

TEST(Graph, SecondParentTakesTheLowestFreeLaneAndFreedMiddleLanesAreReused) {
  History h;
  h.add("a", {"r"});        // lane 0 waits for r
  h.add("b", {"s"});        // lane 1 waits for s
  h.add("c", {"t"});        // lane 2 waits for t
  h.add("s", {"r", "u"});   // s on lane 1: r is awaited on lane 0, u takes lane 1 (its own, now free)
  h.add("d", {"v"});        // a new tip: no free lane, appended as lane 3
  const std::vector<GraphRow> rows = h.layout();
  EXPECT_EQ(rows[3], row({{0, 0, K::Through}, {1, 1, K::Into}, {2, 2, K::Through}, {1, 0, K::Parent}, {1, 1, K::Parent}}, 1, 3));
  EXPECT_EQ(rows[4].lane, 3u);

  History freed;
  freed.add("a", {"r"});       // lane 0
  freed.add("b", {"q"});       // lane 1
  freed.add("c", {"t"});       // lane 2
  freed.add("q", {});          // root: lane 1 becomes free in the middle
  freed.add("d", {"w"});       // reuses lane 1
  freed.add("e", {"x", "y"});  // first parent on a new lane 3, second parent: no free slot, lane 4
  const std::vector<GraphRow> rows2 = freed.layout();
  EXPECT_EQ(rows2[3], row({{0, 0, K::Through}, {1, 1, K::Into}, {2, 2, K::Through}}, 1, 3));
  EXPECT_EQ(rows2[4], row({{0, 0, K::Through}, {2, 2, K::Through}, {1, 1, K::Parent}}, 1, 3));
  EXPECT_EQ(rows2[5], row({{0, 0, K::Through}, {1, 1, K::Through}, {2, 2, K::Through}, {3, 3, K::Parent}, {3, 4, K::Parent}}, 3, 5));
}

TEST(Graph, AFirstParentAwaitedElsewhereFreesTheCommitsLane) {
  History h;
  h.add("x", {"p"});
  h.add("y", {"q"});
  h.add("q", {"p"});  // on lane 1; p is awaited on lane 0
  h.add("z", {});     // lane 1 was trimmed: a new tip appends it again
  const std::vector<GraphRow> rows = h.layout();
  EXPECT_EQ(rows[2], row({{0, 0, K::Through}, {1, 1, K::Into}, {1, 0, K::Parent}}, 1, 2));
  EXPECT_EQ(rows[3], row({{0, 0, K::Through}}, 1, 2));
}

TEST(Graph, ParentsBeyondTheLoadedPageRunThroughToTheLastRow) {
  History h;
  h.add("m", {"a", "outside"});
  h.add("a", {"before"});
  const std::vector<GraphRow> rows = h.layout();
  EXPECT_EQ(rows[1], row({{0, 0, K::Into}, {1, 1, K::Through}, {0, 0, K::Parent}}, 0, 2));
}

// Replays the rows against the parent lists: every lane must lead from a commit to one of its
// parents, every open lane must cross every row, and every edge must start or end where it may.
void expect_edges_follow_parents(const History& h, const std::vector<GraphRow>& rows) {
  ASSERT_EQ(rows.size(), h.ids.size());
  std::vector<std::optional<std::string>> awaited;  // what each lane leads to
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const GraphRow& row = rows[r];
    const std::string& id = h.ids[r];
    ASSERT_GE(row.width, row.lane + 1);
    std::size_t parent_index = 0;
    std::vector<bool> crossed(awaited.size(), false);
    for (const GraphEdge& edge : row.edges) {
      ASSERT_LT(std::max(edge.from, edge.to), row.width) << "row " << r;
      switch (edge.kind) {
        case K::Into:
          ASSERT_LT(edge.from, awaited.size());
          ASSERT_EQ(awaited[edge.from], id) << "row " << r << " lane " << edge.from;
          ASSERT_EQ(edge.to, row.lane);
          crossed[edge.from] = true;
          break;
        case K::Through:
          ASSERT_EQ(edge.from, edge.to);
          ASSERT_LT(edge.from, awaited.size());
          ASSERT_TRUE(awaited[edge.from].has_value() && *awaited[edge.from] != id) << "row " << r;
          crossed[edge.from] = true;
          break;
        case K::Parent:
          break;
      }
    }
    for (std::size_t lane = 0; lane < awaited.size(); ++lane) {
      ASSERT_EQ(crossed[lane], awaited[lane].has_value()) << "row " << r << " lane " << lane;
      if (awaited[lane] == id) awaited[lane].reset();
    }
    for (const GraphEdge& edge : row.edges) {
      if (edge.kind != K::Parent) continue;
      ASSERT_EQ(edge.from, row.lane);
      ASSERT_LT(parent_index, h.parents[r].size()) << "row " << r;
      const std::string& parent = h.parents[r][parent_index++];
      if (awaited.size() <= edge.to) awaited.resize(edge.to + 1);
      ASSERT_TRUE(!awaited[edge.to] || *awaited[edge.to] == parent) << "row " << r << " lane " << edge.to;
      awaited[edge.to] = parent;
    }
    ASSERT_EQ(parent_index, h.parents[r].size()) << "row " << r;
  }
}

TEST(Graph, EdgesOfAGeneratedHistoryJoinEachCommitToItsParents) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {});
  History h;
  std::istringstream log(repo.git({"log", "--all", "--topo-order", "--format=%H %P"}));
  std::size_t merges = 0;
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string id, parent;
    fields >> id;
    std::vector<std::string> parents;
    while (fields >> parent) parents.push_back(parent);
    merges += parents.size() > 1;
    h.add(id, std::move(parents));
  }
  ASSERT_EQ(h.ids.size(), 50000u);
  ASSERT_GT(merges, 1000u);
  const std::vector<GraphRow> rows = h.layout();
  expect_edges_follow_parents(h, rows);
  EXPECT_EQ(rows, h.layout()) << "the layout must be stable";
}

// The edge list holds runs of lanes passing through as one; it must read back every list exactly
// as it was written, whether its runs sit inside the row or on the heap, copied or moved.
TEST(GraphEdges, ReadBackAsWritten) {
  std::vector<GraphEdge> long_run;
  for (std::uint32_t lane = 0; lane < 70000; ++lane) long_run.push_back({lane, lane, K::Through});
  long_run.push_back({70000, 3, K::Into});
  std::vector<GraphEdge> mixed;
  for (std::uint32_t lane = 0; lane < 40; ++lane) {
    mixed.push_back({lane, lane % 7 == 3 ? 2 : lane, lane % 7 == 3 ? K::Into : K::Through});
  }
  mixed.push_back({5, 9, K::Through});  // not a lane passing by: kept as it is
  mixed.push_back({2, 2, K::Parent});
  mixed.push_back({2, 41, K::Parent});
  const std::vector<std::vector<GraphEdge>> lists = {
      {},
      {{0, 0, K::Parent}},
      {{0, 0, K::Through}, {1, 1, K::Through}, {3, 3, K::Through}, {4, 2, K::Into}, {2, 2, K::Parent}},
      long_run,
      mixed,
  };
  for (const auto& list : lists) {
    const GraphEdges edges = list;
    EXPECT_EQ(edges.size(), list.size());
    EXPECT_EQ(std::vector<GraphEdge>(edges.begin(), edges.end()), list);
    GraphEdges copied = edges;
    EXPECT_EQ(copied, edges);
    GraphEdges moved = std::move(copied);
    EXPECT_EQ(std::vector<GraphEdge>(moved.begin(), moved.end()), list);
    EXPECT_TRUE(copied.empty());
    copied = moved;
    EXPECT_EQ(copied, edges);
  }
  EXPECT_NE(GraphEdges(lists[3]), GraphEdges(lists[4]));
  EXPECT_EQ(GraphEdges(lists[2]).held_bytes(), 0u);
  EXPECT_GT(GraphEdges(lists[4]).held_bytes(), 0u);
}

// A made-up history, newest first, of side lines that fork and merge back, octopus merges, tips
// whose parents lie beyond the run and roots: the same for every seed on every platform, since
// only the generator's raw output is used.
History tangled_history(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  History h;
  auto id = [](std::size_t n) { return "c" + std::to_string(n); };
  for (std::size_t n = 0; n < count; ++n) {
    std::vector<std::string> parents;
    const std::uint32_t roll = random() % 100;
    const std::size_t reach = 1 + random() % 40;
    if (roll < 3) {
      // a root
    } else if (roll < 6) {
      parents.push_back("beyond-" + std::to_string(n));
    } else {
      parents.push_back(id(n + 1 + random() % 3));
      const std::size_t extra = roll < 20 ? 1 : roll < 23 ? 2 + random() % 4 : 0;
      for (std::size_t k = 0; k < extra; ++k) parents.push_back(id(n + 1 + random() % reach));
    }
    h.add(id(n), std::move(parents));
  }
  return h;
}

// The rows of a layout folded into one number, field by field.
std::uint64_t digest(const std::vector<GraphRow>& rows) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 0x100000001b3ull; };
  for (const GraphRow& row : rows) {
    mix(row.lane);
    mix(row.width);
    for (const GraphEdge& edge : row.edges) {
      mix(edge.from);
      mix(edge.to);
      mix(static_cast<std::uint64_t>(edge.kind));
    }
    mix(0xffff);
  }
  return hash;
}

// The rows of the first layout of these histories, kept as digests: a faster layout must give
// exactly the same rows.
TEST(Graph, TangledHistoriesKeepTheirFirstLayout) {
  const std::pair<std::uint32_t, std::uint64_t> cases[] = {{1, 10407230589534580984ull}, {2, 1845101470112147193ull}, {3, 8340534961193152517ull}};
  for (const auto& [seed, expected] : cases) {
    const History h = tangled_history(5000, seed);
    const std::vector<GraphRow> rows = h.layout();
    expect_edges_follow_parents(h, rows);
    EXPECT_EQ(digest(rows), expected) << "seed " << seed;
    std::size_t octopus = 0;
    std::size_t widest = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      octopus += h.parents[r].size() > 2;
      widest = std::max<std::size_t>(widest, rows[r].width);
    }
    EXPECT_GT(octopus, 50u);
    EXPECT_GT(widest, 12u);
  }
}

// Lays the history out page by page, at the given page starts, each page's commits held in copies
// that are gone once their page is laid out: the layout must keep what it needs of earlier pages.
GraphRows layout_in_pages(const History& h, const std::vector<std::size_t>& starts) {
  GraphLayout layout;
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : h.ids.size();
    History page;
    for (std::size_t i = starts[p]; i < end; ++i) page.add(h.ids[i], h.parents[i]);
    std::vector<GraphCommit> commits;
    for (std::size_t i = 0; i < page.ids.size(); ++i) commits.push_back({page.ids[i], page.parents[i]});
    layout.add(commits);
  }
  return layout.graph();
}

void expect_pages_equal_one_call(const History& h, const std::vector<std::size_t>& starts, const std::string& what) {
  const std::vector<GraphRow> whole = h.layout();
  const GraphRows paged = layout_in_pages(h, starts);
  ASSERT_EQ(paged.size(), whole.size()) << what;
  std::size_t widest = 0;
  for (std::size_t r = 0; r < whole.size(); ++r) {
    ASSERT_EQ(paged.rows()[r], whole[r]) << what << ", row " << r;
    widest = std::max<std::size_t>(widest, whole[r].width);
  }
  EXPECT_EQ(paged.width(), widest) << what;
}

std::vector<std::size_t> even_pages(std::size_t count, std::size_t page) {
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start < count; start += page) starts.push_back(start);
  return starts;
}

TEST(GraphLayout, PagesGiveTheRowsOfOneCall) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const History h = tangled_history(5000, seed);
    expect_pages_equal_one_call(h, {0}, fmt_seed("one page", seed));
    expect_pages_equal_one_call(h, even_pages(h.ids.size(), 1), fmt_seed("pages of 1", seed));
    expect_pages_equal_one_call(h, even_pages(h.ids.size(), 2000), fmt_seed("pages of 2000", seed));
    // Uneven cuts, empty pages among them.
    std::mt19937 random(seed);
    std::vector<std::size_t> starts{0, 0};
    while (starts.back() < h.ids.size()) starts.push_back(starts.back() + random() % 300);
    starts.back() = h.ids.size();
    expect_pages_equal_one_call(h, starts, fmt_seed("uneven pages", seed));
  }
}

TEST(GraphLayout, PagesOfAGeneratedRepositoryGiveTheRowsOfOneCall) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 4500, .merge_every = 10, .files = 50, .branches = 6});
  History h;
  std::istringstream log(repo.git({"log", "--all", "--topo-order", "--format=%H %P"}));
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string id, parent;
    fields >> id;
    std::vector<std::string> parents;
    while (fields >> parent) parents.push_back(parent);
    h.add(id, std::move(parents));
  }
  ASSERT_EQ(h.ids.size(), 4500u);
  // As the history reads it: pages of 2000, 2000 and 500; and in pages of 300.
  expect_pages_equal_one_call(h, {0, 2000, 4000}, "pages of 2000, 2000 and 500");
  expect_pages_equal_one_call(h, even_pages(h.ids.size(), 300), "pages of 300");
}

TEST(GraphLayout, AnEmptyLayoutHasNoRowsAndNoWidth) {
  GraphLayout layout;
  layout.add({});
  EXPECT_EQ(layout.graph().size(), 0u);
  EXPECT_EQ(layout.graph().width(), 0u);
}

}  // namespace
}  // namespace ulvo_components::git::graph
