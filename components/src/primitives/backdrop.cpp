#include "components/src/primitives/backdrop.h"

#include "components/src/motion/timing.h"
#include "components/src/primitives/layer.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/anchored.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::primitives::backdrop {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::Window;

namespace {

ulvo_gui::Div placed(ulvo_gui::Div stage, BackdropPlacement placement) {
  switch (placement) {
    case BackdropPlacement::Left: return std::move(stage).flex_row().justify_start();
    case BackdropPlacement::Right: return std::move(stage).flex_row().justify_end();
    case BackdropPlacement::Top: return std::move(stage).flex_col().justify_start();
    case BackdropPlacement::Bottom: return std::move(stage).flex_col().justify_end();
    case BackdropPlacement::Center: break;
  }
  return std::move(stage).items_center().justify_center();
}

}  // namespace

AnyElement Backdrop::render(Window& window, App& app) {
  ulvo_gui::Hsla dim = app.global<theme::Theme>().palette.backdrop;
  auto dismiss = on_dismiss_;
  ulvo_gui::Animation fade_in{motion::motion_duration(std::chrono::milliseconds(200), app), false,
                              motion::ease_out_cubic};
  auto scrim = ulvo_gui::with_animation(id_, std::move(fade_in), [dim, dismiss](float e) {
    auto box = div().id("backdrop-scrim").absolute().top(px(0)).left(px(0)).w_full().h_full().bg(dim).opacity(e).occlude();
    if (!dismiss) return box;
    return std::move(box).on_mouse_down(ulvo_gui::MouseButton::Left,
                                        [dismiss](const auto&, ulvo_gui::PointerDispatch&, Window& w, App& cx) {
                                          dismiss(w, cx);
                                        });
  });
  ulvo_gui::Size room = window.viewport_size();
  auto stage = placed(div().relative().w(px(room.width)).h(px(room.height)).flex(), placement_).child(std::move(scrim));
  // Each piece of content catches the pointer, so a press on it never reaches the scrim.
  for (AnyElement& child : children_) stage = std::move(stage).child(div().relative().occlude().child(std::move(child)));
  // The stage fills the window from its origin, wherever the backdrop was written: anchored there
  // rather than at the spot its raised element landed (a dialog opened inside a pane would
  // otherwise be shifted by the pane's offset).
  auto at_origin = ulvo_gui::anchored().position({0, 0}).child(std::move(stage));
  return AnyElement(layer::raise_layer(ulvo_gui::ElementId(id_, "raised"), std::move(at_origin)).priority(priority_));
}

}  // namespace ulvo_components::primitives::backdrop
