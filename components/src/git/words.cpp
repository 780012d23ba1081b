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

// Whether the characters before and after offset `i` (0 < i < line.size()) stay in one word.
// The rules look at most two characters to either side, and no ASCII character is ignored by
// them (there are no extending or format characters below 0x80).
bool joins(std::string_view line, std::size_t i) {
  auto class_at = [&](std::size_t at) -> std::uint8_t {
    return at < line.size() ? kClasses[static_cast<unsigned char>(line[at])] : 0;
  };
  const std::uint8_t before = class_at(i - 1);
  const std::uint8_t after = class_at(i);
  if (line[i - 1] == '\r' && line[i] == '\n') return true;
  if ((before | after) & kLineEnd) return false;
  if (before & after & kSpace) return true;
  // Letters, digits and underscores run together in any mix.
  if ((before & kWordPart) && (after & kWordPart)) return true;
  const std::uint8_t two_before = i >= 2 ? class_at(i - 2) : 0;
  const std::uint8_t two_after = class_at(i + 1);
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
  std::vector<std::size_t> cuts{0};
  if (line.empty()) return cuts;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (!joins(line, i)) cuts.push_back(i);
  }
  cuts.push_back(line.size());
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
