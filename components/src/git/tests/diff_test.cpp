/*
 * Checks line counting, diff building, line pairing, word emphasis, shared text and size
 * formatting. Generated text pairs go through count_changed_lines and build_text_diff; the counts
 * are compared with a git process and with a slow reference computation, and the blocks are read
 * back into both texts. The other tests use small hand-made inputs with exact expected blocks,
 * pairs and byte ranges. The random engines have fixed seeds, so adding or removing a draw changes
 * the pairs that come after it.
 */
#include "components/src/git/diff.h"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace ulvo_components::git::diff {
namespace {

using ::testing::ElementsAre;

std::string numbered_lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

// A wrong index throws from at() and a block of the other kind throws from std::get, so a wrong
// shape fails the test instead of reading garbage. The reference points into blocks, which must
// outlive it.
const DiffHunk& hunk_at(const std::vector<DiffBlock>& blocks, std::size_t i) { return std::get<DiffHunk>(blocks.at(i)); }
const UnchangedGap& gap_at(const std::vector<DiffBlock>& blocks, std::size_t i) {
  return std::get<UnchangedGap>(blocks.at(i));
}

std::vector<std::string> texts(const std::vector<DiffLine>& lines) {
  std::vector<std::string> out;
  for (const DiffLine& line : lines) out.push_back(line.text.str());
  return out;
}

// Ranges are byte offsets with an exclusive end: {4, 5} on "let x = 1;" yields "x".
std::vector<std::string> emphasized(const DiffLine& line) {
  std::vector<std::string> out;
  for (const ByteRange& r : line.emphasis) out.push_back(line.text.str().substr(r.start, r.end - r.start));
  return out;
}

// Sets neither line numbers nor emphasis, so the pairing and emphasis tests start from lines with
// no ranges of their own.
DiffLine changed(DiffLineKind kind, std::string_view text) {
  DiffLine line;
  line.kind = kind;
  line.text = SharedText(text);
  return line;
}

// The rules every built diff keeps, and that its blocks tell both texts again in full: gaps only
// between or around hunks, never empty, never adjacent; numbers running 1..n on each side.
void expect_diff_tells_both_texts(const std::vector<DiffBlock>& blocks, std::string_view old_text,
                                  std::string_view new_text) {
  std::vector<std::string> old_seen, new_seen;
  // Raised before each comparison, so the first line seen on a side must carry number 1.
  std::uint64_t old_number = 0, new_number = 0;
  bool previous_was_gap = false;
  // A context line advances both sides, a removed line the old side alone and an added line the
  // new side alone. A failed ASSERT here leaves just the lambda: the walk goes on, and the line's
  // text is missing from the final comparison too.
  auto take = [&](const DiffLine& line) {
    if (line.kind != DiffLineKind::Added) {
      ASSERT_EQ(line.old_number, ++old_number);
      old_seen.push_back(line.text.str());
    } else {
      EXPECT_FALSE(line.old_number);
    }
    if (line.kind != DiffLineKind::Removed) {
      ASSERT_EQ(line.new_number, ++new_number);
      new_seen.push_back(line.text.str());
    } else {
      EXPECT_FALSE(line.new_number);
    }
    // A range may end exactly at the end of the text but may not be empty or reach past it.
    for (const ByteRange& r : line.emphasis) {
      EXPECT_LT(r.start, r.end);
      EXPECT_LE(r.end, line.text.view().size());
    }
    if (line.kind == DiffLineKind::Context) {
      EXPECT_TRUE(line.emphasis.empty());
    }
  };
  for (const DiffBlock& block : blocks) {
    if (const auto* gap = std::get_if<UnchangedGap>(&block)) {
      EXPECT_FALSE(previous_was_gap) << "two adjacent gaps";
      EXPECT_FALSE(gap->lines.empty()) << "an empty gap";
      for (const DiffLine& line : gap->lines) {
        EXPECT_EQ(line.kind, DiffLineKind::Context);
        take(line);
      }
      previous_was_gap = true;
    } else {
      for (const DiffLine& line : std::get<DiffHunk>(block).lines) take(line);
      previous_was_gap = false;
    }
  }
  // Diff lines hold their text without the line ending, while split_lines keeps it, so the endings
  // come off before comparing. "a\r\n" and "a" both become "a".
  auto stripped = [](std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view line : differ::split_lines(text)) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      out.emplace_back(line);
    }
    return out;
  };
  EXPECT_EQ(old_seen, stripped(old_text));
  EXPECT_EQ(new_seen, stripped(new_text));
}

// Random text pairs of the kinds a working tree produces: inserted, deleted, changed and
// shuffled lines, repeated lines, CRLF and mixed endings, a missing final line feed.
std::pair<std::string, std::string> random_pair(std::mt19937& random) {
  // Between 3 and 42 different words for up to 59 lines, so repeated lines are common and a diff
  // often has several places to match a line.
  const int vocabulary = 3 + static_cast<int>(random() % 40);
  std::vector<std::string> lines(random() % 60);
  for (auto& line : lines) line = "word " + std::to_string(random() % vocabulary);
  std::vector<std::string> changed = lines;
  const int edits = static_cast<int>(random() % 8);
  for (int e = 0; e < edits; ++e) {
    // An empty list would mean a modulo by zero, so the position falls back to 0. Inserting there
    // is valid, erase and edit check for emptiness themselves, and the shuffle gets an empty
    // range.
    const std::size_t at = changed.empty() ? 0 : random() % changed.size();
    switch (random() % 4) {
      case 0: changed.insert(changed.begin() + static_cast<long>(at), "new " + std::to_string(random() % vocabulary)); break;
      case 1: if (!changed.empty()) changed.erase(changed.begin() + static_cast<long>(at)); break;
      case 2: if (!changed.empty()) changed[at] += " edited"; break;
      case 3: {
        const std::size_t end = std::min(changed.size(), at + 1 + random() % 6);
        std::shuffle(changed.begin() + static_cast<long>(at), changed.begin() + static_cast<long>(end), random);
        break;
      }
    }
  }
  const int endings = static_cast<int>(random() % 4);  // LF, CRLF, mixed, CRLF on one side only
  auto join = [&](const std::vector<std::string>& from, bool is_new) {
    std::string out;
    for (const std::string& line : from) {
      bool crlf = endings == 1 || (endings == 2 && random() % 2 == 0) || (endings == 3 && is_new);
      out += line + (crlf ? "\r\n" : "\n");
    }
    // Takes off the line feed alone, so a last line with a CRLF ending keeps a bare carriage
    // return. Each side rolls separately, so one text may end with a line feed and the other not.
    if (!out.empty() && random() % 4 == 0) out.pop_back();  // no final line feed
    return out;
  };
  // A braced list is evaluated left to right, so the old text always takes its random draws before
  // the new one.
  return {join(lines, false), join(changed, true)};
}

ChangedLineCounts git_numstat(const ulvo_test::TempDir& dir, const std::string& old_text, const std::string& new_text) {
  ulvo_test::write_file(dir / "old", old_text);
  ulvo_test::write_file(dir / "new", new_text);
  const ulvo_test::ProcessResult result = ulvo_test::run_process(
      {ulvo_test::test_git(), "diff", "--no-index", "--numstat", "--minimal", "old", "new"}, ulvo_test::git_options(dir.path()));
  // With --no-index git exits with 1 when the files differ and 0 when they are equal; other codes
  // are real errors.
  EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.err;
  ChangedLineCounts counts;
  // Equal files print nothing, which leaves the counts at their defaults. Otherwise the output
  // begins with the added count, a tab and the removed count.
  if (!result.out.empty()) {
    std::sscanf(result.out.c_str(), "%lu\t%lu", &counts.added, &counts.removed);
  }
  return counts;
}

// The counts of a shortest line script, from the longest common subsequence by dynamic
// programming: slow, but plainly right.
ChangedLineCounts minimal_counts(std::string_view old_text, std::string_view new_text) {
  const std::vector<std::string_view> a = differ::split_lines(old_text);
  const std::vector<std::string_view> b = differ::split_lines(new_text);
  // While line i of the old text is worked on, row[j] is the longest common subsequence of the old
  // lines after i and the new lines from j on; next[j] is the same with line i included. The extra
  // last entry stays 0 and stands for no new lines left.
  std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (std::size_t i = a.size(); i-- > 0;) {
    // j must run downwards because next[j] reads next[j + 1]. Lines are compared with their
    // endings, so "a\r\n" and "a\n" count as different.
    for (std::size_t j = b.size(); j-- > 0;) next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
    std::swap(row, next);
  }
  // Lines outside the common subsequence are the changed ones. Old "a\nb\n" and new "b\nc\n" share
  // one line, so row[0] is 1 and the result is 1 added, 1 removed.
  return {b.size() - row[0], a.size() - row[0]};
}

TEST(Diff, LineCountsAgreeWithGitOnRandomPairs) {
  ulvo_test::TempDir dir;
  std::mt19937 random(2024);
  for (int i = 0; i < 300; ++i) {
    const auto [old_text, new_text] = random_pair(random);
    const ChangedLineCounts counts = count_changed_lines(old_text, new_text);
    ASSERT_EQ(counts, git_numstat(dir, old_text, new_text)) << "pair " << i << "\n--- old\n" << old_text << "\n--- new\n" << new_text;
    ASSERT_EQ(counts, minimal_counts(old_text, new_text));
    expect_diff_tells_both_texts(build_text_diff(old_text, new_text, 3), old_text, new_text);
    // An ASSERT inside the helper returns from the helper and not from the test, so this check
    // stops at the first bad pair and prints its texts.
    if (HasFailure()) FAIL() << "pair " << i << "\n--- old\n" << old_text << "\n--- new\n" << new_text;
  }
}

TEST(Diff, LineCountsOfRealSourcesAreMinimalAndNeverAboveGits) {
  // git's --minimal still drops some often-repeated lines before it diffs, so on real sources it
  // can report a few lines more than the shortest script; it never reports fewer.
  ulvo_test::TempDir dir;
  std::mt19937 random(99);
  // The inputs are read from the source tree at run time, so editing one of these files also
  // changes what this test compares.
  const std::string root = ULVO_SOURCE_DIR;
  std::vector<std::string> sources;
  for (const char* name : {"differ.cpp", "diff.cpp", "merging.cpp", "graph.cpp", "tests/diff_test.cpp"}) {
    sources.push_back(ulvo_test::read_file(root + "/components/src/git/" + name));
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  // Neighbouring files give 4 pairs with little in common; the loop below adds 8 edited variants
  // for each of the 5 files, 44 pairs in total.
  for (std::size_t i = 0; i + 1 < sources.size(); ++i) pairs.push_back({sources[i], sources[i + 1]});
  for (const std::string& source : sources) {
    const std::vector<std::string_view> lines = differ::split_lines(source);
    for (int variant = 0; variant < 8; ++variant) {
      std::string edited;
      for (std::string_view line : lines) {
        // One draw per line decides its fate, so each kind of edit hits about one line in 40. A
        // roll of 1 adds a line and then still falls through to append the original.
        const unsigned roll = random() % 40;
        if (roll == 0) continue;                                 // deleted
        if (roll == 1) edited += "// inserted line\n";          // inserted before
        if (roll == 2) { edited += "  }\n"; continue; }         // replaced by a common line
        // Odd variants also turn some line feeds into CRLF. The last byte is cut off on the
        // assumption that it is the line feed.
        if (roll == 3 && variant % 2 == 1) { edited += std::string(line.substr(0, line.size() - 1)) + "\r\n"; continue; }
        edited += line;
      }
      pairs.push_back({source, edited});
    }
  }
  int agreeing = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [old_text, new_text] = pairs[i];
    const ChangedLineCounts counts = count_changed_lines(old_text, new_text);
    const ChangedLineCounts git = git_numstat(dir, old_text, new_text);
    ASSERT_EQ(counts, minimal_counts(old_text, new_text)) << "pair " << i;
    ASSERT_LE(counts.added, git.added) << "pair " << i;
    // Added minus removed equals the difference in line count for any correct script, so git's
    // surplus must be the same on both sides: 5 and 4 against 3 and 2 is a surplus of 2 each. The
    // check before it keeps the subtraction from wrapping.
    ASSERT_EQ(git.added - counts.added, git.removed - counts.removed) << "pair " << i;
    agreeing += counts == git;
    expect_diff_tells_both_texts(build_text_diff(old_text, new_text, 3), old_text, new_text);
    if (HasFailure()) FAIL() << "pair " << i;
  }
  // Edits of one file leave git's pre-pass little to drop: nearly all of them agree exactly.
  EXPECT_GE(agreeing, static_cast<int>(pairs.size()) * 3 / 4);
}

TEST(Diff, EmptyAndEqualTexts) {
  // Two empty texts give no blocks at all, since a gap may not be empty.
  EXPECT_TRUE(build_text_diff("", "", 3).empty());
  const std::string text = numbered_lines(4);
  const std::vector<DiffBlock> blocks = build_text_diff(text, text, 3);
  // Equal texts give a single gap over the whole file and no hunk, however many context lines are
  // asked for.
  ASSERT_EQ(blocks.size(), 1u);
  const UnchangedGap& gap = gap_at(blocks, 0);
  EXPECT_THAT(texts(gap.lines), ElementsAre("line 1", "line 2", "line 3", "line 4"));
  for (std::size_t i = 0; i < gap.lines.size(); ++i) {
    EXPECT_EQ(gap.lines[i].old_number, i + 1);
    EXPECT_EQ(gap.lines[i].new_number, i + 1);
  }
}

TEST(Diff, HunkHeadersNameTheirRanges) {
  const std::vector<DiffBlock> added = build_text_diff("", "a\nb\n", 3);
  ASSERT_EQ(added.size(), 1u);
  // A side without lines is written with start 0 and count 0.
  EXPECT_EQ(hunk_at(added, 0).header, "@@ -0,0 +1,2 @@");
  const auto& lines = hunk_at(added, 0).lines;
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i].kind, DiffLineKind::Added);
    EXPECT_EQ(lines[i].new_number, i + 1);
    EXPECT_FALSE(lines[i].old_number);
  }
  const std::vector<DiffBlock> one = build_text_diff("a\n", "b\nc\n", 3);
  ASSERT_EQ(one.size(), 1u);
  // A count of one is left out of the header: "-1", not "-1,1".
  EXPECT_EQ(hunk_at(one, 0).header, "@@ -1 +1,2 @@");
}

TEST(Diff, OneChangedLineInTheMiddleGivesGapHunkGap) {
  std::string edited;
  for (int i = 1; i <= 20; ++i) edited += (i == 10 ? "changed 10" : "line " + std::to_string(i)) + "\n";
  const std::vector<DiffBlock> blocks = build_text_diff(numbered_lines(20), edited, 3);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(gap_at(blocks, 0).lines.size(), 6u);
  EXPECT_EQ(gap_at(blocks, 0).lines.back().old_number, 6u);
  const DiffHunk& hunk = hunk_at(blocks, 1);
  EXPECT_EQ(hunk.header, "@@ -7,7 +7,7 @@");
  EXPECT_THAT(texts(hunk.lines),
              ElementsAre("line 7", "line 8", "line 9", "line 10", "changed 10", "line 11", "line 12", "line 13"));
  EXPECT_EQ(hunk.lines[3].kind, DiffLineKind::Removed);
  EXPECT_EQ(hunk.lines[4].kind, DiffLineKind::Added);
  EXPECT_EQ(gap_at(blocks, 2).lines.size(), 7u);
  EXPECT_EQ(gap_at(blocks, 2).lines.front().old_number, 14u);
  EXPECT_EQ(gap_at(blocks, 2).lines.back().new_number, 20u);
}

TEST(Diff, LineEndingChangeIsARemovedAndAnAddedLineWithTheSameText) {
  const std::vector<DiffBlock> blocks = build_text_diff("a\r\n", "a\n", 3);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& lines = hunk_at(blocks, 0).lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].kind, DiffLineKind::Removed);
  EXPECT_EQ(lines[1].kind, DiffLineKind::Added);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_EQ(lines[1].text, "a");
  // The endings differ but are not part of the text, so there is no byte range to emphasise.
  EXPECT_TRUE(lines[0].emphasis.empty());
  EXPECT_TRUE(lines[1].emphasis.empty());
}

TEST(Diff, ACarriageReturnInsideALineStaysInItsText) {
  const std::vector<DiffBlock> blocks = build_text_diff("a\rb x\n", "a\rb y\n", 3);
  const auto& lines = hunk_at(blocks, 0).lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "a\rb x");
  EXPECT_EQ(lines[1].text, "a\rb y");
  EXPECT_THAT(emphasized(lines[0]), ElementsAre("x"));
  EXPECT_THAT(emphasized(lines[1]), ElementsAre("y"));
}

TEST(Diff, PairsRemovedLinesWithTheAddedLinesAfterThem) {
  using K = DiffLineKind;
  std::vector<DiffLine> lines;
  for (K kind : {K::Context, K::Removed, K::Removed, K::Added, K::Added, K::Added, K::Context, K::Added, K::Removed})
    lines.push_back(changed(kind, "x"));
  using P = LinePair;
  const std::optional<std::size_t> none;
  EXPECT_EQ(pair_changed_lines(lines), (std::vector<LinePair>{P{0, 0}, P{1, 3}, P{2, 4}, P{none, 5}, P{6, 6},
                                                              P{none, 7}, P{8, none}}));
}

TEST(Diff, EmphasisesChangedWordsOfPairedLines) {
  using K = DiffLineKind;
  std::vector<DiffLine> lines{changed(K::Removed, "let x = 1;"), changed(K::Added, "let y = 2;")};
  emphasize_paired_lines(lines);
  EXPECT_THAT(emphasized(lines[0]), ElementsAre("x", "1"));
  EXPECT_THAT(emphasized(lines[1]), ElementsAre("y", "2"));
  EXPECT_EQ(lines[0].emphasis, (std::vector<ByteRange>{{4, 5}, {8, 9}}));

  std::vector<DiffLine> unrelated{changed(K::Removed, "foo"), changed(K::Added, "bar")};
  emphasize_paired_lines(unrelated);
  // Lines that share nothing get no emphasis, as marking the whole line would add nothing to its
  // removed or added kind.
  EXPECT_TRUE(unrelated[0].emphasis.empty());
  EXPECT_TRUE(unrelated[1].emphasis.empty());

  // Only the first of three removed lines faces the one added line.
  std::vector<DiffLine> three{changed(K::Removed, "int a = 1;"), changed(K::Removed, "int b = 2;"),
                              changed(K::Removed, "int c = 3;"), changed(K::Added, "int a = 5;")};
  emphasize_paired_lines(three);
  EXPECT_THAT(emphasized(three[0]), ElementsAre("1"));
  EXPECT_TRUE(three[1].emphasis.empty());
  EXPECT_TRUE(three[2].emphasis.empty());
  EXPECT_THAT(emphasized(three[3]), ElementsAre("5"));

  // Added spaces are not emphasised, but they still move the ranges after them.
  std::vector<DiffLine> spaced{changed(K::Removed, "a b c"), changed(K::Added, "a  b d")};
  emphasize_paired_lines(spaced);
  EXPECT_THAT(emphasized(spaced[0]), ElementsAre("c"));
  // The second space pushes "d" from byte 4 to byte 5.
  EXPECT_EQ(spaced[1].emphasis, (std::vector<ByteRange>{{5, 6}}));

  // White space beyond ASCII is not emphasised either; a word beyond ASCII is.
  std::vector<DiffLine> wide{changed(K::Removed, "a b \xC3\xA9"), changed(K::Added, "a\xE3\x80\x80" "b \xC3\xBC")};
  // The added literal is split before its "b" because a hex escape takes in all hex digits that
  // follow, and b is one.
  emphasize_paired_lines(wide);
  // Both letters begin with byte C3, yet the range covers the two bytes of each: emphasis must not
  // cut a character in half.
  EXPECT_THAT(emphasized(wide[0]), ElementsAre("\xC3\xA9"));
  EXPECT_THAT(emphasized(wide[1]), ElementsAre("\xC3\xBC"));
}

TEST(Diff, WordPassPastItsDeadlineStillGivesSoundEmphasis) {
  // Two long minified lines with scattered edits: past the deadline the middle is one change,
  // while the shared start and end stay plain.
  std::string old_line = "start ", new_line = "start ";
  for (int i = 0; i < 20000; ++i) {
    old_line += "v" + std::to_string(i) + ",";
    // Every seventh number is raised by one, from v0 up to v19999, so both the first and the last
    // item of the list differ.
    new_line += "v" + std::to_string(i % 7 == 0 ? i + 1 : i) + ",";
  }
  old_line += " end";
  new_line += " end";
  using K = DiffLineKind;
  std::vector<DiffLine> lines{changed(K::Removed, old_line), changed(K::Added, new_line)};
  // The deadline is the current time, so it has already been reached when the pass gets to check
  // it.
  emphasize_paired_lines(lines, differ::Clock::now());
  for (const DiffLine& line : lines) {
    ASSERT_FALSE(line.emphasis.empty());
    std::uint64_t previous_end = 0;
    for (const ByteRange& r : line.emphasis) {
      // Ranges must be in order and must not overlap, though one may begin where the previous one
      // ends.
      EXPECT_GE(r.start, previous_end);
      EXPECT_LT(r.start, r.end);
      previous_end = r.end;
    }
    // "start " is 6 bytes and " end" is 4, so no range may reach into either.
    EXPECT_GE(line.emphasis.front().start, 6u);
    EXPECT_LE(line.emphasis.back().end, line.text.view().size() - 4);
  }
}

TEST(Diff, LinesTooLongForTheWordPassKeepNoEmphasis) {
  // A one-line data file of just over 1 MiB: its pair is left plain, while a pair in the same
  // hunk that fits is still emphasised.
  using K = DiffLineKind;
  // Two bytes plus 1048575 make 1048577, one byte over 1 MiB. The lines further down use one "x"
  // less and land exactly on it.
  const std::string long_old = "a " + std::string((1 << 20) - 1, 'x');
  const std::string long_new = "b " + std::string((1 << 20) - 1, 'x');
  std::vector<DiffLine> lines{changed(K::Removed, long_old), changed(K::Removed, "let x = 1;"),
                              changed(K::Added, long_new), changed(K::Added, "let y = 1;")};
  emphasize_paired_lines(lines);
  EXPECT_TRUE(lines[0].emphasis.empty());
  EXPECT_TRUE(lines[2].emphasis.empty());
  EXPECT_THAT(emphasized(lines[1]), ElementsAre("x"));
  EXPECT_THAT(emphasized(lines[3]), ElementsAre("y"));

  // At the limit itself the pair is still compared.
  std::vector<DiffLine> fits{changed(K::Removed, "a " + std::string((1 << 20) - 2, 'x')),
                             changed(K::Added, "b " + std::string((1 << 20) - 2, 'x'))};
  emphasize_paired_lines(fits);
  EXPECT_THAT(emphasized(fits[0]), ElementsAre("a"));
}

// A slice holds its buffer: the lines of a file stay readable after everything else let it go.
TEST(Diff, ASharedTextSliceKeepsItsBufferAlive) {
  auto buffer = std::make_shared<const std::string>("first line\nsecond line\n");
  // "first line\n" takes 11 bytes, so the slice starts at the second line and stops before its
  // line feed.
  SharedText second(buffer, std::string_view(*buffer).substr(11, 11));
  SharedText copy = second;
  buffer.reset();
  // With the local pointer and this slice both let go, copy is the last one here to hold the
  // buffer.
  second = SharedText();
  EXPECT_EQ(copy, "second line");
  EXPECT_EQ(copy.str(), "second line");
  EXPECT_EQ(second, "");
  // Equality goes by the text, not by which buffer holds it.
  EXPECT_EQ(SharedText("x"), SharedText(std::string("x")));

  // A moved-from text is empty rather than a view into the buffer it handed on.
  SharedText moved = std::move(copy);
  EXPECT_EQ(moved, "second line");
  EXPECT_EQ(copy.view(), "");
}

TEST(Diff, FormatsByteSizes) {
  struct Case {
    std::uint64_t bytes;
    bool binary;
    const char* text;
  } cases[] = {
      {0, false, "0 B"},          {999, false, "999 B"},         {1000, false, "1.0 KB"},
      {1536, true, "1.5 KiB"},    {999999, false, "1.0 MB"},     {9960, false, "10.0 KB"},
      {123456789, false, "123 MB"}, {UINT64_MAX, true, "16384 PiB"}, {1023, true, "1023 B"},
  };
  // The unit is chosen after rounding: 999999 would read 1000.0 KB and so becomes 1.0 MB. 9960 is
  // 9.96 KB and rounds to 10.0, while 123456789 is shown without a decimal. The largest value
  // divided by 2^50 rounds to 16384 and stays in PiB.
  for (const Case& c : cases) EXPECT_EQ(format_byte_size(c.bytes, c.binary), c.text) << c.bytes;
}

}  // namespace
}  // namespace ulvo_components::git::diff
