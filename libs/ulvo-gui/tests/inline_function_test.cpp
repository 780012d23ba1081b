#include "libs/ulvo-gui/inline_function.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace ulvo_gui {
namespace {

using Small = InlineFunction<int(int), 32>;

// Callables that fit are kept inside, larger ones on the heap; either way copies call copies of
// the callable, a moved-from function is empty, and every callable is destroyed exactly once.
TEST(InlineFunctionTest, CopiesMovesAndDestroysWhatItHolds) {
  auto owner = std::make_shared<int>(10);
  {
    Small fits = [owner](int n) { return *owner + n; };
    std::array<char, 64> padding{};
    Small spills = [owner, padding](int n) { return *owner + n + padding[0]; };
    EXPECT_EQ(owner.use_count(), 3);
    EXPECT_EQ(fits(1), 11);
    EXPECT_EQ(spills(2), 12);

    std::vector<Small> copies{fits, spills, fits};
    EXPECT_EQ(owner.use_count(), 6);
    EXPECT_EQ(copies[1](5), 15);

    Small moved = std::move(spills);
    EXPECT_FALSE(spills);  // NOLINT: the moved-from state is what is tested
    EXPECT_EQ(moved(0), 10);
    moved = fits;
    EXPECT_EQ(owner.use_count(), 6);
    EXPECT_EQ(moved(3), 13);
  }
  EXPECT_EQ(owner.use_count(), 1);
}

// A callable that keeps a count: the copy counts on from where the original stood.
TEST(InlineFunctionTest, ACopyHasItsOwnState) {
  Small counter = [count = 0](int n) mutable { return count += n; };
  EXPECT_EQ(counter(1), 1);
  Small copy = counter;
  EXPECT_EQ(copy(10), 11);
  EXPECT_EQ(counter(1), 2);
}

}  // namespace
}  // namespace ulvo_gui
