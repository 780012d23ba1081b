#pragma once
// A page with an editor that has the focus, a strip standing for the menu bar, and an open menu
// under it whose rows the test owns: File-like rows with a submenu, a disabled row and a
// separator. The test reads and changes the `Open` directly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/src/menus/menu.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_components::menus::tests {

using menu::Menu;
using menu::Open;
using model::Item;
using model::Rows;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

class MenuFixture : public ::testing::Test {
 protected:
  explicit MenuFixture(ulvo_gui::Size size = {640, 400})
      : w([this](Window& window, App& app) { return build(window, app); }, size) {
    rows = file_rows();
    w.redraw();
    w.app().update([&](App&) { editor.focus(w.window()); });
    w.harness.run_until_idle();
  }

  // 0 New, 1 Open Recent ▸ (alpha, beta, header, gamma off), 2 Save, 3 Print (off), 4 ——, 5 Quit
  Rows file_rows() {
    Rows recent{command("alpha"), command("beta"), model::Header{"Older"}, off("gamma")};
    Item open_recent{"Open Recent", model::Submenu{recent}};
    return Rows{model::shortcut(command("New"), "ctrl-n"), open_recent, command("Save"), off("Print"),
                model::Separator{}, command("Quit")};
  }
  Item command(std::string label) {
    return model::on_select(Item{label}, [this, label](Window& window, App&) {
      ran.push_back(label);
      focus_was_back = ulvo_gui::focused_handle(window) == editor;
    });
  }
  static Item off(std::string label) {
    Item item{std::move(label)};
    item.disabled = true;
    return item;
  }

  AnyElement build(Window& window, App& app) {
    if (!menu) menu = app.new_entity<Open>(Open{});
    window.rendered(menu.id());
    auto strip = ulvo_gui::div().id("menu-bar").w_full().h(ulvo_gui::px(28));
    if (auto dropdown = menu::render_menu("menu-bar", rows, menu, window, app))
      strip = std::move(strip).child(std::move(dropdown));
    auto page = ulvo_gui::div()
                    .id("page")
                    .size_full()
                    .flex()
                    .flex_col()
                    .child(std::move(strip))
                    .child(ulvo_gui::div().id("editor").track_focus(editor).ml(ulvo_gui::px(300)).size(ulvo_gui::px(100)))
                    .child(ulvo_gui::div()
                               .id("outside-button")
                               .ml(ulvo_gui::px(300))
                               .size(ulvo_gui::px(40))
                               .on_click([this](const ulvo_gui::ClickEvent&, Window&, App&) { ++outside_clicks; }));
    return AnyElement(std::move(page));
  }

  void open_menu(bool highlight_first, Bounds anchor = {{8, 0}, {60, 28}}) {
    menu.update(w.app(), [&](Open& open, ulvo_gui::Context<Open>&) { open.anchor = anchor; });
    menu::open(menu, rows, highlight_first, w.app());
    w.harness.run_until_idle();
    w.harness.advance_ms(200);  // past the entrance
  }
  const Open& state() { return menu.read(w.app()); }
  std::size_t levels() { return state().levels.size(); }
  std::optional<std::size_t> highlight(std::size_t level) { return state().levels.at(level).highlight; }
  bool is_open() { return state().state == menu::MenuState::Open; }

  // The centre of item row `i` of level `level`'s panel (rows are 28 px after 4 px of padding;
  // the rows used here have no separator or header before them).
  ulvo_gui::Point row_center(std::size_t level, std::size_t i) {
    Bounds panel = w.bounds(ulvo_gui::element_id("panel-{}", level));
    return {panel.center().x, panel.top() + 1 + 4 + 28 * static_cast<float>(i) + 14};
  }

  Rows rows;
  Menu menu;
  ulvo_gui::FocusHandle editor;
  std::vector<std::string> ran;
  bool focus_was_back = false;
  int outside_clicks = 0;
  ulvo_components::testing::WidgetWindow w;
};

}  // namespace ulvo_components::menus::tests
