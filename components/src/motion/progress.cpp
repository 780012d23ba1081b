/*
 * Turns an optional fraction into a thin bar and tags it with the progress role for accessibility.
 * With a value, `render` takes the determinate path: keyed window state remembers the last target,
 * an animation runs from there to the new one, and `segment_fill` splits the shown fraction over
 * the segments. Without a value, a short segment loops across the track, or rests in its middle
 * under reduced motion.
 */
#include "components/src/motion/progress.h"

#include <algorithm>
#include <cmath>

#include "components/src/motion/timing.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::motion::progress {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::percent;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

// Both kinds of bar use this height, 2 px at a 16 px rem, so a bar that gains or loses its value
// stays equally thick.
constexpr float kTrackRems = 0.125f;

// NaN fails both comparisons, so it counts as out of range.
bool in_unit_range(float value) { return value >= 0 && value <= 1; }

}  // namespace

// Scales the value to segments and takes off those before `index`. At 0.6 of 4 segments the scaled
// value is 2.4: index 2 gets 0.4, while 1.4 at index 1 clamps to 1 and −0.6 at index 3 clamps to
// 0.
float segment_fill(float value, std::size_t count, std::size_t index) {
  return std::clamp(value * static_cast<float>(count) - static_cast<float>(index), 0.0f, 1.0f);
}

ProgressBar::ProgressBar(ElementId id, std::optional<float> value) : value_(value), id_(id) {
  if (value && !in_unit_range(*value)) ulvo_base::fatal(fmt::format("{} {} is not 0..=1", "progress", *value));
}

AnyElement ProgressBar::render(Window& window, App& app) {
  AnyElement bar = value_ ? determinate(*value_, window, app) : indeterminate(app);
  auto described = ulvo_gui::accessible(std::move(bar), ulvo_gui::AccessibleRole::ProgressBar);
  // The label carries the target, not the gliding fraction: 0.42 reads "42%" from the first frame
  // of the glide.
  if (value_) return AnyElement(std::move(described).value(fmt::format("{}%", std::lround(*value_ * 100))));
  return AnyElement(std::move(described));
}

AnyElement ProgressBar::determinate(float value, Window& window, App& app) {
  // The first render seeds both ends with the current value, so the comparison below finds no
  // change and the generation stays 0.
  auto glide = window.use_keyed_state<Glide>(ElementId(id_, "glide"), Glide{0, value, value});
  auto [generation, from] = glide.update(app, [&](Glide& g, ulvo_gui::Context<Glide>&) {
    // A change starts from the previous target, not from what is on screen mid-glide.
    if (g.to != value || std::isnan(g.to) || std::isnan(value)) {
      g.from = g.to;
      g.to = value;
      ++g.generation;
    }
    return std::pair(g.generation, g.from);
  });
  ulvo_gui::Animation animation{motion_duration(std::chrono::milliseconds(200), app), false, ease_out_cubic};
  // The generation is part of the animation's id, so each new target starts a fresh run instead of
  // continuing the previous one.
  ElementId glide_id(id_, ulvo_gui::element_id("glide-{}", generation));
  const auto& palette = app.global<theme::Theme>().palette;
  ulvo_gui::Hsla fg = palette.fg, track = palette.border;
  // Locals are copied so that the closure below captures them and not `this`; it then does not
  // depend on how long the bar object lives.
  std::optional<float> secondary = secondary_;
  std::size_t count = segments_;
  ElementId bar_id = id_;
  return AnyElement(ulvo_gui::with_animation(glide_id, std::move(animation), [=](float eased) {
    // The first frame shows its value at once.
    float shown = generation == 0 ? value : from + eased * (value - from);
    auto row = div().id(bar_id).flex().flex_row().gap(rems(0.25f));
    for (std::size_t i = 0; i < count; ++i) {
      // Fills are positioned absolutely from the segment's left edge, so two of them overlap
      // instead of sitting side by side.
      auto fill = [&](float fraction) {
        return div().absolute().top(ulvo_gui::px(0)).left(ulvo_gui::px(0)).h_full().rounded_full()
            .w(percent(fraction * 100));
      };
      auto segment = div().id(ElementId("segment", static_cast<std::int64_t>(i))).relative().flex_1()
                         .h(rems(kTrackRems)).rounded_full().overflow_hidden().bg(track);
      // Added before the main fill so that it lies beneath it. It takes its new width at once,
      // without gliding, and the clamp in `segment_fill` limits a value above 1 to full segments.
      if (secondary) segment = std::move(segment).child(fill(segment_fill(*secondary, count, i)).bg(ulvo_gui::fade(fg, 0.25f)));
      segment = std::move(segment).child(
          fill(segment_fill(shown, count, i)).id(ElementId("fill", static_cast<std::int64_t>(i))).bg(fg));
      row = std::move(row).child(std::move(segment));
    }
    return row;
  }));
}

AnyElement ProgressBar::indeterminate(App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  ulvo_gui::Hsla fg = theme.palette.fg;
  // `left` is a fraction of the track's width; the track's hidden overflow cuts off whatever lies
  // outside it.
  auto sweep = [fg](float left) {
    return div().id("sweep-segment").absolute().top(ulvo_gui::px(0)).h_full().w(percent(30)).rounded_full().bg(fg)
        .left(percent(left * 100));
  };
  auto track = div().id(id_).relative().h(rems(kTrackRems)).rounded_full().overflow_hidden().bg(theme.palette.border);
  // The segment is 30 % wide, so a left edge at 35 % centres it. That is also where the sweep
  // stands at eased 0.5: 1.3 × 0.5 − 0.3.
  if (theme.reduced_motion) return AnyElement(std::move(track).child(sweep(0.35f)));
  // Repeats without end; the segment is out of sight at both ends of a cycle, so the jump back
  // does not show.
  ulvo_gui::Animation cycle{std::chrono::milliseconds(1280), true, ease_in_out_cubic};
  // From just off the left edge (−30 %) to past the right one (100 %).
  return AnyElement(std::move(track).child(ulvo_gui::with_animation(
      ElementId(id_, "sweep"), std::move(cycle), [sweep](float eased) { return sweep(1.3f * eased - 0.3f); })));
}

}  // namespace ulvo_components::motion::progress
