#pragma once
// The one drop-down menu a menu bar can have open, with the chain of submenus opened from it:
// which row of each level is highlighted, what keys, presses and activations do, when the menu
// closes, and how the state survives rows that change while it is open. Drawing is in draw.h.
//
//   auto menu = window.use_keyed_state<Open>(ElementId(bar_id, "menu"), Open{});
//   open(menu, rows, /*highlight_first=*/true, app);
//   if (auto dropdown = render_menu(bar_id, rows, menu, window, app)) bar = std::move(bar).child(std::move(dropdown));
//
// The rows are never stored: every operation gets the title's rows of this frame, and a level
// keeps only the index and the label of its highlighted row.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/menus/model.h"
#include "components/src/primitives/focus.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/entity.h"
#include "libs/ulvo-gui/geometry.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_components::menus::menu {

using model::Rows;

inline constexpr std::string_view kLogTarget = "ulvo_components::menus::menu";

// A row (and spot: 0 for an item) of one open level.
struct Target {
  std::size_t level = 0, row = 0, spot = 0;
  bool operator==(const Target&) const = default;
};

// One open level: 0 is the drop-down, i + 1 the submenu of level i's highlighted row.
struct Level {
  std::optional<std::size_t> highlight;
  std::string label;  // of the highlighted row (or spot) when it was highlighted
  std::size_t spot = 0;
  ulvo_gui::Bounds row_bounds;    // the highlighted row as last painted; zero until then
  ulvo_gui::Bounds panel_bounds;  // this level's panel as last painted; zero until then
  bool operator==(const Level&) const = default;
};

enum class MenuState { Closed, Open };

struct Open {
  std::optional<Target> pending;  // the row under the pointer waiting for the highlight
  std::vector<Level> levels;
  std::optional<ulvo_gui::Task<void>> aim_task;  // replacing or clearing it cancels the wait
  ulvo_gui::Bounds trigger_bounds;  // of the menu bar: presses there never dismiss the menu
  ulvo_gui::Bounds anchor;          // of the title the drop-down hangs under
  std::optional<ulvo_gui::Entity<primitives::focus::Takeover>> takeover;
  std::optional<ulvo_gui::Point> last_pointer;  // of the previous movement over a row
  MenuState state = MenuState::Closed;
};

using Menu = ulvo_gui::Entity<Open>;
// Logs "menu {id}: closed" and closes the menu; made by the render each frame.
using Dismiss = std::shared_ptr<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>;

// The rows of `level`, through the highlighted submenu rows of the levels above; none when a
// step of the way is gone.
const Rows* level_rows(const Rows& rows, const std::vector<Level>& levels, std::size_t level);

// Opens the menu on `rows`, with its first selectable row highlighted when asked (and there is
// one). Opening an open menu replaces its levels and keeps its hold on focus.
void open(const Menu& menu, const Rows& rows, bool highlight_first, ulvo_gui::App& app);
// Closes the menu and hands focus back to what had it before it opened.
void close(const Menu& menu, ulvo_gui::Window& window, ulvo_gui::App& app);
// A level for `rows` highlighting `row` (which must be selectable), or nothing.
Level new_level(const Rows& rows, std::optional<std::size_t> row);
// Highlights a row of an open level, closing deeper levels; opens its submenu when asked.
void set_highlight(const Menu& menu, const Rows& rows, Target target, bool open_submenu, ulvo_gui::App& app);
// What a press or Enter does to a row: closes the menu and runs its handler, or opens its
// submenu with the first selectable row highlighted.
void activate(const Menu& menu, const Rows& rows, Target target, const Dismiss& dismiss, ulvo_gui::Window& window,
              ulvo_gui::App& app);
// Drops the deepest level.
void pop_level(const Menu& menu, ulvo_gui::App& app);
// The menu's answer to a key; false when it leaves the key to what is around it.
bool handle_key(const Menu& menu, const Rows& rows, std::string_view key, const Dismiss& dismiss,
                ulvo_gui::Window& window, ulvo_gui::App& app);

// The open menu under `id` (the owner's element id): its drop-down and submenus, after taking
// focus and checking the levels against this frame's rows; nothing while it is closed (or when
// focus has left it, which closes it). The listeners it sets up keep the rows they were drawn
// from, so the rows are shared.
ulvo_gui::AnyElement render_menu(ulvo_gui::ElementId id, std::shared_ptr<const Rows> rows, const Menu& menu,
                                 ulvo_gui::Window& window, ulvo_gui::App& app);
ulvo_gui::AnyElement render_menu(ulvo_gui::ElementId id, Rows rows, const Menu& menu, ulvo_gui::Window& window,
                                 ulvo_gui::App& app);

}  // namespace ulvo_components::menus::menu
