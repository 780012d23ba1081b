/*
 * Checks how the user's names and locale are derived from an account comment, environment
 * variables and the settings file. Every test sets or unsets the variables that decide its result
 * through ScopedEnv, so the values of the machine don't leak in. The account's own full name can't
 * be controlled that way, so the last test reads it first and compares against it.
 */
#include "libs/ulvo-platform/user.h"

#include <gtest/gtest.h>

#include "libs/ulvo-platform/settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::user {
namespace {

TEST(FullName, CommentUpToItsFirstCommaTrimmedElseTheLoginName) {
  ulvo_test::ScopedEnv env("USER", "ada");
  {
    ulvo_test::LogCapture log;
    EXPECT_EQ(*full_name_from_comment("Ada Lovelace,Room 1,,"), "Ada Lovelace");
    // The bytes are a UTF-8 em space, so trimming covers more than ASCII blanks. The literal is
    // split because "A" is a hex digit and would otherwise join the escape before it.
    EXPECT_EQ(*full_name_from_comment("\xE2\x80\x83" "Ada\t"), "Ada");
    EXPECT_TRUE(log.messages().empty());
  }
  ulvo_test::LogCapture log;
  EXPECT_EQ(*full_name_from_comment("  ,Room 1"), "ada");
  EXPECT_EQ(log.messages(), std::vector<std::string>{"user: no full name; the login name signs"});

  env.set("USER", "  ada ");
  // Unlike the comment, the login name is returned with its blanks.
  EXPECT_EQ(*full_name_from_comment(""), "  ada ");
  env.unset("USER");
  auto missing = full_name_from_comment("");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "no USER: environment variable not found");
}

TEST(SystemLocale, FollowsTheVariablesInOrderAndCutsTheCharset) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    std::string answer;
  };
  // An empty variable is passed over like an unset one, so the second row takes LC_MESSAGES. C and
  // POSIX mean "en", but a lower-case "c" is an ordinary name. ".UTF-8" has nothing before the dot
  // and stays empty.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "en_US.UTF-8", "en-US"},
      {"", "de_DE.ISO-8859-1", "fr_FR", "de-DE"},
      {std::nullopt, std::nullopt, "sr_RS@latin", "sr-RS"},
      {"C.UTF-8", std::nullopt, std::nullopt, "en"},
      {std::nullopt, std::nullopt, "POSIX", "en"},
      {std::nullopt, std::nullopt, "c", "c"},
      {std::nullopt, std::nullopt, ".UTF-8", ""},
      {std::nullopt, std::nullopt, std::nullopt, "en"},
      {"", "", "", "en"},
  };
  // Unset for the whole table, since ULVO_LOCALE outranks the other variables, even when it is
  // empty, as the last check shows.
  ulvo_test::ScopedEnv env("ULVO_LOCALE", std::nullopt);
  for (const Case& c : cases) {
    ulvo_test::ScopedEnv vars;
    vars.set("LC_ALL", c.lc_all).set("LC_MESSAGES", c.lc_messages).set("LANG", c.lang);
    EXPECT_EQ(system_locale(), c.answer) << c.lang.value_or("-");
  }
  ulvo_test::ScopedEnv chosen("ULVO_LOCALE", "");
  EXPECT_EQ(system_locale(), "");
}

TEST(UserNames, FullNameAuthorAndLoginNamesInOrderEmptyOnesKept) {
  ulvo_test::TempDir home;
  ulvo_test::ScopedEnv env;
  // Without XDG_DATA_HOME the settings are looked for in .local/share below HOME, where this test
  // writes them.
  env.set("HOME", home.path().string()).unset("XDG_DATA_HOME").set("USER", "ada").unset("USERNAME");
  auto full = user_full_name();
  ASSERT_TRUE(full.ok()) << full.error().chain();

  auto names = user_names();
  ASSERT_TRUE(names.ok()) << names.error().chain();
  EXPECT_EQ(*names, (std::vector<std::string>{*full, "", "ada"}));

  ulvo_test::write_file(home / ".local/share/UlvoOffice/settings.json", R"({"author": "  Ada L. "})");
  env.set("USERNAME", "lovelace");
  EXPECT_EQ(*user_names(), (std::vector<std::string>{*full, "Ada L.", "ada", "lovelace"}));

  // A value of the wrong type fails the whole call instead of counting as no author.
  ulvo_test::write_file(home / ".local/share/UlvoOffice/settings.json", R"({"author": 7})");
  auto refused = user_names();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "settings: author cannot be 7");
}

}  // namespace
}  // namespace ulvo_platform::user
