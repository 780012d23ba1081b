/*
 * Flattens diff blocks into the rows of one layout. The blocks are walked in order and each
 * appends its rows through the builder for its kind, so rows keep the order of the blocks.
 * prepare_rows bundles them with the digit and line counts of the whole diff and holds a share of
 * the blocks, which keeps the cells' pointers valid.
 */
#include "components/src/git/rows.h"

#include <algorithm>

namespace ulvo_components::git::rows {

using diff::DiffHunk;
using diff::DiffLineKind;
using diff::UnchangedGap;

// Each cell keeps the address of an element, so `lines` must be the block's own vector and must
// not be resized while the rows are in use.
void unified_line_rows(const std::vector<DiffLine>& lines, std::size_t block, std::vector<DiffRow>& rows) {
  for (std::size_t i = 0; i < lines.size(); ++i) rows.emplace_back(LineRow{DiffCell{block, i, &lines[i]}});
}

void split_line_rows(const std::vector<DiffLine>& lines, std::size_t block, std::vector<DiffRow>& rows) {
  auto cell = [&](std::optional<std::size_t> index) -> std::optional<DiffCell> {
    if (!index) return std::nullopt;
    return DiffCell{block, *index, &lines[*index]};
  };
  for (const auto& pair : diff::pair_changed_lines(lines)) rows.emplace_back(SplitRow{cell(pair.left), cell(pair.right)});
}

void gap_line_rows(const std::vector<DiffLine>& lines, std::size_t block, DiffLayout layout, std::vector<DiffRow>& rows) {
  if (layout == DiffLayout::Unified) {
    unified_line_rows(lines, block, rows);
    return;
  }
  // An unchanged line faces itself, so both halves carry the same cell and no pairing is needed.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const DiffCell cell{block, i, &lines[i]};
    rows.emplace_back(SplitRow{cell, cell});
  }
}

std::vector<DiffRow> build_diff_rows(const std::vector<DiffBlock>& blocks, DiffLayout layout,
                                     const std::vector<std::size_t>& expanded) {
  std::vector<DiffRow> rows;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (const auto* gap = std::get_if<UnchangedGap>(&blocks[b])) {
      // `expanded` holds positions among all blocks, not among the gaps: in gap, hunk, gap, the
      // second gap is opened by 2.
      if (std::find(expanded.begin(), expanded.end(), b) == expanded.end()) {
        rows.emplace_back(GapRow{b, gap->lines.size()});
      } else {
        gap_line_rows(gap->lines, b, layout, rows);
      }
      continue;
    }
    const auto& hunk = std::get<DiffHunk>(blocks[b]);
    rows.emplace_back(HeaderRow{hunk.header, b});
    if (layout == DiffLayout::Unified) {
      unified_line_rows(hunk.lines, b, rows);
    } else {
      split_line_rows(hunk.lines, b, rows);
    }
  }
  return rows;
}

std::size_t number_digits(const std::vector<DiffBlock>& blocks) {
  // Lines of closed gaps count too, so opening one does not widen the column. A missing number
  // counts as 0. A largest number of 1204 is divided down through 120, 12 and 1 to give 4 digits,
  // while 7 gives 1, which is raised to 2.
  std::uint64_t largest = 1;
  for (const auto& block : blocks) {
    // The written return type keeps this a reference; a deduced one would copy every block's
    // lines.
    const auto& lines = std::visit([](const auto& b) -> const std::vector<DiffLine>& { return b.lines; }, block);
    for (const auto& line : lines) largest = std::max({largest, line.old_number.value_or(0), line.new_number.value_or(0)});
  }
  std::size_t digits = 0;
  for (; largest > 0; largest /= 10) ++digits;
  return std::max<std::size_t>(digits, 2);
}

diff::ChangedLineCounts diff_line_counts(const std::vector<DiffBlock>& blocks) {
  diff::ChangedLineCounts counts;
  for (const auto& block : blocks) {
    const auto* hunk = std::get_if<diff::DiffHunk>(&block);
    if (!hunk) continue;
    for (const auto& line : hunk->lines) {
      if (line.kind == diff::DiffLineKind::Added) ++counts.added;
      if (line.kind == diff::DiffLineKind::Removed) ++counts.removed;
    }
  }
  return counts;
}

std::shared_ptr<const PreparedRows> prepare_rows(std::shared_ptr<const std::vector<DiffBlock>> blocks, DiffLayout layout,
                                                 std::vector<std::size_t> expanded) {
  auto prepared = std::make_shared<PreparedRows>();
  prepared->rows = build_diff_rows(*blocks, layout, expanded);
  prepared->digits = number_digits(*blocks);
  prepared->counts = diff_line_counts(*blocks);
  // The moves come after the calls above, which still read both values. Moving the shared pointer
  // leaves the vector where it is, so the rows go on pointing at its lines.
  prepared->blocks = std::move(blocks);
  prepared->layout = layout;
  prepared->expanded = std::move(expanded);
  return prepared;
}

PreparedLayouts prepare_layouts(const std::shared_ptr<const std::vector<DiffBlock>>& blocks) {
  return {prepare_rows(blocks, DiffLayout::Unified, {}), prepare_rows(blocks, DiffLayout::Split, {})};
}

float number_cell_rems(std::size_t digits, float text_scale) {
  return (0.62f * static_cast<float>(digits) + 0.8f) * 11.0f / 16.0f * text_scale;
}

std::string diff_line_label(const DiffLine& line) {
  // A removed line is named by its old number, the others by their new one; without a number the
  // label starts at the sign or the text.
  const auto number = line.kind == DiffLineKind::Removed ? line.old_number : line.new_number;
  std::string label = number ? std::to_string(*number) + " " : std::string();
  if (line.kind == DiffLineKind::Added) label += "+ ";
  if (line.kind == DiffLineKind::Removed) label += "\u2212 ";
  label += line.text.view();
  return label;
}

}  // namespace ulvo_components::git::rows
