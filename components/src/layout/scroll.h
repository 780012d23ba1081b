#pragma once
// Keeps a focused item of a scrolled strip in sight: `reveal` is an invisible layer inside the
// item that watches the item's focus handle and, at the moment the handle gains focus, scrolls
// the strip just far enough to show the whole item. It acts on the change only, so a user who
// scrolls away from a focused item is not pulled back.
//
//   cell.child(reveal(element_id("reveal-{}", i), strip_scroll, segment_focus, true, window, app))

#include <cstddef>
#include <optional>

#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/scroll.h"

namespace ulvo_components::layout::scroll {

// An absolutely placed canvas filling the item, watching `focus` and scrolling `scroll` along
// x (`horizontal`) or y; its state (was the handle focused at the last prepaint) lives under `id`.
ulvo_gui::Canvas<int> reveal(ulvo_gui::ElementId id, ulvo_gui::ScrollHandle scroll, ulvo_gui::FocusHandle focus,
                             bool horizontal, ulvo_gui::Window& window, ulvo_gui::App& app);

// For a strip that follows its selected child once per change: false while the strip has no
// width yet, or does not know yet where child `index` lies (the strip's children are placed
// after the probe that asks; the window is asked for another frame then); otherwise brings the
// child (when there is one) into view, asks for a frame when that moved it, and answers true.
bool follow_into_view(const ulvo_gui::ScrollHandle& scroll, std::optional<std::size_t> index, ulvo_gui::Window& window);

// How far to move the content on one axis so that the item [start, start + length) shows in the
// viewport [view_start, view_start + view_length): its start edge first where it does not fit.
float reveal_move(float view_start, float view_length, float start, float length);

}  // namespace ulvo_components::layout::scroll
