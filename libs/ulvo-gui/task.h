#pragma once
// Foreground tasks: C++20 coroutines that run on the UI thread.
//
// A `Task<T>` starts running when it is created and runs until its first suspension. It is
// resumed only on the UI thread, by the executor that the awaited thing belongs to. Dropping a
// `Task` cancels it: a suspended task is destroyed at once (the awaiters in its frame withdraw
// their timers, wakers and pending results as they are destroyed); a task that is running when
// its handle is dropped is destroyed at its next suspension point. `detach` lets a task run to
// its end without a handle; the executor destroys detached tasks that are still suspended when
// the app goes away, so nothing leaks.
//
// g++ 12 destroys a temporary argument of a call inside a `co_await` expression twice: never
// write `co_await load(std::string(...))` or `co_await spawn([copy] {...})`; name the argument
// first (`auto path = ...; co_await load(path);`).
//
// Coroutine parameters are taken by value; a coroutine lambda never captures by reference (its
// captures die with the lambda object, not with the frame); a task that touches an entity holds
// a weak handle and checks it after every `co_await`.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace ulvo_gui {

template <class T>
class Task;

namespace task_detail {

// Shared between a task's frame, its handle and every pending resumption, so that a resumption
// that arrives after the frame is gone (or after the task moved on to another suspension) is
// recognised and ignored.
struct TaskControl {
  std::coroutine_handle<> frame;  // null once the frame is destroyed
  std::uint64_t suspension = 0;   // raised at every suspension and resumption
  bool running = true;            // a task runs from its creation to its first suspension
  bool done = false;
  bool detached = false;
  bool cancelled = false;  // handle dropped while running: destroy at the next suspension
};

// Registry of detached tasks of the UI thread, destroyed when the app shuts down.
void register_detached(const std::shared_ptr<TaskControl>& control);
void unregister_detached(TaskControl* control);
// Destroys every detached task that is still suspended.
void destroy_detached_tasks();

}  // namespace task_detail

// One resumption of one suspension of a task: resuming it after the task was destroyed, or
// after the task was resumed by someone else, does nothing. Copyable and cheap; may be carried
// to another thread, but must be resumed on the UI thread.
class ResumeToken {
 public:
  ResumeToken() = default;
  ResumeToken(std::shared_ptr<task_detail::TaskControl> control, std::uint64_t suspension)
      : control_(std::move(control)), suspension_(suspension) {}

  // True when resuming now would continue the task.
  bool pending() const {
    return control_ && control_->frame && !control_->running &&
           control_->suspension == suspension_;
  }
  void resume() const {
    if (pending()) control_->frame.resume();
  }

 private:
  std::shared_ptr<task_detail::TaskControl> control_;
  std::uint64_t suspension_ = 0;
};

namespace task_detail {

class PromiseBase {
 public:
  PromiseBase() : control_(std::make_shared<TaskControl>()) {}
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  ~PromiseBase() {
    control_->frame = nullptr;
    if (control_->detached) unregister_detached(control_.get());
  }

  const std::shared_ptr<TaskControl>& control() const { return control_; }
  // The token of the suspension in progress; awaiters hand it to whoever resumes them.
  ResumeToken token() const { return ResumeToken(control_, control_->suspension); }

  std::suspend_never initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { exception_ = std::current_exception(); }

  std::coroutine_handle<> continuation;  // the task awaiting this one
  std::exception_ptr exception_;

  // Every co_await inside a task goes through this wrapper, which keeps `running` and the
  // suspension count exact and carries out a cancellation that arrived while the task ran.
  template <class Awaiter>
  struct Tracked {
    Awaiter inner;
    PromiseBase* promise;

    bool await_ready() { return !promise->control_->cancelled && inner.await_ready(); }

    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
      auto control = promise->control_;  // the frame may be destroyed below
      control->running = false;
      ++control->suspension;
      if (control->cancelled) {
        handle.destroy();
        return true;
      }
      using Result = decltype(inner.await_suspend(handle));
      if constexpr (std::is_void_v<Result>) {
        inner.await_suspend(handle);
        return true;
      } else if constexpr (std::is_same_v<Result, bool>) {
        if (inner.await_suspend(handle)) return true;
        resumed(*control);
        return false;
      } else {
        static_assert(std::is_same_v<Result, void>,
                      "awaiters of tasks suspend with void or bool");
      }
    }

    decltype(auto) await_resume() {
      resumed(*promise->control_);
      return inner.await_resume();
    }

    static void resumed(TaskControl& control) {
      control.running = true;
      ++control.suspension;
    }
  };

  template <class A>
  auto await_transform(A&& awaitable) {
    if constexpr (requires { std::forward<A>(awaitable).operator co_await(); }) {
      using Awaiter = decltype(std::forward<A>(awaitable).operator co_await());
      return Tracked<Awaiter>{std::forward<A>(awaitable).operator co_await(), this};
    } else {
      return Tracked<std::remove_cvref_t<A>>{std::forward<A>(awaitable), this};
    }
  }

  // At the end the task hands control to the task awaiting it; a detached task frees itself.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
      PromiseBase& promise = handle.promise();
      auto& control = *promise.control_;
      control.running = false;
      control.done = true;
      ++control.suspension;
      if (control.detached) {
        // Nobody can ever see the failure of a detached task.
        if (promise.exception_ && !control.cancelled) std::terminate();
        handle.destroy();
        return std::noop_coroutine();
      }
      if (promise.continuation) return std::exchange(promise.continuation, nullptr);
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

 private:
  std::shared_ptr<TaskControl> control_;
};

template <class T>
class Promise : public PromiseBase {
 public:
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  T take() {
    if (exception_) std::rethrow_exception(exception_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class Promise<void> : public PromiseBase {
 public:
  Task<void> get_return_object();
  void return_void() {}
  void take() {
    if (exception_) std::rethrow_exception(exception_);
  }
};

}  // namespace task_detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = task_detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      cancel();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~Task() { cancel(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return handle_ && handle_.promise().control()->done; }

  // Lets the task run to its end without a handle.
  void detach() {
    if (!handle_) return;
    auto handle = std::exchange(handle_, nullptr);
    auto& control = handle.promise().control();
    if (control->done) {
      handle.destroy();
      return;
    }
    control->detached = true;
    task_detail::register_detached(control);
  }

  // Stops the task now (or, when it is running, at its next suspension).
  void cancel() {
    if (!handle_) return;
    auto handle = std::exchange(handle_, nullptr);
    auto& control = handle.promise().control();
    if (control->running) {
      control->cancelled = true;
      control->detached = true;
      task_detail::register_detached(control);
      return;
    }
    handle.destroy();
  }

  // Awaiting a task from another task: `T value = co_await std::move(task);`. The awaiting task
  // owns the awaited one from here on, so cancelling it cancels both.
  struct Awaiter {
    Task task;
    bool await_ready() { return task.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
      task.handle_.promise().continuation = awaiting;
    }
    T await_resume() { return task.handle_.promise().take(); }
  };
  Awaiter operator co_await() && { return Awaiter{std::move(*this)}; }

 private:
  Handle handle_;
};

namespace task_detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  auto handle = std::coroutine_handle<Promise<T>>::from_promise(*this);
  control()->frame = handle;
  return Task<T>(handle);
}
inline Task<void> Promise<void>::get_return_object() {
  auto handle = std::coroutine_handle<Promise<void>>::from_promise(*this);
  control()->frame = handle;
  return Task<void>(handle);
}
}  // namespace task_detail

}  // namespace ulvo_gui
