#pragma once
// Internal to the framework's .cpp files: the Qt image behind `ImageData`.

#include <QImage>

#include "libs/ulvo-gui/image.h"

namespace ulvo_gui {

class QtImageData final : public ImageData {
 public:
  explicit QtImageData(QImage decoded) : image(std::move(decoded)) {}
  Size size() const override { return {static_cast<float>(image.width()), static_cast<float>(image.height())}; }
  QImage image;
};

}  // namespace ulvo_gui
