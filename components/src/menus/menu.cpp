/*
 * Keeps the open menu as a chain of levels in one shared state and changes it for keys, presses
 * and renders. A level with another below it needs a highlight that leads to that submenu, and the
 * rows of a level are found by walking those highlights from the top. A key acts on the deepest
 * level, by moving the highlight, activating a row or closing a level. Rendering takes focus,
 * closes the menu if focus has left, brings the levels in line with the rows and only then draws.
 */
#include "components/src/menus/menu.h"

#include "components/src/menus/draw.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::menus::menu {

using model::Item;
using model::target_of;
using ulvo_gui::App;
using ulvo_gui::Context;
using ulvo_gui::Window;

namespace {

// Stops a pointer wait that is still running, so it cannot move the highlight after the key or
// press now being handled.
void cancel_aim(const Menu& menu, App& app) {
  menu.update(app, [](Open& open, Context<Open>&) { open.aim_task.reset(); });
}

// The levels as they stand against this frame's rows: a highlight whose row is gone, disabled
// or renamed is cleared, and so are the levels below a highlight that no longer opens them.
std::vector<Level> settle_levels(const Rows& rows, const std::vector<Level>& levels) {
  // Built as a copy, so the caller can compare it with the stored levels; breaking out of the loop
  // drops the deeper levels, which are not copied yet.
  std::vector<Level> settled;
  const Rows* current = &rows;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    settled.push_back(levels[i]);
    Level& level = settled.back();
    if (!level.highlight) break;
    const Item* target = target_of(*current, *level.highlight, level.spot);
    // The label catches rows that shifted: if index 2 was "Paste" and a row inserted above makes
    // it "Copy", the highlight is cleared instead of passing to another command.
    if (!target || target->disabled || target->label != level.label) {
      level.highlight.reset();
      level.label.clear();
      level.spot = 0;
      level.row_bounds = {};
      break;
    }
    // The deepest highlight may sit on a row without a submenu; only a level with another below it
    // must lead to one.
    if (i + 1 < levels.size()) {
      const Rows* submenu = model::submenu_rows(*target);
      if (!submenu) break;
      current = submenu;
    }
  }
  return settled;
}

}  // namespace

// Level 0 is `rows` itself, whatever `levels` holds; level 2 goes through the highlights of levels
// 0 and 1. The result points into `rows` and lives no longer than they do.
const Rows* level_rows(const Rows& rows, const std::vector<Level>& levels, std::size_t level) {
  const Rows* current = &rows;
  for (std::size_t i = 0; i < level; ++i) {
    if (i >= levels.size() || !levels[i].highlight) return nullptr;
    const Item* target = target_of(*current, *levels[i].highlight, levels[i].spot);
    const Rows* submenu = target ? model::submenu_rows(*target) : nullptr;
    if (!submenu) return nullptr;
    current = submenu;
  }
  return current;
}

void open(const Menu& menu, const Rows& rows, bool highlight_first, App& app) {
  // With no selectable row `first` is none, and the menu still opens, without a highlight.
  std::optional<std::size_t> first = highlight_first ? model::step_row(rows, std::nullopt, +1) : std::nullopt;
  Level level = new_level(rows, first);
  menu.update(app, [&](Open& open, Context<Open>& cx) {
    open.state = MenuState::Open;
    open.levels = {std::move(level)};
    open.pending.reset();
    open.last_pointer.reset();
    open.aim_task.reset();
    cx.notify();
  });
}

void close(const Menu& menu, Window& window, App& app) {
  auto takeover = menu.update(app, [](Open& open, Context<Open>& cx) {
    open.state = MenuState::Closed;
    open.levels.clear();
    open.pending.reset();
    open.last_pointer.reset();
    open.aim_task.reset();
    cx.notify();
    // Taking the takeover out of the state means a second close finds none and does not hand focus
    // back again.
    return std::exchange(open.takeover, std::nullopt);
  });
  if (takeover) primitives::focus::hand_back_focus(*takeover, window, app);
}

Level new_level(const Rows& rows, std::optional<std::size_t> row) {
  Level level;
  if (!row) return level;
  // Callers must pass a row that can be highlighted; `step_row` returns no other kind, so its
  // result can be passed on directly.
  if (*row >= rows.size() || !model::selectable(rows[*row])) ulvo_base::fatal("a stepped row runs");
  std::optional<std::size_t> spot = model::first_spot(rows, *row);
  const Item* target = spot ? target_of(rows, *row, *spot) : nullptr;
  if (!target) ulvo_base::fatal("its first spot");
  level.highlight = row;
  level.spot = *spot;
  level.label = target->label;
  return level;
}

void set_highlight(const Menu& menu, const Rows& rows, Target target, bool open_submenu, App& app) {
  menu.update(app, [&](Open& open, Context<Open>& cx) {
    if (target.level >= open.levels.size()) {
      ulvo_base::log::debug(kLogTarget, "menu: level {} closed before its mark", target.level);
      return;
    }
    const Rows* rows_here = level_rows(rows, open.levels, target.level);
    const Item* item = rows_here ? target_of(*rows_here, target.row, target.spot) : nullptr;
    if (!item) return;
    // Cuts off the levels below the target: with three levels open, a target on level 0 leaves
    // one.
    open.levels.resize(target.level + 1);
    Level& level = open.levels.back();
    // Submenus are placed from these bounds, so those of another row must not linger; moving
    // between spots of one row keeps them.
    if (level.highlight != target.row) level.row_bounds = {};
    level.highlight = target.row;
    level.spot = target.spot;
    level.label = item->label;
    // The submenu opens without a highlight here, whereas `activate` highlights its first
    // selectable row. Adding a level can move the vector's storage, so `level` must not be used
    // after this.
    if (open_submenu && model::submenu_rows(*item)) open.levels.push_back(Level{});
    cx.notify();
  });
}

void activate(const Menu& menu, const Rows& rows, Target target, const Dismiss& dismiss, Window& window, App& app) {
  const Open& open = menu.read(app);
  const Rows* rows_here = target.level < open.levels.size() ? level_rows(rows, open.levels, target.level) : nullptr;
  const Item* item = rows_here ? target_of(*rows_here, target.row, target.spot) : nullptr;
  if (!item) {
    ulvo_base::log::debug(kLogTarget, "menu: a press from an older frame found row {}:{} of level {} gone",
                          target.row, target.spot, target.level);
    return;
  }
  if (item->disabled) return;
  // From here on the press counts; a missing or disabled row has returned above and leaves the
  // pointer wait running.
  cancel_aim(menu, app);
  if (const Rows* submenu = model::submenu_rows(*item)) {
    std::optional<std::size_t> first = model::step_row(*submenu, std::nullopt, +1);
    Level level = new_level(*submenu, first);
    // Passing false keeps `set_highlight` from adding a level of its own. For a target on level 0
    // it leaves one level, and the push below makes the submenu level 1.
    set_highlight(menu, rows, target, false, app);
    menu.update(app, [&](Open& o, Context<Open>& cx) {
      o.levels.push_back(std::move(level));
      cx.notify();
    });
    return;
  }
  ulvo_base::log::info(kLogTarget, "menu: {}", item->label);
  // The menu closes before the command runs, so the command sees the focus handed back.
  model::SelectHandler handler = item->on_select;
  (*dismiss)(window, app);
  if (handler) (*handler)(window, app);
}

// The level above keeps its highlight, so the keys continue from the row that opened the submenu.
void pop_level(const Menu& menu, App& app) {
  menu.update(app, [](Open& open, Context<Open>& cx) {
    if (!open.levels.empty()) open.levels.pop_back();
    cx.notify();
  });
}

bool handle_key(const Menu& menu, const Rows& rows, std::string_view key, const Dismiss& dismiss, Window& window,
                App& app) {
  const Open& open = menu.read(app);
  if (open.levels.empty()) return false;
  std::size_t deepest = open.levels.size() - 1;
  const Rows* rows_here = level_rows(rows, open.levels, deepest);
  if (!rows_here) return false;
  // A copy, because the calls below change the stored levels while the old highlight and spot are
  // still needed.
  Level level = open.levels.back();
  cancel_aim(menu, app);

  if (key == "up" || key == "down") {
    std::optional<std::size_t> next = model::step_row(*rows_here, level.highlight, key == "down" ? +1 : -1);
    // A stepped row is entered at its first enabled spot, from either direction.
    if (next) set_highlight(menu, rows, {deepest, *next, model::first_spot(*rows_here, *next).value_or(0)}, false, app);
    return true;
  }
  // A stepped row whose spots are all disabled does not capture left and right, so left can still
  // close the submenu.
  bool stepped_here = level.highlight && (*rows_here)[*level.highlight].stepped() &&
                      model::selectable((*rows_here)[*level.highlight]);
  if (key == "right" && level.highlight) {
    if (stepped_here) {
      auto spot = model::step_spot(*rows_here, *level.highlight, level.spot, +1);
      if (spot) set_highlight(menu, rows, {deepest, *level.highlight, *spot}, false, app);
      return true;
    }
    const Item* item = target_of(*rows_here, *level.highlight, level.spot);
    // Right only opens submenus; on a plain row the key is left to the surroundings and does not
    // run the command.
    if (item && model::submenu_rows(*item)) {
      activate(menu, rows, {deepest, *level.highlight, level.spot}, dismiss, window, app);
      return true;
    }
    return false;
  }
  if (key == "left") {
    if (stepped_here) {
      auto spot = model::step_spot(*rows_here, *level.highlight, level.spot, -1);
      if (spot) set_highlight(menu, rows, {deepest, *level.highlight, *spot}, false, app);
      return true;
    }
    if (deepest == 0) return false;  // the bar moves to the previous title
    pop_level(menu, app);
    return true;
  }
  if (key == "enter" || key == "space") {
    if (!level.highlight) return false;
    activate(menu, rows, {deepest, *level.highlight, level.spot}, dismiss, window, app);
    return true;
  }
  // Goes back one level per press: with three levels open, two presses close submenus and the
  // third dismisses the menu.
  if (key == "escape") {
    if (deepest == 0) (*dismiss)(window, app);
    else pop_level(menu, app);
    return true;
  }
  return false;
}

ulvo_gui::AnyElement render_menu(ulvo_gui::ElementId id, std::shared_ptr<const Rows> rows, const Menu& menu,
                                 Window& window, App& app) {
  if (menu.read(app).state == MenuState::Closed) return {};
  auto takeover = primitives::focus::take_focus(ulvo_gui::ElementId(id, "takeover"), window, app);
  menu.update(app, [&](Open& open, Context<Open>&) {
    // Only the first takeover is stored, so later renders do not replace the one that `close`
    // hands back.
    if (!open.takeover) open.takeover = takeover;
  });
  Dismiss dismiss = std::make_shared<const std::function<void(Window&, App&)>>([id, menu](Window& w, App& cx) {
    ulvo_base::log::info(kLogTarget, "menu {}: closed", id);
    close(menu, w, cx);
  });
  if (!takeover.read(app).focus.contains_focused(window)) {
    ulvo_base::log::info(kLogTarget, "menu {}: focus left", id);
    (*dismiss)(window, app);
    return {};
  }
  std::vector<Level> settled = settle_levels(*rows, menu.read(app).levels);
  // Written only on a difference, since notifying in each render would keep asking for another
  // one. The stored levels must be settled before drawing, which reads them from the menu.
  if (settled != menu.read(app).levels) {
    ulvo_base::log::info(kLogTarget, "menu {}: rows changed while open", id);
    menu.update(app, [&](Open& open, Context<Open>& cx) {
      open.levels = std::move(settled);
      cx.notify();
    });
  }
  return draw::draw_dropdown(id, std::move(rows), menu, dismiss, window, app);
}

ulvo_gui::AnyElement render_menu(ulvo_gui::ElementId id, Rows rows, const Menu& menu, Window& window, App& app) {
  return render_menu(id, std::make_shared<const Rows>(std::move(rows)), menu, window, app);
}

}  // namespace ulvo_components::menus::menu
