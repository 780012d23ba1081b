#include "libs/ulvo-base/parallel.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ulvo_base {
namespace {

// Every index is called exactly once, on more than one thread when more are given, and the loop
// returns only after the last call; no calls, no threads.
TEST(ForEachIndex, CallsEveryIndexOnceOnTheThreadsGiven) {
  for (std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> calls(200);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    for_each_index(calls.size(), threads, [&](std::size_t i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++calls[i];
      std::lock_guard lock(mutex);
      seen.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], 1) << i;
    if (threads == 1) {
      EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_GT(seen.size(), 1u);
      EXPECT_LE(seen.size(), threads);
    }
  }
  bool called = false;
  for_each_index(0, 4, [&](std::size_t) { called = true; });
  EXPECT_FALSE(called);
}

TEST(ForEachIndex, ThreadsForALoopFollowItsSizeAndItsLimit) {
  EXPECT_EQ(threads_for(0, 8, 64), 1u);
  EXPECT_EQ(threads_for(100, 8, 64), 1u);
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(threads_for(64 * 100, 8, 64), std::min<std::size_t>(processors, 8));
  EXPECT_EQ(threads_for(64 * 100, 2, 64), std::min<std::size_t>(processors, 2));
}

}  // namespace
}  // namespace ulvo_base
