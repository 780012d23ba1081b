/*
 * Checks line, inline and word diffs, from the raw matching of integer sequences up to hunk
 * headers and emphasised text. Random sequences go through match_sequences, and the runs it
 * returns are first proved valid and then measured against a slow but simple reference length. The
 * later tests start from diff_lines, whose ops feed group_ops and inline_changes, and flatten the
 * results into short strings that can be compared at a glance. The random tests use fixed seeds,
 * so a failing round comes back on the next run.
 */
#include "components/src/git/differ.h"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ulvo_components::git::differ {
namespace {

// Fills the textbook table from the ends backwards, keeping two rows: row[j] is the answer for the
// elements of a after i against b from j on. The last cell of both rows stays 0 and stands for an
// exhausted b, so next needs no clearing between rounds. With a = {1, 2} and b = {2}, the 2s give
// 1, the 1 carries it over, and row[0] is 1.
std::size_t lcs_length(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
    std::swap(row, next);
  }
  return row[0];
}

// The runs must be a real common subsequence: ascending, not overlapping, equal elements.
std::size_t checked_matched(const std::vector<Match>& matches, const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b) {
  // o and n are the ends of the previous run on each side; a run may begin right there, so
  // touching runs pass.
  std::size_t o = 0, n = 0, total = 0;
  for (const Match& m : matches) {
    EXPECT_GE(m.old_start, o);
    EXPECT_GE(m.new_start, n);
    EXPECT_GT(m.len, 0u);
    // at() throws when a run reaches past either sequence, so a bad length fails the test instead
    // of reading stray memory.
    for (std::size_t i = 0; i < m.len; ++i) EXPECT_EQ(a.at(m.old_start + i), b.at(m.new_start + i));
    o = m.old_start + m.len;
    n = m.new_start + m.len;
    total += m.len;
  }
  return total;
}

TEST(Differ, FindsALongestCommonSubsequence) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    // One to six symbols: with one, all elements are equal, and small alphabets give many equally
    // long answers. Lengths run from 0 to 39, so empty input is within range.
    const std::uint32_t alphabet = 1 + random() % 6;
    std::vector<std::uint32_t> a(random() % 40), b(random() % 40);
    for (auto& x : a) x = random() % alphabet;
    for (auto& x : b) x = random() % alphabet;
    const std::vector<Match> matches = match_sequences(a, b);
    // Only the lengths are compared, since several different longest subsequences can be equally
    // right.
    ASSERT_EQ(checked_matched(matches, a, b), lcs_length(a, b)) << "round " << round;
  }
}

TEST(Differ, APassedDeadlineStillGivesAValidScript) {
  std::mt19937 random(11);
  std::vector<std::uint32_t> a(3000), b(3000);
  for (auto& x : a) x = random() % 4;
  for (auto& x : b) x = random() % 4;
  // The deadline is the present moment, so it has been reached by the time the search can look at
  // it.
  const std::vector<Match> coarse = match_sequences(a, b, Clock::now());
  const std::size_t matched = checked_matched(coarse, a, b);
  // Strictly less: a full-length result would mean that the deadline had not cut the search short.
  EXPECT_LT(matched, lcs_length(a, b));
}

TEST(Differ, LinesAreComparedWithTheirEndings) {
  const LineDiff diff = diff_lines("a\r\nb\nc", "a\nb\nc\n");
  EXPECT_THAT(diff.old_lines, ::testing::ElementsAre("a\r\n", "b\n", "c"));
  EXPECT_EQ(diff.ops, (std::vector<DiffOp>{{OpTag::Replace, 0, 1, 0, 1}, {OpTag::Equal, 1, 2, 1, 2}, {OpTag::Replace, 2, 3, 2, 3}}));
}

TEST(Differ, GroupsSplitOnlyOnUnchangedRunsLongerThanTwiceTheContext) {
  // Each line carries its number, so no two lines of a text are equal and the matching has only
  // one answer.
  auto text = [](int lines, std::initializer_list<int> changed) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
      bool is_changed = std::find(changed.begin(), changed.end(), i) != changed.end();
      out += (is_changed ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    return out;
  };
  const std::string base = text(30, {});
  // Changes at 5 and 12: six unchanged lines between them fit two contexts of three.
  auto joined = group_ops(diff_lines(base, text(30, {5, 12})).ops, 3);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(group_header(joined[0]), "@@ -3,14 +3,14 @@");
  // Changes at 5 and 13: seven unchanged lines split them.
  auto split = group_ops(diff_lines(base, text(30, {5, 13})).ops, 3);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(group_header(split[0]), "@@ -3,7 +3,7 @@");
  EXPECT_EQ(group_header(split[1]), "@@ -11,7 +11,7 @@");
  EXPECT_TRUE(group_ops(diff_lines(base, base).ops, 3).empty());
  // Without context a deletion names the line before it.
  auto bare = group_ops(diff_lines("a\nb\nc\n", "a\nc\n").ops, 0);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(group_header(bare[0]), "@@ -2 +1,0 @@");
}

std::string emphasized_text(const InlineChange& change) {
  std::string out;
  for (const Segment& s : change.segments) {
    if (s.emphasized) out += "[" + std::string(s.text) + "]";
    else out += s.text;
  }
  return out;
}

TEST(Differ, InlinePassEmphasisesChangedCharactersOfSimilarLines) {
  const LineDiff diff = diff_lines("keep\nlet x = 1;\nkeep\n", "keep\nlet y = 1;\nkeep\n");
  // ops[0] is the equal first line, so ops[1] is the replaced one; five seconds leave the pass
  // ample time.
  const std::vector<InlineChange> changes = inline_changes(diff, diff.ops[1], Clock::now() + std::chrono::seconds(5));
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].tag, ChangeTag::Delete);
  EXPECT_EQ(changes[0].old_index, 1u);
  EXPECT_EQ(emphasized_text(changes[0]), "let [x] = 1;\n");
  EXPECT_EQ(changes[1].tag, ChangeTag::Insert);
  EXPECT_EQ(changes[1].new_index, 1u);
  EXPECT_EQ(emphasized_text(changes[1]), "let [y] = 1;\n");
}

TEST(Differ, InlinePassLeavesDissimilarBlocksUnemphasised) {
  struct Case {
    std::string old_text, new_text;
  } cases[] = {
      {"abcdefgh\n", "zyxwvuts\n"},              // too few matched characters
      {"same line\n", "same line!\nx\ny\nz\nw\n"},  // 2 × 1 ÷ 6 lines is below one half
  };
  // The latest possible time point rules out the deadline as the reason for missing emphasis. In
  // the second case the first new line is close to the old one, so it is the 1 to 5 line count
  // that has to prevent it.
  for (const Case& c : cases) {
    const LineDiff diff = diff_lines(c.old_text, c.new_text);
    ASSERT_EQ(diff.ops.size(), 1u);
    ASSERT_EQ(diff.ops[0].tag, OpTag::Replace);
    for (const InlineChange& change : inline_changes(diff, diff.ops[0], Clock::time_point::max())) {
      EXPECT_EQ(change.segments.size(), 1u);
      EXPECT_FALSE(change.segments[0].emphasized);
    }
  }
}

// The two accented letters are C3 A9 and C3 A8 in UTF-8, sharing their first byte: a cut between
// bytes would leave half a character in a change. Neighbouring pieces with the same tag come out
// joined, as in "let " with its space.
TEST(Differ, WordDiffCutsAtUnicodeWordBoundaries) {
  auto render = [](const std::vector<WordChange>& changes) {
    std::string out;
    for (const WordChange& c : changes) {
      out += c.tag == ChangeTag::Equal ? "=" : c.tag == ChangeTag::Delete ? "-" : "+";
      out += "(" + std::string(c.text) + ")";
    }
    return out;
  };
  EXPECT_EQ(render(diff_words("let x = 1;", "let y = 2;")), "=(let )-(x)+(y)=( = )-(1)+(2)=(;)");
  // A word with an accented letter is one word, never split inside it.
  EXPECT_EQ(render(diff_words("caf\xC3\xA9 noir", "caf\xC3\xA8 noir")), "-(caf\xC3\xA9)+(caf\xC3\xA8)=( noir)");
  EXPECT_EQ(render(diff_words("", "new")), "+(new)");
}

}  // namespace
}  // namespace ulvo_components::git::differ
