#pragma once
// What the pointer does over the rows of an open menu: hovering a row highlights it, a row with
// a submenu opens it after resting 150 ms, and while a submenu is open a pointer travelling
// from its parent row towards it may cross other rows without taking the highlight: the change
// waits 300 ms while the pointer stays inside the triangle from its last position to the near
// edge of the submenu.
//
//   div().on_mouse_move([=](const MouseMoveEvent& e, …) { aim_hover(menu, rows, target, has_submenu, e.position.x, e.position.y, app); })

#include <chrono>
#include <memory>
#include <string_view>

#include "components/src/menus/menu.h"

namespace ulvo_components::menus::aim {

using menu::Menu;
using menu::Rows;
using menu::Target;

inline constexpr std::string_view kLogTarget = "ulvo_components::menus::aim";
inline constexpr std::chrono::milliseconds kOpenDelay{150};
inline constexpr std::chrono::milliseconds kAimDelay{300};

// The pointer moved over the row (or spot) `target`, which is not disabled.
void aim_hover(const Menu& menu, std::shared_ptr<const Rows> rows, Target target, bool has_submenu, float x, float y,
               ulvo_gui::App& app);
// The pointer stopped being over `target`.
void aim_leave(const Menu& menu, Target target, ulvo_gui::App& app);
// After `delay`, `target` takes the highlight (opening its submenu) if the pointer still waits
// on it; replaces any wait before.
void start_aim_timer(const Menu& menu, std::shared_ptr<const Rows> rows, Target target,
                     std::chrono::milliseconds delay, ulvo_gui::App& app);

// Whether `point` lies in the triangle (edges included).
bool in_triangle(ulvo_gui::Point point, ulvo_gui::Point a, ulvo_gui::Point b, ulvo_gui::Point c);

}  // namespace ulvo_components::menus::aim
