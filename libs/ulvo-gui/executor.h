#pragma once
// The executors that foreground tasks await: the foreground one (the UI thread: posted work,
// timers, channel receives) and the background one (a pool of threads). Both are cheap
// copyable handles on the app's scheduler.

#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-gui/scheduler.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_gui {

namespace executor_detail {

// Resumes the suspended task at `deadline` unless the awaiter is destroyed first.
class TimerAwaiter {
 public:
  TimerAwaiter(std::shared_ptr<Scheduler> scheduler, Instant deadline)
      : scheduler_(std::move(scheduler)), deadline_(deadline) {}
  TimerAwaiter(TimerAwaiter&& other) noexcept
      : scheduler_(std::move(other.scheduler_)),
        deadline_(other.deadline_),
        timer_(std::exchange(other.timer_, std::nullopt)) {}
  TimerAwaiter& operator=(TimerAwaiter&&) = delete;
  ~TimerAwaiter() {
    if (timer_) scheduler_->cancel_timer(*timer_);
  }

  bool await_ready() const { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> handle) {
    timer_ = scheduler_->add_timer(deadline_, [token = handle.promise().token()] { token.resume(); });
  }
  void await_resume() { timer_.reset(); }

 private:
  std::shared_ptr<Scheduler> scheduler_;
  Instant deadline_;
  std::optional<Scheduler::TimerId> timer_;
};

// Goes to the back of the UI thread's queue.
class YieldAwaiter {
 public:
  explicit YieldAwaiter(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}
  bool await_ready() const { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> handle) {
    scheduler_->post([token = handle.promise().token()] { token.resume(); });
  }
  void await_resume() {}

 private:
  std::shared_ptr<Scheduler> scheduler_;
};

// The next value of a channel, or nothing once the channel is empty and every sender is gone.
// The receiver's waker runs on the sending thread, so it only posts the resumption.
template <class T>
class ReceiveAwaiter {
 public:
  ReceiveAwaiter(std::shared_ptr<Scheduler> scheduler, ulvo_base::Receiver<T>& receiver)
      : scheduler_(std::move(scheduler)), receiver_(&receiver) {}
  ReceiveAwaiter(ReceiveAwaiter&& other) noexcept
      : scheduler_(std::move(other.scheduler_)),
        receiver_(other.receiver_),
        value_(std::move(other.value_)),
        waiting_(std::exchange(other.waiting_, false)) {}
  ReceiveAwaiter& operator=(ReceiveAwaiter&&) = delete;
  ~ReceiveAwaiter() {
    if (waiting_) receiver_->clear_waker();
  }

  bool await_ready() {
    ulvo_base::TryRecvError why = ulvo_base::TryRecvError::Empty;
    value_ = receiver_->try_recv(&why);
    return value_.has_value() || why == ulvo_base::TryRecvError::Disconnected;
  }
  template <class P>
  void await_suspend(std::coroutine_handle<P> handle) {
    waiting_ = true;
    std::weak_ptr<Scheduler> scheduler = scheduler_;
    receiver_->set_waker([scheduler, token = handle.promise().token()] {
      if (auto alive = scheduler.lock()) alive->post([token] { token.resume(); });
    });
  }
  std::optional<T> await_resume() {
    if (std::exchange(waiting_, false)) {
      receiver_->clear_waker();
      value_ = receiver_->try_recv();
    }
    return std::move(value_);
  }

 private:
  std::shared_ptr<Scheduler> scheduler_;
  ulvo_base::Receiver<T>* receiver_;
  std::optional<T> value_;
  bool waiting_ = false;
};

// Where a background job leaves its result for the task that awaits it.
template <class R>
struct ResultSlot {
  std::mutex mutex;
  bool finished = false;
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  std::optional<ResumeToken> waiter;
};

template <class R>
class SlotAwaiter {
 public:
  explicit SlotAwaiter(std::shared_ptr<ResultSlot<R>> slot) : slot_(std::move(slot)) {}
  bool await_ready() {
    std::lock_guard lock(slot_->mutex);
    return slot_->finished;
  }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> handle) {
    std::lock_guard lock(slot_->mutex);
    if (slot_->finished) return false;
    slot_->waiter = handle.promise().token();
    return true;
  }
  R await_resume() {
    std::lock_guard lock(slot_->mutex);
    if constexpr (!std::is_void_v<R>) return std::move(*slot_->value);
  }

 private:
  std::shared_ptr<ResultSlot<R>> slot_;
};

template <class R>
Task<R> await_slot(std::shared_ptr<ResultSlot<R>> slot) {
  co_return co_await SlotAwaiter<R>(std::move(slot));
}

template <class F>
using TaskResult = decltype(std::declval<std::invoke_result_t<F>>().operator co_await().await_resume());

}  // namespace executor_detail

class ForegroundExecutor {
 public:
  explicit ForegroundExecutor(std::shared_ptr<Scheduler> scheduler)
      : scheduler_(std::move(scheduler)) {}

  Instant now() const { return scheduler_->now(); }

  // Runs `work` later on the UI thread. May be called from any thread.
  void post(std::function<void()> work) const { scheduler_->post(std::move(work)); }

  // Calls `make` (which returns a `Task`) from the UI thread's queue, not inside the caller,
  // and returns a task for its result.
  template <class F>
    requires std::invocable<F>
  auto spawn(F make) const -> Task<executor_detail::TaskResult<F>> {
    return spawned(*this, std::move(make));
  }

  // `co_await executor.timer(duration)` resumes the task once `duration` has passed on the
  // executor's clock.
  executor_detail::TimerAwaiter timer(Duration duration) const {
    return executor_detail::TimerAwaiter(scheduler_, now() + duration);
  }
  executor_detail::TimerAwaiter timer_until(Instant deadline) const {
    return executor_detail::TimerAwaiter(scheduler_, deadline);
  }

  // `co_await executor.yield()` lets the work queued so far run first.
  executor_detail::YieldAwaiter yield() const { return executor_detail::YieldAwaiter(scheduler_); }

  // `std::optional<T> value = co_await executor.receive(receiver);` The receiver must outlive
  // the await (keep it in the task's frame).
  template <class T>
  executor_detail::ReceiveAwaiter<T> receive(ulvo_base::Receiver<T>& receiver) const {
    return executor_detail::ReceiveAwaiter<T>(scheduler_, receiver);
  }

  const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

 private:
  template <class F>
  static Task<executor_detail::TaskResult<F>> spawned(ForegroundExecutor executor, F make) {
    co_await executor.yield();
    co_return co_await make();
  }

  std::shared_ptr<Scheduler> scheduler_;
};

class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(std::shared_ptr<Scheduler> scheduler)
      : scheduler_(std::move(scheduler)) {}

  // Runs a copy of `job` on the pool at once; the returned task yields its result on the UI
  // thread. Dropping the task drops the result (the job itself runs to its end). `job` must
  // own copies of its inputs.
  //
  // `job` must be a named object: g++ 12 miscompiles a capturing lambda written inside a
  // `co_await` expression (see task.h), so `co_await bg.spawn([copy] {...})` would free the
  // captures under the running job. Write `auto job = [copy] {...}; co_await bg.spawn(job);`.
  template <class F>
    requires std::invocable<std::remove_reference_t<F>&> && std::is_lvalue_reference_v<F>
  auto spawn(F&& named_job) const -> Task<std::invoke_result_t<std::remove_reference_t<F>&>> {
    return spawn_on(named_job, [this](std::function<void()> run) { scheduler_->spawn_background(std::move(run)); });
  }

  // The same on a thread of its own at the lowest priority: work nobody waits for (a walk that
  // only prepares watching), which must leave the processors to the work the user waits for.
  template <class F>
    requires std::invocable<std::remove_reference_t<F>&> && std::is_lvalue_reference_v<F>
  auto spawn_lowered(F&& named_job) const -> Task<std::invoke_result_t<std::remove_reference_t<F>&>> {
    return spawn_on(named_job,
                    [this](std::function<void()> run) { scheduler_->spawn_background_lowered(std::move(run)); });
  }

 private:
  template <class F, class Start>
  auto spawn_on(F& named_job, Start start) const -> Task<std::invoke_result_t<F&>> {
    using Job = std::remove_cvref_t<F>;
    using R = std::invoke_result_t<Job&>;
    Job job = named_job;
    auto slot = std::make_shared<executor_detail::ResultSlot<R>>();
    std::weak_ptr<Scheduler> scheduler = scheduler_;
    start([job = std::move(job), slot, scheduler]() mutable {
      std::optional<ResumeToken> waiter;
      if constexpr (std::is_void_v<R>) {
        job();
        std::lock_guard lock(slot->mutex);
        slot->finished = true;
        waiter = std::move(slot->waiter);
      } else {
        R value = job();
        std::lock_guard lock(slot->mutex);
        slot->value.emplace(std::move(value));
        slot->finished = true;
        waiter = std::move(slot->waiter);
      }
      if (waiter) {
        if (auto alive = scheduler.lock()) alive->post([token = *waiter] { token.resume(); });
      }
    });
    return executor_detail::await_slot<R>(std::move(slot));
  }

  std::shared_ptr<Scheduler> scheduler_;
};

}  // namespace ulvo_gui
