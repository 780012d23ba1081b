/*
 * Runs the main window's view tree in a test window and checks it from outside: element bounds,
 * log messages, pixels and the app's menus. The `MainWindow` struct installs the catalogues and an
 * opening channel, then builds the root once and keeps it. A test feeds further paths through the
 * kept sender and reads the result after the app has gone idle.
 */
#include "libs/ulvo-ui/shell/tree_stand_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/shell/root.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::shell {
namespace {

using namespace ulvo_components::testing;
using ulvo_components::theme::ThemeMode;
using ulvo_gui::AnyElement;
using ulvo_gui::Window;

// The main window as `build_tree` makes it, over an opening channel that holds a launch path.
struct MainWindow {
  explicit MainWindow(std::string_view locale = "en-US")
      : w(
            [this](Window& window, ulvo_gui::App& app) {
              // Built on the first call and kept: another `build_tree` would make a new
              // `AskedPaths` entity, without the paths appended so far.
              if (!root) root = build_tree(ulvo_platform::apps::App::UlvoTree, window, app);
              return root.render(window, app);
            },
            {1100, 720}, [this, locale](ulvo_gui::App& app) {
              i18n::install_catalogs(locale, app);
              // The launch path goes in before the receiver is handed over, so it is already
              // waiting when the app first looks at the channel.
              auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
              (void)sender.send("/home/ada/src/engine");
              opening::set_asked(app, std::move(receiver));
              later = std::make_shared<opening::PathSender>(std::move(sender));
            }) {}

  // A path asked for once the window stands (a later copy's, the desktop's).
  void ask(std::string path) {
    (void)later->send(std::move(path));
    // Lets the app take the path and draw it before the test reads any bounds.
    w.harness.run_until_idle();
  }

  // Declared before `w`, as is `root`: members are initialised in declaration order, and the
  // callbacks given to `w` assign both.
  std::shared_ptr<opening::PathSender> later;
  ulvo_gui::AnyView root;
  WidgetWindow w;
};

TEST(MainWindowTest, ThePageListsThePathsAskedToOpenInOrder) {
  MainWindow m;
  EXPECT_TRUE(m.w.harness.bounds(ulvo_gui::ElementId("asked-path", 0)));  // the launch path
  m.ask("/home/ada/src/notes");
  auto first = m.w.bounds(ulvo_gui::ElementId("asked-path", 0));
  auto second = m.w.bounds(ulvo_gui::ElementId("asked-path", 1));
  EXPECT_LT(first.origin.y, second.origin.y);
  EXPECT_TRUE(m.w.harness.bounds("titlebar"));
  EXPECT_TRUE(m.w.harness.bounds("toast-viewport"));
}

TEST(MainWindowTest, TheSuiteKeysReachTheRootFromTheShell) {
  ulvo_test::LogCapture log;
  MainWindow m;
  commands::bind_office_keys(m.w.app());
  m.w.input.keystrokes("secondary-o");
  EXPECT_THAT(log.messages(root::kLogTarget), ::testing::ElementsAre("command: file.open ran in UlvoTree"));
  m.w.input.keystrokes("secondary-shift-p");
  m.w.harness.advance_ms(300);
  EXPECT_TRUE(m.w.harness.bounds("command-palette"));
  m.w.save("main-window-palette");
}

TEST(MainWindowTest, RendersInLightAndDark) {
  MainWindow m;
  m.ask("/home/ada/src/notes");
  QImage light = m.w.save("main-window-light");
  EXPECT_TRUE(near(pixel(light, {600, 400}), rgb(m.w.palette().surface)));
  m.w.app().update([](ulvo_gui::App& app) { ulvo_components::theme::set_theme_mode_now(ThemeMode::Dark, app); });
  m.w.app().refresh_windows();
  m.w.harness.run_until_idle();
  QImage dark = m.w.save("main-window-dark");
  // `palette()` is read again here, so each image is held to the surface colour of its own mode.
  EXPECT_TRUE(near(pixel(dark, {600, 400}), rgb(m.w.palette().surface)));
  // The two surface checks would also pass if the mode never changed; this one proves that the
  // picture did.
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
  // `std::get` throws when the last item is not an action, so a menu ending in anything else fails
  // here too.
  EXPECT_EQ(std::get<ulvo_gui::MenuAction>(m.w.app().menus()[0].items.back().kind).label, "退出 UlvoTree");
}

}  // namespace
}  // namespace ulvo_ui::shell
