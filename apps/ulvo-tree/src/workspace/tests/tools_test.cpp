/*
 * Checks how the tools file is read: the editor it names, or a message that begins with the file's
 * path when the contents are not usable. A read hands back its result in one record with the path,
 * an optional editor and an optional error.
 */
#include "apps/ulvo-tree/src/workspace/tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ulvo_tree::tools {
namespace {

TEST(ToolsTest, ReadsTheEditorOrKeepsWhyTheFileDidNotLoad) {
  struct Case {
    std::optional<std::string> bytes;  // none: no file
    std::optional<std::string> editor;
    std::optional<std::string> error;  // after "{path}: "
  };
  // No file and an object without the key both mean that no editor is chosen, which is no error. A
  // key of another type is one, even null, and the message quotes the value as JSON. Keys such as
  // theme are passed over.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, std::nullopt},
      {"{}", std::nullopt, std::nullopt},
      {R"({"editor":"/usr/bin/my editor","theme":"dark"})", "/usr/bin/my editor", std::nullopt},
      {"[]", std::nullopt, "not an object"},
      {R"({"editor":5})", std::nullopt, "editor is 5"},
      {R"({"editor":null})", std::nullopt, "editor is null"},
      {R"({"editor":["vi"]})", std::nullopt, R"(editor is ["vi"])"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, so the case without a file cannot find one left by another.
    ulvo_test::TempDir dir;
    const auto path = dir / "tools.json";
    if (c.bytes) ulvo_test::write_file(path, *c.bytes);
    ToolsFile read = read_tools(path);
    const std::string label = c.bytes.value_or("(no file)");
    EXPECT_EQ(read.path, path);
    EXPECT_EQ(read.editor, c.editor) << label;
    if (c.error) {
      EXPECT_EQ(read.error, path.string() + ": " + *c.error) << label;
    } else {
      EXPECT_EQ(read.error, std::nullopt) << label;
    }
  }
}

TEST(ToolsTest, TextThatIsNotJsonIsAFailureNamingTheFile) {
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir / "tools.json", "editor = vi");
  ToolsFile read = read_tools(dir / "tools.json");
  ASSERT_TRUE(read.error);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the parser's own wording open.
  EXPECT_EQ(read.error->rfind((dir / "tools.json").string() + ": ", 0), 0u);
  EXPECT_FALSE(read.editor);
}

}  // namespace
}  // namespace ulvo_tree::tools
