#include "components/src/buttons/segmented.h"

#include <algorithm>

#include "components/src/layout/scroll.h"
#include "components/src/motion/slide.h"
#include "components/src/motion/timing.h"
#include "components/src/navigation/tabs.h"
#include "components/src/primitives/focus.h"
#include "components/src/primitives/icon.h"
#include "components/src/primitives/tooltip.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::buttons::segmented {

using motion::slide::Span;
using primitives::icon::Icon;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::buttons::segmented";
constexpr auto kThumbGlide = std::chrono::milliseconds(320);

std::size_t size_index(ButtonSize size) { return static_cast<std::size_t>(size); }
float segment_text_px(ButtonSize size) { return std::array<float, 3>{12, 13, 14}[size_index(size)]; }
float icon_px(ButtonSize size) { return std::array<float, 3>{12, 14, 16}[size_index(size)]; }

constexpr float kPixelSnap = 1;
// The strip's 1 px border: the width probe fills the box inside it.
constexpr float kStripBorder = 1;

// A layer over the strip that stores the strip's width whenever it changes, so that the next
// frame decides between labels and icons with it. The width counts the strip's borders, as the
// width the labels need does: without them a strip exactly as wide as its labels would collapse
// to icons although they fit.
ulvo_gui::Canvas<int> width_probe(ulvo_gui::Entity<float> stored) {
  return ulvo_gui::probe([stored](Bounds bounds, Window&, App& app) {
    float width = bounds.size.width + 2 * kStripBorder;
    if (stored.read(app) == width) return;
    stored.update(app, [&](float& w, ulvo_gui::Context<float>& cx) {
      w = width;
      cx.notify();
    });
  });
}

}  // namespace

float SegmentedControl::labels_width(Window& window, App& app) const {
  const theme::Theme& theme = app.global<theme::Theme>();
  float r = window.rem_size();
  float padding = button::button_padding_px(size_, theme.density) / 16;
  auto text_class = static_cast<std::uint8_t>(size_index(size_) + 1);  // 12, 13 and 14 px
  float needed = 2 * (1 + 0.125f * r);
  for (const SegmentedOption& option : options_) {
    needed += 2 * (1 + padding * r);
    // At the weight it is drawn in: a strip as wide as its labels, the chosen one bold, needs
    // exactly this and no more, so that it keeps them whichever is chosen.
    needed += navigation::tabs::measure_tab_label(option.label, text_class, window, app, option.key == value_ ? 600 : 500);
    if (option.icon) needed += icon_px(size_) * theme.text_scale / 16 * r + 0.375f * r;
  }
  return needed;
}

AnyElement SegmentedControl::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;

  std::vector<std::string> keys;
  for (const SegmentedOption& option : options_) keys.push_back(option.key);
  auto found = std::find(keys.begin(), keys.end(), value_);
  std::optional<std::size_t> selected;
  if (found != keys.end()) selected = static_cast<std::size_t>(found - keys.begin());

  motion::slide::SlideMark mark = motion::slide::slide_element(id_, keys, value_, window, app);
  auto scroll = window.use_keyed_state<ulvo_gui::ScrollHandle>(ElementId(id_, "scroll"), ulvo_gui::ScrollHandle{});
  ulvo_gui::ScrollHandle scroll_handle = scroll.read(app);
  auto strip_width = window.use_keyed_state<float>(ElementId(id_, "strip-width"), 0.0f);
  const bool any_icon = std::any_of(options_.begin(), options_.end(), [](const SegmentedOption& o) { return o.icon.has_value(); });
  const float labels = any_icon ? labels_width(window, app) : 0;
  // Boxes are laid out on whole pixels: a strip exactly as wide as its labels can measure a
  // fraction of a pixel less than their sum, and must keep them.
  const bool icons_only = any_icon && strip_width.read(app) > 0 && strip_width.read(app) + kPixelSnap < labels;

  float h = button::button_height_px(size_, theme.density);
  float padding = button::button_padding_px(size_, theme.density) / 16;
  auto radius = px(6 * theme.radius_scale);

  auto row = div().id(id_).relative().flex().flex_grow(1).flex_shrink(1).items_center()
                 .min_w(rems(static_cast<float>(options_.size()) * (icons_only ? 1.0f : 2.0f) * h / 16))
                 .child(motion::slide::slide_origin(mark.slide, 0));

  if (mark.shown) {
    ulvo_gui::Hsla shadow = palette.shadow;
    shadow.a = theme.mode == theme::ThemeMode::Dark ? 0.4f : 0.06f;
    ulvo_gui::Hsla surface = palette.surface, border = palette.border;
    Span start = mark.start, end = mark.end;
    ulvo_gui::Animation glide{motion::motion_duration(kThumbGlide, app), false, motion::slide::slide_spring};
    row = std::move(row).child(ulvo_gui::with_animation(
        ElementId("segment-thumb", static_cast<std::int64_t>(mark.generation)), std::move(glide), [=](float e) {
          Span at = motion::slide::slide_between(start, end, e);
          return div().id("segment-thumb").absolute().top(px(0)).bottom(px(0)).left(px(at.position))
              .w(px(at.length)).rounded(radius).bg(surface).border(px(1)).border_color(border)
              .shadow(ulvo_gui::BoxShadow{shadow, {0, 1}, 2, 0});
        }));
  }

  for (std::size_t i = 0; i < options_.size(); ++i) {
    const SegmentedOption& option = options_[i];
    auto index = static_cast<std::int64_t>(i);
    bool chosen = selected == i;
    ulvo_gui::Hsla text = chosen ? palette.fg : palette.fg_muted;
    ulvo_gui::FocusHandle focus =
        primitives::focus::keyed_focus_handle(ElementId(id_, ulvo_gui::element_id("segment-{}", i)), true, window, app);

    auto segment = div().id(ElementId("segment", index)).relative().flex().flex_grow(1).flex_shrink(1).min_w(px(0))
                       .items_center().justify_center().gap(rems(0.375f)).h(rems(h / 16)).padding_x(rems(padding))
                       .rounded(radius).border(px(1)).border_color(ulvo_gui::Hsla{0, 0, 0, 0})
                       .text_size(rems(segment_text_px(size_) * theme.text_scale / 16)).font_weight(chosen ? 600 : 500)
                       .text_color(text).cursor_pointer().track_focus(focus);
    segment = primitives::focus::focus_ring(std::move(segment), app)
                  .on_mouse_down(ulvo_gui::MouseButton::Left,
                                 [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window&, App&) {
                                   dispatch.prevent_default();
                                 });
    segment = std::move(segment).on_click([chosen, key = option.key, callback = on_change_](const ulvo_gui::ClickEvent&,
                                                                                            Window& window, App& app) {
      if (chosen) return;
      ulvo_base::log::info(kTarget, "segmented control: {}", key);
      if (callback) (*callback)(key, window, app);
    });
    if (option.icon) segment = std::move(segment).child(Icon(*option.icon).size(static_cast<std::uint8_t>(size_)).color(text));
    if (!option.label.empty() && !icons_only) segment = std::move(segment).child(div().min_w(px(0)).child(option.label));
    if (icons_only) segment = std::move(segment).tooltip(primitives::tooltip::tooltip_view(option.label));

    auto described = ulvo_gui::accessible(std::move(segment), ulvo_gui::AccessibleRole::RadioButton)
                         .name(option.label.empty() ? option.key : option.label)
                         .checked(chosen);
    auto cell = div().relative().flex().flex_grow(1).flex_shrink(1).min_w(px(0))
                    .child(std::move(described))
                    .child(motion::slide::slide_measure(mark.slide, i, false))
                    .child(layout::scroll::reveal(ElementId(id_, ulvo_gui::element_id("reveal-{}", i)), scroll_handle, focus, true, window, app));
    row = std::move(row).child(std::move(cell));
  }

  auto strip = div().id(ElementId(id_, "strip")).flex().overflow_x_scroll().track_scroll(scroll_handle);
  // Showing icons, the strip still asks for its labels' width, up to what its box gives: where
  // that is there again (a box sized by its content, or one that grew), the labels come back.
  if (icons_only) strip = std::move(strip).w(px(labels)).max_w(ulvo_gui::percent(100));
  strip = std::move(strip)
                   .p(rems(0.125f)).rounded(px(8 * theme.radius_scale)).bg(palette.sunken).border(px(kStripBorder))
                   .border_color(palette.border)
                   .child(width_probe(strip_width))
                   .child(std::move(row));
  return AnyElement(std::move(strip));
}

}  // namespace ulvo_components::buttons::segmented
