#pragma once
// The marker of a strip of items (a segmented control's thumb, a tab strip's indicator): the
// strip keeps a `Slide` under its id that learns where each item was drawn in the last frame,
// which item is marked and where the marker stood before the last change, and asks it each
// frame where the marker starts and ends. The strip draws and animates the marker itself, keyed
// by the generation, so that every change glides anew from the old item to the new one.
//
//   auto mark = slide_element(ElementId(id, "slide"), keys, selected, window, app);
//   strip.child(slide_origin(mark.slide, 0)) …  cell.child(slide_measure(mark.slide, i, false))
//   if (mark.shown) draw the marker at mark.start + e × (mark.end − mark.start)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/entity.h"

namespace ulvo_components::motion::slide {

// A place along the strip's axis, in pixels relative to the strip's own position.
struct Span {
  float position = 0;
  float length = 0;
  bool operator==(const Span&) const = default;
};

struct Slide {
  // One per item, in item order; all absent whenever the number of items changes.
  std::vector<std::optional<Span>> spans;
  std::optional<std::string> marked;
  std::uint64_t generation = 0;  // +1 each time the marked item changes
  // Where the marker stood when the marked item last changed (absent when unknown).
  std::optional<Span> prior;
  float origin = 0;  // the strip's own position along the axis
};

struct SlideMark {
  ulvo_gui::Entity<Slide> slide;
  // Without it the three below mean nothing and no marker is drawn.
  bool shown = false;
  Span start;
  Span end;
  std::uint64_t generation = 0;
};

// The strip's `Slide` under `id`, brought up to this frame's items and selection.
SlideMark slide_element(ulvo_gui::ElementId id, const std::vector<std::string>& keys, const std::string& selected,
                        ulvo_gui::Window& window, ulvo_gui::App& app);

// An invisible canvas that fills item `index` and stores its span (x and width, or y and height
// when `vertical`) at every prepaint, asking for a frame when it moved.
ulvo_gui::Canvas<int> slide_measure(ulvo_gui::Entity<Slide> slide, std::size_t index, bool vertical);

// An invisible canvas that fills the strip and stores the strip's position on `axis` (0 x, 1 y).
ulvo_gui::Canvas<int> slide_origin(ulvo_gui::Entity<Slide> slide, int axis);

// The marker's span at eased progress `e` of its glide.
Span slide_between(Span start, Span end, float e);

// The glide's curve: a damped spring over linear time t that passes 1 near t = 0.4, peaks at
// about 1.028 near t = 0.52 and settles; exactly 1 from t = 1 on.
float slide_spring(float t);

}  // namespace ulvo_components::motion::slide
