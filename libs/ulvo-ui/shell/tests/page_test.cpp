/*
 * Steps a page's fade at chosen instants without a window or a real clock. `step_fade` changes the
 * `Fade` it is given, so each test's calls build on one another: the same page name keeps the
 * start, and a new one resets it.
 */
#include "libs/ulvo-ui/shell/page.h"

#include <gtest/gtest.h>

namespace ulvo_ui::shell::page {
namespace {

using std::chrono::milliseconds;

TEST(PageFadeTest, APageFadesInFromFortyPercentWithACubicEaseOut) {
  const ulvo_gui::Instant t0(milliseconds(5000));
  Fade fade{"tree-changes", t0};
  struct Case {
    int at_ms;
    float opacity;
    bool running;
  };
  // Halfway, the ease-out gives 1 - 0.5³ = 0.875, so the opacity is 0.4 + 0.6 × 0.875 = 0.925. At
  // exactly 200 ms the fade is over.
  for (Case c : {Case{0, 0.4f, true}, Case{100, 0.925f, true}, Case{200, 1.0f, false}, Case{900, 1.0f, false}}) {
    auto frame = step_fade(fade, "tree-changes", t0 + milliseconds(c.at_ms), milliseconds(200));
    EXPECT_NEAR(frame.opacity, c.opacity, 1e-6) << c.at_ms << " ms";
    EXPECT_EQ(frame.running, c.running) << c.at_ms << " ms";
  }
  EXPECT_EQ(step_fade(fade, "tree-changes", t0 + milliseconds(200), milliseconds(200)).opacity, 1.0f);
}

TEST(PageFadeTest, AnotherPageRestartsTheFadeAndTheSamePageLeavesItAlone) {
  const ulvo_gui::Instant t0(milliseconds(5000));
  Fade fade{"tree-changes", t0};
  step_fade(fade, "tree-changes", t0 + milliseconds(100), milliseconds(200));
  EXPECT_EQ(fade.start, t0);
  auto switched = step_fade(fade, "tree-history", t0 + milliseconds(100), milliseconds(200));
  EXPECT_NEAR(switched.opacity, 0.4f, 1e-6);
  EXPECT_EQ(fade.start, t0 + milliseconds(100));
  // Only 150 ms have passed since the restart at 100 ms; counted from `t0`, the fade would be
  // over.
  EXPECT_TRUE(step_fade(fade, "tree-history", t0 + milliseconds(250), milliseconds(200)).running);
  // Reduced motion: 1 ms, and done a millisecond later.
  auto quick = step_fade(fade, "tree-changes", t0 + milliseconds(400), milliseconds(1));
  EXPECT_TRUE(quick.running);
  auto over = step_fade(fade, "tree-changes", t0 + milliseconds(401), milliseconds(1));
  EXPECT_EQ(over.opacity, 1.0f);
  EXPECT_FALSE(over.running);
}

}  // namespace
}  // namespace ulvo_ui::shell::page
