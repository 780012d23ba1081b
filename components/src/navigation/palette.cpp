/*
 * Builds a modal-style picker from the owner's sections: a query field above a scrolling list,
 * with one highlighted row. Rows are numbered across all sections, and that number is what the
 * keyed cursor stores, the mouse and key handlers pass around, and the pick callback turns back
 * into a row id. Each render collects the ids and the layout first, then resets the cursor if the
 * query text changed, and only then moves the rows into elements. Titles take up list children but
 * no row numbers, so scrolling goes through the layout to find the right child.
 */
#include "components/src/navigation/palette.h"

#include <algorithm>
#include <array>

#include "components/src/actions.h"
#include "components/src/motion/timing.h"
#include "components/src/overlays/shadows.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/animation.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::navigation::palette {

namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::navigation::palette";

// The panel's fixed height, kept inside a small window by the dialog card's margins.
constexpr float kPanelHeightRems = 25;
constexpr float kWindowMarginRems = 4.75f;

using PickRow = std::shared_ptr<const std::function<void(std::size_t, Window&, App&)>>;

// Densities 0, 1 and 2 give 1.75, 2 and 2.25 rem; higher values are held at the last entry.
float row_height_rems(std::uint8_t density) {
  constexpr std::array<float, 3> kHeights{1.75f, 2.0f, 2.25f};
  return kHeights[std::min<std::size_t>(density, 2)];
}

// List child 0 is revealed by scrolling to the very top, so that the list's padding shows too.
void reveal_child(const ulvo_gui::ScrollHandle& scroll, std::size_t child) {
  if (child == 0) scroll.set_offset({0, 0});
  else scroll.scroll_to_child(child);
}

// Builds one row and consumes its strings and elements. `item` is the row's number across all
// sections and serves as element id, cursor index and pick argument alike, so these must stay in
// step with the order in which render_palette collects the ids.
AnyElement row_element(PaletteRow row, std::size_t item, bool selected, const ulvo_gui::Entity<Cursor>& cursor,
                       const PickRow& pick, const theme::Theme& theme) {
  const auto& palette = theme.palette;
  // The box takes the width left between icon and keys, and its zero minimum lets it become
  // narrower than its content. The label inside does not shrink, so the detail gives way first.
  auto label_box = div()
                       .flex_row()
                       .flex_1()
                       .min_w(px(0))
                       .items_center()
                       .gap(rems(0.5f))
                       .overflow_hidden()
                       .child(div().flex_shrink_0().child(std::move(row.label_element)));
  if (row.detail) {
    label_box = std::move(label_box).child(div()
                                               .id(ElementId(ElementId("row", static_cast<std::int64_t>(item)), "detail"))
                                               .min_w(px(0))
                                               .overflow_hidden()
                                               .text_color(palette.fg_subtle)
                                               .child(ulvo_gui::text(std::move(*row.detail)).truncate()));
  }
  auto line = div()
                  .id(ElementId("row", static_cast<std::int64_t>(item)))
                  .flex_row()
                  .flex_none()
                  .items_center()
                  .gap(rems(0.75f))
                  .h(rems(row_height_rems(theme.density)))
                  .padding_x(rems(0.5f))
                  .rounded(rems(0.375f * theme.radius_scale))
                  .cursor_pointer()
                  .on_mouse_move([cursor, item](const ulvo_gui::MouseMoveEvent&, ulvo_gui::PointerDispatch&, Window&, App& app) {
                    // Returning early when the pointer is still on the same row avoids a
                    // notification for each small movement.
                    if (cursor.read(app).index == item) return;
                    // The pointer moves the same cursor as the arrow keys, so Enter picks the row
                    // last pointed at and there is one highlight, not two.
                    cursor.update(app, [&](Cursor& c, ulvo_gui::Context<Cursor>& cx) {
                      c.index = item;
                      cx.notify();
                    });
                  })
                  .on_mouse_down(ulvo_gui::MouseButton::Left,
                                 [pick, item](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& p, Window& w, App& app) {
                                   p.prevent_default();
                                   p.stop_propagation();
                                   (*pick)(item, w, app);
                                 });
  if (selected) line = std::move(line).bg(palette.hover);
  if (row.icon != IconName::None) line = std::move(line).child(primitives::icon::Icon(row.icon).size(1).color(palette.fg_muted));
  line = std::move(line).child(std::move(label_box));
  if (row.keys) line = std::move(line).child(div().flex_shrink_0().text_color(palette.fg_subtle).child(std::move(*row.keys)));
  // The plain label is moved out last, as the accessible name; what is drawn is the separate label
  // element.
  return AnyElement(ulvo_gui::accessible(std::move(line), ulvo_gui::AccessibleRole::ListBoxOption)
                        .name(std::move(row.label))
                        .selected(selected));
}

}  // namespace

// Walks the sections in drawing order, counting one child per title and one per row. Two titled
// sections with two rows and one row give children title 0, rows 1 and 2, title 3, row 4, hence
// row_of_item {1, 2, 4} and section_firsts {0, 2}. render_palette must add its list children in
// this same order.
PaletteLayout palette_layout(const std::vector<PaletteSection>& sections) {
  PaletteLayout layout;
  std::size_t child = 0;
  for (const PaletteSection& section : sections) {
    if (section.title) {
      // Taken before the section's rows are added, so the size is the number of its first item.
      layout.section_firsts.push_back(layout.row_of_item.size());
      ++child;
    }
    for (std::size_t i = 0; i < section.rows.size(); ++i) layout.row_of_item.push_back(child++);
  }
  return layout;
}

void move_palette_cursor(Cursor& cursor, int step, std::size_t n, const PaletteLayout& layout,
                         ulvo_gui::Context<Cursor>& cx) {
  auto count = static_cast<std::int64_t>(n);
  // The stored index can lie beyond the end when the rows have become fewer, so the step starts
  // from the last existing item at most.
  std::int64_t from = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(cursor.index));
  // The remainder of a negative number is negative in C++, hence the added count. With three
  // items, a step of -1 from 0 gives (-1 + 3) % 3 = 2, and +1 from 2 gives 3 % 3 = 0.
  auto to = static_cast<std::size_t>(((from + step) % count + count) % count);
  cursor.index = to;
  std::size_t target = layout.row_of_item[to];
  bool first_of_section = std::find(layout.section_firsts.begin(), layout.section_firsts.end(), to) != layout.section_firsts.end();
  // A titled section's first item has its title directly before it, so the decrement cannot go
  // below child 0. Moving down within the list leaves the target on the row itself.
  if (first_of_section && (step < 0 || to == 0)) --target;  // its title comes into view too
  reveal_child(cursor.scroll, target);
  cx.notify();
}

AnyElement render_palette(PaletteView view, Window& window, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto cursor = window.use_keyed_state<Cursor>(ElementId(view.id, "cursor"), Cursor{});

  // The ids are copied here because the rows are moved away while the list is built, whereas a
  // pick happens later and still needs them.
  auto ids = std::make_shared<std::vector<std::string>>();
  for (const PaletteSection& section : view.sections)
    for (const PaletteRow& row : section.rows) ids->push_back(row.id);
  std::size_t n = ids->size();
  std::size_t last = n == 0 ? 0 : n - 1;

  const std::string& text = view.query.read(app).text;
  // A new cursor has no query at all, which differs even from an empty text, so the first frame
  // also goes through this reset and starts at initial_index. No notification is needed, since the
  // index is read again just below in the same frame.
  if (cursor.read(app).query != text) {
    cursor.update(app, [&](Cursor& c, ulvo_gui::Context<Cursor>&) {
      c.query = text;
      c.index = std::min(last, view.initial_index);
      reveal_child(c.scroll, 0);
    });
  }
  // The owner may supply fewer rows while the query stays the same. The highlight is therefore
  // clamped for drawing, and the stored index is left as it is.
  std::size_t shown = std::min(last, cursor.read(app).index);
  auto layout = std::make_shared<const PaletteLayout>(palette_layout(view.sections));

  // One callback serves both presses and Enter. It holds copies of the ids and handlers, so it
  // does not depend on `view`, which ends with this call.
  PickRow pick = std::make_shared<const std::function<void(std::size_t, Window&, App&)>>(
      [ids, id = view.id, on_dismiss = view.on_dismiss, on_pick = view.on_pick](std::size_t item, Window& w, App& cx) {
        if (item >= ids->size()) ulvo_base::fatal("a palette picks one of its rows");
        // The id is copied out before any handler runs, so it stays valid whatever dismissal
        // releases. Dismissal comes first, and on_pick then runs with the palette already told to
        // close.
        std::string row = (*ids)[item];
        ulvo_base::log::info(kTarget, "palette {}: picked {}", id, row);
        if (on_dismiss) (*on_dismiss)(w, cx);
        if (on_pick) (*on_pick)(row, w, cx);
      });

  auto list = div()
                  .id(ElementId(view.id, "list"))
                  .flex_col()
                  .flex_1()
                  .min_h(px(0))
                  .p(rems(0.5f))
                  .overflow_y_scroll()
                  .track_scroll(cursor.read(app).scroll);
  // `item` runs on across sections while `titles` counts title lines separately; each gives ids
  // under its own name, so a title and a row with the same number do not clash.
  std::size_t item = 0, titles = 0;
  for (PaletteSection& section : view.sections) {
    if (section.title) {
      list = std::move(list).child(div()
                                       .id(ElementId("title", static_cast<std::int64_t>(titles++)))
                                       .pt(rems(0.75f))
                                       .pb(rems(0.25f))
                                       .padding_x(rems(0.5f))
                                       .text_size(rems(0.6875f * theme.text_scale))
                                       .font_weight(500)
                                       .text_color(palette.fg_subtle)
                                       .child(ulvo_gui::text(*section.title)));
    }
    for (PaletteRow& row : section.rows) {
      // The row is emptied here, so the ids and the layout must have been taken from the sections
      // before this loop.
      list = std::move(list).child(row_element(std::move(row), item, item == shown, cursor, pick, theme));
      ++item;
    }
  }
  // The placeholder is a list child without an item number. The key handlers return early at n ==
  // 0, so it can be neither highlighted nor picked.
  if (n == 0) {
    list = std::move(list).child(
        div().flex_1().items_center().justify_center().text_color(palette.fg_subtle).child(ulvo_gui::text(view.empty_text)));
  }

  auto query_row = div()
                       .flex_row()
                       .flex_none()
                       .items_center()
                       .gap(rems(0.75f))
                       .padding_y(rems(0.75f))
                       .padding_x(rems(1))
                       .border_b(px(1))
                       .border_color(palette.border)
                       .text_size(rems(0.875f * theme.text_scale))
                       .child(primitives::icon::Icon(IconName::Search).size(1).color(palette.fg_subtle))
                       .child(div().flex_1().min_w(px(0)).child(ulvo_gui::view(view.query)));

  // The window's height is turned into rems before the margin is taken off. At 16 pixels per rem,
  // a 400-pixel window gives 25 - 4.75 = 20.25 rem, while an 800-pixel one would give 45.25 and is
  // held at 25. A very small window gives a negative number, which is raised to 0 where the height
  // is set.
  float height = std::min(kPanelHeightRems, window.viewport_size().height / window.rem_size() - kWindowMarginRems);
  namespace input = actions::ulvo_input;
  // Capture phase: the single-line query field handles Up, Down and Enter itself (caret moves,
  // submitting) and would stop them before a listener of the panel's bubble phase saw them.
  auto panel = div()
                   .flex_col()
                   .w(rems(37.5f))
                   .h(rems(std::max(0.0f, height)))
                   .rounded(rems(0.75f * theme.radius_scale))
                   .bg(palette.overlay)
                   .border(px(1))
                   .border_color(palette.border)
                   .text_size(rems(0.75f * theme.text_scale))
                   .text_color(palette.fg)
                   .occlude()
                   .capture_action<input::Up>([cursor, n, layout](const input::Up&, ulvo_gui::Propagation& p, Window&, App& cx) {
                     // The key is stopped even when the list is empty, so that the query field's
                     // caret does not move either.
                     p.stop_propagation();
                     if (n == 0) return;
                     // `n` and `layout` come from the same render, which keeps every index that
                     // the move computes within row_of_item.
                     cursor.update(cx, [&](Cursor& c, ulvo_gui::Context<Cursor>& ccx) { move_palette_cursor(c, -1, n, *layout, ccx); });
                   })
                   .capture_action<input::Down>([cursor, n, layout](const input::Down&, ulvo_gui::Propagation& p, Window&, App& cx) {
                     p.stop_propagation();
                     if (n == 0) return;
                     cursor.update(cx, [&](Cursor& c, ulvo_gui::Context<Cursor>& ccx) { move_palette_cursor(c, 1, n, *layout, ccx); });
                   })
                   .capture_action<input::Enter>([cursor, n, pick](const input::Enter&, ulvo_gui::Propagation& p, Window& w, App& cx) {
                     p.stop_propagation();
                     // Beyond having nothing to pick, n == 0 would make n - 1 wrap around to a
                     // huge number. The clamp that follows matches the one for the highlight, so
                     // Enter picks the row that is shown as selected.
                     if (n == 0) return;
                     (*pick)(std::min(n - 1, cursor.read(cx).index), w, cx);
                   })
                   .on_key_down([dismiss = view.on_dismiss](const ulvo_gui::KeyDownEvent& key, ulvo_gui::Propagation& p, Window& w, App& cx) {
                     // Other keys pass on untouched. Escape is stopped even when there is no
                     // dismiss handler.
                     if (key.keystroke.key != "escape") return;
                     p.stop_propagation();
                     if (dismiss) (*dismiss)(w, cx);
                   })
                   .child(std::move(query_row))
                   .child(ulvo_gui::accessible(std::move(list), ulvo_gui::AccessibleRole::ListBox));
  for (const ulvo_gui::BoxShadow& shadow : overlays::card_shadows(theme)) panel = std::move(panel).shadow(shadow);

  // The panel sits behind a shared pointer so that the animation's callback can hold it and move
  // it out when it builds the frame; after that the pointer holds a spent element.
  auto shown_panel = std::make_shared<AnyElement>(std::move(panel));
  ulvo_gui::Animation entrance{motion::motion_duration(std::chrono::milliseconds(200), app), false, motion::ease_out_cubic};
  return AnyElement(ulvo_gui::with_animation(ElementId(view.id, "in"), std::move(entrance), [shown_panel](float e) {
    // The panel fades in while rising: at e = 0 it is transparent and 4 pixels low, at 0.5 it is 2
    // pixels low, and at 1 it is in place.
    return div().opacity(e).pt(px((1 - e) * 4)).child(std::move(*shown_panel));
  }));
}

}  // namespace ulvo_components::navigation::palette
