#pragma once
// Channels from threads to one receiver: unbounded, bounded (a send waits while the channel is
// full) and one-shot. The receiving side can register a waker, called on the sending thread
// whenever a value arrives or the last sender goes away, so that an event loop can resume the
// task that awaits the channel without polling.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ulvo_base {

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::function<void()> waker;

  // Called with the lock released so that a waker may touch the channel again.
  void wake(std::unique_lock<std::mutex>& lock) {
    auto waker_copy = waker;
    lock.unlock();
    readable.notify_all();
    if (waker_copy) waker_copy();
  }
};

}  // namespace channel_detail

enum class TryRecvError { Empty, Disconnected };

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { close(); }

  // Queues the value; waits while a bounded channel is full. False when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->writable.wait(lock, [&] {
      return !state_->receiver_alive || state_->queue.size() < state_->capacity;
    });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    state_->wake(lock);
    return true;
  }

  // Queues the value only when there is room now. False when full or the receiver is gone.
  bool try_send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive || state_->queue.size() >= state_->capacity) return false;
    state_->queue.push_back(std::move(value));
    state_->wake(lock);
    return true;
  }

  bool receiver_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

  // Drops this sender now; the receiver is told when it was the last one.
  void close() {
    if (!state_) return;
    auto state = std::move(state_);
    std::unique_lock lock(state->mutex);
    if (--state->senders == 0) state->wake(lock);
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Receiver() { close(); }

  // Waits for the next value; nothing once the channel is empty and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  // Waits at most `timeout`; nothing on time-out as well as on disconnection (see `disconnected`).
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait_for(lock, timeout,
                              [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  // A value that is already there, or why there is none.
  std::optional<T> try_recv(TryRecvError* why = nullptr) {
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) {
      if (why) *why = state_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty;
      return std::nullopt;
    }
    return pop(lock);
  }

  // True once the channel is empty and no sender is left.
  bool disconnected() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.empty() && state_->senders == 0;
  }

  // The waker runs on the sending thread after each send and when the last sender goes away.
  // It is called at once when values or a disconnection are already waiting.
  void set_waker(std::function<void()> waker) {
    std::unique_lock lock(state_->mutex);
    state_->waker = std::move(waker);
    bool ready = !state_->queue.empty() || state_->senders == 0;
    auto waker_copy = state_->waker;
    lock.unlock();
    if (ready && waker_copy) waker_copy();
  }

  void clear_waker() {
    std::lock_guard lock(state_->mutex);
    state_->waker = nullptr;
  }

  // Drops the receiver: waiting senders return false and later sends are refused.
  void close() {
    if (!state_) return;
    auto state = std::move(state_);
    std::unique_lock lock(state->mutex);
    state->receiver_alive = false;
    state->waker = nullptr;
    state->queue.clear();
    lock.unlock();
    state->writable.notify_all();
  }

 private:
  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->writable.notify_one();
    return value;
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  auto state = std::make_shared<channel_detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>();
  state->capacity = capacity == 0 ? 1 : capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

// A sender for exactly one value: sending consumes it.
template <class T>
class OneshotSender {
 public:
  explicit OneshotSender(Sender<T> sender) : sender_(std::move(sender)) {}
  bool send(T value) && {
    bool sent = sender_.send(std::move(value));
    sender_.close();
    return sent;
  }

 private:
  Sender<T> sender_;
};

template <class T>
std::pair<OneshotSender<T>, Receiver<T>> oneshot_channel() {
  auto [sender, receiver] = bounded_channel<T>(1);
  return {OneshotSender<T>(std::move(sender)), std::move(receiver)};
}

}  // namespace ulvo_base
