/*
 * Draws a busy indicator by recomputing its whole picture from one phase between 0 and 1. `render`
 * sizes a square box and either loops the phase through an animation or fixes it under reduced
 * motion; each phase gets its own canvas, whose paint step calls `paint_spinner`. That function
 * keeps no state between frames, and its arcs go through `stroke_arc`. The shapes at phases 0 and
 * 1 must match, or the change must be invisible, for the loop to look seamless.
 */
#include "components/src/motion/spinner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::motion::spinner {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Hsla;
using ulvo_gui::Point;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::motion::spinner";
constexpr float kTau = 2 * std::numbers::pi_v<float>;
// Where a still spinner stands.
constexpr float kStillPhase = 0.3f;

// 0 at whole cycles, 1 half-way: (1 − cos 2πx) / 2.
float wave(float x) { return (1 - std::cos(kTau * x)) / 2; }

// The first callback has nothing to prepare and returns a dummy int; the second paints once the
// bounds are known. Everything it needs is captured by value.
AnyElement spinner_canvas(SpinnerStyle style, float t, Hsla color) {
  return AnyElement(ulvo_gui::canvas([](Bounds, Window&, App&) { return 0; },
                                     [style, t, color](Bounds bounds, int&, Window& window, App&) {
                                       paint_spinner(style, t, bounds, color, window);
                                     })
                        .size_full());
}

}  // namespace

std::chrono::milliseconds spinner_cycle(SpinnerStyle style) {
  // Indexed by the enum's numeric value, so the order must follow `SpinnerStyle`. A new style
  // needs an entry here, since the clamp would otherwise give it the last one.
  static constexpr std::array<int, 6> kCycles{900, 1200, 1000, 1400, 1100, 1200};
  return std::chrono::milliseconds(kCycles[std::min<std::size_t>(static_cast<std::size_t>(style), 5)]);
}

float glyph_side_rems(std::uint8_t size, float text_scale) {
  static constexpr std::array<float, 6> kSides{12, 14, 16, 20, 24, 32};
  // 0.0625 is 1/16, turning pixels into rems of 16 px: size 2 at text scale 1.5 gives 16 × 1.5 /
  // 16 = 1.5 rem.
  return kSides[std::min<std::size_t>(size, 5)] * text_scale * 0.0625f;
}

AnyElement Spinner::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  Hsla color = color_.value_or(theme.palette.fg_muted);
  float side = glyph_side_rems(size_, theme.text_scale);
  // Neither grows nor shrinks in a flex row, so a crowded parent cannot squeeze the square.
  auto box = ulvo_gui::div().id(id_).flex_none().flex_basis(ulvo_gui::auto_length())
                 .w(ulvo_gui::rems(side)).h(ulvo_gui::rems(side));
  if (theme.reduced_motion) return AnyElement(std::move(box).child(spinner_canvas(style_, kStillPhase, color)));
  ulvo_gui::Animation loop{spinner_cycle(style_), true, {}};
  SpinnerStyle style = style_;
  return AnyElement(std::move(box).child(ulvo_gui::with_animation(
      id_, std::move(loop), [style, color](float t) { return spinner_canvas(style, t, color); })));
}

void stroke_arc(Window& window, Hsla color, Point center, float radius, float start, float sweep, float width) {
  // The count follows the length of the arc: a half turn takes 16 segments, and 0.2 of a turn
  // takes 6.4, rounded up to 7. The absolute value admits negative sweeps, and the minimum of 2
  // keeps very short arcs drawable.
  int segments = std::max(2, static_cast<int>(std::ceil(32 * std::abs(sweep) / kTau)));
  auto builder = ulvo_gui::PathBuilder::stroke(width);
  // Runs through `segments` inclusive, because n segments need n + 1 points.
  for (int i = 0; i <= segments; ++i) {
    float angle = start + static_cast<float>(i) * sweep / static_cast<float>(segments);
    Point at{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    if (i == 0) builder.move_to(at);
    else builder.line_to(at);
  }
  auto path = builder.build();
  if (!path) {
    ulvo_base::log::error(kTarget, "spinner: an arc failed to build: {}", path.error().chain());
    return;
  }
  window.paint_path(std::move(*path), color);
}

void paint_spinner(SpinnerStyle style, float t, Bounds bounds, Hsla color, Window& window) {
  // Everything scales from the shorter side, so the drawing stays square and centred in oblong
  // bounds.
  float s = std::min(bounds.size.width, bounds.size.height);
  float k = s / 8;
  Point c = bounds.center();
  Hsla track = ulvo_gui::fade(color, 0.2f);
  // Angle 0 points right and y grows downwards, so minus a quarter turn is the top.
  constexpr float kTop = -std::numbers::pi_v<float> / 2;
  switch (style) {
    case SpinnerStyle::Ring: {
      // Pulled in so that the stroke stays inside: at s = 16, k is 2 and r is 6, and the outer
      // edge lies at 7 of 8.
      float r = s / 2 - k;
      stroke_arc(window, track, c, r, 0, kTau, k);
      // The arc's start makes one turn per cycle while its length breathes from 0.2 of a turn at t
      // = 0 to 0.5 at t = 0.5 and back.
      stroke_arc(window, color, c, r, kTau * t + kTop, kTau * (0.2f + 0.3f * wave(t)), k);
      break;
    }
    case SpinnerStyle::Dots: {
      float u = s / 9;
      // Each dot lags the one before it by 0.18 of a cycle. The phase may go negative, which is
      // harmless because `wave` is periodic: −0.18 gives the same as 0.82.
      for (int j = 0; j < 3; ++j)
        window.paint_disc({c.x + 3.2f * u * static_cast<float>(j - 1), c.y}, u,
                          ulvo_gui::fade(color, 0.3f + 0.7f * wave(t - 0.18f * static_cast<float>(j))));
      break;
    }
    case SpinnerStyle::Bars: {
      for (int j = 0; j < 4; ++j) {
        float height = (0.3f + 0.55f * wave(t - 0.14f * static_cast<float>(j))) * s;
        // The centres fall at −3k, −k, k and 3k, which leaves gaps as wide as the bars.
        float x = c.x + k * static_cast<float>(2 * j - 3);
        window.paint_quad(ulvo_gui::Quad{{{x - k / 2, c.y - height / 2}, {k, height}},
                                         ulvo_gui::Corners<float>::all(k / 2), color, {}, {}});
      }
      break;
    }
    case SpinnerStyle::Pulse: {
      float e = s / 6;
      // The ring grows from the disc's edge to half the side while fading out. At t = 1 it is
      // fully transparent, which hides its jump back to the start.
      stroke_arc(window, ulvo_gui::fade(color, 1 - t), c, e + (s / 2 - e) * t, 0, kTau, 0.75f * k);
      window.paint_disc(c, e, color);
      break;
    }
    case SpinnerStyle::Orbit: {
      float r = s / 2 - k;
      stroke_arc(window, track, c, r, 0, kTau, 0.75f * k);
      float a = kTau * t + kTop;
      window.paint_disc({c.x + r * std::cos(a), c.y + r * std::sin(a)}, 1.1f * k, color);
      break;
    }
    case SpinnerStyle::Bounce: {
      float u = s / 9;
      // The wave moves each dot from 0.11 s below the centre to 0.11 s above it, so the motion is
      // balanced around the middle.
      for (int j = 0; j < 3; ++j)
        window.paint_disc({c.x + 3.2f * u * static_cast<float>(j - 1),
                           c.y + 0.11f * s - 0.22f * s * wave(t - 0.18f * static_cast<float>(j))},
                          u, color);
      break;
    }
  }
}

}  // namespace ulvo_components::motion::spinner
