/*
 * Checks that number parsing gives nullopt for malformed or out-of-range text, and where splitting
 * keeps or drops empty pieces.
 */
#include "apps/ulvo-tree/src/git/fields.h"

#include <gtest/gtest.h>

namespace ulvo_tree::fields {
namespace {

TEST(Fields, Decimals) {
  EXPECT_EQ(parse_signed("-12"), -12);
  EXPECT_EQ(parse_signed("+7"), 7);
  // The magnitude here is one above INT64_MAX, so it cannot be parsed as positive and then
  // negated.
  EXPECT_EQ(parse_signed("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_signed("9223372036854775808"), std::nullopt);
  for (auto bad : {"", "-", "1 ", "x1", "--1"}) EXPECT_EQ(parse_signed(bad), std::nullopt) << bad;
  EXPECT_EQ(parse_unsigned("+18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_unsigned("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_unsigned("-1"), std::nullopt);
}

TEST(Fields, SplittingAndLines) {
  EXPECT_EQ(split("a,,b", ","), (std::vector<std::string_view>{"a", "", "b"}));
  // The limit counts pieces, so the third keeps its tab.
  EXPECT_EQ(split("a\tb\tc\td", "\t", 3), (std::vector<std::string_view>{"a", "b", "c\td"}));
  EXPECT_EQ(lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_TRUE(lines("").empty());
  // Unlike split, runs of spaces yield no empty pieces.
  EXPECT_EQ(split_ids(" a  b "), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace ulvo_tree::fields
