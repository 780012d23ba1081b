#include "libs/ulvo-gui/testing/test_app.h"

#include <QThreadPool>

namespace ulvo_gui::testing {

struct TestApp::State {
  Instant now = Instant(std::chrono::hours(1));
  std::size_t quit_requests = 0;
  std::size_t activations = 0;
};

namespace {

// Not Qt's global pool: that one goes with a QCoreApplication, which a test may make and end.
// Process-wide, so that a job that outlives its test app never runs on a destroyed pool.
QThreadPool& background_pool() {
  static QThreadPool pool;
  return pool;
}

class VirtualDriver final : public SchedulerDriver {
 public:
  explicit VirtualDriver(std::shared_ptr<TestApp::State> state) : state_(std::move(state)) {}

  Instant now() const override { return state_->now; }
  // The test drives the queue and the timers itself.
  void wake() override {}
  void arm_timer(std::optional<Instant>) override {}
  void run_in_background(std::function<void()> job) override { background_pool().start(std::move(job)); }

 private:
  std::shared_ptr<TestApp::State> state_;
};

class RecordingPlatform final : public AppPlatform {
 public:
  explicit RecordingPlatform(std::shared_ptr<TestApp::State> state) : state_(std::move(state)) {}
  void quit() override { ++state_->quit_requests; }
  void activate() override { ++state_->activations; }

 private:
  std::shared_ptr<TestApp::State> state_;
};

}  // namespace

TestApp::TestApp()
    : state_(std::make_shared<State>()),
      app_(std::make_unique<App>(std::make_unique<VirtualDriver>(state_),
                                 std::make_unique<RecordingPlatform>(state_))) {}

TestApp::~TestApp() {
  // Background jobs still running would outlive the test otherwise.
  app_->scheduler()->wait_for_background_idle();
  app_.reset();
}

void TestApp::run_until_idle() {
  auto& scheduler = *app_->scheduler();
  for (;;) {
    if (scheduler.run_posted()) continue;
    if (scheduler.background_in_flight() == 0) {
      // A job may have posted just before it finished.
      if (!scheduler.run_posted()) return;
      continue;
    }
    if (!patience_) {
      scheduler.wait_for_posted_or_background_idle();
    } else if (!scheduler.wait_for_posted_or_background_idle_for(*patience_)) {
      return;
    }
  }
}

void TestApp::advance(Duration duration) {
  auto& scheduler = *app_->scheduler();
  Instant target = state_->now + duration;
  run_until_idle();
  for (;;) {
    auto next = scheduler.next_deadline();
    if (!next || *next > target) break;
    if (*next > state_->now) state_->now = *next;
    scheduler.fire_due_timers();
    run_until_idle();
  }
  state_->now = target;
  run_until_idle();
}

void TestApp::stall(Duration duration) { state_->now += duration; }

Instant TestApp::now() const { return state_->now; }
std::size_t TestApp::quit_requests() const { return state_->quit_requests; }
std::size_t TestApp::activations() const { return state_->activations; }

}  // namespace ulvo_gui::testing
