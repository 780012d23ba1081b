// Figures of the git view models on big inputs: the text diff of two 50,000-line files with 1 %
// of their lines changed, and the lane layout of 100,000 commits with merges and side lines.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/src/git/diff.h"
#include "components/src/git/graph.h"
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

void bench_graph_layout() {
  // Newest first: eight tips whose parents lie beyond the run (their lanes stay open to the last
  // row), then a main line whose every tenth commit merges a side line of four commits.
  const std::size_t count = 100000;
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> parents;
  ids.reserve(count);
  parents.reserve(count);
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
    parents.push_back({id_of(merge + side_len + 1), id_of(merge + 1)});
    ++n;
    for (std::size_t s = 0; s < side_len && ids.size() < count; ++s, ++n) {
      ids.push_back(id_of(n));
      parents.push_back({s + 1 < side_len ? id_of(n + 1) : id_of(merge + side_len + 2)});
    }
    for (std::size_t m = 0; m < 5 && ids.size() < count; ++m, ++n) {
      ids.push_back(id_of(n));
      parents.push_back({id_of(n + 1)});
    }
  }
  std::vector<graph::GraphCommit> commits;
  commits.reserve(count);
  for (std::size_t i = 0; i < count; ++i) commits.push_back({ids[i], parents[i]});
  std::size_t widest = 0;
  std::size_t held = 0;
  const double ms = best_ms(5, [&] {
    const std::vector<graph::GraphRow> rows = graph::layout_commit_graph(commits);
    widest = 0;
    held = rows.capacity() * sizeof(graph::GraphRow);
    for (const auto& row : rows) {
      widest = std::max(widest, row.width);
      held += row.edges.capacity() * sizeof(graph::GraphEdge);
    }
  });
  std::printf("layout_commit_graph: %zu commits, widest row %zu lanes: %.1f ms (goal < 50 ms)\n", count, widest, ms);
  std::printf("  the rows hold %.1f MiB\n", static_cast<double>(held) / 1048576.0);
}

}  // namespace

int main() {
  bench_text_diff(false);
  bench_text_diff(true);
  bench_graph_layout();
  return 0;
}
