// Images by asset path: read through the app's asset source, decoded in the background.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "libs/ulvo-gui/image.h"
#include "libs/ulvo-gui/tests/window_fixture.h"

namespace ulvo_gui {
namespace {

// Encodes a one-colour image to PNG in memory: the buffer writes straight into `bytes`. The string
// carries its length, so zero bytes inside the PNG data survive the conversion.
std::string png_bytes(QColor color, int width = 8, int height = 8) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Adds a bool for each primitive, so shapes other than images count as 0. It reads the scene the
// window holds now, so the wanted frame must be drawn before the call.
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
  // The build function captures this string by reference, so the second half of the test can point
  // the same view at another asset.
  std::string path = "images/red.png";
  auto build = [&](Window&, App&) {
    return AnyElement(div().child(img(ImageSource::from_asset(path)).w(px(8)).h(px(8))
                                      .fallback([] { return AnyElement(div().id("fallback").size_full()); })));
  };
  Entity<testing::FnView> view;
  testing::open_fn(harness, build, {40, 40}, &view);
  // The picture is decoded in the background; running until idle lets that finish and the result
  // be drawn before the scene is counted.
  harness.run_until_idle();
  EXPECT_EQ(images_painted(harness.window()), 1u);
  EXPECT_EQ(harness.render().pixelColor(4, 4), QColor(Qt::red));
  EXPECT_FALSE(harness.bounds("fallback"));

  // Assigning the string draws nothing by itself. The notify below makes the view build again, and
  // that build asks for the new path.
  path = "images/absent.png";
  view.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(images_painted(harness.window()), 0u);
  EXPECT_TRUE(harness.bounds("fallback"));
}

// The bounds of the images the last frame painted.
std::vector<Bounds> image_bounds(Window& window) {
  std::vector<Bounds> out;
  for (const auto& primitive : window.scene().primitives)
    if (const auto* image = std::get_if<ImagePrimitive>(&primitive.shape)) out.push_back(image->bounds);
  return out;
}

TEST(ImageTest, AContainedImageKeepsItsShapeIsCentredAndIsNeverEnlarged) {
  auto assets = std::make_shared<testing::MemoryAssets>();
  assets->add("images/wide.png", png_bytes(Qt::red, 64, 48));
  assets->add("images/big.png", png_bytes(Qt::blue, 128, 96));
  assets->add("images/tall.png", png_bytes(Qt::blue, 32, 200));
  struct Case {
    Size element;
    std::vector<std::string> shared;
    Bounds drawn;
  };
  // The image is 64 × 48 throughout. In 200 × 100 it fits, so its margins are (200 - 64) / 2 = 68
  // and (100 - 48) / 2 = 26. In 32 × 32 the width limits it to half size, 32 × 24, with 4 left
  // above. Sharing with 128 × 96 in 64 × 64 halves both; in 300 × 300 both fit, so the scale stays
  // 1. With the 32 × 200 picture the height limits: 100 / 200 gives half size again.
  for (const Case& c : {Case{{200, 100}, {}, {{68, 26}, {64, 48}}},                 // room: its pixels, centred
                        Case{{32, 32}, {}, {{0, 4}, {32, 24}}},                     // too little room: fitted
                        Case{{64, 64}, {"images/big.png"}, {{16, 20}, {32, 24}}},   // the larger one's scale
                        Case{{300, 300}, {"images/big.png"}, {{118, 126}, {64, 48}}},
                        Case{{100, 100}, {"images/tall.png"}, {{34, 38}, {32, 24}}}}) {  // a frame 64 × 200
    std::vector<ImageSource> shared;
    for (const auto& path : c.shared) shared.push_back(ImageSource::from_asset(path));
    auto build = [&](Window&, App&) {
      return AnyElement(div().child(
          img(ImageSource::from_asset("images/wide.png")).w(px(c.element.width)).h(px(c.element.height)).contain(shared)));
    };
    testing::WindowHarness harness;
    set_asset_source(harness.app(), assets);
    Entity<testing::FnView> view;
    testing::open_fn(harness, build, {320, 320}, &view);
    harness.run_until_idle();
    // The shared pictures decode on their first ask; the frame takes them in on the next.
    view.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
    harness.run_until_idle();
    const auto drawn = image_bounds(harness.window());
    // An assertion and not an expectation, because the next line indexes the first element.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], c.drawn) << c.element.width << "x" << c.element.height;
  }
}

TEST(ImageTest, AContainedImageLeavesTheRestOfItsElementUnpainted) {
  testing::WindowHarness harness;
  auto assets = std::make_shared<testing::MemoryAssets>();
  assets->add("images/wide.png", png_bytes(Qt::red, 64, 48));
  set_asset_source(harness.app(), assets);
  auto build = [](Window&, App&) {
    return AnyElement(div().child(img(ImageSource::from_asset("images/wide.png")).w(px(200)).h(px(100)).contain()));
  };
  testing::open_fn(harness, build, {200, 100});
  harness.run_until_idle();
  const QImage frame = harness.render();
  // The 64 × 48 image is centred in 200 × 100, so it covers x 68 to 132 and y 26 to 74. The first
  // point is inside it, the second lies to its left and the third above it.
  EXPECT_EQ(frame.pixelColor(100, 50), QColor(Qt::red));
  EXPECT_NE(frame.pixelColor(20, 50), QColor(Qt::red));
  EXPECT_NE(frame.pixelColor(100, 10), QColor(Qt::red));
}

}  // namespace
}  // namespace ulvo_gui
