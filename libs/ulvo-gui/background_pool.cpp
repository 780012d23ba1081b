#include "libs/ulvo-gui/background_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace ulvo_gui {

using PoolClock = std::chrono::steady_clock;

// Shared with every thread, which keeps it alive after the pool is dropped.
struct BackgroundPool::State {
  struct Queued {
    PoolClock::time_point since;
    std::function<void()> job;
  };

  std::size_t base;
  Timing timing;
  std::mutex mutex;
  std::condition_variable work;      // a job was queued, or the pool was dropped
  std::condition_variable watching;  // the same, for the thread that watches for starved jobs
  std::deque<Queued> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool watcher = false;
  bool dropped = false;
  PoolClock::time_point last_spare{};

  // Called with the lock held.
  void add_worker(const std::shared_ptr<State>& self) {
    ++threads;
    std::thread([self] { self->work_loop(); }).detach();
  }

  void work_loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (!queue.empty()) {
        std::function<void()> job = std::move(queue.front().job);
        queue.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // its captures go before the lock is taken again
        lock.lock();
        continue;
      }
      if (dropped) break;
      ++idle;
      const bool spare = threads > base;
      const bool woken = spare ? work.wait_for(lock, timing.spare_idle, [&] { return !queue.empty() || dropped; })
                               : (work.wait(lock, [&] { return !queue.empty() || dropped; }), true);
      --idle;
      if (!woken && threads > base) break;
    }
    --threads;
  }

  // Runs while jobs wait: when the oldest has waited too long with no thread free, a spare starts.
  void watch_loop(const std::shared_ptr<State>& self) {
    std::unique_lock lock(mutex);
    while (!dropped && !queue.empty()) {
      const auto due = std::max(queue.front().since, last_spare) + timing.starved_after;
      if (PoolClock::now() < due) {
        watching.wait_until(lock, due);
        continue;
      }
      if (idle == 0) {
        last_spare = PoolClock::now();
        add_worker(self);
      } else {
        // A thread is free and about to take it; look again after another wait.
        watching.wait_for(lock, timing.starved_after);
      }
    }
    watcher = false;
  }
};

BackgroundPool::BackgroundPool(std::size_t base_threads, Timing timing) : state_(std::make_shared<State>()) {
  state_->base = std::max<std::size_t>(1, base_threads);
  state_->timing = timing;
}

BackgroundPool::~BackgroundPool() {
  std::deque<State::Queued> unstarted;
  {
    std::lock_guard lock(state_->mutex);
    state_->dropped = true;
    unstarted.swap(state_->queue);
  }
  state_->work.notify_all();
  state_->watching.notify_all();
}

void BackgroundPool::start(std::function<void()> job) {
  std::lock_guard lock(state_->mutex);
  if (state_->dropped) return;
  state_->queue.push_back({PoolClock::now(), std::move(job)});
  if (state_->idle > state_->queue.size() - 1) {
    state_->work.notify_one();
    return;
  }
  if (state_->threads < state_->base) {
    state_->add_worker(state_);
    return;
  }
  state_->work.notify_one();
  if (!state_->watcher) {
    state_->watcher = true;
    std::thread([self = state_] { self->watch_loop(self); }).detach();
  }
}

std::size_t BackgroundPool::thread_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads;
}

}  // namespace ulvo_gui
