/*
 * Draws a list whose rows are selected and activated by keyboard and mouse. Each render packs the
 * rows into a Frame that the key and click handlers share, while the cursor lives in window state
 * under an id derived from the list's and outlasts the frame. A key or click comes down to a
 * target row and a mode, which move_cursor turns into a selection, a new cursor place and a report
 * to the owner. The rows show as selected what the owner passes in for a render, not what was last
 * reported.
 */
#include "components/src/lists/select.h"

#include <algorithm>
#include <utility>

#include "components/src/primitives/focus.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::lists::select {

namespace {

constexpr std::string_view kTarget = "ulvo_components::lists::select";

using ulvo_gui::App;
using ulvo_gui::Window;

// What the handlers of one frame share: the rows as drawn and where the list keeps its state.
struct Frame {
  explicit Frame(ulvo_gui::ElementId list_id) : id(list_id) {}

  ulvo_gui::ElementId id;
  Rows rows;
  ulvo_gui::Entity<Cursor> cursor;
  ulvo_gui::FocusHandle focus;
  bool multiple = false;
  // The owner's children stand before the rows in the scrolled box.
  std::size_t first_row_child = 0;
  SelectCallback on_select;
  ActivateCallback on_activate;
  // The rows' click callbacks, handed to the rows through pointers that keep the frame alive.
  std::vector<std::function<void(const ulvo_gui::ClickEvent&, Window&, App&)>> row_clicks;
};

void move_cursor(const Frame& frame, std::size_t target, SelectMode mode, Window& window, App& app) {
  if (!frame.multiple) {
    // A list of single choice drops All and treats the other modes as Replace, so Shift with Down
    // or a Control click selects just the target.
    if (mode == SelectMode::All) return;
    mode = SelectMode::Replace;
  }
  Keys selection;
  frame.cursor.update(app, [&](Cursor& cursor, ulvo_gui::Context<Cursor>& cx) {
    // Computed before place_cursor runs, so that it works from the anchor as it stood before this
    // move.
    selection = selection_after(frame.rows, target, cursor.anchor, mode);
    place_cursor(cursor, frame.rows, target, mode);
    // `target` counts rows, the scrolled box counts children: behind 2 children of the owner, row
    // 3 is child 5.
    cursor.scroll.scroll_to_child(frame.first_row_child + target);
    cursor.reported = selection;
    cx.notify();
  });
  ulvo_base::log::info(kTarget, "selectable list {}: {}", frame.id, fmt_keys(selection));
  if (frame.on_select) (*frame.on_select)(selection, window, app);
}

void activate_row(const Frame& frame, const std::string& key, Window& window, App& app) {
  ulvo_base::log::info(kTarget, "selectable list {}: activated {}", frame.id, key);
  if (frame.on_activate) (*frame.on_activate)(key, window, app);
}

// Control is the platform's main modifier here.
bool platform_modifier(const ulvo_gui::Modifiers& m) { return m.control; }

void key_down(const Frame& frame, const ulvo_gui::KeyDownEvent& event, ulvo_gui::Propagation& propagation,
              Window& window, App& app) {
  const Rows& rows = frame.rows;
  if (rows.size() == 0) return;
  std::size_t c = std::min(frame.cursor.read(app).index, rows.last());
  const auto& m = event.keystroke.modifiers;

  // Typed text is handled before the named keys: a plain "a" searches, while with Control it falls
  // through to select all. Shift is let through, for capitals. A space is empty once trimmed and
  // goes on to the toggle below.
  if (!ulvo_base::trim_unicode_whitespace(event.text).empty() && !m.control && !m.alt && !m.super &&
      !platform_modifier(m) && !m.function) {
    std::string query;
    frame.cursor.update(app, [&](Cursor& cursor, ulvo_gui::Context<Cursor>&) {
      query = std::string(type_ahead(cursor, event.text, app.now()));
    });
    if (auto row = type_ahead_match(rows, c, query)) {
      propagation.stop_propagation();
      move_cursor(frame, *row, SelectMode::Replace, window, app);
    }
    return;
  }

  const std::string& key = event.keystroke.key;
  // The outer level is empty when the key is no movement key, the inner one when no available row
  // lies that way.
  std::optional<std::optional<std::size_t>> step;
  if (key == "up") step = available_above(rows, c);
  else if (key == "down") step = available_below(rows, c);
  else if (key == "home") step = first_available(rows);
  else if (key == "end") step = last_available(rows);
  if (step) {
    // At either end the key is taken and nothing moves: the cursor does not wrap around.
    propagation.stop_propagation();
    if (*step) move_cursor(frame, **step, m.shift ? SelectMode::Extend : SelectMode::Replace, window, app);
  } else if (key == "space") {
    propagation.stop_propagation();
    if (rows.available(c)) move_cursor(frame, c, SelectMode::Toggle, window, app);
  } else if (key == "enter") {
    // Activation waits for the release, and only a plain Enter arms it.
    propagation.stop_propagation();
    // Each press of Enter writes the flag, so one with a modifier also disarms an earlier plain
    // press.
    bool plain = !m.control && !m.alt && !m.shift && !m.super && !platform_modifier(m) && !m.function;
    frame.cursor.update(app, [&](Cursor& cursor, ulvo_gui::Context<Cursor>&) { cursor.enter_armed = plain; });
  } else if (key == "a" && platform_modifier(m)) {
    propagation.stop_propagation();
    move_cursor(frame, c, SelectMode::All, window, app);
  }
}

void key_up(const Frame& frame, const ulvo_gui::KeyUpEvent& event, ulvo_gui::Propagation& propagation, Window& window,
            App& app) {
  const Rows& rows = frame.rows;
  if (rows.size() == 0 || event.keystroke.key != "enter") return;
  // Reads and clears the flag in one step, so a press activates once at most, and a release whose
  // press went elsewhere is left to other handlers. The flag sits in the cursor's state because a
  // redraw between press and release makes a new Frame.
  bool armed = frame.cursor.update(
      app, [](Cursor& cursor, ulvo_gui::Context<Cursor>&) { return std::exchange(cursor.enter_armed, false); });
  if (!armed) return;
  propagation.stop_propagation();
  std::size_t c = std::min(frame.cursor.read(app).index, rows.last());
  // Asked at the release, as the rows may have changed since the press.
  if (rows.available(c)) activate_row(frame, rows.keys[c], window, app);
}

void row_clicked(const Frame& frame, std::size_t row, const ulvo_gui::ClickEvent& event, Window& window, App& app) {
  SelectMode mode = SelectMode::Replace;
  // Shift wins when Control is held too, and a click made from the keyboard replaces the selection
  // whatever is held.
  if (!event.keyboard && event.modifiers().shift) mode = SelectMode::Extend;
  else if (!event.keyboard && platform_modifier(event.modifiers())) mode = SelectMode::Toggle;
  // The row's press is default-prevented, so the list takes focus here.
  frame.focus.focus(window);
  move_cursor(frame, row, mode, window, app);
  // Comes after move_cursor, so the owner hears of the selection before the activation. The test
  // is for exactly 2, so a third quick click does not activate again.
  if (!event.keyboard && event.click_count() == 2) activate_row(frame, frame.rows.keys[row], window, app);
}

}  // namespace

ulvo_gui::AnyElement SelectableList::render(Window& window, App& app) {
  auto frame = std::make_shared<Frame>(id_);
  frame->focus = primitives::focus::keyed_focus_handle(ulvo_gui::ElementId(id_, "focus"), true, window, app);
  frame->cursor = window.use_keyed_state<Cursor>(ulvo_gui::ElementId(id_, "cursor"), Cursor{});
  frame->multiple = multiple_;
  frame->first_row_child = extra_children_;
  // The callbacks, the rows and the root are moved out of the element, so it is good for one
  // render.
  frame->on_select = std::move(on_select_);
  frame->on_activate = std::move(on_activate_);
  bool focused = frame->focus.is_focused(window);

  Rows& rows = frame->rows;
  rows.keys.reserve(items_.size());
  rows.label_ends.reserve(items_.size());
  rows.unavailable.reserve(items_.size());
  // Takes what the handlers need before the rows themselves are moved into the tree below. The
  // three arrays share the index of items_.
  for (auto& item : items_) {
    rows.keys.push_back(std::move(item.key));
    rows.add_label(item.row.label());
    rows.unavailable.push_back(item.row.is_unavailable() ? 1 : 0);
  }
  rows.selected = std::move(selected_);
  rows.index_selection();

  auto [index, scroll] = frame->cursor.update(app, [&](Cursor& cursor, ulvo_gui::Context<Cursor>&) {
    // Both calls need the rows of this frame, so they come after the loop and the selection above.
    // The index and the scroll state are handed out for the building of the elements.
    sync_cursor(cursor, rows.selected);
    resolve_cursor(cursor, rows);
    return std::pair(cursor.index, cursor.scroll);
  });

  auto root = std::move(root_)
                  .id(id_)
                  .track_focus(frame->focus)
                  .track_scroll(scroll)
                  .overflow_y_scroll()
                  .flex()
                  .flex_col()
                  .gap(ulvo_gui::rems(0.125f))
                  .on_key_down([frame](const ulvo_gui::KeyDownEvent& event, ulvo_gui::Propagation& propagation,
                                       Window& window, App& app) { key_down(*frame, event, propagation, window, app); })
                  .on_key_up([frame](const ulvo_gui::KeyUpEvent& event, ulvo_gui::Propagation& propagation,
                                     Window& window, App& app) { key_up(*frame, event, propagation, window, app); });

  auto count = static_cast<std::uint32_t>(items_.size());
  // Reserved whole, so that the callbacks handed out never move.
  frame->row_clicks.reserve(items_.size());
  std::vector<ulvo_gui::AnyElement> row_elements;
  row_elements.reserve(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // The mark shows only while the list has focus. Positions count from 1: the row at index 0 of
    // 12 is given as 1 of 12.
    item::ListItem row = std::move(items_[i].row)
                             .selected(rows.is_selected(rows.keys[i]))
                             .marked(focused && i == index)
                             .set_position(static_cast<std::uint32_t>(i + 1), count);
    item::ClickCallback on_click;
    if (rows.available(i)) {
      // The frame owns the callback, so the pointer it keeps cannot outlive it; a pointer and an
      // index fit the function's inline storage, so no row allocates for it.
      const Frame* owner = frame.get();
      // Captures a plain pointer, because a shared one would make the frame own itself and never
      // be freed.
      auto& fn = frame->row_clicks.emplace_back([owner, i](const ulvo_gui::ClickEvent& event, Window& window,
                                                           App& app) { row_clicked(*owner, i, event, window, app); });
      // Shares ownership of the whole frame while pointing at this one function, so a row keeps
      // alive everything its handler reads.
      on_click = item::ClickCallback(frame, &fn);
    }
    // Replaces a callback set on the row before; an unavailable row gets a null one.
    row_elements.push_back(ulvo_gui::AnyElement(std::move(row).on_click(std::move(on_click))));
  }
  root = std::move(root).children(std::move(row_elements));
  return ulvo_gui::AnyElement(
      ulvo_gui::accessible(std::move(root), ulvo_gui::AccessibleRole::List).name(label_.value_or(std::string())));
}

}  // namespace ulvo_components::lists::select
