#pragma once
// `BeforeAfter`: two elements of one size laid over each other, the before element shown left of
// a vertical divider and the after element right of it. A press puts the divider under the
// pointer, a drag moves it, Left and Right step it while the component has the keyboard focus.
// Where the divider stands lives in a `Split` kept under the component's id, so it stays while
// the same id renders; nothing is reported to the caller.
//
//   before_after_new("tree-picture", img(old_source), img(new_source)).size_full()

#include <optional>

#include "components/src/component.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/geometry.h"

namespace ulvo_components::data_display::before_after {

inline constexpr std::string_view kLogTarget = "ulvo_components::data_display::before_after";

// The component's keyed state: its last painted bounds (zero before the first paint) and the
// divider's place across the usable width, 0 to 1.
struct Split {
  ulvo_gui::Bounds bounds;
  float position = 0.5f;
};

// What a drag of the divider carries: the `Split` it moves.
struct SplitDrag {
  ulvo_gui::EntityId split = 0;
};

class BeforeAfter : public component::Component<BeforeAfter>, public ulvo_gui::Styled<BeforeAfter> {
 public:
  BeforeAfter(ulvo_gui::ElementId id, ulvo_gui::AnyElement before, ulvo_gui::AnyElement after)
      : split_id_(id), before_(std::move(before)), after_(std::move(after)) {}

  ulvo_gui::Style& style() { return root_.style(); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::Div root_;
  ulvo_gui::ElementId split_id_;
  ulvo_gui::AnyElement before_, after_;
};

template <class B, class A>
BeforeAfter before_after_new(ulvo_gui::ElementId id, B&& before, A&& after) {
  return BeforeAfter(id, ulvo_gui::into_any(std::forward<B>(before)), ulvo_gui::into_any(std::forward<A>(after)));
}

// The handle's size in rem at the theme's size step.
float handle_rems(std::uint8_t density);
// The divider's offset from the left edge of a component `width` wide with a handle of half
// width `half`, all in pixels.
float divider_x(float width, float half, float position);
// The divider's place for a pointer at `x`, or none when the component is too narrow for its
// handle.
std::optional<float> pointer_position(float x, const ulvo_gui::Bounds& bounds, float half);

}  // namespace ulvo_components::data_display::before_after
