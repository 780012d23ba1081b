#include "components/src/typography/fit.h"

#include <cmath>

#include <gtest/gtest.h>

namespace ulvo_components::typography::fit {
namespace {

// Ten pixels per character, like a monospaced face; counts its calls.
struct CountingMeasure {
  int calls = 0;
  MeasureLine measure() {
    return [this](std::string_view text) {
      ++calls;
      return 10.0f * static_cast<float>(char_starts(text).size() - 1);
    };
  }
};

TEST(FitText, TheCutRule) {
  struct Case {
    std::string_view text;
    float available;
    std::string expected;
  };
  Case cases[] = {
      {"fits exactly", 120, "fits exactly"},
      {"too long by one", 130, "too long by…"},   // the space before the cut goes too
      {"too long by one", 140, "too long by o…"},
      {"word, and more", 70, "word…"},            // a comma and a space at the cut go
      {"a: b; c. d", 60, "a: b…"},
      {"anything", 9, ""},                        // not even "…" fits
      {"anything", 10, "…"},                      // only "…" fits
      {"äöü text", 40, "äöü…"},                    // characters, not bytes
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    CountingMeasure counting;
    EXPECT_EQ(fit_text(c.text, c.available, counting.measure()), c.expected) << c.text;
  }
}

TEST(FitText, LaysOutOnceWhenItFitsAndLogarithmicallyOtherwise) {
  CountingMeasure fits;
  fit_text("short", 100, fits.measure());
  EXPECT_EQ(fits.calls, 1);

  std::string long_text(10000, 'x');
  CountingMeasure cut;
  EXPECT_EQ(fit_text(long_text, 505, cut.measure()), std::string(49, 'x') + "…");
  // Whole text, the ellipsis alone, then one layout per halving step.
  EXPECT_LE(cut.calls, 2 + static_cast<int>(std::ceil(std::log2(10001.0))));
}

TEST(FitText, AMeasureThatAnswersNaNStillGivesAnAnswer) {
  MeasureLine broken = [](std::string_view) { return std::nanf(""); };
  // A positive NaN is above every width in the total order: nothing fits.
  EXPECT_EQ(fit_text("text", 100, broken), "");
}

TEST(CutWithEllipsis, TrimsWhiteSpaceAndPunctuationAtTheEnd) {
  std::string text = "one, \u00a0two";
  auto starts = char_starts(text);
  EXPECT_EQ(cut_with_ellipsis(text, starts, 6), "one…");  // no-break space is white space too
  EXPECT_EQ(cut_with_ellipsis(text, starts, 0), "…");
  EXPECT_EQ(cut_with_ellipsis(text, starts, 9), "one, \u00a0two…");
}

}  // namespace
}  // namespace ulvo_components::typography::fit
