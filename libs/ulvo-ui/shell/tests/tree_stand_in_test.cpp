#include "libs/ulvo-ui/shell/tree_stand_in.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_ui::shell {
namespace {

using namespace ulvo_components::testing;
using ulvo_components::theme::ThemeMode;
using ulvo_gui::AnyElement;
using ulvo_gui::Window;

// The main window as `build_tree` makes it, with a hold on the view of the asked paths.
struct MainWindow {
  explicit MainWindow(std::string_view locale = "en-US")
      : w(
            [this](Window& window, ulvo_gui::App& app) {
              if (!root) {
                paths = app.new_entity<AskedPaths>(AskedPaths{});
                root = root::tree_root(ulvo_platform::apps::App::UlvoTree, ulvo_gui::AnyView(paths), {}, window, app);
              }
              return AnyElement(ulvo_gui::view(root));
            },
            {1100, 720}, [locale](ulvo_gui::App& app) { i18n::install_catalogs(locale, app); }) {}

  void ask(std::string path) {
    paths.update(w.app(), [&](AskedPaths& view, ulvo_gui::Context<AskedPaths>& cx) { add_asked_path(view, path, cx); });
    w.harness.run_until_idle();
  }

  ulvo_gui::Entity<AskedPaths> paths;
  ulvo_gui::Entity<root::Root> root;
  WidgetWindow w;
};

TEST(MainWindowTest, ThePageListsThePathsAskedToOpenInOrder) {
  MainWindow m;
  m.ask("/home/ada/src/engine");
  m.ask("/home/ada/src/notes");
  auto first = m.w.bounds(ulvo_gui::ElementId("asked-path", 0));
  auto second = m.w.bounds(ulvo_gui::ElementId("asked-path", 1));
  EXPECT_LT(first.origin.y, second.origin.y);
  EXPECT_TRUE(m.w.harness.bounds("titlebar"));
  EXPECT_TRUE(m.w.harness.bounds("toast-viewport"));
}

TEST(MainWindowTest, RendersInLightAndDark) {
  MainWindow m;
  m.ask("/home/ada/src/engine");
  m.ask("/home/ada/src/notes");
  QImage light = m.w.save("main-window-light");
  EXPECT_TRUE(near(pixel(light, {600, 400}), rgb(m.w.palette().surface)));
  m.w.app().update([](ulvo_gui::App& app) { ulvo_components::theme::set_theme_mode_now(ThemeMode::Dark, app); });
  m.w.app().refresh_windows();
  m.w.harness.run_until_idle();
  QImage dark = m.w.save("main-window-dark");
  EXPECT_TRUE(near(pixel(dark, {600, 400}), rgb(m.w.palette().surface)));
  EXPECT_GT(ulvo_gui::testing::image_difference(light, dark, 16), 0.5);
}

TEST(MainWindowTest, TheAppMenuOpensInChinese) {
  MainWindow m("zh-CN");
  m.w.input.click(ulvo_gui::ElementId("title", 0));
  m.w.harness.advance_ms(300);  // past the menu's entrance
  m.w.save("app-menu-zh-cn");
  // The menu opens under its title, named for the app in every locale; its rows are the
  // translated settings and quit items.
  auto title = m.w.bounds(ulvo_gui::ElementId("title", 0));
  auto row = m.w.bounds(ulvo_gui::ElementId("row", 0));
  EXPECT_GT(row.origin.y, title.origin.y + title.size.height);
  EXPECT_EQ(m.w.app().menus()[0].name, "UlvoTree");
  EXPECT_EQ(std::get<ulvo_gui::MenuAction>(m.w.app().menus()[0].items.back().kind).label, "退出 UlvoTree");
}

}  // namespace
}  // namespace ulvo_ui::shell
