/*
 * Renders a picture inside the caller's styled container and chooses what stands in for it. With
 * no source, the image icon is drawn at once; otherwise the img element gets two callbacks, one
 * for the loading box and one for the failure icon.
 */
#include "components/src/primitives/image.h"

#include <cmath>
#include <numbers>

#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::primitives::image {

using icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::Window;

// The sine s swings between -1 and 1, and (s + s³) / 4 between -0.5 and 0.5. At t = 0 the result
// is 0.775, at t = 0.25 it peaks at 1, and at t = 0.75 it bottoms out at 0.55.
float loading_pulse(float t) {
  float s = std::sin(2 * std::numbers::pi_v<float> * t);
  return 0.55f + 0.45f * (0.5f + (s + s * s * s) / 4);
}

AnyElement Image::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ulvo_gui::Hsla fill = theme.palette.sunken, glyph = theme.palette.fg_subtle;
  // Read before `container_` is moved from below. The closures copy the values they need, since
  // they may run after this call.
  ulvo_gui::Corners<ulvo_gui::Length> radii = container_.style().corner_radii;
  auto same_corners = [radii](ulvo_gui::Style& s) { s.corner_radii = radii; };
  auto placeholder = [=](IconName name) {
    return AnyElement(div().size_full().bg(fill).style_with(same_corners).flex().items_center().justify_center()
                          .child(icon::Icon(name).size(3).color(glyph)));
  };
  auto box = std::move(container_).id(id_);
  if (!source_) return AnyElement(std::move(box).overflow_hidden().child(placeholder(IconName::Image)));

  bool still = theme.reduced_motion;
  auto loading = [=]() -> AnyElement {
    auto pulse = [=](float opacity) { return div().size_full().bg(fill).style_with(same_corners).opacity(opacity); };
    if (still) return AnyElement(pulse(1));
    return AnyElement(ulvo_gui::with_animation("image-loading", ulvo_gui::Animation{std::chrono::milliseconds(1600), true, {}},
                                               [pulse](float t) { return pulse(loading_pulse(t)); }));
  };
  auto picture = ulvo_gui::img(std::move(*source_)).absolute().inset(ulvo_gui::px(0)).size_full()
                     .style_with(same_corners).loading(loading).fallback([=] { return placeholder(IconName::ImageOff); });
  return AnyElement(std::move(box).relative().overflow_hidden().child(std::move(picture)));
}

}  // namespace ulvo_components::primitives::image
