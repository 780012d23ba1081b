/*
 * Checks how environment variables become flags, text and a home folder, above all when a value is
 * empty, malformed or unset.
 */
#include "libs/ulvo-platform/env.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace ulvo_platform::env {
namespace {

TEST(EnvFlag, OnlyExactZeroAndOneCountAndEverythingElseIsLoggedAsIgnored) {
  struct Case {
    std::optional<std::string> value;
    Flag answer;
    bool warned;
  };
  const Case cases[] = {
      {"1", Flag::Yes, false},  {"0", Flag::No, false},     {std::nullopt, Flag::Unset, false},
      {"", Flag::Unset, true},  {"true", Flag::Unset, true}, {" 1", Flag::Unset, true},
      {"01", Flag::Unset, true},
  };
  for (const Case& c : cases) {
    ulvo_test::ScopedEnv env("ULVO_STALLS", c.value);
    // Built anew for each row, so the count below holds no warning from an earlier row.
    ulvo_test::LogCapture log;
    EXPECT_EQ(env_flag("ULVO_STALLS"), c.answer) << c.value.value_or("(unset)");
    auto messages = log.messages();
    if (c.warned) {
      ASSERT_EQ(messages.size(), 1u);
      // The value can be dereferenced, since the one unset row expects no warning.
      EXPECT_EQ(messages[0], "env: ULVO_STALLS=" + *c.value + " is not 0 or 1, ignored");
      EXPECT_EQ(log.records()[0].level, ulvo_base::log::Level::Warn);
      EXPECT_EQ(log.records()[0].target, "ulvo_platform::env");
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST(EnvText, EmptyIsTextUnsetIsNothingAndBadBytesAreReplaced) {
  ulvo_test::ScopedEnv env;
  // The literal is split because a hex escape takes in every hex digit after it, and b is one.
  env.set("ULVO_TEST_EMPTY", "").unset("ULVO_TEST_UNSET").set("ULVO_TEST_BAD", std::string("a\xff" "b"));
  EXPECT_EQ(env_text("ULVO_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env_text("ULVO_TEST_UNSET"), std::nullopt);
  // The lone FF byte becomes the three bytes of U+FFFD, and its neighbours stay.
  EXPECT_EQ(env_text("ULVO_TEST_BAD"), std::optional<std::string>("a\xEF\xBF\xBD" "b"));
}

TEST(HomeDir, EmptyHomeFallsBackToThePasswordDatabase) {
  ulvo_test::ScopedEnv env("HOME", "");
  auto home = home_dir();
  ASSERT_TRUE(home.has_value());
  EXPECT_FALSE(home->empty());
}

}  // namespace
}  // namespace ulvo_platform::env
