#include "libs/ulvo-gui/text_boundaries.h"

#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace ulvo_gui {
namespace {

// Creating an iterator loads its rules; setting a text is cheap. Iterators are not thread-safe,
// so each thread keeps its own pair.
struct Iterators {
  std::unique_ptr<icu::BreakIterator> grapheme, word;
};

Iterators& iterators() {
  thread_local Iterators cache = [] {
    Iterators made;
    UErrorCode status = U_ZERO_ERROR;
    made.grapheme.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.grapheme.reset();
    status = U_ZERO_ERROR;
    made.word.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.word.reset();
    return made;
  }();
  return cache;
}

// Runs `iterator` over `text` and calls `each(boundary, rule_status)` for every boundary after 0.
// Answers false when ICU could not take the text (the caller then falls back).
template <class Each>
bool for_each_boundary(icu::BreakIterator* iterator, std::string_view text, Each each) {
  if (!iterator) return false;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  bool done = false;
  if (U_SUCCESS(status)) {
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
      for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next())
        each(static_cast<std::size_t>(at), iterator->getRuleStatus());
      done = true;
    }
  }
  utext_close(utext);
  return done;
}

}  // namespace

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> cuts{0};
  if (text.empty()) return cuts;
  for_each_boundary(iterators().grapheme.get(), text, [&](std::size_t at, int32_t) {
    if (at > cuts.back() && at <= text.size()) cuts.push_back(at);
  });
  // Without an iterator the whole text is one cluster: a caret can still reach both ends.
  if (cuts.back() != text.size()) cuts.push_back(text.size());
  return cuts;
}

std::vector<WordSegment> word_segments(std::string_view text) {
  std::vector<WordSegment> segments;
  if (text.empty()) return segments;
  for_each_boundary(iterators().word.get(), text, [&](std::size_t at, int32_t rule_status) {
    std::size_t start = segments.empty() ? 0 : segments.back().end;
    if (at > start && at <= text.size()) segments.push_back({start, at, rule_status >= UBRK_WORD_NONE_LIMIT});
  });
  std::size_t covered = segments.empty() ? 0 : segments.back().end;
  if (covered != text.size()) segments.push_back({covered, text.size(), true});
  return segments;
}

}  // namespace ulvo_gui
