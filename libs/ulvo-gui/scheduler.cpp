#include "libs/ulvo-gui/scheduler.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_gui {

namespace {
constexpr std::string_view kSchedulerLogTarget = "ulvo_gui::scheduler";
}  // namespace

Scheduler::Scheduler(std::unique_ptr<SchedulerDriver> driver) : driver_(std::move(driver)) {
  driver_->attach(*this);
}

Scheduler::~Scheduler() { shutdown(); }

void Scheduler::post(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  if (stopped_) {
    // Destroy what the work holds outside the lock.
    lock.unlock();
    return;
  }
  posted_.push_back(std::move(work));
  // Woken under the lock so that `shutdown` cannot tear the driver down in between.
  if (!wake_pending_) {
    wake_pending_ = true;
    driver_->wake();
  }
  changed_.notify_all();
}

bool Scheduler::run_posted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
    wake_pending_ = false;
  }
  for (auto& work : batch) work();
  return !batch.empty();
}

Scheduler::TimerId Scheduler::add_timer(Instant deadline, std::function<void()> fire) {
  TimerId id = next_timer_id_++;
  timers_.emplace(TimerKey{deadline, id}, std::move(fire));
  timer_deadlines_.emplace(id, deadline);
  rearm();
  return id;
}

void Scheduler::cancel_timer(TimerId id) {
  auto found = timer_deadlines_.find(id);
  if (found == timer_deadlines_.end()) return;
  auto node = timers_.extract(TimerKey{found->second, id});
  timer_deadlines_.erase(found);
  rearm();
  // `node` (and what its callback holds) goes here, after the maps are consistent again.
}

std::size_t Scheduler::fire_due_timers() {
  // A platform timer may come early; arm again even for an unchanged deadline.
  armed_.reset();
  std::size_t fired = 0;
  while (!timers_.empty() && timers_.begin()->first.deadline <= now()) {
    auto node = timers_.extract(timers_.begin());
    timer_deadlines_.erase(node.key().id);
    node.mapped()();
    ++fired;
  }
  rearm();
  return fired;
}

std::optional<Instant> Scheduler::next_deadline() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.deadline;
}

void Scheduler::rearm() {
  auto next = next_deadline();
  if (next == armed_ || stopped_) return;
  armed_ = next;
  driver_->arm_timer(next);
}

void Scheduler::spawn_background(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    ++background_in_flight_;
  }
  driver_->run_in_background([self = shared_from_this(), job = std::move(job)]() mutable {
    job();
    job = nullptr;
    self->background_ended();
  });
}

void Scheduler::spawn_background_lowered(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    ++background_in_flight_;
  }
  // Shared, so that the job is still here when no thread could be started for it.
  auto held = std::make_shared<std::function<void()>>(std::move(job));
  try {
    std::thread([self = shared_from_this(), held] {
      // On Linux a nice value is the thread's own; a refusal leaves it at the normal priority.
      if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19) != 0) {
        ulvo_base::log::warn(kSchedulerLogTarget, "gui: a lowered job runs at the normal priority: {}", std::strerror(errno));
      }
      (*held)();
      *held = nullptr;
      self->background_ended();
    }).detach();
  } catch (const std::system_error& error) {
    // No thread to spare: the pool runs it at the normal priority rather than not at all.
    ulvo_base::log::warn(kSchedulerLogTarget, "gui: no thread for a lowered job, it runs on the pool: {}", error.what());
    background_ended();
    spawn_background(std::move(*held));
  }
}

void Scheduler::background_ended() {
  std::lock_guard lock(mutex_);
  --background_in_flight_;
  changed_.notify_all();
}

std::size_t Scheduler::background_in_flight() const {
  std::lock_guard lock(mutex_);
  return background_in_flight_;
}

void Scheduler::wait_for_posted_or_background_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !posted_.empty() || background_in_flight_ == 0; });
}

bool Scheduler::wait_for_posted_or_background_idle_for(Duration limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return !posted_.empty() || background_in_flight_ == 0; });
}

void Scheduler::wait_for_background_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return background_in_flight_ == 0; });
}

void Scheduler::shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    dropped.swap(posted_);
  }
  dropped.clear();
  task_detail::destroy_detached_tasks();
  // Timers of tasks destroyed above are gone already; the rest hold only callbacks.
  while (!timers_.empty()) {
    auto node = timers_.extract(timers_.begin());
    timer_deadlines_.erase(node.key().id);
  }
  driver_->arm_timer(std::nullopt);
  driver_->stop();
}

}  // namespace ulvo_gui
