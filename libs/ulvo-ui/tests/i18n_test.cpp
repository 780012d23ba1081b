#include "libs/ulvo-ui/i18n.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-ui/catalog.h"
#include "libs/ulvo-ui/settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace ulvo_ui::i18n {
namespace {

using ::testing::ElementsAre;
using ulvo_platform::settings::Language;

TEST(I18nTest, CatalogLocaleIsChineseOnlyForZh) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"zh-CN", "zh-CN"}, {"zh-TW", "zh-CN"}, {"ZH", "zh-CN"},    {"zH_hk", "zh-CN"}, {"de-DE", "en-US"},
      {"en", "en-US"},    {"", "en-US"},      {"z", "en-US"},     {"c", "en-US"},     {"sr-RS", "en-US"},
  };
  for (auto [source, catalog] : cases) EXPECT_EQ(catalog_locale(source), catalog) << source;
}

struct LocaleCase {
  Language language;
  std::optional<std::string> ulvo_locale, lc_all, lc_messages, lang;
  std::string source;
  std::string catalog;
};

class InitLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(InitLocaleTest, ChoosesTheSourceAndInstallsABuiltInCatalogue) {
  const auto& c = GetParam();
  ulvo_test::ScopedEnv env;
  env.set("ULVO_LOCALE", c.ulvo_locale).set("LC_ALL", c.lc_all).set("LC_MESSAGES", c.lc_messages).set("LANG", c.lang);
  ulvo_gui::testing::TestApp app;
  settings::Current current;
  current.settings.language = c.language;
  app->set_global(current);
  ulvo_test::LogCapture log;
  init_locale(app.app());
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre(fmt::format("i18n: locale {} -> {}", c.source, c.catalog)));
  EXPECT_EQ(app->global<ulvo_components::i18n::I18n>().locale.code, c.catalog);
  EXPECT_EQ(tr(app.app(), "menu.file"), c.catalog == "zh-CN" ? "文件" : "File");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InitLocaleTest,
    ::testing::Values(LocaleCase{Language::System, std::nullopt, std::nullopt, std::nullopt, "zh_TW.UTF-8", "zh-TW", "zh-CN"},
                      LocaleCase{Language::System, std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", "de-DE", "en-US"},
                      LocaleCase{Language::System, std::nullopt, "", std::nullopt, "zh_CN.UTF-8", "zh-CN", "zh-CN"},
                      LocaleCase{Language::System, std::nullopt, std::nullopt, std::nullopt, "C", "en", "en-US"},
                      LocaleCase{Language::System, std::nullopt, std::nullopt, std::nullopt, "POSIX", "en", "en-US"},
                      LocaleCase{Language::System, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en", "en-US"},
                      LocaleCase{Language::ZhCn, "en_US", std::nullopt, std::nullopt, std::nullopt, "en_US", "en-US"},
                      LocaleCase{Language::System, "ZH", std::nullopt, std::nullopt, std::nullopt, "ZH", "zh-CN"},
                      LocaleCase{Language::EnUs, std::nullopt, std::nullopt, std::nullopt, "zh_CN.UTF-8", "en-US", "en-US"},
                      LocaleCase{Language::ZhCn, std::nullopt, std::nullopt, std::nullopt, "en_US.UTF-8", "zh-CN", "zh-CN"},
                      // System locales that no catalogue names never stop the start-up.
                      LocaleCase{Language::System, "", std::nullopt, std::nullopt, "zh_CN.UTF-8", "", "en-US"},
                      LocaleCase{Language::System, "c", std::nullopt, std::nullopt, std::nullopt, "c", "en-US"},
                      LocaleCase{Language::System, "sr-RS", std::nullopt, std::nullopt, std::nullopt, "sr-RS", "en-US"}));

TEST(I18nTest, BothCataloguesHoldTheSameKeysInTheSameOrder) {
  auto english = catalog::english_catalog();
  auto chinese = catalog::chinese_catalog();
  ASSERT_EQ(english.size(), chinese.size());
  EXPECT_EQ(english.size(), 106u);
  for (std::size_t i = 0; i < english.size(); ++i) EXPECT_EQ(english[i].first, chinese[i].first) << i;
  EXPECT_EQ(english.front().first, "menu.app.quit");
  EXPECT_EQ(english.back().first, "tree.changed.one");
}

TEST(I18nTest, LooksUpWithPlaceholdersAndCountForms) {
  ulvo_gui::testing::TestApp app;
  install_catalogs("zh-CN", app.app());
  EXPECT_EQ(tr(app.app(), "menu.app.quit", {{"app", "UlvoTree"}}), "退出 UlvoTree");
  EXPECT_EQ(tr(app.app(), "settings.unsaved", {{"error", "磁盘已满"}}), "上一项改动没有保存：磁盘已满");
  install_catalogs("en-US", app.app());
  EXPECT_EQ(tr(app.app(), "updates.latest", {{"app", "UlvoTree"}, {"version", "0.1.8"}}),
            "UlvoTree 0.1.8 is the latest version.");
  // No count form is in these catalogues yet: a count other than one keeps the key itself.
  EXPECT_EQ(tr_count(app.app(), "settings.storage.size", 0, {{"size", "0"}}), "0 KB");
  EXPECT_EQ(tr_count(app.app(), "settings.storage.size", 2, {{"size", "2"}}), "2 KB");
}

TEST(I18nTest, PaletteEntriesFollowTheRowsWithTheirTitlesAndKeys) {
  ulvo_gui::testing::TestApp app;
  install_catalogs("en-US", app.app());
  const commands::FileCommand* rows[] = {commands::find_file_command("file.new"),
                                         commands::find_file_command("file.open")};
  EXPECT_THAT(command_palette_entries(app.app(), rows),
              ElementsAre(PaletteEntry{"file.new", "New", "secondary-n"}, PaletteEntry{"file.open", "Open…", "secondary-o"}));
}

}  // namespace
}  // namespace ulvo_ui::i18n
