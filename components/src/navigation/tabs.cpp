/*
 * Lays out a strip of tabs along one side of an optional panel, with an indicator that glides to
 * the selected tab. Nothing here changes the selection: clicks and keys report a value to the
 * owner, and the strip follows when it is rendered with a new selected value. State that outlives
 * a frame, such as focus, scroll position and strip width, is keyed under the component's id.
 * Probes inside the strip measure it as it is laid out, so the choice between full and icon-only
 * tabs rests on the width stored by an earlier frame.
 */
#include "components/src/navigation/tabs.h"

#include <algorithm>
#include <array>

#include "components/src/layout/scroll.h"
#include "components/src/motion/changes.h"
#include "components/src/motion/slide.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/focus.h"
#include "components/src/primitives/icon.h"
#include "components/src/primitives/tooltip.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_components::navigation::tabs {

using motion::slide::Span;
using primitives::icon::Icon;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::percent;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::navigation::tabs";
// Pixel sizes for a rem of 16, indexed by size class.
constexpr std::array<float, 8> kTextSizes{11, 12, 13, 14, 16, 20, 24, 32};
constexpr auto kIndicatorGlide = std::chrono::milliseconds(320);
constexpr auto kPanelFade = std::chrono::milliseconds(200);
constexpr float kIndicatorRems = 0.125f;

using SelectTab = std::shared_ptr<const std::function<void(std::size_t, Window&, App&)>>;
// The tab value and strip width that the strip last scrolled to.
using Followed = std::optional<std::pair<std::string, float>>;

// Stores the strip's width when it changed; the next frame decides `compact` with it.
ulvo_gui::Canvas<int> strip_width_probe(ulvo_gui::Entity<float> stored) {
  return ulvo_gui::probe([stored](Bounds bounds, Window&, App& app) {
    // Without this comparison every frame would notify, and so ask for another frame, without end.
    if (stored.read(app) == bounds.size.width) return;
    stored.update(app, [&](float& w, ulvo_gui::Context<float>& cx) {
      w = bounds.size.width;
      cx.notify();
    });
  });
}

// Brings the selected tab into view once after each change of the selection or of the strip's
// width.
ulvo_gui::Canvas<int> follow_selected_tab(ulvo_gui::Entity<Followed> followed, ulvo_gui::ScrollHandle scroll,
                                          std::string selected, std::optional<std::size_t> index) {
  // Everything is captured by value because the probe runs after the function has returned.
  return ulvo_gui::probe([=](Bounds, Window& window, App& app) {
    Followed now = std::pair(selected, scroll.bounds().size.width);
    // The pair is recorded only once follow_into_view returns true; until then later frames try
    // again. After that the user can scroll the selected tab out of view without being pulled
    // back, until the selection or the width changes.
    if (followed.read(app) == now || !layout::scroll::follow_into_view(scroll, index, window)) return;
    // No notification follows, because the record affects nothing that is drawn.
    followed.update(app, [&](Followed& f, ulvo_gui::Context<Followed>&) { f = now; });
  });
}

}  // namespace

// Returns the width in pixels of the text on one line, in the window's current style with weight
// and size replaced. Class 1 at text scale 1 gives 12 / 16 * rem: 12 pixels at a rem of 16, 15 at
// a rem of 20. Classes past the table use its last size.
float measure_tab_label(std::string_view text, std::uint8_t size_class, Window& window, App& app, int weight) {
  const theme::Theme& theme = app.global<theme::Theme>();
  float rem = window.rem_size();
  ulvo_gui::TextStyle style = window.text_style();
  style.font.weight = weight;
  // The theme's scale is already part of the font size below, so the style's own scale is set to 1
  // to keep it from counting twice.
  style.size_scale = 1;
  style.font_size = px(kTextSizes[std::min<std::size_t>(size_class, kTextSizes.size() - 1)] * theme.text_scale / 16 * rem);
  // The single run spans the whole text; its length is in bytes, not characters.
  std::array runs{ulvo_gui::TextRun{static_cast<std::uint32_t>(text.size()), std::move(style)}};
  return ulvo_gui::text_system(app).shape_line(text, runs, rem)->width;
}

// Decides whether the tabs drop their labels, by comparing the strip's width with what the full
// tabs would need. The sum uses the labels even while they are hidden, so the answer does not flip
// back once the tabs have become narrow.
bool Tabs::compact(float strip_width, Window& window, App& app) const {
  // A width of 0 means that the strip has not been measured yet, so the first frame shows full
  // labels.
  if (placement_ == TabsPlacement::Left || items_.empty() || strip_width <= 0) return false;
  // One tab without an icon rules this out for the whole strip, as it would have nothing left to
  // show.
  if (!std::all_of(items_.begin(), items_.end(), [](const SelectOption& o) { return o.icon.has_value(); })) return false;
  float r = window.rem_size(), scale = app.global<theme::Theme>().text_scale;
  float natural = 0;
  for (const SelectOption& item : items_) {
    // With a rem of 16 and text scale 1, padding and borders take 2 * (12 + 1) = 26 pixels and the
    // icon with its gap 14 + 6 = 20. A label of 40 and the strip gap of 4 added below bring the
    // tab to 90. Weight 500 is that of the selected tab, so the sum does not depend on which tab
    // is selected.
    natural += 2 * (0.75f * r + 1) + (0.875f * r * scale + 0.375f * r) + measure_tab_label(item.label, 1, window, app, 500);
    if (item.detail) natural += measure_tab_label(*item.detail, 1, window, app, 500) + 0.375f * r;
    natural += 0.25f * r;
  }
  return strip_width < natural;
}

AnyElement Tabs::render(Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  bool left = placement_ == TabsPlacement::Left;

  std::vector<std::string> values;
  for (const SelectOption& item : items_) values.push_back(item.value);
  std::optional<std::size_t> selected;
  // If values repeat, the first match wins, so at most one tab is selected. A value that no item
  // has leaves `selected` empty: no tab is then highlighted and none gets the focus ring.
  if (auto found = std::find(values.begin(), values.end(), selected_); found != values.end())
    selected = static_cast<std::size_t>(found - values.begin());

  motion::slide::SlideMark mark = motion::slide::slide_element(ElementId(id_, "slide"), values, selected_, window, app);
  // This count goes into the panel's animation id below, which is how a change of selection starts
  // a new fade.
  std::uint64_t panel_changes = motion::changes::change_count(ElementId(id_, "panel"), selected_, window, app);
  // The strip and the probe that follows the selection must share this one handle, since the probe
  // scrolls what the strip tracks.
  ulvo_gui::ScrollHandle scroll =
      window.use_keyed_state<ulvo_gui::ScrollHandle>(ElementId(id_, "scroll"), ulvo_gui::ScrollHandle{}).read(app);
  auto followed = window.use_keyed_state<Followed>(ElementId(id_, "followed"), Followed{});
  ulvo_gui::FocusHandle focus = primitives::focus::keyed_focus_handle(ElementId(id_, "focus"), true, window, app);
  auto strip_width = window.use_keyed_state<float>(ElementId(id_, "strip-width"), 0.0f);
  bool is_compact = compact(strip_width.read(app), window, app);
  bool strip_focused = focus.is_focused(window);

  ElementId strip_id = id_;
  auto on_change = on_change_;
  std::vector<std::string> keys = values;
  // Clicks and key steps both end here. The closure owns copies of the id, the handler and the
  // values, as it runs after this render; `index` is a position in items_, whose order `keys`
  // repeats.
  SelectTab select_tab = std::make_shared<const std::function<void(std::size_t, Window&, App&)>>(
      [strip_id, on_change, keys](std::size_t index, Window& window, App& app) {
        ulvo_base::log::info(kTarget, "tabs {}: {}", strip_id, keys[index]);
        if (on_change) (*on_change)(keys[index], window, app);
      });

  auto strip = div().id(ElementId(id_, "strip")).track_focus(focus).flex().gap(rems(0.25f)).border_color(palette.border)
                   .on_key_down(forms::options::step_options_on_key(selected, items_, select_tab, left));
  // The line is drawn on the edge that faces the panel: below a top strip, right of a left one,
  // above a bottom one.
  switch (placement_) {
    case TabsPlacement::Top: strip = std::move(strip).border_b(px(1)); break;
    case TabsPlacement::Left: strip = std::move(strip).border_r(px(1)).pr(rems(0.25f)); break;
    case TabsPlacement::Bottom: strip = std::move(strip).border_t(px(1)); break;
  }
  // Only a horizontal strip scrolls, so only there is the selection followed further down.
  strip = left ? std::move(strip).flex_col()
               : std::move(strip).flex_row().min_w(px(0)).overflow_x_scroll().track_scroll(scroll);

  float tab_height = std::array<float, 3>{1.5f, 1.75f, 2.0f}[std::min<std::size_t>(theme.density, 2)];
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const SelectOption& item = items_[i];
    bool is_selected = selected == i;
    ulvo_gui::Hsla text = item.disabled ? palette.fg_disabled : is_selected ? palette.fg : palette.fg_muted;
    // Focus belongs to the strip as a whole, so its ring is shown on the selected tab. The border
    // is otherwise transparent rather than absent, which keeps tabs from shifting when focus comes
    // and goes.
    ulvo_gui::Hsla ring = strip_focused && is_selected ? palette.focus : ulvo_gui::Hsla{0, 0, 0, 0};
    auto tab = div().id(ElementId("tab", static_cast<std::int64_t>(i))).relative().flex().flex_row().items_center()
                   .gap(rems(0.375f)).h(rems(tab_height)).padding_x(rems(0.75f)).rounded(rems(0.375f * theme.radius_scale))
                   .border(px(1)).border_color(ring).text_size(rems(0.75f * theme.text_scale))
                   .font_weight(is_selected ? 500 : 400).text_color(text);
    // A tab gets no wider than the strip, so an overlong label is truncated inside it.
    if (!left) tab = std::move(tab).max_w(percent(100));
    // A disabled tab gets no pointer handlers at all, so it has no context action either.
    if (!item.disabled) {
      ulvo_gui::Hsla hover = palette.fg;
      tab = std::move(tab).cursor_pointer()
                .hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).text_color(hover); })
                .on_mouse_down(ulvo_gui::MouseButton::Left,
                               [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window&, App&) {
                                 dispatch.prevent_default();
                               })
                .on_click([select_tab, i, is_selected](const ulvo_gui::ClickEvent&, Window& window, App& app) {
                  // Clicking the tab that is already selected neither logs nor calls the owner.
                  if (!is_selected) (*select_tab)(i, window, app);
                });
      if (on_context_) {
        auto on_context = on_context_;
        tab = std::move(tab).on_mouse_down(
            ulvo_gui::MouseButton::Right, [on_context, value = item.value](const ulvo_gui::MouseDownEvent& event,
                                                                           ulvo_gui::PointerDispatch& dispatch, Window& window,
                                                                           App& app) {
              dispatch.prevent_default();
              dispatch.stop_propagation();
              ulvo_base::log::info(kTarget, "tabs: context on {}", value);
              (*on_context)(value, event.position, window, app);
            });
      }
    }
    if (item.icon) tab = std::move(tab).child(Icon(*item.icon).size(1).color(text));
    if (is_compact) {
      // The label moves to the tooltip, and it remains the tab's accessible name below, so an
      // icon-only tab can still be identified.
      tab = std::move(tab).tooltip(primitives::tooltip::tooltip_view(item.label));
    } else {
      tab = std::move(tab).child(div().min_w(px(0)).overflow_hidden().child(ulvo_gui::text(item.label).truncate()));
      if (item.detail) tab = std::move(tab).child(div().text_color(palette.fg_subtle).child(*item.detail));
    }
    // Each tab carries its own measuring child under index i, in the order of the values given to
    // slide_element above.
    tab = std::move(tab).child(motion::slide::slide_measure(mark.slide, i, left));
    strip = std::move(strip).child(ulvo_gui::accessible(std::move(tab), ulvo_gui::AccessibleRole::Tab)
                                       .name(item.label)
                                       .selected(is_selected));
  }

  strip = std::move(strip).child(strip_width_probe(strip_width)).child(motion::slide::slide_origin(mark.slide, left ? 1 : 0));
  if (mark.shown) {
    Span start = mark.start, end = mark.end;
    ulvo_gui::Hsla accent = palette.accent;
    TabsPlacement placement = placement_;
    ulvo_gui::Animation glide{motion::motion_duration(kIndicatorGlide, app), false, motion::slide::slide_spring};
    // The generation is part of the id, so each new one starts its own glide from `start` to
    // `end`. The builder captures plain copies, since `mark` is local to this render.
    strip = std::move(strip).child(ulvo_gui::with_animation(
        ElementId("tab-indicator", static_cast<std::int64_t>(mark.generation)), std::move(glide), [=](float e) {
          Span at = motion::slide::slide_between(start, end, e);
          // Absolute placement keeps the indicator out of the row or column of tabs, so it adds
          // neither width nor gap. It lies on the same edge as the strip's border.
          auto indicator = div().id("tab-indicator").absolute().bg(accent);
          switch (placement) {
            case TabsPlacement::Top:
              return std::move(indicator).bottom(px(0)).h(rems(kIndicatorRems)).left(px(at.position)).w(px(at.length));
            case TabsPlacement::Left:
              return std::move(indicator).right(px(0)).w(rems(kIndicatorRems)).top(px(at.position)).h(px(at.length));
            // The bottom placement leaves the switch for the return after it, so each path yields
            // an indicator.
            case TabsPlacement::Bottom: break;
          }
          return std::move(indicator).top(px(0)).h(rems(kIndicatorRems)).left(px(at.position)).w(px(at.length));
        }));
  }
  if (!left) strip = std::move(strip).child(follow_selected_tab(followed, scroll, selected_, selected));
  auto described_strip = ulvo_gui::accessible(std::move(strip), ulvo_gui::AccessibleRole::TabList);

  auto root = div().id(id_).flex().min_w(px(0)).gap(rems(1));
  root = left ? std::move(root).flex_row() : std::move(root).flex_col();
  // Stays empty when the owner gave no panel, which is what the tests before adding it to the root
  // look for.
  AnyElement panel;
  if (panel_) {
    // The shared pointer lets the animation's callback hold the content and move it out when it
    // builds the box.
    auto content = std::make_shared<AnyElement>(std::move(panel_));
    ulvo_gui::Animation fade{motion::motion_duration(kPanelFade, app), false, motion::ease_out_cubic};
    panel = AnyElement(ulvo_gui::with_animation(
        ElementId("tab-panel", static_cast<std::int64_t>(panel_changes)), std::move(fade),
        [content, panel_changes](float e) {
          // A column, so that the panel element stretches across the box.
          auto box = div().id("tab-panel").flex().flex_col().flex_grow(1).flex_basis(px(0)).min_w(px(0)).child(std::move(*content));
          // At count 0 the selection has not changed yet, so the first panel appears at full
          // opacity; from the first change on, each new panel fades in.
          return panel_changes == 0 ? std::move(box) : std::move(box).opacity(e);
        }));
  }
  // Children are laid out in the order they are added, so the panel goes before a bottom strip and
  // after a top or left one.
  if (placement_ == TabsPlacement::Bottom) {
    if (panel) root = std::move(root).child(std::move(panel));
    return AnyElement(std::move(root).child(std::move(described_strip)));
  }
  root = std::move(root).child(std::move(described_strip));
  if (panel) root = std::move(root).child(std::move(panel));
  return AnyElement(std::move(root));
}

}  // namespace ulvo_components::navigation::tabs
