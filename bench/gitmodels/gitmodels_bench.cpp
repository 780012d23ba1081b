// Figures of the git view models on big inputs: the text diff of two 50,000-line files with 1 %
// of their lines changed, and the lane layout of 100,000 commits with merges and side lines, both
// of a made-up history and of a generated repository's, each checked row for row against the
// layout as first written.

#include <chrono>
#include <cstdio>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/figures.h"
#include "components/src/git/diff.h"
#include "components/src/git/graph.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

using ulvo_test::best_ms;

using Clock = std::chrono::steady_clock;
namespace diff = ulvo_components::git::diff;
namespace graph = ulvo_components::git::graph;

// Bytes the blocks keep: the line records, their emphasis and their texts with the shared
// string's own block.
std::size_t result_bytes(const std::vector<diff::DiffBlock>& blocks) {
  std::size_t bytes = blocks.capacity() * sizeof(diff::DiffBlock);
  auto lines_bytes = [](const std::vector<diff::DiffLine>& lines) {
    std::size_t total = lines.capacity() * sizeof(diff::DiffLine);
    for (const diff::DiffLine& line : lines) {
      // A text shorter than 15 bytes is counted as 15, so a blank line adds 15 here and a 40-byte
      // statement adds 40.
      total += line.emphasis.capacity() * sizeof(diff::ByteRange) + sizeof(std::string) + 16 +
               std::max<std::size_t>(line.text.view().size(), 15);
    }
    return total;
  };
  for (const diff::DiffBlock& block : blocks) {
    if (const auto* hunk = std::get_if<diff::DiffHunk>(&block)) bytes += lines_bytes(hunk->lines);
    else bytes += lines_bytes(std::get<diff::UnchangedGap>(block).lines);
  }
  return bytes;
}

// A source-like file: indented statements, with braces and blank lines repeated throughout.
std::vector<std::string> source_lines(std::size_t count, std::mt19937& random) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Two of the eight draws give a repeated line, about a quarter of the file; the rest carry the
    // index i, which makes each of them unique.
    switch (random() % 8) {
      case 0: lines.push_back("  }\n"); break;
      case 1: lines.push_back("\n"); break;
      default:
        lines.push_back(fmt::format("    value_{} = compute(value_{}, {});\n", i, random() % 1000, random() % 100));
    }
  }
  return lines;
}

// `common_edits`: the edits write lines that occur all over the file (braces, blank lines), so
// that no changed line can be set aside as unique before the diff.
void bench_text_diff(bool common_edits) {
  // The seed is fixed and the generator runs on from the file into the edits, with the same draws
  // in both modes. Both calls from main therefore edit the same lines in the same way and differ
  // only in the text they write.
  std::mt19937 random(5);
  const std::size_t count = 50000;
  const std::vector<std::string> old_lines = source_lines(count, random);
  std::vector<std::string> new_lines;
  std::size_t edits = 0;
  for (const std::string& line : old_lines) {
    if (random() % 100 != 0) {
      new_lines.push_back(line);
      continue;
    }
    ++edits;
    // A draw replaces the line, drops it, or adds a line after it. The replacement cuts the last
    // character before appending, which relies on source_lines ending every line in a newline.
    switch (random() % 3) {
      case 0: new_lines.push_back(common_edits ? "\n" : line.substr(0, line.size() - 1) + " // changed\n"); break;
      case 1: break;  // deleted
      case 2: new_lines.push_back(line); new_lines.push_back(common_edits ? "  }\n" : "    inserted();\n"); break;
    }
  }
  std::string old_text, new_text;
  for (const auto& line : old_lines) old_text += line;
  for (const auto& line : new_lines) new_text += line;
  std::size_t blocks = 0;
  std::size_t held = 0;
  const double ms = best_ms(5, [&] {
    const std::vector<diff::DiffBlock> result = diff::build_text_diff(old_text, new_text, 3);
    blocks = result.size();
    held = result_bytes(result);
  });
  const diff::ChangedLineCounts counts = diff::count_changed_lines(old_text, new_text);
  std::printf("build_text_diff%s: 2 x %zu lines, %zu edits (+%lu -%lu), %zu blocks: %.1f ms (goal < 100 ms)\n",
              common_edits ? " (edits to common lines)" : "", count, edits, static_cast<unsigned long>(counts.added), static_cast<unsigned long>(counts.removed), blocks, ms);
  std::printf("  input %.1f MiB, the result holds %.1f MiB\n",
              static_cast<double>(old_text.size() + new_text.size()) / 1048576.0, static_cast<double>(held) / 1048576.0);
}

// The lane layout as it was first written (a slot per lane holding the awaited id, ids compared
// whole on every scan), kept here only to check that the faster layout gives the same rows.
std::vector<graph::GraphRow> reference_layout(std::span<const graph::GraphCommit> commits) {
  // awaited views a parent id inside the caller's commits, so those must outlive the layout. At
  // most one lane awaits a given id, because a parent that some lane already awaits gets no second
  // one.
  struct Slot {
    std::string_view awaited;
    bool occupied = false;
  };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  auto edge = [](std::size_t from, std::size_t to, graph::GraphEdgeKind kind) {
    return graph::GraphEdge{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), kind};
  };
  std::vector<graph::GraphRow> rows;
  rows.reserve(commits.size());
  std::vector<Slot> lanes;
  for (const graph::GraphCommit& commit : commits) {
    const std::size_t lanes_before = lanes.size();
    std::size_t waiting = kNone;
    std::size_t free = kNone;
    // Finds the lane that awaits this commit, noting the leftmost free lane on the way. A commit
    // that no lane awaits takes that free lane, or a new one at the right end: with lanes A, free,
    // B, commit B goes to lane 2 and an unawaited commit to lane 1.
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
    graph::GraphRow row;
    row.lane = lane;
    // Only lanes that stood before this row can carry an edge from above, so a lane just added is
    // left out. The awaiting lane is emptied here, before the parents are placed, so that the
    // first parent can go on in it.
    for (std::size_t i = 0; i < lanes_before; ++i) {
      Slot& slot = lanes[i];
      if (!slot.occupied) continue;
      if (slot.awaited == commit.id) {
        row.edges.push_back(edge(i, lane, graph::GraphEdgeKind::Into));
        slot = Slot{};
      } else {
        row.edges.push_back(edge(i, i, graph::GraphEdgeKind::Through));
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
        // Reached only when no lane awaits the parent yet. The first parent keeps the commit's
        // lane; a later one takes the leftmost free lane or a new one. In the made-up history,
        // with tips in lanes 0 to 7, the first merge sits in lane 8, its first parent stays there
        // and its second opens lane 9.
        target = k == 0 ? lane : first_free;
        if (target == kNone) {
          target = lanes.size();
          lanes.push_back({});
        }
        lanes[target] = Slot{parent, true};
      }
      row.edges.push_back(edge(lane, target, graph::GraphEdgeKind::Parent));
    }
    // Taken before the trailing free lanes are dropped, so a lane that ends in this row still
    // counts. A lane freed in the middle stays, so the lanes to its right keep their numbers.
    row.width = std::max({lanes_before, lanes.size(), lane + 1});
    while (!lanes.empty() && !lanes.back().occupied) lanes.pop_back();
    rows.push_back(std::move(row));
  }
  return rows;
}

struct Commits {
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> parents;

  // Entry i of ids belongs with entry i of parents. Use the result only while this object lives
  // unchanged.
  std::vector<graph::GraphCommit> borrowed() const {
    std::vector<graph::GraphCommit> commits;
    commits.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) commits.push_back({ids[i], parents[i]});
    return commits;
  }
};

// Newest first: eight tips whose parents lie beyond the run (their lanes stay open to the last
// row), then a main line whose every tenth commit merges a side line of four commits.
Commits synthetic_history(std::size_t count) {
  Commits history;
  auto& ids = history.ids;
  auto& parents = history.parents;
  ids.reserve(count);
  parents.reserve(count);
  // An id depends on n alone, so a parent can be named before its own commit is added. The
  // multiplier is odd, so different n give different ids even where the product wraps.
  auto id_of = [](std::size_t n) { return fmt::format("{:040x}", n * 2654435761u + 1); };
  for (int tip = 0; tip < 8; ++tip) {
    ids.push_back(fmt::format("tip-{}", tip));
    parents.push_back({fmt::format("beyond-{}", tip)});
  }
  std::size_t n = 0;
  while (ids.size() < count) {
    const std::size_t merge = n;
    ids.push_back(id_of(merge));
    const std::size_t side_len = 4;
    // With merge 0 the first parent is commit 5 on the main line and the second is commit 1, the
    // top of the side line of 1 to 4. Commits 5 to 9 follow, and the next merge is 10.
    parents.push_back({id_of(merge + side_len + 1), id_of(merge + 1)});
    ++n;
    for (std::size_t s = 0; s < side_len && ids.size() < count; ++s, ++n) {
      ids.push_back(id_of(n));
      // The last side commit skips one main commit: with merge 0, commit 4 has parent 6, as commit
      // 5 has, so the two lines meet at 6. Where count cuts the history off, the last parents
      // named have no commit and their lanes stay open.
      parents.push_back({s + 1 < side_len ? id_of(n + 1) : id_of(merge + side_len + 2)});
    }
    for (std::size_t m = 0; m < 5 && ids.size() < count; ++m, ++n) {
      ids.push_back(id_of(n));
      parents.push_back({id_of(n + 1)});
    }
  }
  return history;
}

// A real repository's history, as the History tab reads it: `git log --topo-order` of every ref.
Commits generated_history(std::size_t count) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = static_cast<int>(count), .merge_every = 4, .branches = 40});
  Commits history;
  std::istringstream log(repo.git({"log", "--all", "--topo-order", "--format=%H %P"}));
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string id, parent;
    // The first word is the commit and the rest are its parents in git's order, which matters
    // because the layout treats the first parent differently. A root commit has no further words
    // and gets an empty list.
    fields >> id;
    std::vector<std::string> of;
    while (fields >> parent) of.push_back(parent);
    history.ids.push_back(std::move(id));
    history.parents.push_back(std::move(of));
  }
  return history;
}

std::size_t rows_bytes(const std::vector<graph::GraphRow>& rows) {
  std::size_t held = rows.capacity() * sizeof(graph::GraphRow);
  for (const auto& row : rows) held += row.edges.held_bytes();
  return held;
}

void bench_graph_layout(const char* what, const Commits& history) {
  const std::vector<graph::GraphCommit> commits = history.borrowed();
  std::size_t merges = 0;
  for (const auto& of : history.parents) merges += of.size() > 1;
  const std::vector<graph::GraphRow> reference = reference_layout(commits);
  const std::vector<graph::GraphRow> rows = graph::layout_commit_graph(commits);
  // The check comes before any timing, so a layout with wrong rows gives no figures. If one result
  // is only a prefix of the other, r stops at the shorter length and no row is printed.
  if (rows != reference) {
    std::size_t r = 0;
    while (r < rows.size() && r < reference.size() && rows[r] == reference[r]) ++r;
    std::fprintf(stderr, "%s: row %zu of the layout differs from the reference layout's\n", what, r);
    if (r < rows.size() && r < reference.size()) {
      for (const auto* side : {&rows[r], &reference[r]}) {
        std::fprintf(stderr, "  lane %zu width %zu:", side->lane, side->width);
        for (const auto& e : side->edges) std::fprintf(stderr, " %u>%u:%d", e.from, e.to, static_cast<int>(e.kind));
        std::fprintf(stderr, "\n");
      }
    }
    std::exit(1);
  }
  std::size_t widest = 0;
  for (const auto& row : rows) widest = std::max<std::size_t>(widest, row.width);
  const double reference_ms = best_ms(5, [&] { (void)reference_layout(commits); });
  // Reset only after the reference runs, whose memory would otherwise count in the peak. The
  // commits and both sets of rows are still held, so they belong to the base.
  ulvo_bench::reset_peak_memory();
  const double base_mib = ulvo_bench::resident_memory_mib();
  const double ms = best_ms(5, [&] { (void)graph::layout_commit_graph(commits); });
  const double peak_mib = ulvo_bench::peak_memory_mib() - base_mib;
  std::printf("layout_commit_graph, %s: %zu commits, %zu merges, widest row %zu lanes; rows identical to the "
              "reference layout\n",
              what, commits.size(), merges, widest);
  std::printf("  %.1f ms (reference layout %.1f ms; goal < 50 ms); the rows hold %.1f MiB, peak %.1f MiB over "
              "the run\n",
              ms, reference_ms, static_cast<double>(rows_bytes(rows)) / 1048576.0, peak_mib);
}

}  // namespace

int main() {
  bench_text_diff(false);
  bench_text_diff(true);
  bench_graph_layout("side lines and open tips", synthetic_history(100000));
  // Has to exist before generated_history, whose repository runs git.
  ulvo_test::IsolatedGitEnv env;
  bench_graph_layout("generated repository", generated_history(100000));
  return 0;
}
