#pragma once
// Text boundaries over ICU: where a caret may stand (grapheme clusters) and where a word step
// stops (UAX #29 word segments). Positions are UTF-8 byte offsets. Malformed UTF-8 never fails:
// each ill-formed byte sequence counts as one replacement character.

#include <cstddef>
#include <string_view>
#include <vector>

namespace ulvo_gui {

// Ascending byte offsets of the grapheme-cluster boundaries, 0 and `text.size()` included
// (an empty text gives {0}).
std::vector<std::size_t> grapheme_boundaries(std::string_view text);

// One segment between two word boundaries. `is_word` tells letters, digits and ideographs
// from spaces and punctuation ("foo, bar" is "foo" word, "," no, " " no, "bar" word).
struct WordSegment {
  std::size_t start = 0, end = 0;
  bool is_word = false;
  bool operator==(const WordSegment&) const = default;
};

// The word segments in order; together they cover the text (none for an empty text).
std::vector<WordSegment> word_segments(std::string_view text);

}  // namespace ulvo_gui
