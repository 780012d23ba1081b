#pragma once
// The work queue under both executors. Work posted from any thread runs on the UI thread;
// timers fire on the UI thread in deadline order; background work runs on a pool. What waits
// and what wakes the UI thread is the driver's: Qt's event loop in the program, a virtual
// clock in tests (`testing::TestApp`), so that tests decide when time passes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace ulvo_gui {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;

// What a scheduler needs from the platform under it.
class SchedulerDriver {
 public:
  virtual ~SchedulerDriver() = default;
  // The scheduler that owns this driver, before anything else is called.
  virtual void attach(class Scheduler& scheduler) { (void)scheduler; }
  // The one clock of timers, animations and everything a test must control.
  virtual Instant now() const = 0;
  // Called from any thread when posted work is waiting; the UI thread should call
  // `Scheduler::run_posted` soon. Not called again until that happened.
  virtual void wake() = 0;
  // The earliest timer changed; the UI thread should call `Scheduler::fire_due_timers` at that
  // instant. Only called on the UI thread; no call means no timers.
  virtual void arm_timer(std::optional<Instant> deadline) = 0;
  // Runs the job on another thread.
  virtual void run_in_background(std::function<void()> job) = 0;
  // The scheduler stops: release what belongs to the UI thread. Called on the UI thread.
  virtual void stop() {}
};

class Scheduler : public std::enable_shared_from_this<Scheduler> {
 public:
  using TimerId = std::uint64_t;

  explicit Scheduler(std::unique_ptr<SchedulerDriver> driver);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  Instant now() const { return driver_->now(); }

  // Any thread. Work posted after `shutdown` is dropped.
  void post(std::function<void()> work);

  // UI thread: runs the work posted so far (not what that work posts). False when there was none.
  bool run_posted();

  // UI thread.
  TimerId add_timer(Instant deadline, std::function<void()> fire);
  void cancel_timer(TimerId id);
  // Fires every timer whose deadline is not after `now()`, one at a time in deadline order
  // (equal deadlines in the order they were added). Returns how many fired.
  std::size_t fire_due_timers();
  std::optional<Instant> next_deadline() const;

  // Any thread. The job counts as in flight until it has returned.
  void spawn_background(std::function<void()> job);
  // Any thread. The job runs on a thread of its own at the lowest priority the system gives a
  // thread, so that it takes the processors only when nothing else wants them: work nobody waits
  // for, beside work the user waits for. Counted in flight like the pool's jobs.
  void spawn_background_lowered(std::function<void()> job);
  std::size_t background_in_flight() const;

  // Blocks the UI thread until posted work is waiting or no background work is in flight.
  // Only the harness waits this way; the program waits in its event loop.
  void wait_for_posted_or_background_idle();
  // The same for at most `limit` of real time; false when neither happened by then.
  bool wait_for_posted_or_background_idle_for(Duration limit);
  // Blocks until no background work is in flight.
  void wait_for_background_idle();

  // Stops taking work (posted work from late background jobs is dropped) and destroys what is
  // queued and every detached task.
  void shutdown();

  SchedulerDriver& driver() { return *driver_; }

 private:
  void rearm();
  void background_ended();

  std::unique_ptr<SchedulerDriver> driver_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
  bool wake_pending_ = false;
  bool stopped_ = false;
  std::size_t background_in_flight_ = 0;

  // UI thread only.
  struct TimerKey {
    Instant deadline;
    TimerId id;
    bool operator<(const TimerKey& other) const {
      return deadline != other.deadline ? deadline < other.deadline : id < other.id;
    }
  };
  std::map<TimerKey, std::function<void()>> timers_;
  std::map<TimerId, Instant> timer_deadlines_;
  TimerId next_timer_id_ = 1;
  std::optional<Instant> armed_;
};

}  // namespace ulvo_gui
