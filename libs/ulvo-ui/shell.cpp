#include "libs/ulvo-ui/shell.h"

#include "components/src/layout/page.h"
#include "components/src/menus/bar.h"
#include "components/src/motion/timing.h"
#include "components/src/primitives/focus.h"
#include "components/src/shell/chrome.h"
#include "components/src/shell/frame.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/settings/panels.h"
#include "libs/ulvo-ui/shell/page.h"
#include "libs/ulvo-ui/shell/panel.h"
#include "libs/ulvo-ui/updates.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_ui::shell {

namespace {

using panel::PanelSide;
using panel::SidePanel;
using ulvo_gui::div;
using ulvo_gui::px;
using ulvo_gui::rems;

// The text size of the whole window, before the theme's text scale.
constexpr float kRootTextRems = 0.8125f;

}  // namespace

ulvo_gui::AnyElement Shell::render(ulvo_gui::Window& window, ulvo_gui::App& app) {
  // Task bars and window lists read the window system's title: it is the one drawn here.
  window.set_title(title_);
  auto page = page_area(window, app);
  auto top = header(app);

  float viewport = window.viewport_size().width;
  const auto& stored = app.default_global<settings::panels::Panels>();
  float left = panel::panel_width(PanelSide::Left, stored.left, viewport);
  float right = panel::panel_width(PanelSide::Right, stored.right, viewport);
  auto fit = panel::fit_panels(viewport, left, right, static_cast<bool>(left_), static_cast<bool>(right_));
  // A panel without room gets no content and its clamped width, so it slides shut instead of
  // vanishing; the stored width stays for when the window grows again.
  auto left_panel = fit.left ? SidePanel("left-panel", PanelSide::Left, *fit.left, left_)
                             : SidePanel("left-panel", PanelSide::Left, left, {});
  auto right_panel = fit.right ? SidePanel("right-panel", PanelSide::Right, *fit.right, right_)
                               : SidePanel("right-panel", PanelSide::Right, right, {});

  auto body = div().flex().flex_row().flex_1().min_h(px(0)).child(std::move(page)).child(std::move(right_panel));
  auto layout = ulvo_components::layout::page::AppShell().top(std::move(top)).side(std::move(left_panel)).child(std::move(body));
  if (status_bar_) layout = std::move(layout).bottom(std::move(*status_bar_));

  const auto& theme = app.global<ulvo_components::theme::Theme>();
  return ulvo_components::primitives::focus::FocusScope(focus_)
      .root()
      .size_full()
      .font_family(theme.ui_font)
      .text_size(rems(kRootTextRems * theme.text_scale))
      // F10 opens the menu bar wherever the focus is, the desktop's way to reach it by keyboard.
      .on_key_down([has_bar = menu_bar_ && !app.menus().empty()](const ulvo_gui::KeyDownEvent& event,
                                                                 ulvo_gui::Propagation& propagation,
                                                                 ulvo_gui::Window& w, ulvo_gui::App&) {
        if (!has_bar || event.keystroke.key != "f10" || event.keystroke.modifiers.any()) return;
        ulvo_components::menus::bar::open_from_keyboard(w);
        propagation.stop_propagation();
      })
      .child(ulvo_components::shell::frame::ResizeBorder().child(std::move(layout)));
}

ulvo_gui::AnyElement Shell::header(ulvo_gui::App& app) {
  using ulvo_components::shell::chrome::TitleBar;
  using ulvo_components::shell::chrome::WindowControlsStyle;
  auto bar = TitleBar("titlebar").title(title_).controls(WindowControlsStyle::Theme);
  if (on_close_) bar = std::move(bar).on_close(on_close_);
  auto top = div().flex().flex_col().child(div().flex().flex_col().child(std::move(bar)));
  // The offer of a newer release, where this installation gets updates at all.
  if (menu_bar_) {
    if (auto offer = updates::updates_entity(app)) top = std::move(top).child(ulvo_gui::view(std::move(offer)));
  }
  // The application's menus are set when its root view is made; a window before that, or one
  // without a menu bar, has none to show.
  if (menu_bar_ && !app.menus().empty())
    top = std::move(top).child(ulvo_components::menus::bar::MenuBar("menu-bar", app.menus()));
  if (tabs_) top = std::move(top).child(std::move(*tabs_));
  return top;
}

ulvo_gui::AnyElement Shell::page_area(ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto area = div().flex().flex_col().flex_1().h_full().min_w(px(0)).children(std::move(page_children_));
  if (!page_id_) return area;
  auto duration = ulvo_components::motion::motion_duration(panel::kSlideDuration, app);
  auto fade = page::fade_page(window, *page_id_, app.now(), duration);
  if (fade.running) window.request_animation_frame();
  return std::move(area).opacity(fade.opacity);
}

}  // namespace ulvo_ui::shell
