/*
 * Checks the table of declared actions against the registry of a test app, and how boxed actions
 * compare. The table is counted per namespace, then each entry is looked up in the registry both
 * by name and by type. The last test shows that equal short names in different namespaces remain
 * different actions.
 */
#include "components/src/actions.h"

#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_components::actions {
namespace {

TEST(Actions, TheTableHoldsEightyNineNamesInSixNamespaces) {
  std::map<std::string, int> per_namespace;
  for (const auto& declaration : action_declarations()) {
    auto name = std::string(declaration.name);
    // The key is the text before the first "::", so "ulvo_editor::Undo" counts under
    // "ulvo_editor". A name without "::" would be its own key and fail the comparison below.
    ++per_namespace[name.substr(0, name.find("::"))];
  }
  EXPECT_EQ(per_namespace, (std::map<std::string, int>{{"markdown_document", 5},
                                                       {"ulvo", 2},
                                                       {"ulvo_editor", 42},
                                                       {"ulvo_input", 29},
                                                       {"ulvo_rich_text", 3},
                                                       {"ulvo_terminal", 8}}));
}

TEST(Actions, TheRegistryKnowsThemAllOnceTheAppIsMade) {
  // Called before the app is made, since the registry is examined straight after construction.
  declare_actions();
  declare_actions();  // once is enough; twice changes nothing
  ulvo_gui::testing::TestApp app;
  const auto& registry = app->actions();
  for (const auto& declaration : action_declarations()) {
    EXPECT_TRUE(registry.contains(declaration.name)) << declaration.name;
    // The way back from type to name would fail here if two names were declared for one type.
    EXPECT_EQ(registry.name_of(declaration.type), declaration.name);
  }
  // Declared although no key map binds them.
  EXPECT_TRUE(registry.contains("ulvo_input::ShowCharacterPalette"));
  EXPECT_TRUE(registry.contains("ulvo_editor::DeleteLineLeft"));

  ulvo_gui::BoxedAction undo = ulvo_editor::Undo{};
  // Undo carries no data, so null, a number and an object are all accepted and build an equal
  // action.
  for (auto value : {nlohmann::ordered_json(nullptr), nlohmann::ordered_json(7),
                     nlohmann::ordered_json{{"field", 1}}}) {
    auto built = registry.build("ulvo_editor::Undo", value);
    ASSERT_TRUE(built.ok());
    EXPECT_TRUE(ulvo_gui::BoxedAction(std::move(built.value())) == undo);
  }
}

TEST(Actions, EqualityIsByTypeNotByShortName) {
  ulvo_gui::BoxedAction input_paste = ulvo_input::Paste{};
  ulvo_gui::BoxedAction editor_paste = ulvo_editor::Paste{};
  ulvo_gui::BoxedAction copy = input_paste;
  EXPECT_TRUE(copy == input_paste);
  EXPECT_FALSE(input_paste == editor_paste);
  EXPECT_FALSE(editor_paste == input_paste);
  EXPECT_EQ(input_paste->name(), "ulvo_input::Paste");
  EXPECT_EQ(editor_paste->name(), "ulvo_editor::Paste");
}

}  // namespace
}  // namespace ulvo_components::actions
