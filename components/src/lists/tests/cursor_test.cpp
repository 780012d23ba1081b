#include "components/src/lists/cursor.h"

#include <gtest/gtest.h>

namespace ulvo_components::lists::select {
namespace {

using Keys = std::vector<std::string>;
using namespace std::chrono_literals;

// Rows keyed "k0", "k1", … labelled by `labels`, unavailable where `off` says so.
void fill(Rows& rows, const std::vector<std::string>& labels, std::vector<char> off, Keys selected) {
  for (std::size_t i = 0; i < labels.size(); ++i) rows.keys.push_back("k" + std::to_string(i));
  for (const auto& label : labels) rows.add_label(label);
  rows.unavailable = std::move(off);
  rows.selected = std::move(selected);
  rows.index_selection();
}

TEST(SelectionAfter, EachModeInRowOrderKeepingUnavailableRowsOut) {
  Rows rows;
  // Row 3 is unavailable and not selected, row 5 unavailable and selected by the owner.
  fill(rows, {"a", "b", "c", "d", "e", "f"}, {0, 0, 0, 1, 0, 1}, {"k5", "k1"});
  struct Case {
    SelectMode mode;
    std::size_t target, anchor;
    Keys expected;
  };
  for (const auto& c : std::vector<Case>{
           {SelectMode::Replace, 2, 0, {"k2"}},
           {SelectMode::Toggle, 2, 0, {"k1", "k2", "k5"}},
           {SelectMode::Toggle, 1, 0, {"k5"}},
           {SelectMode::Extend, 4, 1, {"k1", "k2", "k4"}},  // k3 skipped
           {SelectMode::Extend, 0, 5, {"k0", "k1", "k2", "k4", "k5"}},
           {SelectMode::All, 0, 0, {"k0", "k1", "k2", "k4", "k5"}},
       }) {
    EXPECT_EQ(selection_after(rows, c.target, c.anchor, c.mode), c.expected)
        << static_cast<int>(c.mode) << " at " << c.target;
  }
}

TEST(Cursor, FollowsTheOwnerUnlessTheOwnerEchoesTheReport) {
  Cursor cursor;
  sync_cursor(cursor, {"x", "y"});
  EXPECT_EQ(cursor.key, "x");
  EXPECT_EQ(cursor.anchor_key, "x");

  // The list reported ["y"] and moved its cursor to z; the owner accepting it moves nothing.
  cursor.key = "z";
  cursor.reported = Keys{"y"};
  sync_cursor(cursor, {"y"});
  EXPECT_EQ(cursor.key, "z");
  EXPECT_FALSE(cursor.reported);
  // The owner choosing something else moves the cursor to its first key.
  sync_cursor(cursor, {"w"});
  EXPECT_EQ(cursor.key, "w");
  // An empty selection leaves the cursor alone.
  sync_cursor(cursor, {});
  EXPECT_EQ(cursor.key, "w");
  EXPECT_EQ(cursor.seen, Keys{});
}

TEST(Cursor, FindsItsRowByKeyElseClampsTheOldIndex) {
  Rows rows;
  fill(rows, {"a", "b", "c"}, {0, 0, 0}, {});
  Cursor cursor;
  cursor.key = "k2";
  cursor.index = 0;
  cursor.anchor = 7;
  resolve_cursor(cursor, rows);
  EXPECT_EQ(cursor.index, 2u);
  EXPECT_EQ(cursor.anchor, 2u);  // no anchor key: the old anchor clamped to the last row
  cursor.key = "gone";
  Rows fewer;
  fill(fewer, {"a", "b"}, {0, 0}, {});
  resolve_cursor(cursor, fewer);
  EXPECT_EQ(cursor.index, 1u);
}

TEST(Cursor, StepsSkipUnavailableRowsAndStopAtTheEnds) {
  Rows rows;
  fill(rows, {"a", "b", "c", "d", "e"}, {1, 0, 1, 0, 1}, {});
  EXPECT_EQ(available_below(rows, 1), 3u);
  EXPECT_EQ(available_below(rows, 3), std::nullopt);
  EXPECT_EQ(available_above(rows, 3), 1u);
  EXPECT_EQ(available_above(rows, 1), std::nullopt);
  EXPECT_EQ(first_available(rows), 1u);
  EXPECT_EQ(last_available(rows), 3u);
}

TEST(TypeAhead, OneLetterMovesOnALongerQueryMayStayAndAPauseStartsAfresh) {
  Rows rows;
  fill(rows, {"Alpha", "Beta", "Bravo", "Bramble"}, {0, 0, 0, 1}, {});
  Cursor cursor;
  ulvo_gui::Instant t{};
  EXPECT_EQ(type_ahead(cursor, "b", t), "b");
  EXPECT_EQ(type_ahead_match(rows, 0, "b"), 1u);
  // Within 800 ms the buffer grows: "bb" matches nothing.
  EXPECT_EQ(type_ahead(cursor, "b", t + 800ms), "bb");
  EXPECT_EQ(type_ahead_match(rows, 1, "bb"), std::nullopt);
  // After a longer pause it starts again and a single letter moves on from the cursor row.
  EXPECT_EQ(type_ahead(cursor, "B", t + 1601ms), "b");
  EXPECT_EQ(type_ahead_match(rows, 1, "b"), 2u);
  // Wrapping around skips the unavailable "Bramble".
  EXPECT_EQ(type_ahead_match(rows, 2, "b"), 1u);
  EXPECT_EQ(type_ahead_match(rows, 2, "br"), 2u);
  EXPECT_EQ(lower_case("ÉTÉ Straße"), "été straße");
}

TEST(FmtKeys, QuotedAndBracketed) {
  EXPECT_EQ(fmt_keys(Keys{}), "[]");
  EXPECT_EQ(fmt_keys(Keys{"main", "say \"hi\""}), "[\"main\", \"say \\\"hi\\\"\"]");
}

}  // namespace
}  // namespace ulvo_components::lists::select
