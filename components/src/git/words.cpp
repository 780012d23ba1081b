#include "components/src/git/words.h"

#include <array>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace ulvo_components::git::words {
namespace {

// Word break classes of the ASCII characters, as flags so that one test covers a group.
enum : std::uint8_t {
  kLetter = 1,          // A–Z, a–z and '@'
  kDigit = 2,           // 0–9
  kMidLetterQ = 4,      // joins two letters: '.' and '\''
  kMidNumQ = 8,         // joins two digits: '.', '\'', ',' and ';'
  kExtendNumLet = 16,   // '_': joins letters, digits and itself
  kSpace = 32,          // ' ' only: a tab is a character of no class and stands alone
  kLineEnd = 64,        // CR, LF, VT, FF: never joined to anything but CR to LF
};

// ICU's root rules differ from the plain Unicode classes in two places: '@' counts as a letter, so
// that "user@host" stays one word, and ':' is taken out of the mid-letter set (Swedish and Finnish
// put it back), so "a:b" is three words. '"' only matters beside Hebrew letters, not ASCII.
// Bytes of 0x80 and above keep class 0, like any character of no class.
constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
  classes['@'] = kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  classes['.'] = kMidLetterQ | kMidNumQ;
  classes['\''] = kMidLetterQ | kMidNumQ;
  classes[','] = kMidNumQ;
  classes[';'] = kMidNumQ;
  classes['_'] = kExtendNumLet;
  classes[' '] = kSpace;
  for (char c : {'\r', '\n', '\v', '\f'}) classes[static_cast<unsigned char>(c)] = kLineEnd;
  return classes;
}();

constexpr std::uint8_t kWordPart = kLetter | kDigit | kExtendNumLet;

// Whether the characters on either side of a position stay in one word, from the classes of the
// two characters before it and the two after it (0 past either end of the line). The rules look
// no further, and no ASCII character is one they skip (there are no extending or format
// characters below 0x80). `bytes` points at the character just after the position.
bool joins(std::uint8_t two_before, std::uint8_t before, std::uint8_t after, std::uint8_t two_after,
           const unsigned char* bytes) {
  // Letters, digits and underscores run together in any mix: by far the most common case.
  if ((before & kWordPart) && (after & kWordPart)) return true;
  if ((before | after) & kLineEnd) return bytes[-1] == '\r' && bytes[0] == '\n';
  if (before & after & kSpace) return true;
  // "can't", "a.b": one mid character between two letters; "3.14", "1,000": between two digits.
  if ((before & kLetter) && (after & kMidLetterQ) && (two_after & kLetter)) return true;
  if ((two_before & kLetter) && (before & kMidLetterQ) && (after & kLetter)) return true;
  if ((before & kDigit) && (after & kMidNumQ) && (two_after & kDigit)) return true;
  if ((two_before & kDigit) && (before & kMidNumQ) && (after & kDigit)) return true;
  return false;
}

}  // namespace

bool is_ascii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

std::vector<std::size_t> ascii_word_boundaries(std::string_view line) {
  std::vector<std::size_t> cuts;
  // Source text has a boundary every two or three characters; one allocation mostly suffices.
  cuts.reserve(line.size() / 2 + 2);
  cuts.push_back(0);
  if (line.empty()) return cuts;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t size = line.size();
  // A window of four classes slides along the line: two before the position, two after.
  std::uint8_t two_before = 0;
  std::uint8_t before = kClasses[bytes[0]];
  std::uint8_t after = size > 1 ? kClasses[bytes[1]] : 0;
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t two_after = i + 1 < size ? kClasses[bytes[i + 1]] : 0;
    if (!joins(two_before, before, after, two_after, bytes + i)) cuts.push_back(i);
    two_before = before;
    before = after;
    after = two_after;
  }
  cuts.push_back(size);
  return cuts;
}

std::vector<std::size_t> icu_word_boundaries(std::string_view line) {
  std::vector<std::size_t> cuts{0};
  if (line.empty()) return cuts;
  // Made once per thread: creating a word iterator loads the rules, setting a text is cheap.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, line.data(), static_cast<int64_t>(line.size()), &status);
  if (iterator && U_SUCCESS(status)) {
    iterator->setText(text, status);
    if (U_SUCCESS(status)) {
      for (int32_t pos = iterator->next(); pos != icu::BreakIterator::DONE; pos = iterator->next()) {
        if (static_cast<std::size_t>(pos) > cuts.back()) cuts.push_back(static_cast<std::size_t>(pos));
      }
    }
  }
  utext_close(text);
  // Without a word iterator the whole line is one word, which still diffs correctly.
  if (cuts.back() != line.size()) cuts.push_back(line.size());
  return cuts;
}

std::vector<std::size_t> word_boundaries(std::string_view line) {
  return is_ascii(line) ? ascii_word_boundaries(line) : icu_word_boundaries(line);
}

}  // namespace ulvo_components::git::words
