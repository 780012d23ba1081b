/*
 * Builds the widgets of a settings page from plain data. The factory turns label, id and icon
 * tuples into entries and checks the open id once, and the layout's render then draws those
 * entries as a selectable list beside the open section's content. Blocks stack a title, an
 * optional description and their rows, and a row pairs its text with a control. Nothing here
 * changes which section is open: a choice in the list goes out through the shared callback. The
 * renders move the content, rows and control out of their object.
 */
#include "components/src/settings/section.h"

#include <algorithm>

#include "components/src/lists/item.h"
#include "components/src/lists/select.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::settings::section {

using primitives::icon::Icon;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::percent;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::settings::section";

}  // namespace

SettingsLayout settings_layout_new(ElementId id, const std::vector<std::tuple<std::string, std::string, IconName>>& sections,
                                   std::string open, OpenFn on_open) {
  std::vector<SectionEntry> entries;
  // The tuple carries the label first and the entry the id first. Both are strings, so a swapped
  // order would still compile and make the labels the keys.
  for (const auto& [label, section_id, icon] : sections) entries.push_back({section_id, label, icon});
  bool known = std::any_of(entries.begin(), entries.end(), [&](const SectionEntry& e) { return e.id == open; });
  if (!known) ulvo_base::log::error(kTarget, "settings layout: no section {}; none open", open);
  // `open` is moved here, after the check and the log line have read it. The handler goes behind a
  // shared pointer so that render can hand the same one to several closures.
  return SettingsLayout(std::move(entries), id, std::move(open), std::make_shared<const OpenFn>(std::move(on_open)));
}

AnyElement SettingsLayout::render(Window&, App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  lists::select::SelectableList list(ElementId(id_, "sections"));
  for (const SectionEntry& section : sections_) {
    // Row ids nest under the layout's id: section `git` in layout `settings` becomes `settings` /
    // `section-git`.
    lists::item::ListItem row(ElementId(id_, ulvo_gui::element_id("section-{}", section.id)), section.label);
    if (section.icon != IconName::None) row = std::move(row).leading(Icon(section.icon).color(palette.fg_muted));
    list = std::move(list).item(section.id, std::move(row));
  }
  list = lists::select::selectable_list_selected(std::move(list), open_);
  // The closures hold their own share of the callback, so they don't depend on this layout object
  // after the render.
  OpenCallback on_open = on_open_;
  list = lists::select::selectable_list_on_select(
      std::move(list), [on_open](const lists::select::Keys& keys, Window& window, App& app) {
        // An empty selection has no front to read, and an empty id names no section, so neither is
        // logged or reported.
        if (keys.empty() || keys.front().empty()) return;
        ulvo_base::log::info(kTarget, "settings: open {}", keys.front());
        if (on_open) (*on_open)(keys.front(), window, app);
      });
  list = std::move(list).on_activate(on_open);

  // Columns stretch what they hold across their width.
  auto navigation = div().flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(rems(10)).max_w(rems(12.5f))
                        .child(std::move(list));
  // Both columns need at least 10rem and the gap takes 1.5rem, so they stand side by side from
  // 21.5rem (344px at 16px per rem) and wrap below that.
  auto content = div().flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(rems(10));
  if (content_) content = std::move(content).child(std::move(content_));
  return AnyElement(div().id(id_).flex().flex_row().flex_wrap().items_start().gap(rems(1.5f))
                        .child(std::move(navigation))
                        .child(std::move(content)));
}

AnyElement SettingsSection::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  auto column = div().flex().flex_col().gap(rems(0.25f)).child(div().font_weight(600).child(title));
  if (description)
    column = std::move(column).child(
        div().text_size(rems(12.0f / 16 * theme.text_scale)).text_color(theme.palette.fg_muted).child(*description));
  auto body = div().flex().flex_col().pt(rems(0.5f));
  // Each row is moved out of the vector, in the order it was appended.
  for (AnyElement& row : rows) body = std::move(body).child(std::move(row));
  return AnyElement(std::move(column).child(std::move(body)));
}

AnyElement SettingsRow::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  auto text = div().flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(rems(10))
                  .child(div().text_size(rems(12.0f / 16 * theme.text_scale)).child(title));
  if (description)
    text = std::move(text).child(
        div().text_size(rems(11.0f / 16 * theme.text_scale)).text_color(theme.palette.fg_muted).child(*description));
  auto row = div().id(ulvo_gui::element_id("settings-row-{}", title)).flex().flex_row().flex_wrap().items_center()
                 .justify_between().gap_x(rems(1)).gap_y(rems(0.5f)).padding_y(rems(0.75f)).border_b(px(1))
                 .border_color(theme.palette.border)
                 .child(std::move(text));
  // The control keeps its own width up to the full row. When it no longer fits beside the text's
  // 10rem minimum, it wraps to a line below.
  if (control) row = std::move(row).child(div().flex_none().min_w(px(0)).max_w(percent(100)).child(std::move(control)));
  return AnyElement(std::move(row));
}

}  // namespace ulvo_components::settings::section
