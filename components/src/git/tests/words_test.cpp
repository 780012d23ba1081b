#include "components/src/git/words.h"

#include <cstdint>
#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ulvo_components::git::words {
namespace {

std::vector<std::string> words_of(std::string_view line, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) out.emplace_back(line.substr(cuts[i], cuts[i + 1] - cuts[i]));
  return out;
}

// Control characters spelled out, so that a failing case can be read and pasted back.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// The fast path and ICU agree on `line`; false (with the difference reported) when they do not.
bool agrees_with_icu(std::string_view line) {
  const std::vector<std::size_t> fast = ascii_word_boundaries(line);
  const std::vector<std::size_t> icu = icu_word_boundaries(line);
  EXPECT_EQ(words_of(line, fast), words_of(line, icu)) << "for \"" << escaped(line) << "\"";
  return fast == icu;
}

TEST(WordsTest, TrickyAsciiCasesCutLikeIcu) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"can't", {"can't"}},
      {"3.14", {"3.14"}},
      {"a.b", {"a.b"}},
      {"e.g.", {"e.g", "."}},
      {"x_y", {"x_y"}},
      {"1,000", {"1,000"}},
      {"1;2", {"1;2"}},
      // Colon joins letters only in Swedish and Finnish, not in the root rules.
      {"a:b", {"a", ":", "b"}},
      {"a;b", {"a", ";", "b"}},
      {"a,b", {"a", ",", "b"}},
      {"''", {"'", "'"}},
      {"..", {".", "."}},
      {"a..b", {"a", ".", ".", "b"}},
      {"a.b.c.", {"a.b.c", "."}},
      {"1.2.3", {"1.2.3"}},
      {"a'1", {"a", "'", "1"}},
      {"x1.5", {"x1.5"}},
      {"a1.b", {"a1", ".", "b"}},
      {"_a_1_", {"_a_1_"}},
      {"__", {"__"}},
      // Spaces run together, a tab stands alone.
      {"   ", {"   "}},
      {" \t ", {" ", "\t", " "}},
      {"\r\n", {"\r\n"}},
      {"\n\r", {"\n", "\r"}},
      {"\r\r\n\n", {"\r", "\r\n", "\n"}},
      {"a\vb\f", {"a", "\v", "b", "\f"}},
      {"a\"b", {"a", "\"", "b"}},
      // '@' counts as a letter, so that an address stays one word.
      {"me@host.org", {"me@host.org"}},
      {"@1.2", {"@1.2"}},
      {"if (x->y != 0) {", {"if", " ", "(", "x", "-", ">", "y", " ", "!", "=", " ", "0", ")", " ", "{"}},
      {"std::vector<int>", {"std", ":", ":", "vector", "<", "int", ">"}},
      {"obj.field_2 = 'it''s';", {"obj.field_2", " ", "=", " ", "'", "it", "'", "'", "s", "'", ";"}},
      {"v1.2.3-rc.1,x", {"v1.2.3", "-", "rc", ".", "1", ",", "x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(words_of(c.line, ascii_word_boundaries(c.line)), c.words) << "for \"" << escaped(c.line) << "\"";
    agrees_with_icu(c.line);
  }
}

// Every pair of ASCII characters, so that each character's class is checked against ICU's.
TEST(WordsTest, EveryPairOfAsciiCharactersCutsLikeIcu) {
  for (int first = 0; first < 128; ++first) {
    for (int second = 0; second < 128; ++second) {
      if (!agrees_with_icu(std::string{static_cast<char>(first), static_cast<char>(second)})) return;
    }
  }
}

// The rules look at most two characters to each side of a boundary, so every string of four
// characters, one for each word class, covers every context the rules can see.
TEST(WordsTest, EveryShortStringOfTheClassesCutsLikeIcu) {
  const std::string classes = {'a', '@', '7', '.', '\'', ',', ';', ':', '_', ' ', '\t', '\r', '\n', '\v', '"', '-'};
  for (std::size_t length = 1; length <= 4; ++length) {
    std::vector<std::size_t> digits(length, 0);
    for (;;) {
      std::string line;
      for (std::size_t d : digits) line += classes[d];
      if (!agrees_with_icu(line)) return;
      std::size_t at = 0;
      while (at < length && ++digits[at] == classes.size()) digits[at++] = 0;
      if (at == length) break;
    }
  }
}

TEST(WordsTest, RandomAsciiLinesCutLikeIcu) {
  // Weighted towards the characters the rules treat specially, so that long joined runs such
  // as "1.2,3" and "a'b.c" and their broken ends come up often.
  const std::string alphabet = "aaaabbZ@_0000119....''',,;;:: \t\r\n\v\f\"-(#";
  std::mt19937 random(20261216);
  for (int round = 0; round < 5000; ++round) {
    std::string line(random() % 24, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    if (!agrees_with_icu(line)) return;
  }
}

TEST(WordsTest, NonAsciiLinesGoToIcu) {
  // An accented letter is part of its word; the ASCII rules alone would cut around it.
  const std::string line = "caf\xC3\xA9 noir, na\xC3\xAFve.";
  EXPECT_FALSE(is_ascii(line));
  EXPECT_EQ(words_of(line, word_boundaries(line)),
            (std::vector<std::string>{"caf\xC3\xA9", " ", "noir", ",", " ", "na\xC3\xAFve", "."}));
  EXPECT_TRUE(is_ascii("plain\tascii\x7f"));
  EXPECT_EQ(word_boundaries(""), std::vector<std::size_t>{0});
  EXPECT_EQ(word_boundaries("a.b c"), icu_word_boundaries("a.b c"));
}

}  // namespace
}  // namespace ulvo_components::git::words
