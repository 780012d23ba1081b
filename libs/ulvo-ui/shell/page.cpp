/*
 * Computes the opacity of the page area from the time since its page last changed. `fade_page`
 * fetches the window's kept `Fade` and lets `step_fade` restart or advance it.
 */
#include "libs/ulvo-ui/shell/page.h"

#include <algorithm>

#include "libs/ulvo-gui/window.h"

namespace ulvo_ui::shell::page {

namespace {

// Whole seconds plus the nanoseconds, in single precision.
float seconds(ulvo_gui::Duration duration) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - whole);
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

}  // namespace

FadeFrame step_fade(Fade& fade, ulvo_gui::ElementId page, ulvo_gui::Instant now, ulvo_gui::Duration duration) {
  if (!(fade.page == page)) {
    fade.page = page;
    fade.start = now;
  }
  ulvo_gui::Duration elapsed = std::max(now - fade.start, ulvo_gui::Duration::zero());
  // The floor of 2^-23 s keeps a zero duration from dividing by zero.
  float p = std::min(seconds(elapsed) / std::max(seconds(duration), 1.0f / 8388608.0f), 1.0f);
  // Halfway through, p and x are 0.5, so the opacity is (1 - 0.125) * 0.6 + 0.4 = 0.925.
  float x = 1 - p;
  // A cubic ease-out from the start opacity to 1.
  return FadeFrame{(1 - x * x * x) * kFadeGain + kFadeStartOpacity, elapsed < duration};
}

FadeFrame fade_page(ulvo_gui::Window& window, ulvo_gui::ElementId page, ulvo_gui::Instant now,
                    ulvo_gui::Duration duration) {
  // Starting from `page` and `now` makes a window's first page begin at the lowest opacity.
  auto fade = window.use_keyed_state<Fade>("page-fade", Fade{page, now});
  return fade.update(window.app(), [&](Fade& state, ulvo_gui::Context<Fade>&) {
    return step_fade(state, page, now, duration);
  });
}

}  // namespace ulvo_ui::shell::page
