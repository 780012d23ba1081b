#pragma once

// Where the word diff cuts a line: at Unicode word boundaries (UAX #29, the root-locale rules of
// ICU's word break iterator). Most source lines are plain ASCII, and for those a small table of
// the rules gives the same boundaries several times faster than ICU; any other line goes to ICU.

#include <cstddef>
#include <string_view>
#include <vector>

namespace ulvo_components::git::words {

// The word boundaries of `line` as byte offsets, ascending, from 0 to `line.size()` (a lone 0
// for an empty line). UTF-8 is read in place; malformed bytes never fail, they only cut coarser.
std::vector<std::size_t> word_boundaries(std::string_view line);

// True when every byte of `text` is below 0x80.
bool is_ascii(std::string_view text);

// The two ways behind `word_boundaries`, apart so that a test can hold one against the other:
// the table of the rules for an ASCII line (any byte of 0x80 and above is taken for a character
// of no word class), and ICU's iterator for any line.
std::vector<std::size_t> ascii_word_boundaries(std::string_view line);
std::vector<std::size_t> icu_word_boundaries(std::string_view line);

}  // namespace ulvo_components::git::words
