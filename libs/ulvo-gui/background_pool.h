#pragma once
// The threads that background jobs run on. A job that blocks (a child that never answers, a lock
// another process holds) costs only its own thread: while every thread is busy and a job has
// waited `starved_after`, one more thread starts, at most one per `starved_after`; threads above
// the base count end after `spare_idle` without work. Nothing ever waits for the threads: a
// dropped pool lets busy threads finish their job and end, and drops the jobs not yet started,
// so that quitting never waits for background work.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace ulvo_gui {

struct PoolTiming {
  std::chrono::milliseconds starved_after{500};
  std::chrono::milliseconds spare_idle{30'000};
};

class BackgroundPool {
 public:
  using Timing = PoolTiming;

  explicit BackgroundPool(std::size_t base_threads, Timing timing = Timing());
  BackgroundPool(const BackgroundPool&) = delete;
  BackgroundPool& operator=(const BackgroundPool&) = delete;
  ~BackgroundPool();

  // Any thread.
  void start(std::function<void()> job);
  // Threads alive now, busy or idle.
  std::size_t thread_count() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ulvo_gui
