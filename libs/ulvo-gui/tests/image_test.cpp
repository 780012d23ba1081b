// Images by asset path: read through the app's asset source, decoded in the background.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "libs/ulvo-gui/image.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

std::string png_bytes(QColor color) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::size_t images_painted(Window& window) {
  std::size_t count = 0;
  for (const auto& primitive : window.scene().primitives) count += std::holds_alternative<ImagePrimitive>(primitive.shape);
  return count;
}

TEST(ImageTest, AnAssetPathIsReadThroughTheAppsSourceAndAMissingOneFallsBack) {
  testing::WindowHarness harness;
  auto assets = std::make_shared<testing::MemoryAssets>();
  assets->add("images/red.png", png_bytes(Qt::red));
  set_asset_source(harness.app(), assets);
  std::string path = "images/red.png";
  auto build = [&](Window&, App&) {
    return AnyElement(div().child(img(ImageSource::from_asset(path)).w(px(8)).h(px(8))
                                      .fallback([] { return AnyElement(div().id("fallback").size_full()); })));
  };
  Entity<testing::FnView> view;
  testing::open_fn(harness, build, {40, 40}, &view);
  harness.run_until_idle();
  EXPECT_EQ(images_painted(harness.window()), 1u);
  EXPECT_EQ(harness.render().pixelColor(4, 4), QColor(Qt::red));
  EXPECT_FALSE(harness.bounds("fallback"));

  path = "images/absent.png";
  view.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(images_painted(harness.window()), 0u);
  EXPECT_TRUE(harness.bounds("fallback"));
}

}  // namespace
}  // namespace ulvo_gui
