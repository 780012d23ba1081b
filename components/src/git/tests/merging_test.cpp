/*
 * Checks the text side of merging: finding conflict blocks by their marker lines, cutting a text
 * into chunks, and replacing one block with the chosen side. Regions hold line numbers counted
 * from zero, chunks hold the lines themselves with their line ends, and resolving works on the
 * whole text and returns a new one. Each test runs with a capturing logger swapped in for the
 * global one, so the messages of resolve_conflict can be compared as well.
 */
#include "components/src/git/merging.h"

#include <memory>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-base/log.h"

namespace ulvo_components::git::merging {
namespace {

using ::testing::ElementsAre;

class CapturedLog : public ulvo_base::log::Logger {
 public:
  // Accepts every level, because the tests expect both INFO and ERROR records.
  bool enabled(ulvo_base::log::Level, std::string_view) const override { return true; }
  void write(const ulvo_base::log::Record& record) override {
    std::lock_guard lock(mutex_);
    // Level, target and message are joined by single spaces and copied into an owned string, so a
    // stored line does not depend on the record after the call.
    lines_.push_back(std::string(ulvo_base::log::level_name(record.level)) + " " + std::string(record.target) + " " +
                     std::string(record.message));
  }
  // Returns a copy made under the lock, so the caller can read it while other threads still write.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // Mutable so that the const lines() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class Merging : public ::testing::Test {
 protected:
  // The logger is global state. The previous one is kept here and put back in TearDown, so later
  // tests do not write into this fixture's log. GoogleTest builds a new fixture for each test, so
  // every test starts with no lines.
  void SetUp() override { previous_ = ulvo_base::log::swap_logger(log_); }
  void TearDown() override { ulvo_base::log::swap_logger(previous_); }

  std::shared_ptr<CapturedLog> log_ = std::make_shared<CapturedLog>();
  std::shared_ptr<ulvo_base::log::Logger> previous_;
};

const std::string kWithBase =
    "top\n"
    "<<<<<<< ours\n"
    "o1\n"
    "o2\n"
    "||||||| base\n"
    "b1\n"
    "=======\n"
    "t1\n"
    "t2\n"
    ">>>>>>> theirs\n"
    "bottom\n";

TEST_F(Merging, FindsBlocksWithAndWithoutABaseSection) {
  EXPECT_THAT(find_conflicts(kWithBase, 7), ElementsAre(ConflictRegion{1, 4, 6, 9}));
  const std::vector<MergeChunk> chunks = parse_merge_chunks(kWithBase, 7);
  // The text before the block, the block and the text after it. Marker lines end up in no chunk.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0], (MergeChunk{MergeChunkKind::Unchanged, {"top\n"}, {"top\n"}, {"top\n"}}));
  EXPECT_EQ(chunks[1], (MergeChunk{MergeChunkKind::Conflict, {"o1\n", "o2\n"}, {"b1\n"}, {"t1\n", "t2\n"}}));
  EXPECT_EQ(chunks[2].ours, std::vector<std::string>{"bottom\n"});

  const std::string without_base = "<<<<<<< ours\no\n=======\nt\n>>>>>>> theirs\n";
  const std::vector<ConflictRegion> regions = find_conflicts(without_base, 7);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_FALSE(regions[0].has_base());
  const std::vector<MergeChunk> bare = parse_merge_chunks(without_base, 7);
  // The block fills the whole text, so no empty unchanged chunk is added before or after it.
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_TRUE(bare[0].base.empty());
  EXPECT_THAT(bare[0].ours, ElementsAre("o\n"));
}

TEST_F(Merging, MarkerLinesNeedTheExactSize) {
  // After exactly seven marker characters, an opening, base or end marker may stop or go on with a
  // space and a label, but a tab does not count. The separator takes nothing but a line end, so
  // "======= x" is content.
  struct Case {
    const char* line;
    char marker;
    bool matches;
  } cases[] = {
      {"<<<<<<<", '<', true},          {"<<<<<<< HEAD\n", '<', true},   {"<<<<<<<< HEAD\n", '<', false},
      {"<<<<<< HEAD\n", '<', false},   {"<<<<<<<\tHEAD\n", '<', false}, {">>>>>>> b\r\n", '>', true},
      {"=======\r\n", '=', true},      {"======= x\n", '=', false},     {"||||||| base\n", '|', true},
  };
  for (const Case& c : cases) EXPECT_EQ(marker_line_matches(c.line, c.marker, 7), c.matches) << c.line;
  // Markers of seven characters are plain content for a size of eight.
  EXPECT_TRUE(find_conflicts(kWithBase, 8).empty());
  EXPECT_TRUE(marker_line_matches("<<<<<<<<", '<', 8));
}

TEST_F(Merging, MalformedMarkerSequencesDropOrRestartBlocks) {
  // A separator followed by text is none: the block never sees one, and its end drops it.
  EXPECT_TRUE(find_conflicts("<<<<<<< a\nx\n======= no\ny\n>>>>>>> b\n", 7).empty());
  // A CRLF separator counts.
  EXPECT_THAT(find_conflicts("<<<<<<< a\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\n", 7), ElementsAre(ConflictRegion{0, {}, 2, 4}));
  // A second opening marker restarts the block; a second base marker moves the base.
  EXPECT_THAT(find_conflicts("<<<<<<< a\nx\n<<<<<<< a\n|||||||\nb\n|||||||\n=======\ny\n>>>>>>> b\n", 7),
              ElementsAre(ConflictRegion{2, 5, 6, 8}));
  // An end before any separator drops the open block.
  EXPECT_TRUE(find_conflicts("<<<<<<< a\nx\n>>>>>>> b\n=======\n", 7).empty());
  // A block open at the end is not reported; its lines stay unchanged content.
  const std::string open = "a\n<<<<<<< x\nb\n=======\n";
  EXPECT_TRUE(find_conflicts(open, 7).empty());
  const std::vector<MergeChunk> chunks = parse_merge_chunks(open, 7);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_THAT(chunks[0].ours, ElementsAre("a\n", "<<<<<<< x\n", "b\n", "=======\n"));
  EXPECT_TRUE(parse_merge_chunks("", 7).empty());
}

TEST_F(Merging, AdjacentBlocksGiveTwoConflictChunks) {
  const std::string text = "<<<<<<< a\n1\n=======\n2\n>>>>>>> b\n<<<<<<< a\n3\n=======\n4\n>>>>>>> b\nend";
  const std::vector<MergeChunk> chunks = parse_merge_chunks(text, 7);
  // No empty unchanged chunk parts the two blocks, and the final line stays without a line end.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].kind, MergeChunkKind::Conflict);
  EXPECT_EQ(chunks[1].kind, MergeChunkKind::Conflict);
  EXPECT_THAT(chunks[1].theirs, ElementsAre("4\n"));
  EXPECT_THAT(chunks[2].ours, ElementsAre("end"));
}

TEST_F(Merging, ResolvesOneBlockKeepingEverythingElse) {
  const std::string text =
      "head\r\n<<<<<<< a\r\nours\r\n||||||| base\r\nold\r\n=======\r\ntheirs\r\n>>>>>>> b\r\n"
      "mid\r\n<<<<<<< a\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\ntail";
  // Everything after the first block, which must come back unchanged, markers included, when only
  // block 0 is resolved.
  const std::string second = "mid\r\n<<<<<<< a\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\ntail";
  EXPECT_EQ(resolve_conflict(text, 7, 0, ConflictChoice::Ours), "head\r\nours\r\n" + second);
  EXPECT_EQ(resolve_conflict(text, 7, 0, ConflictChoice::Theirs), "head\r\ntheirs\r\n" + second);
  EXPECT_EQ(resolve_conflict(text, 7, 0, ConflictChoice::Both), "head\r\nours\r\ntheirs\r\n" + second);
  // The index counts the blocks of the text passed in. Each call here starts from the same text,
  // so the second block is 1; in a text where the first is already resolved it would be 0.
  EXPECT_EQ(resolve_conflict(text, 7, 1, ConflictChoice::Theirs),
            "head\r\n<<<<<<< a\r\nours\r\n||||||| base\r\nold\r\n=======\r\ntheirs\r\n>>>>>>> b\r\nmid\r\ny\r\ntail");
  EXPECT_THAT(log_->lines(), ElementsAre("INFO ulvo_components::git::merging conflict 0 took Ours",
                                         "INFO ulvo_components::git::merging conflict 0 took Theirs",
                                         "INFO ulvo_components::git::merging conflict 0 took Both",
                                         "INFO ulvo_components::git::merging conflict 1 took Theirs"));
}

TEST_F(Merging, AnIndexOutOfRangeResolvesNothing) {
  // This text has one block, so 0 is its only valid index. The empty text has no valid index at
  // all. Both calls return nullopt and log an error.
  EXPECT_EQ(resolve_conflict(kWithBase, 7, 1, ConflictChoice::Ours), std::nullopt);
  EXPECT_EQ(resolve_conflict("", 7, 0, ConflictChoice::Both), std::nullopt);
  EXPECT_THAT(log_->lines(), ElementsAre("ERROR ulvo_components::git::merging no conflict 1 to resolve in this text",
                                         "ERROR ulvo_components::git::merging no conflict 0 to resolve in this text"));
}

}  // namespace
}  // namespace ulvo_components::git::merging
