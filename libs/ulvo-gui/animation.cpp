/*
 * Rebuilds an animated child on each layout from the time passed since the element's first one.
 * The start time lives in window state under the element's id, so it outlasts the element object,
 * and each unfinished frame asks for the next.
 */
#include "libs/ulvo-gui/animation.h"

#include <algorithm>

#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

namespace {
struct AnimationStart {
  Instant start;
};
struct ReducedMotion {
  bool reduced = false;
};
}  // namespace

void set_reduced_motion(App& app, bool reduced) {
  if (reduced_motion(app) == reduced) return;
  app.set_global(ReducedMotion{reduced});
  app.refresh_windows();
}

bool reduced_motion(const App& app) { return app.has_global<ReducedMotion>() && app.global<ReducedMotion>().reduced; }

layout::NodeId AnimationElement::request_layout(Window& window, App& app) {
  // The id is on the stack here: the state is this element's own.
  Instant now = app.now();
  auto& state = window.element_state<AnimationStart>(window.current_global_id(), AnimationStart{now});
  auto length = reduced_motion(app) ? reduced_motion_duration : animation_.duration;
  // At least 1 ms, so that a zero duration does not divide by zero.
  float duration = std::max<float>(1, static_cast<float>(length.count()));
  float elapsed = std::chrono::duration<float, std::milli>(now - state.start).count();
  float progress = elapsed / duration;
  if (animation_.repeat) {
    // Keeps the fraction: 450 ms into a 200 ms animation is 2.25, shown as 0.25.
    progress -= static_cast<float>(static_cast<long long>(progress));
    window.request_animation_frame();
  } else if (progress < 1) {
    window.request_animation_frame();
  } else {
    // The last frame is built at exactly 1 and requests no other.
    progress = 1;
  }
  float eased = animation_.easing ? animation_.easing(progress) : progress;
  child_ = build_(eased);
  return child_.request_layout(window, app);
}

}  // namespace ulvo_gui
