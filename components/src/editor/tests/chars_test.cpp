/*
 * Checks the editor's char helpers on raw UTF-8 text and on single code points. The first test
 * reads one string forward and backward at known byte offsets, and the second samples code points
 * that have a property and near neighbours that lack it.
 */
#include "components/src/editor/chars.h"

#include <gtest/gtest.h>

namespace ulvo_components::editor::chars {
namespace {

TEST(Chars, DecodesEachUtf8LengthForwardAndBackward) {
  // The chars take 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6 and the text ends at 10.
  std::string_view text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀
  struct Case {
    std::size_t offset;
    char32_t code;
    std::size_t length;
  } cases[] = {{0, U'a', 1}, {1, U'\u00E9', 2}, {3, U'\u65E5', 3}, {6, U'\U0001F600', 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(char_at(text, c.offset).code, c.code) << c.offset;
    EXPECT_EQ(char_at(text, c.offset).length, c.length) << c.offset;
    // char_before takes the offset just after a char: in the third row 3 + 3 = 6 must lead back to
    // the char at 3.
    EXPECT_EQ(char_before(text, c.offset + c.length).code, c.code) << c.offset;
    EXPECT_EQ(char_before(text, c.offset + c.length).length, c.length) << c.offset;
  }
  // The text's end is a boundary; 2 lies inside the two-byte char, and 11 is past the end, which
  // must give false.
  EXPECT_TRUE(is_char_boundary(text, 10));
  EXPECT_FALSE(is_char_boundary(text, 2));
  EXPECT_FALSE(is_char_boundary(text, 11));
}

TEST(Chars, UnicodePropertiesComeFromTheCharacterDatabase) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                     U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // Zero-width space and the information separators are not White_Space.
  for (char32_t c : {U'\u200B', U'\u001F', U'a', U'\u00AD'}) EXPECT_FALSE(is_white_space(c));
  EXPECT_TRUE(is_alphabetic(U'\u00E9'));
  EXPECT_TRUE(is_alphabetic(U'\u65E5'));
  EXPECT_FALSE(is_alphabetic(U'\u0301'));  // a combining acute is a mark, not a letter
  EXPECT_FALSE(is_alphabetic(U'\U0001F600'));
  EXPECT_TRUE(is_numeric(U'\u0663'));  // Arabic-Indic three, Nd
  EXPECT_TRUE(is_numeric(U'\u2163'));  // Roman numeral four, Nl
  EXPECT_TRUE(is_numeric(U'\u00B2'));  // superscript two, No
  EXPECT_FALSE(is_numeric(U'\u00B1'));
  EXPECT_TRUE(is_uppercase(U'\u00C9'));
  EXPECT_TRUE(is_uppercase(U'\u0394'));
  EXPECT_FALSE(is_uppercase(U'\u00E9'));
  EXPECT_FALSE(is_uppercase(U'\u65E5'));
}

}  // namespace
}  // namespace ulvo_components::editor::chars
