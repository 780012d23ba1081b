/*
 * Runs the library's start-up on a test window's app and checks what it leaves behind: registered
 * fonts, the theme global, the key bindings and its first log records. The asset source has to be
 * set on the app beforehand. An optional callback receives the font bytes, and the tests use it to
 * watch or refuse the registration. When files are absent or a font is refused, start-up returns
 * an error and neither theme nor bindings are in place.
 */
#include "components/src/init.h"

#include <QByteArray>
#include <QRawFont>

#include <gtest/gtest.h>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/svg.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/window.h"
#include "tests/support/log_capture.h"

namespace ulvo_components {
namespace {

using ulvo_gui::Font;

// Answers every request without an error yet has nothing to give: load returns an empty optional
// and list an empty vector. This exercises absent files, not failed reads.
class NoFiles : public ulvo_gui::AssetSource {
 public:
  ulvo_base::Result<std::optional<ulvo_gui::AssetBytes>> load(std::string_view) const override {
    return std::optional<ulvo_gui::AssetBytes>();
  }
  ulvo_base::Result<std::vector<std::string>> list(std::string_view) const override {
    return std::vector<std::string>();
  }
};

float line_width(ulvo_gui::App& app, std::string_view text, std::string family) {
  ulvo_gui::TextStyle style;
  style.font.family = std::move(family);
  style.font_size = ulvo_gui::px(16);
  // One run covers the whole text, and its length is text.size(), which counts bytes and not
  // characters.
  std::vector<ulvo_gui::TextRun> runs{{static_cast<std::uint32_t>(text.size()), style}};
  return ulvo_gui::text_system(app).shape_line(text, runs, 16)->width;
}

// The advance of `c` at 16 px in the font file itself, read without any family lookup.
float file_advance(std::string_view path, char16_t c) {
  auto contents = assets::asset_get(path)->contents;
  QRawFont raw(QByteArray(reinterpret_cast<const char*>(contents.data()), static_cast<qsizetype>(contents.size())), 16);
  auto glyphs = raw.glyphIndexesForString(QString(QChar(c)));
  return static_cast<float>(raw.advancesForGlyphIndexes(glyphs).front().x());
}

TEST(ComponentsInit, TheFontsRegisterAndInterTextMeasuresWithTheEmbeddedFont) {
  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::App& app = harness.app();
  ulvo_gui::set_asset_source(app, std::make_shared<Assets>());
  auto& system = ulvo_gui::text_system(app);
  // An installed copy would satisfy the resolve checks below even if start-up registered nothing,
  // so the test stops here in that case.
  ASSERT_FALSE(system.resolve(Font{"Inter"})) << "Inter is installed on this machine; the test cannot tell";

  ulvo_test::LogCapture log;
  std::vector<ulvo_gui::AssetBytes> given;
  AddFonts into_text_system = text_system_fonts(app);
  AddFonts watching = [&](std::vector<ulvo_gui::AssetBytes> fonts) {
    // The copy for the checks has to be taken before the list is moved on to the real
    // registration.
    given = fonts;
    return into_text_system(std::move(fonts));
  };
  auto status = components_init(app, watching);
  ASSERT_TRUE(status.ok()) << status.error().chain();

  ASSERT_EQ(given.size(), 7u);  // licence texts and the map are never fonts
  // Equal pointers, not just equal contents: the callback receives a view of the embedded table's
  // own memory.
  EXPECT_EQ(given[0].data(), assets::asset_get("fonts/Inter-Italic.ttf")->contents.data());
  for (const char* family : {"Inter", "JetBrains Mono", "IBM Plex Sans"})
    EXPECT_TRUE(system.resolve(Font{family})) << family;

  // Ten "m" in Inter are ten of the embedded file's advances, and neither what an unknown family
  // falls back to nor DejaVu Sans.
  std::string text(10, 'm');
  float inter = line_width(app, text, "Inter");
  EXPECT_NEAR(inter, 10 * file_advance("fonts/Inter-Regular.ttf", u'm'), 1.0f);
  // Had Inter not been found, its width would be that of the fallback and this difference close to
  // 0, so a gap of more than 5 px rules that out.
  EXPECT_GT(std::abs(inter - line_width(app, text, "No Such Family 42")), 5.0f);
  EXPECT_GT(std::abs(inter - line_width(app, text, "DejaVu Sans")), 5.0f);
  EXPECT_NEAR(line_width(app, text, "JetBrains Mono"), 10 * file_advance("fonts/JetBrainsMono-Regular.ttf", u'm'),
              1.0f);

  EXPECT_TRUE(app.has_global<theme::Theme>());
  EXPECT_EQ(app.keymap().bindings().size(), 94u);
  auto records = log.records();
  // Further records may follow; the size is asserted so that the two indexed reads below stay in
  // range.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].message, "assets: the app's source loads all of Ulvo's files");
  EXPECT_EQ(records[0].target, "ulvo_components");
  EXPECT_EQ(records[1].message, "assets: registering 7 fonts");
  EXPECT_EQ(records[1].target, "ulvo_components::assets");
}

TEST(ComponentsInit, ASourceWithoutTheFilesFailsBeforeAnythingElse) {
  // An empty source and no source at all must give the same message. Each pass makes its own
  // harness, so nothing carries over between them.
  for (bool set_one : {true, false}) {
    ulvo_gui::testing::WindowHarness harness;
    ulvo_gui::App& app = harness.app();
    if (set_one) ulvo_gui::set_asset_source(app, std::make_shared<NoFiles>());
    int font_calls = 0;
    auto status = components_init(app, [&](std::vector<ulvo_gui::AssetBytes>) {
      ++font_calls;
      return ulvo_base::Status();
    });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text(),
              "ulvo: the asset source lacks 319 of Ulvo's files, first fonts/Inter-Italic.ttf: not found; "
              "pass `ulvo_components::Assets`, or `Assets::before` your own, to `ulvo_gui::set_asset_source`")
        << (set_one ? "an empty source" : "no source");
    // The files are checked before the fonts are handed over, so the callback must not have run at
    // all.
    EXPECT_EQ(font_calls, 0);
    EXPECT_FALSE(app.has_global<theme::Theme>());
    EXPECT_TRUE(app.keymap().bindings().empty());
  }
}

TEST(ComponentsInit, AFontFailureKeepsItsCause) {
  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::App& app = harness.app();
  ulvo_gui::set_asset_source(app, std::make_shared<Assets>());
  auto status = components_init(app, [](std::vector<ulvo_gui::AssetBytes>) {
    return ulvo_base::Status(ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, "not a font"));
  });
  ASSERT_FALSE(status.ok());
  // chain() prints the outer message and then the callback's own error after a colon, so the cause
  // is not lost in the wrapping.
  EXPECT_EQ(status.error().chain(), "ulvo: embedded fonts failed to register: not a font");
  EXPECT_FALSE(app.has_global<theme::Theme>());
  EXPECT_TRUE(app.keymap().bindings().empty());

  // The text system's own refusal names which of the fonts it was.
  std::vector<std::uint8_t> junk{1, 2, 3};
  // Calls the text system's registration directly, without start-up. The position counts from one,
  // so the single entry is font 1 of 1, and the 3 bytes are the size of junk.
  auto refused = text_system_fonts(app)({ulvo_gui::AssetBytes(junk)});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().chain(), "font 1 of 1 was refused: cannot register a font from 3 bytes");
}

// With the library's table as the app's asset source, elements draw its icons by path.
TEST(ComponentsInit, TheAppsSourceServesTheIconsToElements) {
  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::set_asset_source(harness.app(), std::make_shared<Assets>());
  ASSERT_TRUE(components_init(harness.app()).ok());
  ulvo_gui::testing::open_fn(harness, [](ulvo_gui::Window&, ulvo_gui::App&) {
    ulvo_gui::Hsla white{0, 0, 1, 1}, ink{0, 0, 0, 1};
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().bg(white).child(
        ulvo_gui::svg().path("icons/check.svg").size(ulvo_gui::px(24)).color(ink)));
  }, {24, 24});
  QImage image = harness.render();
  // The icon is black on a white page, so pixels with a lightness under 128 belong to it. More
  // than 10 of the 576 pixels must be dark, which leaves the exact antialiasing open.
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y).lightness() < 128;
  EXPECT_GT(inked, 10);
}

}  // namespace
}  // namespace ulvo_components
