#pragma once
// Whether the suite's animations are to be reduced: from `ULVO_REDUCE_MOTION`, then the suite's
// "motion" setting, then the desktop's enable-animations setting as `gsettings` reports it.

#include <chrono>
#include <optional>
#include <string>

#include "libs/ulvo-platform/settings.h"

namespace ulvo_platform::accessibility {

// How the desktop is asked. `gsettings` can hang on a broken session bus, so its run is capped;
// even so a call can block that long: call `reduce_motion` from a background task, never from
// the UI thread.
struct DesktopProbe {
  std::string program = "gsettings";  // found through PATH
  std::chrono::milliseconds limit{2000};
};

// True: reduce motion. Never fails; asks the desktop on every call.
bool reduce_motion(settings::Motion motion, const DesktopProbe& probe = {});

// The desktop's answer alone: reduce (true), full (false), or nothing.
std::optional<bool> desktop_reduce_motion(const DesktopProbe& probe = {});

}  // namespace ulvo_platform::accessibility
