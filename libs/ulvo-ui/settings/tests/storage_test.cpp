/*
 * Covers the storage page from its small helpers up to the file on disk. Size rounding and limit
 * parsing are checked as plain functions; the page tests put files in the app's folder, open the
 * window, show the page and then click or choose. `settle()` has to follow each action before the
 * view, the `Limiting` global or the files are looked at, because saves run in the background.
 */
#include "libs/ulvo-ui/settings/storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "libs/ulvo-ui/settings/tests/settings_window_fixture.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::settings::storage {
namespace {

using ::testing::Contains;

// A started kilobyte counts as a whole one: 1025 bytes give 2, and 1048577, one byte over 1024 ×
// 1024, gives 1025. Zero stays 0.
TEST(StorageSizeTest, SizesRoundUpToWholeKilobytes) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {1048577, 1025}};
  for (auto [bytes, kb] : cases) EXPECT_EQ(kilobytes_up(bytes), kb) << bytes;
}

// One leading plus is accepted, but no blank, minus or trailing letter. The long number is 2 to
// the power 64, one more than 64 bits hold, and must be refused instead of wrapping round to 0.
TEST(StorageLimitTest, OnlyPlainDecimalNumbersAreLimits) {
  EXPECT_EQ(parse_limit("50"), 50u);
  EXPECT_EQ(parse_limit("+20"), 20u);
  for (const char* bad : {"", "+", "-1", "5x", " 5", "18446744073709551616", "++5"}) EXPECT_FALSE(parse_limit(bad)) << bad;
}

class StoragePageTest : public ::testing::Test, protected testing::SettingsWindowFixture {
 protected:
  void write_log(std::size_t bytes) { ulvo_test::write_file(app_folder() / "ulvo.log", std::string(bytes, 'x')); }
  nlohmann::json recovery_in_file() { return nlohmann::json::parse(ulvo_test::read_file(app_file())).at("recovery"); }
  const LimitPair& limits() { return std::get<LimitPair>(state().limits); }
  // Hands the value straight to `choose_storage_limit` without a click, so a test can also pass
  // one that the control does not offer.
  void choose(const char* control, const char* value) {
    choose_storage_limit(control, value, view, app());
  }
};

TEST_F(StoragePageTest, RowsShowTheirSizeAndAnEmptyStoreCannotBeCleared) {
  const std::pair<std::size_t, const char*> cases[] = {{0, "0 KB"}, {1, "1 KB"}, {1048577, "1025 KB"}};
  for (auto [bytes, text] : cases) {
    write_log(bytes);
    open();
    show_page("storage");
    const auto& items = std::get<std::vector<StorageItem>>(state().storage);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, StorageKind::Log);
    EXPECT_EQ(items[0].bytes, bytes);
    // `std::stoull` stops at the first character that is not a digit, so "1025 KB" is compared as
    // 1025.
    EXPECT_EQ(kilobytes_up(items[0].bytes), std::stoull(text)) << text;
    EXPECT_TRUE(drawn("storage-clear-Log"));
    // An unavailable button ignores the click, so no question comes.
    w->input.click("storage-clear-Log");
    settle();
    EXPECT_EQ(state().ask.has_value(), bytes != 0) << bytes;
    EXPECT_TRUE(drawn("storage-clear-Recovery"));
    // `open()` builds a view only when `view` is empty, so the handle must be cleared or the next
    // round would show the old view. It is let go before the window whose app it belongs to.
    view = {};
    w.reset();
  }
}

TEST_F(StoragePageTest, AConfirmedRecoveryClearWaitsForTheNextStartAndCancelClearsNothing) {
  ulvo_test::write_file(app_folder() / "recovery" / "doc" / "1.bak", std::string(3000, 'r'));
  write_log(10);
  open();
  show_page("storage");
  w->input.click("storage-clear-Log");
  settle();
  ASSERT_TRUE(drawn("storage-ask"));
  w->input.click(ulvo_gui::ElementId(ulvo_gui::ElementId("storage-ask"), "cancel"));
  settle();
  EXPECT_FALSE(state().ask);
  EXPECT_EQ(std::filesystem::file_size(app_folder() / "ulvo.log"), 10u);

  w->input.click("storage-clear-Recovery");
  settle();
  ASSERT_EQ(state().ask, StorageKind::Recovery);
  w->input.click(ulvo_gui::ElementId(ulvo_gui::ElementId("storage-ask"), "confirm"));
  settle();
  EXPECT_FALSE(state().ask);
  EXPECT_TRUE(drawn("storage-waiting-Recovery"));
  EXPECT_FALSE(drawn("storage-clear-Recovery"));
  EXPECT_TRUE(std::filesystem::exists(app_folder() / "recovery" / "doc" / "1.bak"));  // not before the next start
}

TEST_F(StoragePageTest, OfTwoQuickLimitChoicesTheLatestReachesFileAndControl) {
  ulvo_test::write_file(app_file(), "{\"recovery\": {\"keep\": 15, \"megabytes\": 64}}\n");
  open();
  show_page("storage");
  EXPECT_EQ(limits(), (LimitPair{15, 64}));  // a value none of the options offers
  ulvo_test::LogCapture log;
  // No `settle()` stands between the two choices, so the second is made before the first has been
  // seen through. Only keep changes; the 64 megabytes must survive both.
  choose("storage-keep", "20");
  choose("storage-keep", "50");
  settle();
  EXPECT_EQ(recovery_in_file(), nlohmann::json::parse(R"({"keep": 50, "megabytes": 64})"));
  EXPECT_EQ(limits(), (LimitPair{50, 64}));
  const Limiting& limiting = app().global<Limiting>();
  EXPECT_FALSE(limiting.pending);
  EXPECT_FALSE(limiting.error);

  choose("storage-space", "x256");
  settle();
  EXPECT_THAT(log.messages(kLogTarget), Contains("settings: storage-space offered x256"));
  EXPECT_EQ(limits(), (LimitPair{50, 64}));
}

TEST_F(StoragePageTest, AFailedLimitSaveKeepsTheChosenValueWithItsBanner) {
  open();
  show_page("storage");
  EXPECT_EQ(limits(), (LimitPair{20, 64}));
  // The file is spoilt after the page has read its limits, so it is the save that fails and not
  // the opening. The pending pair joins the untouched keep of 20 to the chosen 256, and the
  // control goes on showing it.
  ulvo_test::write_file(app_file(), "{not json");
  choose("storage-space", "256");
  settle();
  const Limiting& limiting = app().global<Limiting>();
  ASSERT_TRUE(limiting.error);
  EXPECT_THAT(*limiting.error, ::testing::StartsWith("Not done: "));
  EXPECT_EQ(limiting.pending, (LimitPair{20, 256}));
  EXPECT_EQ(limits(), (LimitPair{20, 256}));
  EXPECT_TRUE(drawn("storage-unsaved"));
  EXPECT_TRUE(drawn("storage-space"));
  EXPECT_TRUE(drawn("storage-clear-Log"));  // the stores are still measured
}

}  // namespace
}  // namespace ulvo_ui::settings::storage
