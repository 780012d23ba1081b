#pragma once
// What every animation of the library shares: durations that honour the reduce-motion
// preference, and the two easing curves.
//
//   Animation{motion_duration(std::chrono::milliseconds(200), app), false, ease_out_cubic}

#include <chrono>

#include "components/src/theme.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_components::motion {

// Exactly 1 ms while the Theme asks for reduced motion (so an entrance ends on the next frame),
// else `duration` unchanged.
std::chrono::milliseconds motion_duration(std::chrono::milliseconds duration, const ulvo_gui::App& app);

// 1 − (1 − t)³: the library's entrance curve.
float ease_out_cubic(float t);
// 4t³ below one half, else 1 − (2 − 2t)³ / 2 (the palette fade's curve too).
using theme::ease_in_out_cubic;

}  // namespace ulvo_components::motion
