#include "components/src/navigation/palette_match.h"

#include <gtest/gtest.h>

namespace ulvo_components::navigation::palette {
namespace {

struct Case {
  std::string_view query, label;
  std::optional<FuzzyMatch> expected;
};

TEST(FuzzyMatch, RangesAndScores) {
  const Case cases[] = {
      {"of", "Open File", FuzzyMatch{{{0, 1}, {5, 6}}, 32 + (16 + 8 - 6)}},
      {"fi", "Open File", FuzzyMatch{{{5, 7}}, 32 + (16 + 4)}},
      {"gs", "gitStatus", FuzzyMatch{{{0, 1}, {3, 4}}, 32 + (16 + 8 - 4)}},
      // The tightest window that ends where the query first completes.
      {"ab", "a_ab", FuzzyMatch{{{2, 4}}, 32 + (16 + 4)}},
      {"ab", "Axe Bin", FuzzyMatch{{{0, 1}, {4, 5}}, 32 + (16 + 8 - 5)}},
      // Inside a word: no bonus for the first, a gap costs.
      {"pn", "Open", FuzzyMatch{{{1, 2}, {3, 4}}, 16 + (16 - 3)}},
      // Case folds both ways; white space of the query is dropped, the label's is matched.
      {"OF", "open file", FuzzyMatch{{{0, 1}, {5, 6}}, 50}},
      {"Op Fi", "open file", FuzzyMatch{{{0, 2}, {5, 7}}, 32 + 20 + (16 + 8 - 5) + 20}},
      {"n f", "Open File", FuzzyMatch{{{3, 4}, {5, 6}}, 16 + (16 + 8 - 3)}},
      // Characters beyond ASCII: byte ranges, and their own lower-case mapping.
      {"é", "CAFÉ", FuzzyMatch{{{3, 5}}, 16}},
      {"İs", "is", FuzzyMatch{{{0, 2}}, 32 + 20}},
      // Only white space, or nothing: everything matches, unhighlighted.
      {"   ", "Open File", FuzzyMatch{}},
      {"", "", FuzzyMatch{}},
      // No match: the wrong order, a missing character, an empty label.
      {"ba", "ab", std::nullopt},
      {"ox", "Open File", std::nullopt},
      {"a", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fuzzy_match(c.query, c.label), c.expected) << c.query << " in " << c.label;
}

TEST(FuzzyMatch, QueriesPrepareWithoutWhiteSpaceInLowerCase) {
  EXPECT_EQ(palette_lowercase_query("Op Fi"), palette_lowercase_query("opfi"));
  EXPECT_EQ(palette_lowercase_query("\tÄ\u00a0b\u2003"), (std::vector<char32_t>{U'ä', U'b'}));
  EXPECT_TRUE(palette_lowercase_query(" \n ").empty());
}

}  // namespace
}  // namespace ulvo_components::navigation::palette
