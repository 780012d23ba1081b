/*
 * Checks how diff blocks are laid out as rows in the unified and split layouts, how wide the
 * number column must be, and how a line is labelled. Small builders make lines and hunks,
 * build_diff_rows turns blocks and a set of opened gaps into rows, and split_texts reduces split
 * rows to short strings for comparison. Blocks are named by their position in the list, and that
 * number ties a row back to its gap or hunk.
 */
#include "components/src/git/rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ulvo_components::git::rows {
namespace {

using diff::DiffHunk;
using diff::DiffLineKind;
using diff::UnchangedGap;

DiffLine line(DiffLineKind kind, std::optional<std::uint64_t> old_number, std::optional<std::uint64_t> new_number,
              std::string text) {
  return DiffLine{old_number, new_number, {}, diff::SharedText(std::move(text)), kind};
}
// A removed line has only an old number and an added line only a new one. Context lines have both,
// and the two can differ.
DiffLine removed(std::uint64_t n, std::string text) { return line(DiffLineKind::Removed, n, std::nullopt, std::move(text)); }
DiffLine added(std::uint64_t n, std::string text) { return line(DiffLineKind::Added, std::nullopt, n, std::move(text)); }
DiffLine context(std::uint64_t old_number, std::uint64_t new_number, std::string text) {
  return line(DiffLineKind::Context, old_number, new_number, std::move(text));
}

// Each split row as "left|right" of the cells' texts, "-" for an empty half.
std::vector<std::string> split_texts(const std::vector<DiffRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    // Written as "@@" whatever the header's own text is.
    if (std::holds_alternative<HeaderRow>(row)) {
      out.push_back("@@");
      continue;
    }
    // Throws on a folded gap or a unified line, so this helper suits only split rows without
    // closed gaps.
    const auto& split = std::get<SplitRow>(row);
    auto side = [](const std::optional<DiffCell>& cell) { return cell ? cell->line->text.str() : std::string("-"); };
    out.push_back(side(split.left) + "|" + side(split.right));
  }
  return out;
}

std::vector<DiffBlock> one_hunk(std::vector<DiffLine> lines) { return {DiffHunk{std::move(lines), diff::SharedText("@@")}}; }

TEST(DiffRows, SplitRowsFaceEachRemovedLineWithTheAddedLineThatReplacesIt) {
  struct Case {
    const char* name;
    std::vector<DiffLine> lines;
    std::vector<std::string> rows;
  };
  // Removed lines pair by position with the added lines that directly follow them, and the longer
  // run leaves empty halves: two removed and three added give three rows. Added lines that come
  // first are not paired with later removed ones.
  const std::vector<Case> cases{
      {"two removed, three added", {removed(1, "r1"), removed(2, "r2"), added(1, "a1"), added(2, "a2"), added(3, "a3")},
       {"@@", "r1|a1", "r2|a2", "-|a3"}},
      {"added before removed", {added(1, "a"), removed(1, "r")}, {"@@", "-|a", "r|-"}},
      {"context fills both halves", {context(1, 1, "c"), removed(2, "r"), context(3, 2, "d")}, {"@@", "c|c", "r|-", "d|d"}},
      {"three removed, one added", {removed(1, "r1"), removed(2, "r2"), removed(3, "r3"), added(1, "a")},
       {"@@", "r1|a", "r2|-", "r3|-"}},
  };
  for (const auto& c : cases) {
    const auto blocks = one_hunk(c.lines);
    EXPECT_EQ(split_texts(build_diff_rows(blocks, DiffLayout::Split, {})), c.rows) << c.name;
  }
}

TEST(DiffRows, GapsCollapseUnlessOpenedAndOpenedGapsShowTheirLinesOnBothSides) {
  const std::vector<DiffBlock> blocks{UnchangedGap{{context(1, 1, "a"), context(2, 2, "b")}},
                                      DiffHunk{{removed(3, "x"), added(3, "y")}, diff::SharedText("@@ -3 +3 @@")},
                                      UnchangedGap{{context(4, 4, "z")}}};
  auto collapsed = build_diff_rows(blocks, DiffLayout::Unified, {});
  // One row for the first gap, one for the header, two for the changed lines and one for the last
  // gap.
  ASSERT_EQ(collapsed.size(), 5u);
  EXPECT_EQ(std::get<GapRow>(collapsed[0]).hidden, 2u);
  EXPECT_EQ(std::get<HeaderRow>(collapsed[1]).header, "@@ -3 +3 @@");
  EXPECT_EQ(std::get<LineRow>(collapsed[2]).cell.line->text, "x");
  EXPECT_EQ(std::get<LineRow>(collapsed[3]).cell.index, 1u);
  EXPECT_EQ(std::get<GapRow>(collapsed[4]).block, 2u);

  // Only block 2 is opened. The first gap stays one row, the removed and added lines share one,
  // and the opened line fills the last.
  auto opened = build_diff_rows(blocks, DiffLayout::Split, {2});
  ASSERT_EQ(opened.size(), 4u);
  const auto& last = std::get<SplitRow>(opened[3]);
  ASSERT_TRUE(last.left && last.right);
  // Both halves point to the same line object, not to equal copies.
  EXPECT_EQ(last.left->line, last.right->line);
  EXPECT_EQ(last.left->block, 2u);
  EXPECT_EQ(last.left->line->old_number, 4u);
}

TEST(DiffRows, TheNumberColumnFitsTheLargestNumberWithAtLeastTwoDigits) {
  struct Case {
    std::vector<DiffBlock> blocks;
    std::size_t digits;
  };
  // The larger of the old and new numbers decides, so 99999 and 100000 need six digits. Lines
  // inside gaps count too, and one digit or no lines at all still give two.
  const std::vector<Case> cases{
      {{}, 2},
      {one_hunk({context(9, 9, "nine")}), 2},
      {one_hunk({removed(1000, "old"), added(12, "new")}), 4},
      {{UnchangedGap{{context(99999, 100000, "far")}}}, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(number_digits(c.blocks), c.digits);
  EXPECT_FLOAT_EQ(number_cell_rems(2, 1.0f), (0.62f * 2 + 0.8f) * 11.0f / 16.0f);
  EXPECT_FLOAT_EQ(number_cell_rems(4, 1.5f), (0.62f * 4 + 0.8f) * 11.0f / 16.0f * 1.5f);
}

TEST(DiffRows, LineLabelsNameTheNumberOfTheLinesSideAndItsSign) {
  EXPECT_EQ(diff_line_label(added(12, "let y = 2;")), "12 + let y = 2;");
  EXPECT_EQ(diff_line_label(removed(7, "let x = 1;")), "7 \u2212 let x = 1;");
  // A context line shows its new number, 5, and no sign. The removed line above uses the minus
  // sign U+2212, not a hyphen.
  EXPECT_EQ(diff_line_label(context(3, 5, "same")), "5 same");
}

}  // namespace
}  // namespace ulvo_components::git::rows
