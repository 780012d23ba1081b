/*
 * Decodes UTF-8 one char at a time, forwards or backwards from a byte offset, and answers
 * character-class questions. The backward step only looks for a lead byte and leaves the decoding
 * to the forward one. In the class tests plain comparisons settle ASCII, and only other chars
 * reach ICU.
 */
#include "components/src/editor/chars.h"

#include <cstdint>

#include <unicode/uchar.h>

namespace ulvo_components::editor::chars {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

}  // namespace

// Stray bytes decode as one U+FFFD each, so that a caller walking raw bytes (a diff line of a file
// in another encoding) always advances and never leaves the text.
DecodedChar char_at(std::string_view text, std::size_t offset) {
  constexpr DecodedChar INVALID{0xFFFD, 1};
  auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1};
  if (is_continuation(lead) || lead >= 0xF8) return INVALID;
  std::size_t length = sequence_length(lead);
  // A sequence cut off by the end of the text has to be caught here, because the loop below reads
  // its bytes without a bounds check.
  if (offset + length > text.size()) return INVALID;
  // The mask keeps the lead byte's payload bits. For length 3 it is 0x0F, so E2 82 AC builds up as
  // 0x2, 0x82, 0x20AC.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[offset + i]);
    if (!is_continuation(next)) return INVALID;
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // Each char of valid text has exactly one byte that is not a continuation, so nothing needs
  // decoding.
  for (char c : text) count += !is_continuation(static_cast<unsigned char>(c));
  return count;
}

DecodedChar char_before(std::string_view text, std::size_t offset) {
  std::size_t start = offset - 1;
  while (start > 0 && offset - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  DecodedChar decoded = char_at(text, start);
  // The char found must end exactly at `offset`. With "a" and a stray 0x80 before offset 2,
  // decoding starts at the "a" and ends at 1, so the stray byte is reported alone.
  if (start + decoded.length != offset) return {0xFFFD, 1};
  return decoded;
}

bool is_char_boundary(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return offset == text.size();
  return !is_continuation(static_cast<unsigned char>(text[offset]));
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  std::int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

}  // namespace ulvo_components::editor::chars
