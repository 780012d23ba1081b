/*
 * Turns pointer movement over menu rows into highlight changes, either at once or after a wait.
 * aim_hover records the pointer and the row it is on, then highlights the row, starts a wait or
 * leaves things as they are. The wait lives in the menu's `aim_task`, which holds one at a time,
 * so starting another replaces it. When it ends, the highlight moves only if `pending` still names
 * the same row.
 */
#include "components/src/menus/aim.h"

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_components::menus::aim {

using menu::Open;
using ulvo_gui::App;
using ulvo_gui::AsyncApp;
using ulvo_gui::Context;
using ulvo_gui::Point;
using ulvo_gui::Task;
using ulvo_gui::WeakEntity;

namespace {

Task<void> wait_on_aim(WeakEntity<Open> weak, AsyncApp cx, std::shared_ptr<const Rows> rows, Target target,
                       ulvo_gui::Instant deadline) {
  co_await cx.foreground().timer_until(deadline);
  Menu menu = weak.upgrade();
  if (!menu) co_return;
  // An emptied `pending` differs from the target too, so leaving the row without reaching another
  // also stops the opening.
  if (menu.read(cx.app()).pending != target) {
    ulvo_base::log::debug(kLogTarget, "menu: the pointer left row {} before it opened", target.row);
    co_return;
  }
  // Dropping its own handle: the task ends with this run, at its final suspension.
  menu.update(cx.app(), [](Open& open, Context<Open>&) { open.aim_task.reset(); });
  menu::set_highlight(menu, *rows, target, true, cx.app());
}

float side(Point p, Point a, Point b) { return (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y); }

}  // namespace

// The point is outside when it lies on different sides of two edges; a zero counts for neither
// side. With a (0,0), b (10,-10), c (10,10), the point (5,0) gives 50, 100, 50 and is inside,
// while (12,0) gives 120, -40, 120 and is outside.
bool in_triangle(Point point, Point a, Point b, Point c) {
  float d1 = side(point, a, b), d2 = side(point, b, c), d3 = side(point, c, a);
  bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

void start_aim_timer(const Menu& menu, std::shared_ptr<const Rows> rows, Target target,
                     std::chrono::milliseconds delay, App& app) {
  // The deadline is fixed now, not when the spawned task first runs.
  ulvo_gui::Instant deadline = app.now() + delay;
  menu.update(app, [&](Open& open, Context<Open>& cx) {
    open.aim_task = cx.spawn([rows, target, deadline](WeakEntity<Open> weak, AsyncApp async) {
      return wait_on_aim(std::move(weak), async, rows, target, deadline);
    });
  });
}

void aim_hover(const Menu& menu, std::shared_ptr<const Rows> rows, Target target, bool has_submenu, float x, float y,
               App& app) {
  struct Seen {
    bool level_open = false;
    bool on_target = false, deeper_open = false, aim_waiting = false;
    ulvo_gui::Bounds deeper;
    std::optional<Point> previous;
  };
  // The steps below update the same menu again, so they work from this copy once the update has
  // returned.
  Seen seen = menu.update(app, [&](Open& open, Context<Open>&) {
    Seen s;
    s.previous = std::exchange(open.last_pointer, Point{x, y});
    open.pending = target;
    if (target.level >= open.levels.size()) return s;
    s.level_open = true;
    const menu::Level& level = open.levels[target.level];
    s.on_target = level.highlight == target.row && level.spot == target.spot;
    s.deeper_open = target.level + 1 < open.levels.size();
    if (s.deeper_open) s.deeper = open.levels[target.level + 1].panel_bounds;
    s.aim_waiting = open.aim_task.has_value();
    return s;
  });
  if (!seen.level_open) return;
  auto cancel = [&] { menu.update(app, [](Open& open, Context<Open>&) { open.aim_task.reset(); }); };
  if (seen.on_target) {
    if (has_submenu && !seen.deeper_open) {
      // A wait already running is kept: moves at 50 and 100 ms do not push back an opening due at
      // 150.
      if (!seen.aim_waiting) start_aim_timer(menu, rows, target, kOpenDelay, app);
    } else {
      cancel();
    }
    return;
  }
  if (seen.deeper_open && seen.deeper != ulvo_gui::Bounds{} && seen.previous) {
    // The near edge faces the pointer: from x = 200, a panel spanning 300 to 500 gives 300; from x
    // = 600 it gives 500.
    float edge = seen.deeper.left() < seen.previous->x ? seen.deeper.right() : seen.deeper.left();
    if (in_triangle({x, y}, *seen.previous, {edge, seen.deeper.top()}, {edge, seen.deeper.bottom()})) {
      ulvo_base::log::debug(kLogTarget, "menu: row {} of level {} waits on the aim", target.row, target.level);
      start_aim_timer(menu, rows, target, kAimDelay, app);
      return;
    }
  }
  cancel();
  menu::set_highlight(menu, *rows, target, false, app);
  if (has_submenu) start_aim_timer(menu, rows, target, kOpenDelay, app);
}

void aim_leave(const Menu& menu, Target target, App& app) {
  menu.update(app, [&](Open& open, Context<Open>&) {
    // The next row's hover may have set `pending` already, and its wait must survive this row's
    // leaving.
    if (open.pending != target) return;
    open.pending.reset();
    open.aim_task.reset();
  });
}

}  // namespace ulvo_components::menus::aim
