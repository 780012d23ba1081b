#pragma once
// The page fade of the window shell: when the shell is given a page id other than the one it
// showed before, the page area fades in from 40% to full opacity. One `Fade` per window, kept
// under "page-fade".
//
//   auto [opacity, running] = fade_page(window, page_id, app.now(), duration);

#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/scheduler.h"

namespace ulvo_gui {
class Window;
}

namespace ulvo_ui::shell::page {

inline constexpr float kFadeStartOpacity = 0.4f;
inline constexpr float kFadeGain = 0.6f;

struct Fade {
  ulvo_gui::ElementId page;  // the page the fade belongs to
  ulvo_gui::Instant start;   // when that page was first shown
};

struct FadeFrame {
  float opacity = 1;
  bool running = false;
};

// The fade at `now` of `fade`, restarted first when `page` is another page.
FadeFrame step_fade(Fade& fade, ulvo_gui::ElementId page, ulvo_gui::Instant now, ulvo_gui::Duration duration);
// The window's fade for `page` at `now` (a window's first page fades in as well).
FadeFrame fade_page(ulvo_gui::Window& window, ulvo_gui::ElementId page, ulvo_gui::Instant now,
                    ulvo_gui::Duration duration);

}  // namespace ulvo_ui::shell::page
