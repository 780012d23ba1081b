#pragma once
// A busy indicator drawn straight into a canvas in one of six styles, looping on the
// framework's frames; under reduced motion it stands still.
//
//   Spinner("saving").style(SpinnerStyle::Dots).size(2).color(palette.accent)

#include <chrono>
#include <cstdint>
#include <optional>

#include "components/src/component.h"
#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/geometry.h"

namespace ulvo_gui {
class Window;
}

namespace ulvo_components::motion::spinner {

enum class SpinnerStyle : std::uint8_t { Ring = 0, Dots = 1, Bars = 2, Pulse = 3, Orbit = 4, Bounce = 5 };

// The length of one cycle of a style.
std::chrono::milliseconds spinner_cycle(SpinnerStyle style);

// The side of a spinner or icon of size index 0 to 5 (12, 14, 16, 20, 24, 32 px; larger indexes
// take the last), in rems at the Theme's text scale.
float glyph_side_rems(std::uint8_t size, float text_scale);

class Spinner : public component::Component<Spinner> {
 public:
  explicit Spinner(ulvo_gui::ElementId id) : id_(id) {}

  // Default: the palette's `fg_muted`.
  Spinner color(ulvo_gui::Hsla color) && {
    color_ = color;
    return std::move(*this);
  }
  Spinner style(SpinnerStyle style) && {
    style_ = style;
    return std::move(*this);
  }
  Spinner size(std::uint8_t size) && {
    size_ = size;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::optional<ulvo_gui::Hsla> color_;
  SpinnerStyle style_ = SpinnerStyle::Ring;
  std::uint8_t size_ = 0;
};

// Paints one frame of `style` at phase `t` (0..1) into `bounds`.
void paint_spinner(SpinnerStyle style, float t, ulvo_gui::Bounds bounds, ulvo_gui::Hsla color, ulvo_gui::Window& window);

// An arc as a stroked polyline of at most 32 segments per full turn; angles in radians, 0
// pointing right, growing clockwise. An arc the path builder refuses is logged and skipped.
void stroke_arc(ulvo_gui::Window& window, ulvo_gui::Hsla color, ulvo_gui::Point center, float radius, float start,
                float sweep, float width);

}  // namespace ulvo_components::motion::spinner
