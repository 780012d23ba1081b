#pragma once
// The app of UI tests: no event loop and no real waiting. Time is virtual and moves only when
// the test calls `advance`; `run_until_idle` runs posted foreground work and waits for
// background work until nothing is left, so every test sees the same order of events.
//
// Windows plug in on top of this (simulated input, bounds by id, rendering to an image): a
// window schedules its frames as posted work or as timers of the app's foreground executor, so
// `run_until_idle` and `advance` drive frames like any other work.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "libs/ulvo-gui/app.h"

namespace ulvo_gui::testing {

class TestApp {
 public:
  TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;
  ~TestApp();

  App& app() { return *app_; }
  App* operator->() { return app_.get(); }

  // Runs posted work, waiting for background jobs in flight, until none of either is left.
  // Timers do not fire: only `advance` moves time.
  void run_until_idle();

  // For a test whose background work hangs on purpose (a git that never answers, until the
  // window stops it): once posted work is done, background work that posts nothing is waited
  // for this long in real time, then `run_until_idle` (and so `advance` and the input) returns
  // with it still in flight. None, the default: it is waited for to its end.
  void set_background_patience(std::optional<Duration> real_time) { patience_ = real_time; }

  // Moves the virtual clock forward by `duration`, firing each timer that falls due at its own
  // instant (in deadline order) and running what became ready after each one.
  void advance(Duration duration);
  void advance_ms(std::int64_t ms) { advance(std::chrono::milliseconds(ms)); }

  // The UI thread is busy for `duration`: the clock moves on without firing anything, so the
  // timers that fell due meanwhile fire late, at the next `advance`.
  void stall(Duration duration);
  void stall_ms(std::int64_t ms) { stall(std::chrono::milliseconds(ms)); }

  Instant now() const;

  // What the app asked of the platform.
  std::size_t quit_requests() const;
  std::size_t activations() const;

  // What the virtual platform shares with the app (public only for the drivers in the .cpp).
  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<App> app_;
  std::optional<Duration> patience_;
};

}  // namespace ulvo_gui::testing
