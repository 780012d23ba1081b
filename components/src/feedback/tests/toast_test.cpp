/*
 * Drives a Toaster entity directly, with no viewport, and checks what pushing, dismissing and
 * holding do to its entries and log lines. The fixture's helpers update the entity and then run
 * the app until idle, so spawned timer tasks are already waiting when a test moves the clock with
 * advance_ms. Tests then step to just before and exactly onto a deadline, which pins the timings
 * to the millisecond.
 */
#include "components/src/feedback/toast.h"

#include <gtest/gtest.h>

#include "components/src/theme.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::feedback::toast {
namespace {

using namespace std::chrono_literals;
using ulvo_gui::Context;
using ulvo_gui::Entity;

class ToasterTest : public ::testing::Test {
 protected:
  // The theme comes first because dismiss_toast works out its exit time from the app through
  // motion::motion_duration, and one test edits the theme::Theme global.
  ToasterTest() {
    theme::theme_init(app_.app());
    toaster_ = app_->new_entity<Toaster>(Toaster{});
  }

  std::uint64_t push(std::optional<ulvo_gui::Duration> duration = 5s, std::optional<ToastKind> kind = {}) {
    Toast toast{.duration = duration, .message = "Branch pushed", .kind = kind};
    auto id = toaster_.update(app_.app(), [&](Toaster& t, Context<Toaster>& cx) {
      return push_toast(t, std::move(toast), cx);
    });
    // The deadline was fixed inside push_toast, so running the task here costs the toast none of
    // its time.
    app_.run_until_idle();
    return id;
  }
  void dismiss(std::uint64_t id) {
    toaster_.update(app_.app(), [&](Toaster& t, Context<Toaster>& cx) { dismiss_toast(t, id, cx); });
    app_.run_until_idle();
  }
  void hold(bool held) {
    toaster_.update(app_.app(), [&](Toaster& t, Context<Toaster>& cx) { set_held(t, held, cx); });
    app_.run_until_idle();
  }
  const Toaster& toaster() { return toaster_.read(app_.app()); }
  // The reference points into the entries vector and lasts only until a push or removal changes
  // it, so look the entry up again for each check.
  const ToastEntry& entry(std::uint64_t id) {
    for (const auto& e : toaster().entries)
      if (e.id == id) return e;
    ADD_FAILURE() << "no toast " << id;
    return toaster().entries.front();
  }
  // Open and closing toasts, counted.
  std::pair<int, int> open_and_closing() {
    int open = 0, closing = 0;
    for (const auto& e : toaster().entries) (e.closing ? closing : open)++;
    return {open, closing};
  }

  // Declared before toaster_, so the entity handle is destroyed while the app still exists.
  ulvo_gui::testing::TestApp app_;
  Entity<Toaster> toaster_;
};

// The fifth push counts five open entries, its own included, and dismisses the first one not
// closing, id 0, within the same call. Hence "toast 4: None" is logged before "toast 0:
// dismissed".
TEST_F(ToasterTest, AFifthToastClosesTheOldestOpenOneAndIsRemovedAfterTheExit) {
  ulvo_test::LogCapture log;
  for (int i = 0; i < 5; ++i) push();
  EXPECT_EQ(open_and_closing(), std::make_pair(4, 1));
  EXPECT_TRUE(entry(0).closing);
  EXPECT_EQ(log.messages("ulvo_components::feedback::toast"),
            (std::vector<std::string>{"toast 0: None", "toast 1: None", "toast 2: None", "toast 3: None",
                                      "toast 4: None", "toast 0: dismissed"}));
  // The exit lasts 200 ms: at 199 the closing entry is still listed, one more millisecond erases
  // it.
  app_.advance_ms(199);
  EXPECT_EQ(toaster().entries.size(), 5u);
  app_.advance_ms(1);
  EXPECT_EQ(toaster().entries.size(), 4u);
  EXPECT_EQ(toaster().entries.front().id, 1u);
}

TEST_F(ToasterTest, ClosingToastsDoNotCountAsOpen) {
  for (int i = 0; i < 5; ++i) push();  // four open, one closing
  // Ids 1 to 4 were open, so this push makes five and closes toast 1; toast 0, still leaving, is
  // skipped in the count.
  push();
  EXPECT_EQ(open_and_closing(), std::make_pair(4, 2));
  EXPECT_TRUE(entry(1).closing);
}

TEST_F(ToasterTest, KindsAreLoggedAsOptionals) {
  ulvo_test::LogCapture log;
  push(5s, ToastKind::Warning);
  push(5s, ToastKind::Success);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"toast 0: Some(Warning)", "toast 1: Some(Success)"}));
  EXPECT_EQ(log.records()[0].level, ulvo_base::log::Level::Info);
}

TEST_F(ToasterTest, HeldAtThreePointTwoSecondsItClosesOnePointEightAfterResuming) {
  ulvo_test::LogCapture log;
  auto id = push();
  EXPECT_EQ(entry(id).generation, 1u);
  app_.advance_ms(3200);
  hold(true);
  hold(true);  // a second hold changes nothing and logs nothing
  // 5000 ms less the 3200 already run. Holding also clears started and drops the timer task.
  EXPECT_EQ(entry(id).remaining, 1800ms);
  EXPECT_FALSE(entry(id).started);
  app_.advance_ms(10'000);  // a paused timer never fires
  EXPECT_FALSE(entry(id).closing);

  hold(false);
  // Without the early return in set_held, this would start the timer again and take generation to
  // 3.
  hold(false);
  EXPECT_EQ(entry(id).generation, 2u);
  EXPECT_TRUE(entry(id).started);
  app_.advance_ms(1799);
  EXPECT_FALSE(entry(id).closing);
  app_.advance_ms(1);
  EXPECT_TRUE(entry(id).closing);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"toast 0: None", "toasts: held", "toasts: running",
                                                      "toast 0: dismissed"}));
}

// A push while held skips start_timer, so generation stays 0 and remaining keeps the whole 5 s;
// the deadline is counted from the resume, not from the push.
TEST_F(ToasterTest, AToastPushedWhileHeldRunsItsFullTimeAfterResuming) {
  push();
  hold(true);
  auto late = push();
  EXPECT_FALSE(entry(late).started);
  EXPECT_EQ(entry(late).generation, 0u);
  app_.advance_ms(2000);
  hold(false);
  EXPECT_EQ(entry(late).remaining, 5s);
  app_.advance_ms(4999);
  EXPECT_FALSE(entry(late).closing);
  app_.advance_ms(1);
  EXPECT_TRUE(entry(late).closing);
}

// start_timer returns before touching anything when there is no duration. Otherwise resuming would
// set a deadline of now, as remaining is zero for such a toast.
TEST_F(ToasterTest, AToastWithoutDurationStaysAndHoldingLeavesItAlone) {
  auto id = push(std::nullopt);
  EXPECT_EQ(entry(id).generation, 0u);
  hold(true);
  hold(false);
  app_.advance_ms(60'000);
  EXPECT_FALSE(entry(id).closing);
  EXPECT_EQ(entry(id).generation, 0u);
  EXPECT_FALSE(entry(id).started);
}

TEST_F(ToasterTest, DismissingTwiceLogsDismissedThenAlreadyGone) {
  auto id = push();
  ulvo_test::LogCapture log;
  dismiss(id);
  // The entry is still listed but closing, which dismiss_toast treats as gone, so the exit under
  // way is not restarted.
  dismiss(id);
  app_.advance_ms(200);
  dismiss(id);  // removed by now
  dismiss(77);  // never there
  auto records = log.records();
  // Fatal, because the checks below index up to records[3].
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].message, "toast 0: dismissed");
  EXPECT_EQ(records[0].level, ulvo_base::log::Level::Info);
  EXPECT_EQ(records[1].message, "toast 0: already gone");
  EXPECT_EQ(records[1].level, ulvo_base::log::Level::Debug);
  EXPECT_EQ(records[2].message, "toast 0: already gone");
  EXPECT_EQ(records[3].message, "toast 77: already gone");
  EXPECT_TRUE(toaster().entries.empty());
}

// Dismissing replaces the entry's task and so cancels the timer due at 5 s. Had it fired, an
// "already gone" line would follow.
TEST_F(ToasterTest, ADismissedToastIsNeverDismissedAgainByItsOldTimer) {
  ulvo_test::LogCapture log;
  auto id = push();
  app_.advance_ms(1000);
  dismiss(id);
  app_.advance_ms(10'000);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"toast 0: None", "toast 0: dismissed"}));
}

TEST_F(ToasterTest, EmptyingTheListClearsHeld) {
  auto id = push();
  hold(true);
  dismiss(id);
  // The closing entry still counts as content; held is cleared only when the last entry is erased.
  EXPECT_TRUE(toaster().held);
  app_.advance_ms(200);
  EXPECT_TRUE(toaster().entries.empty());
  EXPECT_FALSE(toaster().held);
  auto next = push();
  EXPECT_TRUE(entry(next).started);  // its timer runs at once
}

TEST_F(ToasterTest, UnderReducedMotionADismissedToastGoesAfterOneMillisecond) {
  // Must precede the dismissal, which reads the motion setting once to fix its deadline.
  app_->update_global<theme::Theme>([](theme::Theme& t, ulvo_gui::App&) { t.reduced_motion = true; });
  auto id = push();
  dismiss(id);
  EXPECT_EQ(toaster().entries.size(), 1u);
  app_.advance_ms(1);
  EXPECT_TRUE(toaster().entries.empty());
}

TEST_F(ToasterTest, IdsStartAtZeroAndGrow) {
  EXPECT_EQ(push(), 0u);
  EXPECT_EQ(push(), 1u);
  EXPECT_EQ(toaster().next_id, 2u);
}

}  // namespace
}  // namespace ulvo_components::feedback::toast
