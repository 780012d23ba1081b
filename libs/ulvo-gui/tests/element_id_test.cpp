#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "libs/ulvo-gui/element_id.h"

namespace ulvo_gui {
namespace {

TEST(ElementIdTest, IdsPrintInTheirNotationAndCompareByWhatMadeThem) {
  std::string runtime_name = "commit";
  const char* pointer = "dialog";
  struct Case {
    ElementId id;
    const char* printed;
  };
  const Case cases[] = {
      {"tree-identity", "tree-identity"},
      {element_id("toast-{}", 3), "toast-3"},
      {ElementId("row", 12), "row#12"},
      {ElementId(runtime_name, -1), "commit#-1"},
      {ElementId(std::string_view(runtime_name)), "commit"},
      {pointer, "dialog"},
      {ElementId(ElementId("list"), "focus"), "list/focus"},
      {ElementId(ElementId(ElementId("list"), ElementId("row", 2)), "focus"), "list/row#2/focus"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.id.text(), c.printed);
    EXPECT_EQ(fmt::format("dialog {}: closed", c.id), fmt::format("dialog {}: closed", c.printed));
  }
  // A formatted id is the literal of its text; a named integer is not the literal it prints as.
  EXPECT_EQ(element_id("toast-{}", 3), ElementId("toast-3"));
  EXPECT_EQ(ElementId(std::string("toast-3")), ElementId("toast-3"));
  EXPECT_NE(ElementId("row", 12), ElementId("row#12"));
  EXPECT_EQ(ElementId(runtime_name, 4), ElementId("commit", 4));
  // Copies keep their printed form after the text they were made from is gone.
  ElementId copy = ElementId("x");
  {
    std::string gone = "branch-main";
    copy = ElementId(ElementId(std::string_view(gone)), ElementId(gone, 1));
  }
  EXPECT_EQ(copy.text(), "branch-main/branch-main#1");
}

}  // namespace
}  // namespace ulvo_gui
