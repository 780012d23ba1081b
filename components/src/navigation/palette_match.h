#pragma once
// Fuzzy matching of the command palette: a query matches a label when the label holds the
// query's characters in order (case and white space of the query ignored), and the match that
// ends where the query first completes, as tight as it can be, gets a score that favours starts
// of words, camel-case humps and runs of adjacent characters.
//
//   fuzzy_match("of", "Open File")  ->  ranges [0,1) [5,6), score 50

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "libs/ulvo-gui/input_method.h"

namespace ulvo_components::navigation::palette {

using ulvo_gui::ByteRange;

struct FuzzyMatch {
  // Byte ranges of the matched characters in the label, ascending and disjoint; adjacent
  // characters share one range.
  std::vector<ByteRange> ranges;
  std::int32_t score = 0;
  bool operator==(const FuzzyMatch&) const = default;
};

// The query's characters without white space, each as the first character of its lower-case
// mapping: "Op Fi" and "opfi" prepare alike.
std::vector<char32_t> palette_lowercase_query(std::string_view query);

// The match of `query` in `label`, or none. A query of nothing but white space matches every
// label with no ranges and score 0.
std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view label);

}  // namespace ulvo_components::navigation::palette
