/*
 * Picks animation durations by the theme's reduced-motion flag, read on each call, and computes
 * the cubic ease-out curve.
 */
#include "components/src/motion/timing.h"

#include "libs/ulvo-gui/app.h"

namespace ulvo_components::motion {

std::chrono::milliseconds motion_duration(std::chrono::milliseconds duration, const ulvo_gui::App& app) {
  if (app.global<theme::Theme>().reduced_motion) return std::chrono::milliseconds(1);
  return duration;
}

float ease_out_cubic(float t) {
  float u = 1 - t;
  return 1 - u * u * u;
}

}  // namespace ulvo_components::motion
