/*
 * Works out how far a scrolled strip has to move to show one item, and moves it when that item
 * gains focus or becomes the followed child. The focus path runs from the probe in `reveal`
 * through `scroll_into_view` to the plain arithmetic of `reveal_move`. The other path,
 * `follow_into_view`, leaves the move to the scroll handle. Both ask for another frame after a
 * move, because the current one was placed at the old offset.
 */
#include "components/src/layout/scroll.h"

#include <algorithm>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::layout::scroll {

using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::layout::scroll";

// Moves the content so that `item` shows; true when the offset changed.
bool scroll_into_view(const ulvo_gui::ScrollHandle& scroll, Bounds item, bool horizontal) {
  Bounds view = scroll.bounds();
  ulvo_gui::Point offset = scroll.offset();
  if (horizontal) {
    float move = reveal_move(view.origin.x, view.size.width, item.origin.x, item.size.width);
    if (move == 0) return false;
    offset.x += move;
  } else {
    float move = reveal_move(view.origin.y, view.size.height, item.origin.y, item.size.height);
    if (move == 0) return false;
    offset.y += move;
  }
  return scroll.set_offset(offset);
}

}  // namespace

float reveal_move(float view_start, float view_length, float start, float length) {
  if (start < view_start) return view_start - start;
  if (start + length <= view_start + view_length) return 0;
  // Both candidates are at most zero here, and the larger one is the shorter move, so the start
  // edge stays in view. For a view of [100, 200), an item at 180 of length 50 gives max(-80, -30)
  // = -30, and one at 150 of length 300 gives max(-50, -250) = -50.
  return std::max(view_start - start, (view_start + view_length) - (start + length));
}

bool follow_into_view(const ulvo_gui::ScrollHandle& scroll, std::optional<std::size_t> index, Window& window) {
  if (scroll.bounds().size.width <= 0) return false;
  if (index && !scroll.child_bounds(*index)) {
    window.refresh();
    return false;
  }
  if (index && scroll.scroll_to_child(*index)) window.refresh();
  return true;
}

ulvo_gui::Canvas<int> reveal(ulvo_gui::ElementId id, ulvo_gui::ScrollHandle scroll, ulvo_gui::FocusHandle focus,
                             bool horizontal, Window& window, App&) {
  auto was_focused = window.use_keyed_state<bool>(id, false);
  return ulvo_gui::probe([was_focused, scroll = std::move(scroll), focus = std::move(focus), horizontal](
                             Bounds bounds, Window& window, App& app) {
    bool focused = focus.is_focused(window);
    bool before = was_focused.read(app);
    if (focused == before) return;
    // Stored on losing focus as well as on gaining it; otherwise a stop focused a second time
    // would look unchanged and not scroll.
    was_focused.update(app, [&](bool& b, ulvo_gui::Context<bool>&) { b = focused; });
    if (focused && scroll_into_view(scroll, bounds, horizontal)) {
      ulvo_base::log::info(kTarget, "scroll: a focused stop came into view");
      window.refresh();
    }
  });
}

}  // namespace ulvo_components::layout::scroll
