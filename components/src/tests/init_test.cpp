#include "components/src/init.h"

#include <gtest/gtest.h>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "tests/support/log_capture.h"

namespace ulvo_components {
namespace {

class NoFiles : public ulvo_gui::AssetSource {
 public:
  ulvo_base::Result<std::optional<ulvo_gui::AssetBytes>> load(std::string_view) const override {
    return std::optional<ulvo_gui::AssetBytes>();
  }
  ulvo_base::Result<std::vector<std::string>> list(std::string_view) const override {
    return std::vector<std::string>();
  }
};

// Stands in for the text system: keeps what it is given.
struct FontSink {
  std::vector<ulvo_gui::AssetBytes> fonts;
  int calls = 0;
  AddFonts add() {
    return [this](std::vector<ulvo_gui::AssetBytes> given) {
      ++calls;
      fonts = std::move(given);
      return ulvo_base::Status();
    };
  }
};

TEST(ComponentsInit, WithTheLibrarysAssetsEverythingStandsReady) {
  ulvo_gui::testing::TestApp app;
  ulvo_test::LogCapture log;
  Assets assets;
  FontSink sink;
  auto status = components_init(app.app(), InitServices{assets, sink.add()});
  ASSERT_TRUE(status.ok()) << status.error().chain();

  ASSERT_EQ(sink.calls, 1);
  ASSERT_EQ(sink.fonts.size(), 7u);  // licence texts and the map are never fonts
  for (auto font : sink.fonts) {
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(font[0], 0x00);  // the TrueType version 1.0 tag
    EXPECT_EQ(font[1], 0x01);
  }
  EXPECT_EQ(sink.fonts[0].data(), assets::asset_get("fonts/Inter-Italic.ttf")->contents.data());

  EXPECT_TRUE(app->has_global<theme::Theme>());
  EXPECT_EQ(app->keymap().bindings().size(), 94u);
  auto records = log.records();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].message, "assets: the app's source loads all of Ulvo's files");
  EXPECT_EQ(records[0].target, "ulvo_components");
  EXPECT_EQ(records[1].message, "assets: registering 7 fonts");
  EXPECT_EQ(records[1].target, "ulvo_components::assets");
}

TEST(ComponentsInit, ASourceWithoutTheFilesFailsBeforeAnythingElse) {
  ulvo_gui::testing::TestApp app;
  NoFiles none;
  FontSink sink;
  auto status = components_init(app.app(), InitServices{none, sink.add()});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(),
            "ulvo: the asset source lacks 319 of Ulvo's files, first fonts/Inter-Italic.ttf: not found; "
            "pass `ulvo_components::Assets`, or `Assets::before` your own, to "
            "`ulvo_gui::App::set_asset_source`");
  EXPECT_EQ(sink.calls, 0);
  EXPECT_FALSE(app->has_global<theme::Theme>());
  EXPECT_TRUE(app->keymap().bindings().empty());
}

TEST(ComponentsInit, AFontFailureKeepsItsCause) {
  ulvo_gui::testing::TestApp app;
  Assets assets;
  AddFonts refuse = [](std::vector<ulvo_gui::AssetBytes>) {
    return ulvo_base::Status(ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, "not a font"));
  };
  auto status = components_init(app.app(), InitServices{assets, refuse});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().chain(), "ulvo: embedded fonts failed to register: not a font");
  EXPECT_FALSE(app->has_global<theme::Theme>());
  EXPECT_TRUE(app->keymap().bindings().empty());
}

}  // namespace
}  // namespace ulvo_components
