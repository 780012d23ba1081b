#pragma once
// Animations: an element rebuilt every frame from the eased progress (0 to 1) of an animation
// that started when an element with its id first rendered. It keeps frames coming while it runs;
// a new id starts it again; a repeating one never ends.
//
//   with_animation("fade-in", Animation{std::chrono::milliseconds(150)},
//                  [](float t) { return div().opacity(t).child("…"); })

#include <chrono>
#include <functional>

#include "libs/ulvo-gui/element.h"

namespace ulvo_gui {

struct Animation {
  std::chrono::milliseconds duration{200};
  bool repeat = false;
  // Maps linear progress to eased progress; linear when empty.
  std::function<float(float)> easing;
};

inline constexpr std::chrono::milliseconds reduced_motion_duration{1};

// The app's reduced-motion flag: while it is set every animation runs for
// `reduced_motion_duration`. Changing it redraws every window.
void set_reduced_motion(App& app, bool reduced);
bool reduced_motion(const App& app);

class AnimationElement : public Element {
 public:
  AnimationElement(ElementId id, Animation animation, std::function<AnyElement(float)> build)
      : id_(id), animation_(std::move(animation)), build_(std::move(build)) {}

  std::optional<ElementId> id() const override { return id_; }
  layout::NodeId request_layout(Window& window, App& app) override;
  void prepaint(Bounds, Window& window, App& app) override { child_.prepaint(window, app); }
  void paint(Bounds, Window& window, App& app) override { child_.paint(window, app); }

 private:
  ElementId id_;
  Animation animation_;
  std::function<AnyElement(float)> build_;
  AnyElement child_;
};

template <class F>
AnimationElement with_animation(ElementId id, Animation animation, F build) {
  return AnimationElement(id, std::move(animation),
                          [build = std::move(build)](float t) mutable { return into_any(build(t)); });
}

}  // namespace ulvo_gui
