/*
 * Checks the stored list of recently opened repositories against real files in a temporary folder,
 * then the lane that runs work for it. Reading turns a JSON array of paths into a list,
 * remembering puts a path at the front, and forgetting removes one; the tests compare the bytes on
 * disk as well as the list returned. A file that cannot be read as such an array must make all
 * three fail and stay as it is. The lane test needs no file: it hands over work that returns a
 * step, and lets the test app run both.
 */
#include "apps/ulvo-tree/src/workspace/recent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/testing/test_app.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::recent {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The folder "app" is not made here, so the first remember_recent in a test has to succeed without
// it. The member file is built from dir and must stay declared after it.
struct RecentFile {
  ulvo_test::TempDir dir;
  fs::path file = dir / "app" / "recent.json";
  void holds(const std::string& bytes) const { ulvo_test::write_file(file, bytes); }
  std::string bytes() const { return ulvo_test::read_file(file); }
};

TEST(RecentTest, ReadsWhatTheFileHoldsOrSaysWhyNot) {
  struct Case {
    std::optional<std::string> bytes;  // none: no file
    std::vector<std::string> listed;   // when it reads
    bool unreadable = false;
  };
  // A missing file is an empty list, but a file of no bytes is an error. One entry of a wrong
  // type, as in ["/a",null], fails the whole read instead of being skipped.
  const std::vector<Case> cases{
      {std::nullopt, {}},
      {"[]", {}},
      {R"(["/a","/a/","/b"])", {"/a", "/b"}},  // the first of equal entries stays
      {R"(["/b", "/a"])", {"/b", "/a"}},
      {R"({"a":1})", {}, true},
      {"[1]", {}, true},
      {R"(["/a",null])", {}, true},
      {"", {}, true},
      {"[\"/a\"", {}, true},
  };
  for (const auto& c : cases) {
    RecentFile f;
    if (c.bytes) f.holds(*c.bytes);
    auto read = read_recent(f.file);
    const std::string label = c.bytes.value_or("(no file)");
    if (c.unreadable) {
      ASSERT_FALSE(read) << label;
      EXPECT_THAT(read.error().text(), StartsWith(f.file.string() + ": ")) << label;
      continue;
    }
    ASSERT_TRUE(read) << label << ": " << read.error().chain();
    std::vector<std::string> got;
    for (const auto& entry : *read) got.push_back(entry.string());
    EXPECT_EQ(got, c.listed) << label;
  }
}

TEST(RecentTest, TwentyOneOpensKeepTheNewestTwentyNewestFirstInCompactJson) {
  RecentFile f;
  // Opens /r/1 to /r/21 in turn; the 21st goes over the limit of 20 and pushes out /r/1, the
  // oldest.
  for (int i = 1; i <= 21; ++i) ASSERT_TRUE(remember_recent(f.file, "/r/" + std::to_string(i)));
  auto list = read_recent(f.file);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 20u);
  EXPECT_EQ(list->front(), "/r/21");
  EXPECT_EQ(list->back(), "/r/2");  // the first one opened is gone
  // Opening a listed repository again moves it to the front without a second entry.
  auto again = remember_recent(f.file, "/r/5/");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 20u);
  EXPECT_EQ(again->front(), "/r/5/");
  // The stored /r/5 gave way to /r/5/: the two count as equal despite the slash, and the spelling
  // given last is the one kept.
  EXPECT_THAT(f.bytes(), StartsWith(R"(["/r/5/","/r/21","/r/20",)"));
  EXPECT_EQ(f.bytes().back(), ']');
}

TEST(RecentTest, ForgettingRewritesTheListWithoutTheEntryAndNeverTouchesAnUnreadableFile) {
  RecentFile f;
  ASSERT_TRUE(remember_recent(f.file, "/b"));
  ASSERT_TRUE(remember_recent(f.file, "/a"));
  ASSERT_TRUE(forget_recent(f.file, "/c"));  // not listed: the same list again
  EXPECT_EQ(f.bytes(), R"(["/a","/b"])");
  // The trailing slash makes no difference here either: /a/ removes the stored /a.
  ASSERT_TRUE(forget_recent(f.file, "/a/"));
  EXPECT_EQ(f.bytes(), R"(["/b"])");
  ASSERT_TRUE(forget_recent(f.file, "/b"));
  EXPECT_EQ(f.bytes(), "[]");

  // Writing a new list over contents that could not be read would lose them, so both calls must
  // fail before they touch the file.
  for (const std::string unreadable : {R"({"a":1})", "", "[1]"}) {
    f.holds(unreadable);
    EXPECT_FALSE(remember_recent(f.file, "/a"));
    EXPECT_FALSE(forget_recent(f.file, "/a"));
    EXPECT_EQ(f.bytes(), unreadable);
  }
}

TEST(RecentTest, APathThatIsNotUtf8IsRefusedAndTheFileStays) {
  RecentFile f;
  ASSERT_TRUE(remember_recent(f.file, "/a"));
  // The byte e9 opens a three-byte sequence in UTF-8, and here the string ends right after it, so
  // the path cannot be written as JSON text.
  auto refused = remember_recent(f.file, fs::path(std::string("/caf\xe9")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(f.bytes(), R"(["/a"])");
}

TEST(RecentTest, TheLaneRunsItsWorkInOrderAndAnswersEachStepBeforeTheNext) {
  ulvo_gui::testing::TestApp app;
  RecentLane lane;
  std::vector<std::string> seen;
  // All five are handed over before the app runs, so the order seen comes from the lane and not
  // from waiting between the calls.
  for (int i = 0; i < 5; ++i) {
    lane.run(app.app(), [i, &seen]() -> RecentLane::Step {
      return [i, &seen](ulvo_gui::App&) { seen.push_back("step " + std::to_string(i)); };
    });
  }
  app.run_until_idle();
  EXPECT_EQ(seen, (std::vector<std::string>{"step 0", "step 1", "step 2", "step 3", "step 4"}));
  lane.run(app.app(), [] { return RecentLane::Step{}; });  // work without a step is fine
  app.run_until_idle();
  // Shows that the empty step before it did not leave the lane stuck.
  lane.run(app.app(), [&seen]() -> RecentLane::Step { return [&seen](ulvo_gui::App&) { seen.push_back("later"); }; });
  app.run_until_idle();
  EXPECT_EQ(seen.back(), "later");
}

}  // namespace
}  // namespace ulvo_tree::recent
