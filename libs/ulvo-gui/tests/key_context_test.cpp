/*
 * Checks how key context predicates are parsed and then evaluated against a stack of contexts that
 * runs from outermost to innermost. The stacks are built from short texts; eval tells whether a
 * predicate holds at the last context, while depth finds the innermost level where it holds.
 * Malformed text must come back as an error value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "libs/ulvo-gui/key_context.h"

namespace ulvo_gui {
namespace {

std::vector<KeyContext> stack_of(std::initializer_list<const char*> texts) {
  std::vector<KeyContext> stack;
  // Each text becomes one level of the stack, and a text with two names, such as "Two Editor", is
  // a single level carrying both. The result is dereferenced unchecked, so the texts must be
  // valid.
  for (const char* text : texts) stack.push_back(*KeyContext::parse(text));
  return stack;
}

TEST(KeyContextTest, PredicatesHoldAtTheInnermostContext) {
  struct Case {
    const char* predicate;
    std::vector<KeyContext> stack;
    bool holds;
  };
  // For ">" the left side may match any outer level, not just the direct parent: "Pane" may stand
  // between. Both names on one level don't count as nesting.
  const Case cases[] = {
      {"UlvoEditor", stack_of({"UlvoFocus", "UlvoEditor"}), true},
      {"UlvoFocus", stack_of({"UlvoFocus", "UlvoEditor"}), false},
      {"!UlvoInput", stack_of({"UlvoFocus", "UlvoEditor"}), true},
      {"!UlvoInput", stack_of({"UlvoFocus", "UlvoInput"}), false},
      {"UlvoEditor && !UlvoInput", stack_of({"UlvoEditor"}), true},
      {"UlvoInput || UlvoEditor", stack_of({"UlvoEditor"}), true},
      {"!(UlvoInput || UlvoEditor)", stack_of({"UlvoEditor"}), false},
      {"a || b && c", stack_of({"a"}), true},  // && binds tighter
      {"(a || b) && c", stack_of({"a"}), false},
      {"MarkdownDocument > UlvoInput", stack_of({"MarkdownDocument", "Pane", "UlvoInput"}), true},
      {"MarkdownDocument > UlvoInput", stack_of({"UlvoInput"}), false},
      {"MarkdownDocument > UlvoInput", stack_of({"MarkdownDocument UlvoInput"}), false},
      {"MarkdownDocument > UlvoInput", stack_of({"MarkdownDocument", "UlvoInput", "Other"}), false},
      {"a > b > c", stack_of({"a", "b", "c"}), true},
      {"a > b > c", stack_of({"b", "a", "c"}), false},
      {"a > b || c", stack_of({"a", "c"}), true},  // > binds loosest
      {"a > !b", stack_of({"a", "c"}), true},
      {"Editor", stack_of({"Two Editor"}), true},
      {"x", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.predicate);
    auto predicate = KeyContextPredicate::parse(c.predicate);
    // Stops here on a parse error, since the next line dereferences the predicate.
    ASSERT_TRUE(predicate) << predicate.error().text();
    EXPECT_EQ(predicate->eval(c.stack), c.holds);
  }
}

TEST(KeyContextTest, DepthIsTheNearestContextWhereThePredicateHolds) {
  auto stack = stack_of({"UlvoFocus", "Pane", "UlvoEditor"});
  // Depth counts from 1 at the outermost level, which leaves 0 free to mean that the predicate
  // holds nowhere.
  EXPECT_EQ(KeyContextPredicate::parse("UlvoEditor")->depth(stack), 3u);
  EXPECT_EQ(KeyContextPredicate::parse("UlvoFocus")->depth(stack), 1u);
  EXPECT_EQ(KeyContextPredicate::parse("UlvoInput")->depth(stack), 0u);
  // "!Pane" holds at levels 1 and 3, and the innermost one is returned.
  EXPECT_EQ(KeyContextPredicate::parse("!Pane")->depth(stack), 3u);
}

TEST(KeyContextTest, MalformedPredicatesAreErrors) {
  const char* bad[] = {"", "a &&", "(a", "a b", "a | b", "!", "> a", "1a", "a)"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto parsed = KeyContextPredicate::parse(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind(), ulvo_base::ErrorKind::InvalidInput);
  }
  EXPECT_FALSE(KeyContext::parse("ok not-a-name"));
  // The printed text adds parentheses that show the grouping: "&&" binds tighter than ">", so
  // everything after ">" forms one operand.
  EXPECT_EQ(KeyContextPredicate::parse("a > !(b || c) && d")->text(), "a > (!(b || c) && d)");
}

}  // namespace
}  // namespace ulvo_gui
