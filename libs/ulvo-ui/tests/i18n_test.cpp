/*
 * Checks how a locale is chosen and what the catalogues say. The locale tests go from environment
 * variables and the language setting to a source locale, then to one of two catalogues, `zh-CN` or
 * `en-US`. The catalogue tests compare the English and Chinese message lists with each other and
 * with a table of expected settings texts. The last tests look texts up through an app, which
 * needs `install_catalogs` first.
 */
#include "libs/ulvo-ui/i18n.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "libs/ulvo-gui/testing/test_app.h"
#include "components/src/i18n/builtin.h"
#include "libs/ulvo-ui/catalog.h"
#include "libs/ulvo-ui/settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace ulvo_ui::i18n {
namespace {

using ::testing::ElementsAre;
using ulvo_platform::settings::Language;

TEST(I18nTest, CatalogLocaleIsChineseOnlyForZh) {
  // What decides is the language part, whatever its case and whether `-` or `_` follows: `zH_hk`
  // gives `zh-CN`. Everything else, an empty string or a lone `z` included, falls back to `en-US`.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"zh-CN", "zh-CN"}, {"zh-TW", "zh-CN"}, {"ZH", "zh-CN"},    {"zH_hk", "zh-CN"}, {"de-DE", "en-US"},
      {"en", "en-US"},    {"", "en-US"},      {"z", "en-US"},     {"c", "en-US"},     {"sr-RS", "en-US"},
  };
  for (auto [source, catalog] : cases) EXPECT_EQ(catalog_locale(source), catalog) << source;
}

// One start-up: the language setting and four environment variables go in, the source locale and
// the installed catalogue come out. For a variable, `nullopt` means unset and an empty string
// means set to nothing; the cases below rely on the difference.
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
  // All four variables are set or cleared in every case, so the locale of the machine running the
  // test cannot decide the outcome.
  env.set("ULVO_LOCALE", c.ulvo_locale).set("LC_ALL", c.lc_all).set("LC_MESSAGES", c.lc_messages).set("LANG", c.lang);
  ulvo_gui::testing::TestApp app;
  settings::Current current;
  current.settings.language = c.language;
  // The settings have to be in the app before `init_locale`, which takes the language from them.
  app->set_global(current);
  ulvo_test::LogCapture log;
  init_locale(app.app());
  // The log names the source as chosen, before it is mapped to a catalogue. `ElementsAre` with one
  // element also demands that nothing else was logged to this target.
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre(fmt::format("i18n: locale {} -> {}", c.source, c.catalog)));
  EXPECT_EQ(app->global<ulvo_components::i18n::I18n>().locale.code, c.catalog);
  // A real lookup shows that the texts were installed along with the locale code.
  EXPECT_EQ(tr(app.app(), "menu.file"), c.catalog == "zh-CN" ? "文件" : "File");
}

// The order of precedence shows in the rows. `ULVO_LOCALE` beats the language setting: `en_US`
// wins over `ZhCn` and is kept as written. A set language beats the system: `EnUs` wins over a
// Chinese `LANG`. System values are tidied, so `zh_TW.UTF-8` becomes `zh-TW`, while `C`, `POSIX`
// and no value at all become `en`. An empty `LC_ALL` is passed over in favour of `LANG`, but an
// empty `ULVO_LOCALE` counts as chosen and gives English even under a Chinese `LANG`.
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
  // Must stop the test on a mismatch: the loop below indexes the Chinese list by the English size.
  ASSERT_EQ(english.size(), chinese.size());
  // The exact count means that adding or removing a key has to change this number too, along with
  // both catalogues.
  EXPECT_EQ(english.size(), 445u);
  for (std::size_t i = 0; i < english.size(); ++i) EXPECT_EQ(english[i].first, chinese[i].first) << i;
  // The two ends are pinned by name, so a key put before the first or after the last fails here.
  EXPECT_EQ(english.front().first, "menu.app.quit");
  EXPECT_EQ(english.back().first, "tree.look.unread");
}

// Amend has one word in Chinese, in the app's texts and the library's alike: every text whose
// English speaks of amending says 修补, never 修改 or 修订.
TEST(I18nTest, AmendIsOneWordInChinese) {
  // Counts the texts that were really checked; without it the test would pass if no English text
  // matched.
  std::size_t seen = 0;
  auto check = [&](std::span<const catalog::Message> english, std::span<const catalog::Message> chinese) {
    // A fatal assertion returns from the lambda only, so the second `check` still runs after the
    // first one stops.
    ASSERT_EQ(english.size(), chinese.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
      const std::string_view text = english[i].second;
      // Leaving off the first letter matches both `Amend` and `amend`. It also matches inside
      // longer words, so a text with "recommend" would be held to the same rule.
      if (text.find("mend") == std::string_view::npos) continue;
      ++seen;
      const std::string_view zh = chinese[i].second;
      // The search is by bytes, which is sound for UTF-8: a whole character's bytes never match
      // from the middle of another.
      EXPECT_NE(zh.find("修补"), std::string_view::npos) << english[i].first << ": " << zh;
      EXPECT_EQ(zh.find("修改"), std::string_view::npos) << english[i].first << ": " << zh;
      EXPECT_EQ(zh.find("修订"), std::string_view::npos) << english[i].first << ": " << zh;
    }
  };
  check(catalog::english_catalog(), catalog::chinese_catalog());
  // The library keeps its texts in lists of its own, so they are checked apart from the app's.
  check(ulvo_components::i18n::builtin::english_texts(), ulvo_components::i18n::builtin::chinese_texts());
  EXPECT_GE(seen, 4u);
}

// Every text of the settings window as written down for it, in both languages; a Chinese text
// left open (nullopt) is one that was given in English only.
struct SettingsText {
  // Views are enough here, as the table is filled from string literals, which live as long as the
  // program.
  std::string_view key, english;
  std::optional<std::string_view> chinese;
};
// Placeholders such as `{error}` stand as they do in the catalogue, because the raw texts are
// compared before anything is filled in. A new settings key needs a row here, or the test below
// fails.
constexpr SettingsText kSettingsTexts[] = {
    {"menu.app.settings", "Settings…", "设置…"},
    {"settings.title", "Settings", "设置"},
    {"settings.general", "General", "通用"},
    {"settings.documents", "Documents", "文档"},
    {"settings.git", "Git", "Git"},
    {"settings.storage", "Storage", "存储"},
    {"settings.diagnostics", "Diagnostics", "诊断"},
    {"settings.unreadable", "The settings file cannot be read, so changes are not saved: {error}",
     "设置文件读不出，改动不会保存：{error}"},
    {"settings.app_unreadable", "This app's settings cannot be read, so defaults are in use: {error}",
     "本应用的设置读不出，正用默认值：{error}"},
    {"settings.unsaved", "The last change was not saved: {error}", "上一项改动没有保存：{error}"},
    {"settings.appearance", "Appearance", "外观"},
    {"settings.appearance.system", "System", std::nullopt},
    {"settings.appearance.light", "Light", std::nullopt},
    {"settings.appearance.dark", "Dark", std::nullopt},
    {"settings.language", "Language", "语言"},
    {"settings.language.system", "System", "跟随系统"},
    {"settings.language.next", "Applies the next time each app starts", "各应用下次启动时生效"},
    {"settings.motion", "Motion", "动效"},
    {"settings.motion.system", "System", "跟随系统"},
    {"settings.motion.reduce", "Reduced", "减少"},
    {"settings.motion.full", "Full", "完整"},
    {"settings.updates", "Check for updates at launch", "启动时检查更新"},
    {"settings.updates.hint",
     "Off, Ulvo asks its release server for a newer version only when you choose Check for Updates.",
     "关闭时，只在你选择“检查更新”时才向发布服务器询问新版本。"},
    {"settings.omarchy", "Follow Omarchy", "跟随 Omarchy"},
    {"settings.author", "Author name", "作者姓名"},
    {"settings.author.hint", "Signs new comments and tracked changes", "新批注与修订以此署名"},
    {"settings.autosave", "Save automatically", "自动保存"},
    {"settings.autosave.hint",
     "Files in this app's own formats save a few seconds after you stop typing. Signed files, files with macros, "
     "older formats, and files changed elsewhere still wait for you.",
     "本应用自有格式的文件在停止输入几秒后自动保存。已签名、含宏、旧格式以及在别处被改动的文件仍等你决定。"},
    {"settings.git.path", "Git program", "Git 程序"},
    {"settings.git.hint", "Empty uses the Git that comes with UlvoTree", "留空即用 UlvoTree 随带的 Git"},
    {"settings.git.bad", "{path} is not Git 2.40 or later: {error}", "{path} 不是 2.40 或更新的 Git：{error}"},
    {"settings.storage.recovery", "Recovery copies", "恢复副本"},
    {"settings.storage.log", "This app's log", "本应用的日志"},
    {"settings.storage.size", "{size} KB", "{size} KB"},
    {"settings.storage.clear", "Clear", "清除"},
    {"settings.storage.clear_later", "Clear at next start", "下次启动时清除"},
    {"settings.storage.next_start", "Clears at next start", "将在下次启动时清除"},
    {"settings.storage.keep", "Recovery points per document", "每个文档保留的恢复点"},
    {"settings.storage.space", "Recovery space per document (MB)", "每个文档的恢复空间（MB）"},
    {"settings.storage.failed", "Not done: {error}", "未完成：{error}"},
    {"settings.storage.ask_title", "Clear {what}?", "清除{what}？"},
    {"settings.storage.ask_now", "{what} is deleted now. This cannot be undone.", "{what}将立即删除，无法撤销。"},
    {"settings.storage.ask_later",
     "{what} is deleted the next time this app starts, before anything opens. This cannot be undone.",
     "{what}将在本应用下次启动、打开任何内容之前删除，无法撤销。"},
    {"settings.storage.delete", "Delete", "删除"},
    {"settings.diagnostics.included", "Included", "包含"},
    {"settings.diagnostics.none", "Nothing to export yet", "暂无可导出的内容"},
    {"settings.diagnostics.failed", "Not exported: {error}", "未导出：{error}"},
    {"settings.diagnostics.redact", "Remove paths and personal names", "去掉路径与个人姓名"},
    {"settings.diagnostics.export", "Export…", "导出…"},
    {"settings.diagnostics.saved", "Saved to {path}", "已存到 {path}"},
    {"settings.diagnostics.log", "This app's log", std::nullopt},
    {"settings.diagnostics.crash", "Crash report {name}", std::nullopt},
    {"settings.diagnostics.size", "{name} · {size}", std::nullopt},
};

// Scans from the front and returns the first match. A missing key gives `nullopt`, which equals no
// text, so the caller's comparison fails instead of passing on an empty string.
std::optional<std::string_view> catalog_text(std::span<const catalog::Message> messages, std::string_view key) {
  for (const auto& [k, text] : messages)
    if (k == key) return text;
  return std::nullopt;
}

TEST(I18nTest, EverySettingsTextIsTheWrittenOneInBothLanguages) {
  for (const SettingsText& text : kSettingsTexts) {
    EXPECT_EQ(catalog_text(catalog::english_catalog(), text.key), text.english) << text.key;
    // Rows left open skip only the Chinese comparison; that the key exists in Chinese as well
    // follows from the test that both catalogues hold the same keys.
    if (text.chinese) {
      EXPECT_EQ(catalog_text(catalog::chinese_catalog(), text.key), *text.chinese) << text.key;
    }
  }
  // No settings key of the catalogue escapes the table.
  for (const auto& [key, english] : catalog::english_catalog()) {
    // The menu item opens the settings but its key lacks the `settings.` prefix, so it is named
    // separately.
    if (!key.starts_with("settings.") && key != "menu.app.settings") continue;
    // The reverse direction: the loop above finds table rows the catalogue lacks or words
    // differently, this one finds catalogue keys the table lacks.
    EXPECT_TRUE(std::ranges::any_of(kSettingsTexts, [&](const SettingsText& t) { return t.key == key; })) << key;
  }
}

TEST(I18nTest, LooksUpWithPlaceholdersAndCountForms) {
  ulvo_gui::testing::TestApp app;
  install_catalogs("zh-CN", app.app());
  EXPECT_EQ(tr(app.app(), "menu.app.quit", {{"app", "UlvoTree"}}), "退出 UlvoTree");
  EXPECT_EQ(tr(app.app(), "settings.unsaved", {{"error", "磁盘已满"}}), "上一项改动没有保存：磁盘已满");
  // A second install on the same app replaces the first, so the lookups from here on are in
  // English.
  install_catalogs("en-US", app.app());
  EXPECT_EQ(tr(app.app(), "updates.latest", {{"app", "UlvoTree"}, {"version", "0.1.8"}}),
            "UlvoTree 0.1.8 is the latest version.");
  // No count form is in these catalogues yet: a count other than one keeps the key itself.
  EXPECT_EQ(tr_count(app.app(), "settings.storage.size", 0, {{"size", "0"}}), "0 KB");
  // The count only selects a form; the digits shown come from the `size` argument, which is why
  // both are passed.
  EXPECT_EQ(tr_count(app.app(), "settings.storage.size", 2, {{"size", "2"}}), "2 KB");
}

TEST(I18nTest, PaletteEntriesFollowTheRowsWithTheirTitlesAndKeys) {
  ulvo_gui::testing::TestApp app;
  install_catalogs("en-US", app.app());
  // The entries depend on the rows passed in, not on the whole command table: two rows give two
  // entries, in the order given.
  const commands::FileCommand* rows[] = {commands::find_file_command("file.new"),
                                         commands::find_file_command("file.open")};
  // Titles come translated from the catalogue, while keys keep the form in which they are bound,
  // such as `secondary-n`.
  EXPECT_THAT(command_palette_entries(app.app(), rows),
              ElementsAre(PaletteEntry{"file.new", "New", "secondary-n"}, PaletteEntry{"file.open", "Open…", "secondary-o"}));
}

}  // namespace
}  // namespace ulvo_ui::i18n
