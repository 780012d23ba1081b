/*
 * Checks the locale table and the library's own texts through their public functions, with death
 * tests for unknown codes and keys.
 */
#include "components/src/i18n/locale.h"

#include <gtest/gtest.h>

#include "components/src/i18n/builtin.h"

namespace ulvo_components::i18n {
namespace {

TEST(Locale, TheSevenRecords) {
  auto table = locale::locales();
  ASSERT_EQ(table.size(), 7u);
  std::vector<std::string_view> codes;
  for (const auto& l : table) codes.push_back(l.code);
  // Comparing whole vectors fixes the order of the records as well as their codes.
  EXPECT_EQ(codes, (std::vector<std::string_view>{"en-US", "en-GB", "de-DE", "fr-FR", "ja-JP", "zh-CN", "he-IL"}));
  auto fr = locale::locale_by_code("fr-FR");
  EXPECT_EQ(fr.group_separator, U'\u202f');
  EXPECT_EQ(fr.decimal_separator, U',');
  EXPECT_EQ(fr.native_name, "Français");
  auto he = locale::locale_by_code("he-IL");
  EXPECT_TRUE(he.rtl);
  EXPECT_EQ(he.date_format, "%-d.%-m.%Y");
  EXPECT_EQ(locale::locale_by_code("de-DE").group_separator, U'.');
  EXPECT_FALSE(locale::locale_by_code("en-US").rtl);
}

TEST(LocaleDeathTest, UnknownCodesStop) {
  // Matching is exact: neither another letter case nor a bare language finds "en-US".
  EXPECT_DEATH(locale::locale_by_code("en-us"), "no locale en-us");
  EXPECT_DEATH(locale::locale_by_code("en"), "no locale en");
}

TEST(BuiltinTexts, TwoParallelTablesOfOneKeySet) {
  auto en = builtin::english_texts();
  auto zh = builtin::chinese_texts();
  ASSERT_EQ(en.size(), 142u);
  // The sizes are asserted, not just expected, so that the loop below cannot read past the end of
  // `zh`.
  ASSERT_EQ(zh.size(), 142u);
  for (std::size_t i = 0; i < en.size(); ++i) EXPECT_EQ(en[i].first, zh[i].first);
  EXPECT_EQ(builtin::builtin_text("zh-CN", "dialog.close"), "关闭");
  EXPECT_EQ(builtin::builtin_text("ja-JP", "dialog.close"), "Close");
  // The placeholder comes back unfilled; filling is a later step, done by `translate_with`.
  EXPECT_EQ(builtin::builtin_text("zh-CN", "palette.search.empty"), "没有找到“{query}”");
  EXPECT_EQ(builtin::builtin_text("en-US", "find.replace_all"), "Replace all");
}

TEST(BuiltinTextsDeathTest, UnknownKeysStop) {
  EXPECT_DEATH(builtin::builtin_text("en-US", "no.such"), "no builtin message no.such");
}

}  // namespace
}  // namespace ulvo_components::i18n
