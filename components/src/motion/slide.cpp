#include "components/src/motion/slide.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::motion::slide {

using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Context;
using ulvo_gui::Entity;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::motion::slide";

}  // namespace

SlideMark slide_element(ulvo_gui::ElementId id, const std::vector<std::string>& keys, const std::string& selected,
                        Window& window, App& app) {
  // Keyed state notifies this window when it changes, so a new measure draws the next frame.
  Entity<Slide> slide = window.use_keyed_state<Slide>(id, Slide{});
  SlideMark mark{slide};
  auto found = std::find(keys.begin(), keys.end(), selected);
  slide.update(app, [&](Slide& s, Context<Slide>&) {
    if (s.spans.size() != keys.size()) s.spans.assign(keys.size(), std::nullopt);
    if (found == keys.end()) return;
    auto i = static_cast<std::size_t>(found - keys.begin());
    if (!s.marked || *s.marked != selected) {
      s.prior.reset();
      if (s.marked) {
        auto was = std::find(keys.begin(), keys.end(), *s.marked);
        if (was != keys.end()) s.prior = s.spans[static_cast<std::size_t>(was - keys.begin())];
      }
      s.marked = selected;
      ++s.generation;
    }
    mark.generation = s.generation;
    if (!s.spans[i]) return;
    mark.shown = true;
    mark.end = *s.spans[i];
    mark.start = s.prior.value_or(mark.end);
  });
  // An empty strip has nothing to mark; only a selection missing from real items is a mistake.
  if (found == keys.end() && !keys.empty())
    ulvo_base::log::error(kTarget, "slide {}: no item {} among {}; nothing marked", id, selected, keys);
  return mark;
}

ulvo_gui::Canvas<int> slide_measure(Entity<Slide> slide, std::size_t index, bool vertical) {
  return ulvo_gui::probe([slide = std::move(slide), index, vertical](Bounds bounds, Window&, App& app) {
    slide.update(app, [&](Slide& s, Context<Slide>& cx) {
      // The strip sizes the list before its items are prepared; an index past it is a measure
      // of an item the strip no longer has, and there is nothing to keep.
      if (index >= s.spans.size()) return;
      float position = vertical ? bounds.origin.y : bounds.origin.x;
      Span span{position - s.origin, vertical ? bounds.size.height : bounds.size.width};
      if (s.spans[index] == span) return;
      s.spans[index] = span;
      cx.notify();
    });
  });
}

ulvo_gui::Canvas<int> slide_origin(Entity<Slide> slide, int axis) {
  return ulvo_gui::probe([slide = std::move(slide), axis](Bounds bounds, Window&, App& app) {
    slide.update(app, [&](Slide& s, Context<Slide>& cx) {
      float position = axis == 0 ? bounds.origin.x : bounds.origin.y;
      if (position == s.origin) return;  // a NaN on either side never compares equal
      s.origin = position;
      cx.notify();
    });
  });
}

Span slide_between(Span start, Span end, float e) {
  return {start.position + e * (end.position - start.position), start.length + e * (end.length - start.length)};
}

float slide_spring(float t) {
  if (t >= 1) return 1;
  return 1 - std::exp(-6.91f * t) * (std::cos(6.094047f * t) + 1.1338934f * std::sin(6.094047f * t));
}

}  // namespace ulvo_components::motion::slide
