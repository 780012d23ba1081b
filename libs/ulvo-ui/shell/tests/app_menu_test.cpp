/*
 * Builds menus with `app_menus` and compares them as text, so that one expected line covers an
 * item's label, its action and whether it is available. `lines` flattens a menu and the submenus
 * in it, and `rows` turns command ids into the pointers that `app_menus` takes. The
 * installed-application check is passed in as a predicate, which keeps the results independent of
 * the machine. The fixture installs the English texts before a test builds a menu, and the Chinese
 * test replaces them.
 */
#include "libs/ulvo-ui/shell/app_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_ui::shell::root {
namespace {

using ::testing::ElementsAre;
using ulvo_gui::Menu;
using ulvo_gui::MenuItem;

// A menu as lines: "-" for a separator, "label -> action", "label -> action (unavailable)",
// "[submenu name]" followed by its items indented.
std::vector<std::string> lines(const Menu& menu, const std::string& indent = "") {
  // Submenus are flattened by recursion with two more spaces of indent, so "[Open Ulvo App]" is
  // followed by "  UlvoDoc -> …". An item of a kind other than the three handled here would leave
  // no line.
  std::vector<std::string> out;
  for (const MenuItem& item : menu.items) {
    if (std::holds_alternative<ulvo_gui::MenuSeparator>(item.kind)) {
      out.push_back(indent + "-");
    } else if (auto* sub = std::get_if<Menu>(&item.kind)) {
      out.push_back(indent + "[" + sub->name + "]");
      for (auto& line : lines(*sub, indent + "  ")) out.push_back(line);
    } else if (auto* action = std::get_if<ulvo_gui::MenuAction>(&item.kind)) {
      out.push_back(indent + action->label + " -> " + std::string(action->action->name()) +
                    (action->unavailable ? " (unavailable)" : ""));
    }
  }
  return out;
}

// The order of `ids` is kept, and the expected lines of the File menu follow it.
std::vector<const commands::FileCommand*> rows(std::initializer_list<std::string_view> ids) {
  std::vector<const commands::FileCommand*> out;
  for (auto id : ids) out.push_back(commands::find_file_command(id));
  return out;
}

class AppMenuTest : public ::testing::Test {
 protected:
  // `app` is declared below but is already constructed when this body runs, since members are
  // initialized before it.
  AppMenuTest() { i18n::install_catalogs("en-US", app.app()); }
  ulvo_gui::testing::TestApp app;
  // The two extremes of the installed check: no application is found, or every one is, the running
  // one included.
  std::function<bool(App)> none = [](App) { return false; };
  std::function<bool(App)> all = [](App) { return true; };
};

TEST_F(AppMenuTest, TheGitClientGetsItsAppMenuFileMenuAndOwnMenuInOrder) {
  auto menus = app_menus(App::UlvoTree, rows({"file.new", "file.open"}), false,
                         {Menu{"Repository", {MenuItem::separator()}}}, none, app.app());
  ASSERT_EQ(menus.size(), 3u);
  // No sibling installed: the menu starts with the settings, with no separator before them.
  EXPECT_EQ(menus[0].name, "UlvoTree");
  EXPECT_THAT(lines(menus[0]), ElementsAre("Settings… -> office::OpenSettings", "-", "Quit UlvoTree -> office::Quit"));
  EXPECT_EQ(menus[1].name, "File");
  EXPECT_THAT(lines(menus[1]), ElementsAre("New -> office::New", "Open… -> office::Open"));
  EXPECT_EQ(menus[2].name, "Repository");
}

TEST_F(AppMenuTest, InstalledSiblingsAreOfferedWithoutTheRunningApplication) {
  // `all` answers true for UlvoTree too, so its absence from the submenu shows that the running
  // application is left out whatever the predicate says.
  auto menus = app_menus(App::UlvoTree, {}, false, {}, all, app.app());
  EXPECT_THAT(lines(menus[0]),
              ElementsAre("[Open Ulvo App]", "  UlvoDoc -> apps::OpenUlvoDoc", "  UlvoTable -> apps::OpenUlvoTable",
                          "  UlvoShow -> apps::OpenUlvoShow", "  UlvoPDF -> apps::OpenUlvoPdf",
                          "  UlvoMail -> apps::OpenUlvoMail", "  UlvoMark -> apps::OpenUlvoMark",
                          "  UlvoAgent -> apps::OpenUlvoAgent", "-", "Settings… -> office::OpenSettings", "-",
                          "Quit UlvoTree -> office::Quit"));
  // UlvoDoc running, UlvoDoc and UlvoMail installed: only UlvoMail is offered.
  auto only_mail = [](App a) { return a == App::UlvoMail || a == App::UlvoDoc; };
  auto items = switch_app_items(App::UlvoDoc, only_mail);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::get<ulvo_gui::MenuAction>(items[0].kind).label, "UlvoMail");
}

TEST_F(AppMenuTest, DocumentCommandsAreUnavailableWithoutADocument) {
  // Index 1 is the File menu, as the application's menu comes first. Without a document
  // "file.save" stays listed but unavailable, while "file.new" needs none.
  auto closed = app_menus(App::UlvoDoc, rows({"file.new", "file.save"}), false, {}, none, app.app());
  EXPECT_THAT(lines(closed[1]), ElementsAre("New -> office::New", "Save -> office::Save (unavailable)"));
  auto open = app_menus(App::UlvoDoc, rows({"file.new", "file.save"}), true, {}, none, app.app());
  EXPECT_THAT(lines(open[1]), ElementsAre("New -> office::New", "Save -> office::Save"));
}

TEST_F(AppMenuTest, InChineseTheItemsAreTranslatedAndTheAppNameIsNot) {
  // Replaces the texts the fixture installed, and must come before `app_menus` because the labels
  // are compared in Chinese.
  i18n::install_catalogs("zh-CN", app.app());
  auto menus = app_menus(App::UlvoTree, rows({"file.new", "file.open"}), false, {}, all, app.app());
  EXPECT_EQ(menus[0].name, "UlvoTree");
  EXPECT_THAT(lines(menus[0]), ::testing::Contains("退出 UlvoTree -> office::Quit"));
  EXPECT_EQ(lines(menus[0])[0], "[打开 Ulvo 应用]");
  EXPECT_EQ(menus[1].name, "文件");
  EXPECT_THAT(lines(menus[1]), ElementsAre("新建 -> office::New", "打开… -> office::Open"));
}

}  // namespace
}  // namespace ulvo_ui::shell::root
