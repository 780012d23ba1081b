#pragma once
// Decoding of single chars in UTF-8 text and the Unicode properties the editor's word classes and
// lexer need (White_Space, Alphabetic, the numeric categories, Uppercase), answered by ICU with an
// ASCII fast path: almost every char of source code is ASCII, and the lexer asks for each one.

#include <cstddef>
#include <string_view>

namespace ulvo_components::editor::chars {

// One char of a text: its scalar value and the number of bytes it takes.
struct DecodedChar {
  char32_t code;
  std::size_t length;
};

// The char starting at `offset` (below the text's length); a byte that starts no valid sequence
// is one U+FFFD of length 1.
DecodedChar char_at(std::string_view text, std::size_t offset);

// The char ending at `offset` (above 0), with the same rule for stray bytes.
DecodedChar char_before(std::string_view text, std::size_t offset);

// Whether `offset` is a char boundary of the text; the text's length counts as one.
bool is_char_boundary(std::string_view text, std::size_t offset);

// The number of chars (scalar values) of valid UTF-8 text: editor columns count these.
std::size_t char_count(std::string_view text);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
bool is_uppercase(char32_t c);

}  // namespace ulvo_components::editor::chars
