/*
 * Drives a whole `Root` in a test window through actions and keys and reads back its state,
 * toasts, log lines and the actions dispatched. Most tests follow the same path: dispatch or type,
 * run the harness until idle so that background work and next-frame events arrive, then check.
 * Where an entrance or exit is animated, the clock is advanced too. The last test covers the
 * opposite case, an action that nothing answers.
 */
#include "libs/ulvo-ui/shell/root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-ui/shell.h"
#include "libs/ulvo-ui/shell/tests/root_window.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::shell::root {
namespace {

using ::testing::ElementsAre;
using ulvo_gui::Window;

// A window whose root view is the Git client's Root, without a content view unless the test gives
// one.
struct RootWindow : testing::RootTestWindow {
  explicit RootWindow(ulvo_gui::AnyView content = {})
      : RootTestWindow(
            [content](Window& window, ulvo_gui::App& app) {
              return tree_root(App::UlvoTree, content, {ulvo_gui::Menu{"Repository", {}}}, window, app);
            },
            {800, 500}) {}
};

TEST(RootTest, ARootWithoutContentShowsTheAppNameAndHoldsFocus) {
  RootWindow r;
  EXPECT_TRUE(r.w.harness.bounds("office-root-name"));
  // With no document open, the root focuses its own handle, which lets actions and keys reach its
  // listeners without a click.
  EXPECT_EQ(r.w.input.focused(), r.state().focus);
  EXPECT_TRUE(r.state().recent.empty());
  EXPECT_FALSE(r.state().palette_open);
  // Its menus are the application's: the app menu, File, then its own.
  std::vector<std::string> names;
  for (const auto& menu : r.w.app().menus()) names.push_back(menu.name);
  EXPECT_THAT(names, ElementsAre("UlvoTree", "File", "Repository"));
  QImage image = r.w.save("root-placeholder");
  EXPECT_FALSE(image.isNull());
}

TEST(RootTest, ASiblingThatCannotStartIsLoggedAndShownAsAFailure) {
  ulvo_test::LogCapture log;
  RootWindow r;
  ulvo_gui::dispatch_action(r.w.window(), apps::OpenUlvoMail{});
  // The application is started in the background, so the log line and the toast exist only after
  // this. The expected text holds only where UlvoMail is not installed.
  r.w.harness.run_until_idle();
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("apps: UlvoMail did not open: UlvoMail is not installed"));
  EXPECT_THAT(r.toasts(), ElementsAre("UlvoMail did not open: UlvoMail is not installed (3)"));
}

TEST(RootTest, AToastForARootThatIsGoneIsDropped) {
  RootWindow r;
  push_root_toast(r.root.downgrade(), "Pushed", ToastKind::Info, r.w.app());
  EXPECT_THAT(r.toasts(), ElementsAre("Pushed (0)"));
  // A default-made weak handle points to no root. The toast count staying at one shows that the
  // second message went nowhere.
  ulvo_gui::WeakEntity<Root> gone;
  push_root_toast(gone, "Lost", ToastKind::Info, r.w.app());
  EXPECT_EQ(r.toasts().size(), 1u);
}

TEST(RootTest, ThePaletteOpensAndTheSecondToggleClosesItThroughEscape) {
  RootWindow r;
  ulvo_gui::dispatch_action(r.w.window(), office::ToggleCommandPalette{});
  r.w.harness.run_until_idle();
  EXPECT_TRUE(r.state().palette_open);
  r.w.harness.advance_ms(300);  // past its entrance
  EXPECT_TRUE(r.w.harness.bounds("command-palette"));
  r.w.save("root-palette");
  ulvo_gui::dispatch_action(r.w.window(), office::ToggleCommandPalette{});
  // Still open until the Escape of the next frame reaches the palette.
  EXPECT_TRUE(r.state().palette_open);
  // Delivers the Escape, whose dismissal clears `palette_open`.
  r.w.harness.run_until_idle();
  EXPECT_FALSE(r.state().palette_open);
  // The flag clears first, but the element may still be drawn while it leaves, so its absence is
  // checked only after this wait.
  r.w.harness.advance_ms(300);
  EXPECT_FALSE(r.w.harness.bounds("command-palette"));
}

TEST(RootTest, APickedCommandRunsThroughItsActionAndIsListedFirstNextTime) {
  ulvo_test::LogCapture log;
  RootWindow r;
  ulvo_gui::dispatch_action(r.w.window(), office::ToggleCommandPalette{});
  r.w.harness.run_until_idle();
  // The text is typed without a click, so the opened palette must already have the focus. "open"
  // narrows the list until Enter picks "file.open".
  r.w.input.type_text("open");
  r.w.input.keystrokes("enter");
  r.w.harness.run_until_idle();
  EXPECT_FALSE(r.state().palette_open);
  EXPECT_THAT(r.state().recent, ElementsAre("file.open"));
  EXPECT_THAT(log.messages(kLogTarget), ::testing::Contains("command: file.open ran in UlvoTree"));
  std::vector<std::string> dispatched;
  for (const auto& action : r.w.input.dispatched_actions()) dispatched.emplace_back(action->name());
  // The pick must go through the same action as the key. The log and `recent` alone would look the
  // same if the palette ran the command directly.
  EXPECT_THAT(dispatched, ::testing::Contains("office::Open"));
}

// A keyboard-only user reaches the menus: F10 opens the first menu with its first row marked,
// wherever the focus is; Escape closes it and gives the focus back.
struct ShellPage {
  ulvo_gui::FocusHandle focus;
  ulvo_gui::AnyElement render(Window&, ulvo_gui::Context<ShellPage>&) {
    // The page is an empty box, since the test needs only what `Shell` brings with it.
    return Shell("UlvoTree", focus).child(ulvo_gui::div().size_full());
  }
};

TEST(RootTest, F10OpensTheFirstMenuAndItsFirstRowRunsByKeyboardAlone) {
  ulvo_test::LogCapture log;
  testing::RootTestWindow r(
      [](Window& window, ulvo_gui::App& app) {
        return tree_root(App::UlvoTree, ulvo_gui::AnyView(app.new_entity<ShellPage>(ShellPage{})), {}, window, app);
      },
      {800, 500});
  // Taken before the first F10, to compare with the focus after Escape.
  const auto focus_before = r.w.input.focused();
  r.w.input.keystrokes("f10");
  r.w.harness.advance_ms(200);
  EXPECT_TRUE(r.w.harness.bounds(ulvo_gui::ElementId("row", 0)));
  r.w.input.keystrokes("escape");
  r.w.harness.run_until_idle();
  EXPECT_EQ(log.messages("ulvo_components::menus::menu"), std::vector<std::string>{"menu menu-bar: closed"});
  EXPECT_EQ(r.w.input.focused(), focus_before);

  r.w.input.keystrokes("f10");
  r.w.harness.advance_ms(200);
  // No arrow key comes first, so this works only if the opened menu has its first row marked. That
  // row is the settings item only when no sibling application is installed; otherwise the submenu
  // of siblings would come before it.
  r.w.input.keystrokes("enter");
  r.w.harness.run_until_idle();
  std::vector<std::string> dispatched;
  for (const auto& action : r.w.input.dispatched_actions()) dispatched.emplace_back(action->name());
  EXPECT_THAT(dispatched, ::testing::Contains("office::OpenSettings"));
}

TEST(RootTest, DocumentCommandsReachNoListenerOfTheGitClientsRoot) {
  ulvo_test::LogCapture log;
  RootWindow r;
  // This root offers just "file.new" and "file.open", so the action finds no listener. That
  // differs from a refused command, which would log a line, show a warning toast and set
  // `last_command`.
  ulvo_gui::dispatch_action(r.w.window(), office::Save{});
  r.w.harness.run_until_idle();
  EXPECT_TRUE(log.messages(kLogTarget).empty());
  EXPECT_TRUE(r.toasts().empty());
  EXPECT_FALSE(r.state().last_command);
}

}  // namespace
}  // namespace ulvo_ui::shell::root
