/*
 * Builds the tab strip's elements from the items and callbacks set on the component. `render`
 * finds the selected index, has `render_tab` build one element per item, and adds a menu listing
 * the same items. What must outlast a frame is kept in window state keyed by the strip's id: its
 * drag identity, its scroll handle and the selection it last scrolled to. Handlers leave the items
 * alone: tab actions go through `report`, which logs and then calls the owner, and a reorder calls
 * the owner's move callback.
 */
#include "components/src/navigation/editor_tabs.h"

#include <algorithm>
#include <array>

#include "components/src/buttons/icon_button.h"
#include "components/src/i18n.h"
#include "components/src/layout/scroll.h"
#include "components/src/navigation/overflow.h"
#include "components/src/primitives/ghost.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/canvas.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_components::navigation::editor_tabs {

using buttons::icon_button::IconButton;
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

constexpr std::string_view kTarget = "ulvo_components::navigation::editor_tabs";

// Its identity marks the drag payloads of one strip, so that drops count only where they began.
struct DragMark {};
// What the strip last scrolled to: never (none), or the selected key of that time.
using Followed = std::optional<std::optional<std::string>>;

// One value for each density 0, 1 and 2; a higher density uses the last value instead of reading
// past the array.
float by_density(std::uint8_t density, std::array<float, 3> rems) { return rems[std::min<std::size_t>(density, 2)]; }

// Logs the action on the tab, then calls the owner's callback when there is one.
void report(const char* action, const std::string& key, const std::shared_ptr<const KeyFn>& callback, Window& window,
            App& app) {
  ulvo_base::log::info(kTarget, "editor tabs: {} {}", action, key);
  if (callback) (*callback)(key, window, app);
}

}  // namespace

std::vector<AnyElement> collect_editor_tab_items(const EditorTabs& tabs, std::optional<std::size_t> selected,
                                                 ulvo_gui::EntityId strip, Window& window, App& app) {
  std::vector<AnyElement> out;
  // Comparing an empty optional with an index gives false, so without a selection every tab is
  // drawn unselected.
  for (std::size_t i = 0; i < tabs.items_.size(); ++i) out.push_back(tabs.render_tab(i, selected == i, strip, window, app));
  return out;
}

// Builds one tab: icon, title, then a pin button or a close slot, and the handlers. The handlers
// capture copies of the key and shared pointers to the callbacks instead of `this`, so they don't
// depend on how long this object lives.
AnyElement EditorTabs::render_tab(std::size_t index, bool selected, ulvo_gui::EntityId strip, Window&, App& app) const {
  const EditorTab& item = items_[index];
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  ulvo_gui::Hsla text = selected ? palette.fg : palette.fg_muted;
  // Made from the key, not the index, so a tab keeps its id when the owner reorders the items. Two
  // items with the same key would get the same id.
  ElementId id = ulvo_gui::element_id("editor-tab-{}", item.key);
  // Names the tab's hover group, through which the dot and the close button react when any part of
  // the tab is hovered.
  std::string group = id.text();
  auto i = static_cast<std::int64_t>(index);
  std::string key = item.key;

  auto tab = div().id(id).group(group).relative().flex().flex_row().flex_none().items_center().gap(rems(0.375f))
                 .max_w(rems(12)).h(rems(by_density(theme.density, {1.75f, 2, 2.25f}))).pl(rems(0.75f)).pr(rems(0.25f))
                 .border_r(px(1)).border_color(palette.border).text_size(rems(0.75f * theme.text_scale))
                 .text_color(text).cursor_pointer();
  if (item.preview) tab = std::move(tab).italic();
  if (selected) {
    // The accent line is positioned absolutely against the `relative()` tab, so it takes no room
    // in the row and the selected tab keeps its size.
    tab = std::move(tab).bg(palette.bg).child(
        div().absolute().top(px(0)).left(px(0)).right(px(0)).h(rems(0.125f)).bg(palette.accent));
  } else {
    // Set on unselected tabs alone, as a selected one already has this colour.
    ulvo_gui::Hsla hover = palette.fg;
    tab = std::move(tab).hover([hover](ulvo_gui::StyleRefinement s) { return std::move(s).text_color(hover); });
  }
  if (item.icon != IconName::None) tab = std::move(tab).child(Icon(item.icon).color(text));
  // The zero minimum width lets the title shrink below its text's width and be cut, so that a long
  // one doesn't push the button out of the 12 rem tab.
  tab = std::move(tab).child(div().min_w(px(0)).overflow_hidden().child(ulvo_gui::text(item.title).truncate()));

  if (item.pinned) {
    auto on_unpin = on_unpin_;
    tab = std::move(tab).child(IconButton(ElementId("pin", i), IconName::Pin)
                                   .label(i18n::translate(app, "tabs.unpin"))
                                   .size(buttons::button::ButtonSize::Small)
                                   .variant(buttons::button::ButtonVariant::Ghost)
                                   .on_click([key, on_unpin](const ulvo_gui::ClickEvent&, Window& window, App& app) {
                                     report("unpin", key, on_unpin, window, app);
                                   }));
  } else {
    auto slot_size = rems(by_density(theme.density, {1.25f, 1.5f, 1.75f}));
    // The slot has a fixed size whatever it shows, so the tab's width stays the same when the dot
    // gives way to the close button.
    auto slot = div().relative().flex_none().w(slot_size).h(slot_size);
    // Each layer fills the slot, so dot and button lie on top of each other, the button last.
    auto layer = [] { return div().absolute().top(px(0)).left(px(0)).size_full().flex().items_center().justify_center(); };
    if (item.dirty) {
      slot = std::move(slot).child(
          layer().group_hover(group, [](ulvo_gui::StyleRefinement s) { return std::move(s).opacity(0); })
              .child(div().w(rems(0.375f)).h(rems(0.375f)).rounded_full().bg(text)));
    }
    auto on_close = on_close_;
    // The button is hidden through its opacity, not left out, so hovering changes no layout.
    auto close = layer().child(IconButton(ElementId("close", i), IconName::X)
                                   .label(i18n::translate(app, "dialog.close"))
                                   .size(buttons::button::ButtonSize::Small)
                                   .variant(buttons::button::ButtonVariant::Ghost)
                                   .on_click([key, on_close](const ulvo_gui::ClickEvent&, Window& window, App& app) {
                                     report("close", key, on_close, window, app);
                                   }));
    // Shown at rest only on the selected, unmodified tab; on the others while the tab is hovered.
    if (!selected || item.dirty)
      close = std::move(close).opacity(0).group_hover(group, [](ulvo_gui::StyleRefinement s) { return std::move(s).opacity(1); });
    tab = std::move(tab).child(std::move(slot).child(std::move(close)));
  }

  auto on_close = on_close_;
  auto on_select = on_select_;
  auto on_keep = on_keep_;
  bool preview = item.preview;
  // A middle press reports "close" at once, without waiting for the release, and does so on pinned
  // tabs too.
  tab = std::move(tab)
            .on_mouse_down(ulvo_gui::MouseButton::Left,
                           [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, Window&, App&) {
                             dispatch.prevent_default();
                           })
            .on_mouse_down(ulvo_gui::MouseButton::Middle,
                           [key, on_close](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window& window,
                                           App& app) { report("close", key, on_close, window, app); })
            .on_click([key, preview, on_select, on_keep](const ulvo_gui::ClickEvent& click, Window& window, App& app) {
              // The first click of a double click has a count of 1 and reports "select"; the
              // second reports "keep" in place of another "select". Clicks from the keyboard
              // select, whatever the count.
              if (preview && !click.keyboard && click.click_count() == 2) return report("keep", key, on_keep, window, app);
              report("select", key, on_select, window, app);
            });

  if (on_move_) {
    auto on_move = on_move_;
    std::string title = item.title;
    IconName icon = item.icon;
    ulvo_gui::Hsla ring = palette.focus;
    // The payload carries the strip's identity beside the index, because an index means nothing in
    // another strip. The border lights up under the same condition by which a drop counts.
    tab = std::move(tab)
              .on_drag<EditorTabDrag>(EditorTabDrag{strip, index},
                                      [title, icon](const EditorTabDrag&, Window&, App& app) {
                                        return primitives::ghost::drag_ghost_view(app, title, icon);
                                      })
              .drag_over_when<EditorTabDrag>([strip](const EditorTabDrag& drag) { return drag.strip == strip; },
                                             [ring](ulvo_gui::StyleRefinement s) { return std::move(s).border_color(ring); })
              .on_drop<EditorTabDrag>([strip, index, on_move](const EditorTabDrag& drag, Window& window, App& app) {
                // Dropping a tab on itself is no move. Dragging tab 0 onto tab 2 calls `on_move(0,
                // 2)`; both indexes are positions in the item list as drawn.
                if (drag.strip != strip || drag.index == index) return;
                ulvo_base::log::info(kTarget, "editor tabs: move {} -> {}", drag.index, index);
                (*on_move)(drag.index, index, window, app);
              });
  }
  // Assistive technology gets the whole title, even where the visible one is cut.
  return AnyElement(ulvo_gui::accessible(std::move(tab), ulvo_gui::AccessibleRole::Tab).name(item.title).selected(selected));
}

AnyElement EditorTabs::render(Window& window, App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  // The state's value is empty; what matters is its entity id, which stays the same from frame to
  // frame and differs between strips.
  ulvo_gui::EntityId strip = window.use_keyed_state<DragMark>(ElementId(id_, "drag"), DragMark{}).id();
  ulvo_gui::ScrollHandle scroll =
      window.use_keyed_state<ulvo_gui::ScrollHandle>(ElementId(id_, "scroll"), ulvo_gui::ScrollHandle{}).read(app);
  // The outer optional is empty until the strip has first followed a selection. Afterwards it
  // holds the key of that time, which may itself be empty, so "nothing selected" is told apart
  // from "not followed yet".
  auto followed = window.use_keyed_state<Followed>(ElementId(id_, "followed"), Followed{});

  std::optional<std::size_t> selected;
  if (selected_) {
    // With duplicate keys the first match counts. If no item has the key, `selected` stays empty
    // although `selected_` is set.
    auto found = std::find_if(items_.begin(), items_.end(), [&](const EditorTab& t) { return t.key == *selected_; });
    if (found != items_.end()) selected = static_cast<std::size_t>(found - items_.begin());
  }
  bool follow = !followed.read(app) || *followed.read(app) != selected_;

  // A zero basis and a zero minimum width make the row take the width that is left and scroll
  // inside it, instead of growing with its tabs and pushing the menu button out.
  auto row = div().id("strip").flex().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).overflow_x_scroll()
                 .track_scroll(scroll);
  for (AnyElement& tab : collect_editor_tab_items(*this, selected, strip, window, app)) row = std::move(row).child(std::move(tab));
  if (follow) {
    // Scrolls once per change of the selection, once the strip is laid out.
    std::optional<std::string> key = selected_;
    row = std::move(row).child(ulvo_gui::probe([=](Bounds, Window& window, App& app) {
      // The key is recorded when the call returns true; otherwise `follow` stays true and the next
      // render tries again.
      if (layout::scroll::follow_into_view(scroll, selected, window))
        followed.update(app, [&](Followed& f, ulvo_gui::Context<Followed>&) { f = key; });
    }));
  }

  auto root = div().id(id_).flex().flex_row().items_center().bg(palette.sunken).border_b(px(1)).border_color(palette.border)
                  .child(std::move(row));
  // Without items there is nothing to list, so the menu button is left out.
  if (!items_.empty()) {
    std::vector<forms::options::SelectOption> options;
    for (const EditorTab& item : items_) {
      forms::options::SelectOption option;
      option.value = item.key;
      option.label = item.title;
      if (item.icon != IconName::None) option.icon = item.icon;
      options.push_back(std::move(option));
    }
    auto on_select = on_select_;
    // The menu offers the same keys as the tabs, and a choice goes through `report` as a click
    // does, so the owner sees no difference.
    auto menu = overflow::TabOverflowMenu(ElementId(id_, "overflow"), std::move(options))
                    .selected(selected_)
                    .on_select([on_select](const std::string& key, Window& window, App& app) {
                      report("select", key, on_select, window, app);
                    });
    root = std::move(root).child(div().flex_none().padding_x(rems(0.25f)).child(std::move(menu)));
  }
  return AnyElement(std::move(root));
}

}  // namespace ulvo_components::navigation::editor_tabs
