#include "libs/ulvo-platform/apps.h"

#include <gtest/gtest.h>

namespace ulvo_platform::apps {
namespace {

TEST(Apps, TableNamesEveryAppAndThisProgramIsUlvoTree) {
  EXPECT_EQ(display_name(App::UlvoPDF), "UlvoPDF");
  EXPECT_EQ(slug(App::UlvoAgent), "ulvo-agent");
  EXPECT_EQ(static_cast<int>(kThisApp), 5);
  EXPECT_EQ(slug(kThisApp), "ulvo-tree");
}

}  // namespace
}  // namespace ulvo_platform::apps
