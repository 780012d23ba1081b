/*
 * Checks how message texts are chosen and filled in: placeholder substitution first, then
 * translation with no catalogue, with the app's global and with an I18n passed by pointer, and
 * last the errors that end the process. An I18n is built by wrapping with_catalog around i18n_new,
 * once per catalogue. For a key that the active catalogue does not have, translate_with falls back
 * to the built-in texts, whereas i18n_lookup stops the program.
 */
#include "components/src/i18n.h"

#include <gtest/gtest.h>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_components::i18n {
namespace {

using builtin::Message;

// Both lists hold the same three keys, since with_catalog refuses catalogues of one I18n whose
// keys differ. dialog.close is also a built-in key, so its other wording here, Shut against Close,
// shows which source answered.
const std::vector<Message> kAppEnglish{{"tree.title", "Tree"}, {"dialog.close", "Shut"}, {"tree.n", "{n} items"}};
const std::vector<Message> kAppChinese{{"tree.title", "树"}, {"dialog.close", "合上"}, {"tree.n", "{n} 项"}};

TEST(FillPlaceholders, TheCasesOfTheSyntax) {
  struct Case {
    std::string_view text;
    std::vector<Arg> args;
    std::string expected;
  };
  // An inserted value is not scanned again, so {v} filled with {x} stays {x}. A lone closing brace
  // is plain text, an empty name is a valid placeholder, and of two arguments with one name the
  // first is used.
  Case cases[] = {
      {"Version {version} is available.", {{"version", "2.1"}}, "Version 2.1 is available."},
      {"{a}{a}", {{"a", "x"}}, "xx"},
      {"<{}>", {{"", "empty"}}, "<empty>"},
      {"copied {v}", {{"v", "{x}"}}, "copied {x}"},
      {"a } alone", {}, "a } alone"},
      {"first {n} wins", {{"n", "1"}, {"n", "2"}, {"unused", "3"}}, "first 1 wins"},
      {"", {}, ""},
      // A value's invisible formatting characters never turn the text around it.
      {"Delete {name}?", {{"name", "feature-\u202Etxt.exe"}}, "Delete feature-\\u{202e}txt.exe?"},
      {"Delete {name}?", {{"name", "a\\b"}}, "Delete a\\b?"},
  };
  for (const auto& c : cases) {
    auto filled = fill_placeholders(c.text, c.args);
    ASSERT_TRUE(filled.ok()) << c.text;
    EXPECT_EQ(filled.value(), c.expected);
  }
  EXPECT_EQ(fill_placeholders("open { and none", {}).error().text(), "a { without }");
  std::vector<Arg> other{{"b", "1"}};
  EXPECT_EQ(fill_placeholders("{a}", other).error().text(), "no argument a");
}

TEST(Translate, WithoutAnI18nTheEnglishBuiltinTexts) {
  EXPECT_EQ(translate_with(nullptr, "dialog.close"), "Close");
  std::vector<Arg> args{{"version", "2.1"}};
  EXPECT_EQ(translate_with(nullptr, "update.available", args), "Version 2.1 is available.");
}

TEST(Translate, ReadsTheAppsGlobalWhenThereIsOne) {
  ulvo_gui::testing::TestApp app;
  EXPECT_EQ(translate(app.app(), "dialog.close"), "Close");
  // This catalogue has neither dialog.cancel nor the commit text, so those two answers below come
  // from the built-in Chinese texts.
  app->set_global(with_catalog(i18n_new("zh-CN"), "zh-CN", kAppChinese));
  EXPECT_EQ(translate(app.app(), "dialog.close"), "合上");
  EXPECT_EQ(translate(app.app(), "dialog.cancel"), "取消");
  EXPECT_EQ(translate(app.app(), "git.commit.commit_to", {{"branch", "main"}}), "提交到 main");
}

TEST(Translate, TheActiveCatalogueFirstThenTheBuiltinTexts) {
  I18n ja = with_catalog(with_catalog(i18n_new("ja-JP"), "en-US", kAppEnglish), "zh-CN", kAppChinese);
  // No catalogue was added for ja-JP, so the built-in texts answer, and for this locale they are
  // English.
  EXPECT_EQ(translate_with(&ja, "dialog.cancel"), "Cancel");
  EXPECT_EQ(translate_with(&ja, "dialog.close"), "Close");  // no fall-back to another catalogue

  std::vector<Message> chinese_without_close{{"tree.title", "树"}, {"tree.n", "{n} 项"}};
  I18n zh = with_catalog(i18n_new("zh-CN"), "zh-CN", chinese_without_close);
  EXPECT_EQ(translate_with(&zh, "dialog.close"), "关闭");

  I18n en = with_catalog(i18n_new("en-US"), "en-US", kAppEnglish);
  EXPECT_EQ(translate_with(&en, "dialog.close"), "Shut");  // the app overrides the library
  EXPECT_EQ(i18n_lookup(en, "tree.n", {{"n", "3"}}), "3 items");
}

TEST(Translate, RightToLeftTextsBeginWithTheMark) {
  I18n he = i18n_new("he-IL");
  // The locale decides on the mark, not the text: even the English fallback gets it.
  EXPECT_EQ(translate_with(&he, "dialog.close"), "\u200fClose");
  std::vector<Message> hebrew{{"tree.title", "עץ"}, {"tree.empty", ""}};
  I18n he_app = with_catalog(i18n_new("he-IL"), "he-IL", hebrew);
  EXPECT_EQ(i18n_lookup(he_app, "tree.title"), "\u200fעץ");
  // An empty message counts as found, so the result is the mark alone and not a fatal lookup.
  EXPECT_EQ(i18n_lookup(he_app, "tree.empty"), "\u200f");
  EXPECT_EQ(translate_with(&he_app, "dialog.cancel"), "\u200fCancel");
}

TEST(I18nDeathTest, ProgrammingErrorsStop) {
  I18n ja = with_catalog(with_catalog(i18n_new("ja-JP"), "en-US", kAppEnglish), "zh-CN", kAppChinese);
  // EXPECT_DEATH runs the statement in a child process and matches the pattern against its stderr.
  // The pattern is a regular expression, hence the escaped brackets further down.
  EXPECT_DEATH(i18n_lookup(ja, "tree.title"), "no catalog for ja-JP");
  I18n en = with_catalog(i18n_new("en-US"), "en-US", kAppEnglish);
  EXPECT_DEATH(i18n_lookup(en, "tree.none"), "no message tree.none in en-US");
  EXPECT_DEATH(i18n_lookup(en, "tree.n"), "tree.n in en-US: no argument n");
  EXPECT_DEATH(translate_with(&en, "update.available"), "update.available: no argument version");
  EXPECT_DEATH(i18n_new("xx-XX"), "no locale xx-XX");

  std::vector<Message> extra = kAppEnglish;
  extra.push_back({"x.y", "more"});
  EXPECT_DEATH(with_catalog(en, "zh-CN", extra), "zh-CN has \\[\"x.y\"\\], which en-US lacks");
  std::vector<Message> fewer{{"tree.title", "树"}};
  EXPECT_DEATH(with_catalog(en, "zh-CN", fewer), "zh-CN misses \\[\"dialog.close\", \"tree.n\"\\] from en-US");
  // Tried on an I18n that has no catalogue yet, so a difference in keys cannot be reported in
  // place of the duplicate.
  std::vector<Message> twice{{"a", "1"}, {"a", "2"}};
  EXPECT_DEATH(with_catalog(i18n_new("en-US"), "de-DE", twice), "de-DE repeats a key");
  EXPECT_DEATH(with_catalog(en, "en-US", kAppEnglish), "en-US has a catalog");
}

}  // namespace
}  // namespace ulvo_components::i18n
