// The pool under the program's background jobs, on real threads: jobs that never return cost
// their own threads only, a dropped pool waits for none of them, and spare threads go again.

#include "libs/ulvo-gui/background_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace ulvo_gui {
namespace {

using namespace std::chrono_literals;

// A generous cap on every wait, so that a fault fails the test instead of hanging it.
constexpr auto kHang = 20s;

// Blocks the jobs given `wait()` until `open()`.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> ready = opened.get_future().share();
  std::function<void()> wait() {
    return [ready = ready] { ready.wait(); };
  }
  void open() { opened.set_value(); }
};

bool eventually(const std::function<bool()>& done) {
  for (auto deadline = std::chrono::steady_clock::now() + kHang; std::chrono::steady_clock::now() < deadline;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

TEST(BackgroundPoolTest, JobsThatNeverReturnDoNotStarveTheOthersAndSparesEndWhenIdle) {
  Gate gate;
  BackgroundPool pool(2, {.starved_after = 10ms, .spare_idle = 50ms});
  for (int i = 0; i < 5; ++i) pool.start(gate.wait());  // more stuck jobs than base threads
  std::promise<int> answered;
  pool.start([&answered] { answered.set_value(42); });
  auto answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(kHang), std::future_status::ready);
  EXPECT_EQ(answer.get(), 42);
  EXPECT_GE(pool.thread_count(), 6u);

  gate.open();
  EXPECT_TRUE(eventually([&] { return pool.thread_count() == 2; })) << pool.thread_count();
}

TEST(BackgroundPoolTest, DroppingThePoolWaitsForNoJobAndDropsTheUnstartedOnes) {
  Gate gate;
  auto sentinel = std::make_shared<int>(0);
  std::weak_ptr<int> watched = sentinel;
  std::atomic<bool> ran{false};
  std::promise<void> started;
  {
    BackgroundPool pool(1, {.starved_after = std::chrono::hours(1)});
    pool.start([&started, wait = gate.wait()] {
      started.set_value();
      wait();
    });
    pool.start([&ran, held = std::move(sentinel)] { ran = true; });
    ASSERT_EQ(started.get_future().wait_for(kHang), std::future_status::ready);
  }  // returns while the first job still blocks
  EXPECT_TRUE(watched.expired());  // the queued job, with what it held, is gone
  gate.open();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace ulvo_gui
