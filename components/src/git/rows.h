#pragma once
// The rows the diff viewer draws, built from the shared diff blocks: a header per hunk, one row
// per line (unified) or per pair of lines facing each other (split), and a row per collapsed gap
// of unchanged lines. Rows point into the blocks rather than copying them, so whoever keeps rows
// keeps the blocks alive with them.
//
//   auto rows = build_diff_rows(*blocks, DiffLayout::Split, expanded_gaps);

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/src/git/diff.h"

namespace ulvo_components::git::rows {

using diff::DiffBlock;
using diff::DiffLine;

enum class DiffLayout : std::uint8_t { Unified = 0, Split = 1 };

// One line of a block as a row shows it; `line` points into the blocks.
struct DiffCell {
  std::size_t block = 0;
  std::size_t index = 0;  // within the block's lines
  const DiffLine* line = nullptr;

  bool operator==(const DiffCell&) const = default;
};

struct HeaderRow {
  diff::SharedText header;
  std::size_t block = 0;
};
struct LineRow {
  DiffCell cell;
};
struct SplitRow {
  std::optional<DiffCell> left, right;
};
struct GapRow {
  std::size_t block = 0;
  std::size_t hidden = 0;  // lines the gap stands for
};
using DiffRow = std::variant<HeaderRow, LineRow, SplitRow, GapRow>;

// Every row of the blocks in `layout`; the gaps whose block index is in `expanded` show their
// lines.
std::vector<DiffRow> build_diff_rows(const std::vector<DiffBlock>& blocks, DiffLayout layout,
                                     const std::vector<std::size_t>& expanded);

// The row builders it uses, each appending to `rows`.
void unified_line_rows(const std::vector<DiffLine>& lines, std::size_t block, std::vector<DiffRow>& rows);
void split_line_rows(const std::vector<DiffLine>& lines, std::size_t block, std::vector<DiffRow>& rows);
void gap_line_rows(const std::vector<DiffLine>& lines, std::size_t block, DiffLayout layout, std::vector<DiffRow>& rows);

// The digits of the number column: those of the largest line number of any block, at least 2.
std::size_t number_digits(const std::vector<DiffBlock>& blocks);

// The added and removed lines of the hunks; gaps count nothing.
diff::ChangedLineCounts diff_line_counts(const std::vector<DiffBlock>& blocks);

// The rows of one set of blocks in one layout with its opened gaps, and what every frame reads of
// the whole diff: built once, off the UI thread where the diff is large, then shared.
struct PreparedRows {
  std::shared_ptr<const std::vector<DiffBlock>> blocks;
  DiffLayout layout = DiffLayout::Unified;
  std::vector<std::size_t> expanded;
  std::vector<DiffRow> rows;
  std::size_t digits = 2;
  diff::ChangedLineCounts counts;
};
std::shared_ptr<const PreparedRows> prepare_rows(std::shared_ptr<const std::vector<DiffBlock>> blocks, DiffLayout layout,
                                                 std::vector<std::size_t> expanded);

// A diff's rows in both layouts with every gap closed, as a viewer first shows it, so that the
// frame that first shows a diff of a hundred thousand lines builds none of them.
struct PreparedLayouts {
  std::shared_ptr<const PreparedRows> unified;
  std::shared_ptr<const PreparedRows> split;
  // Those of `layout`; none when nothing was prepared.
  const std::shared_ptr<const PreparedRows>& of(DiffLayout layout) const {
    return layout == DiffLayout::Split ? split : unified;
  }
};
PreparedLayouts prepare_layouts(const std::shared_ptr<const std::vector<DiffBlock>>& blocks);
// The width of a number cell in rem at that digit count.
float number_cell_rems(std::size_t digits, float text_scale);

// What assistive technology reads for a clickable line: "12 + text", "12 − text", "12 text".
std::string diff_line_label(const DiffLine& line);

}  // namespace ulvo_components::git::rows
