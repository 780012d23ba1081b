#include "libs/ulvo-gui/layout/style.h"

namespace ulvo_gui::layout {

std::optional<float> resolve(Length length, std::optional<float> reference, float rem_size) {
  switch (length.unit) {
    case Unit::Auto:
      return std::nullopt;
    case Unit::Px:
      return length.value;
    case Unit::Rems:
      return length.value * rem_size;
    case Unit::Percent:
      if (!reference) return std::nullopt;
      return *reference * length.value / 100.0f;
  }
  return std::nullopt;
}

}  // namespace ulvo_gui::layout
