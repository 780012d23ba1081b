/*
 * Checks how actions are built by name, compared and looked up, using the registry that a fresh
 * TestApp carries. A qualified name and a JSON value go in, and either a boxed action or an error
 * value comes out. The registry is held by reference into the app, so the TestApp must outlive it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/tests/test_actions.h"

namespace ulvo_gui {
namespace {

namespace actions = test_actions;

TEST(ActionTest, DataLessActionsBuildFromAnyJsonValue) {
  testing::TestApp t;
  const auto& registry = t->actions();
  // Null, a number and an object: an action without fields has nothing to read from them, so each
  // must build an equal Paste instead of failing on the shape.
  const nlohmann::ordered_json values[] = {nullptr, 3, nlohmann::ordered_json{{"field", "x"}}};
  for (const auto& value : values) {
    SCOPED_TRACE(value.dump());
    auto built = registry.build("test_editor::Paste", value);
    ASSERT_TRUE(built) << built.error().text();
    EXPECT_TRUE((*built)->equals(actions::editor::Paste{}));
    EXPECT_EQ((*built)->name(), "test_editor::Paste");
  }
  auto unknown = registry.build("test_editor::Nope", nullptr);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), ulvo_base::ErrorKind::NotFound);
  EXPECT_EQ(unknown.error().text(), "no action is named \"test_editor::Nope\"");
}

TEST(ActionTest, EqualityIsByTypeNeverByShortName) {
  actions::input::Paste input_paste;
  actions::editor::Paste editor_paste;
  auto copy = input_paste.boxed_clone();
  EXPECT_TRUE(copy->equals(input_paste));
  EXPECT_FALSE(input_paste.equals(editor_paste));
  EXPECT_FALSE(editor_paste.equals(input_paste));
  // Two separately made objects compare equal once boxed, so equality does not depend on identity.
  EXPECT_EQ(BoxedAction(input_paste), BoxedAction(actions::input::Paste{}));
  EXPECT_FALSE(BoxedAction(input_paste) == BoxedAction(editor_paste));
}

TEST(ActionTest, TheRegistryKnowsEveryDeclaredActionWhenTheAppIsMade) {
  testing::TestApp t;
  const auto& registry = t->actions();
  for (const char* name : {"test_focus::FocusNext", "test_input::Paste", "test_editor::Paste",
                           "test_document::Indent"})
    EXPECT_TRUE(registry.contains(name)) << name;
  EXPECT_EQ(registry.name_of(typeid(actions::editor::Indent)), "test_editor::Indent");
  // A type that is no registered action yields an empty name, not an error.
  EXPECT_EQ(registry.name_of(typeid(int)), "");
}

}  // namespace
}  // namespace ulvo_gui
