#include "apps/ulvo-tree/src/git/tests/hostile_names.h"

#include <gtest/gtest.h>

namespace ulvo_tree::hostile_names {
namespace {

// The check the command tables lean on fails for every list that would let git read the name as
// an option, and for a list that lost the name.
TEST(HostileNameCheck, CatchesANameWhereAnOptionMayStand) {
  struct Case {
    std::string list;
    std::vector<std::string> argv;
    std::string name;
    std::string_view value_option = {};
  };
  const Case cases[] = {
      {"unguarded", {"branch", "-d", "-owned"}, "-owned"},
      {"before the end of the options", {"switch", "-owned", "--end-of-options", "main"}, "-owned"},
      {"an option of its own", {"fetch", "--upload-pack=touch owned", "--", "origin"}, "--upload-pack=touch owned"},
      {"after an option that takes no value", {"branch", "-m", "-owned"}, "-owned", "-c"},
      {"missing", {"branch", "--end-of-options", "main"}, "-owned"},
  };
  for (const Case& c : cases) EXPECT_FALSE(never_an_option(c.argv, c.name, c.value_option)) << c.list;
}

}  // namespace
}  // namespace ulvo_tree::hostile_names
