#include "components/src/git/pages.h"

#include <string>

#include <gtest/gtest.h>

namespace ulvo_components::git::pages {
namespace {

TEST(PagedList, ReadsItsPagesAsOneListAndCopiesShareThem) {
  PagedList<std::string> list;
  EXPECT_TRUE(list.empty());
  list.append({"a", "b", "c"});
  list.append({});  // adds no page
  list.append({"d"});
  list.append({"e", "f"});
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(list.page_count(), 3u);
  std::string read;
  for (std::size_t i = 0; i < list.size(); ++i) read += list[i];
  EXPECT_EQ(read, "abcdef");

  // A copy taken before an append keeps the list as it was, and its items are the same objects.
  const PagedList<std::string> before = list;
  list.append({"g"});
  EXPECT_EQ(before.size(), 6u);
  EXPECT_EQ(list.size(), 7u);
  EXPECT_EQ(list[6], "g");
  EXPECT_EQ(&before[4], &list[4]);
}

TEST(PagedListDeathTest, AReadPastTheEndStops) {
  const PagedList<int> list(std::vector<int>{1, 2});
  EXPECT_DEATH((void)list[2], "a paged list read past its end");
}

}  // namespace
}  // namespace ulvo_components::git::pages
