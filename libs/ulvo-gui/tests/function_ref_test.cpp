#include "libs/ulvo-gui/function_ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ulvo_gui {
namespace {

int twice(FunctionRef<int(int)> fn, int value) { return fn(fn(value)); }

// The reference calls the callable itself, never a copy: state it changes is seen by its owner,
// and a callable that cannot be copied is passed as well as any.
TEST(FunctionRefTest, CallsTheCallableItRefersTo) {
  int calls = 0;
  auto add_one = [&calls](int n) {
    ++calls;
    return n + 1;
  };
  EXPECT_EQ(twice(add_one, 5), 7);
  EXPECT_EQ(calls, 2);

  auto owned = std::make_unique<std::string>("kept");
  auto move_only = [owned = std::move(owned)](int n) { return static_cast<int>(owned->size()) * n; };
  EXPECT_EQ(twice(move_only, 1), 16);

  struct Counter {
    int seen = 0;
    int operator()(int n) { return seen += n; }
  } counter;
  EXPECT_EQ(twice(counter, 3), 6);
  EXPECT_EQ(counter.seen, 6);
}

}  // namespace
}  // namespace ulvo_gui
