/*
 * Runs coroutine tasks on a test app and checks which thread they resume on, when timers fire on
 * the app's own clock, and what becomes of a coroutine whose Task is dropped, cancelled or
 * detached. Most tasks come from calling a lambda without captures and passing it an AsyncApp and
 * pointers to the test's locals: parameters are kept in the coroutine frame, while captures would
 * die with the temporary lambda. Such a call runs the body at once up to its first suspension.
 * After that run_until_idle drives ready work, and advance also moves the clock.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_gui {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;

// Counts how many live frames hold one, so that tests see frames being destroyed.
struct FrameProbe {
  explicit FrameProbe(int* live) : live(live) { ++*live; }
  // A copy would lower the count when destroyed without ever having raised it.
  FrameProbe(const FrameProbe&) = delete;
  ~FrameProbe() { --*live; }
  int* live;
};

TEST(ExecutorTest, ForegroundTaskGetsBackgroundResultOnTheUiThread) {
  TestApp t;
  auto ui_thread = std::this_thread::get_id();
  std::thread::id job_thread, resumed_thread;
  int result = 0;
  auto task = [](AsyncApp cx, std::thread::id* job, std::thread::id* resumed, int* out) -> Task<> {
    auto work = [job] {
      *job = std::this_thread::get_id();
      return 6 * 7;
    };
    *out = co_await cx.background().spawn(work);
    *resumed = std::this_thread::get_id();
  }(AsyncApp(t.app()), &job_thread, &resumed_thread, &result);
  t.run_until_idle();
  EXPECT_TRUE(task.done());
  EXPECT_EQ(result, 42);
  EXPECT_NE(job_thread, ui_thread);
  EXPECT_EQ(resumed_thread, ui_thread);
}

// Lowered work runs off the UI thread at the lowest priority, its result comes back on the UI
// thread, and the test app waits for it as for the pool's jobs.
TEST(ExecutorTest, LoweredJobRunsOnAThreadOfItsOwnAtTheLowestPriority) {
  TestApp t;
  const auto ui_thread = std::this_thread::get_id();
  // On Linux the nice value belongs to the thread, and passing a thread id with PRIO_PROCESS reads
  // that one thread's value.
  const int ui_nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  std::thread::id job_thread, resumed_thread;
  int job_nice = 0;
  int result = 0;
  auto task = [](AsyncApp cx, std::thread::id* job, int* nice, std::thread::id* resumed, int* out) -> Task<> {
    auto work = [job, nice] {
      *job = std::this_thread::get_id();
      *nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
      return 6 * 7;
    };
    *out = co_await cx.background().spawn_lowered(work);
    *resumed = std::this_thread::get_id();
  }(AsyncApp(t.app()), &job_thread, &job_nice, &resumed_thread, &result);
  t.run_until_idle();
  ASSERT_TRUE(task.done());
  EXPECT_EQ(result, 42);
  EXPECT_NE(job_thread, ui_thread);
  EXPECT_EQ(resumed_thread, ui_thread);
  // 19 is the highest nice value on Linux, and so the lowest priority.
  EXPECT_EQ(job_nice, 19);
  // The UI thread, and with it the threads it starts later, keeps its own priority.
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), ui_nice);
}

TEST(ExecutorTest, AwaitedTaskYieldsItsValueAndVoidJobsComplete) {
  TestApp t;
  // Atomic because the job sets it from a background thread.
  std::atomic<int> side_effect = 0;
  std::string out;
  auto child = [](AsyncApp cx) -> Task<std::string> {
    co_await cx.foreground().timer(10ms);
    co_return std::string("child done");
  };
  // The child's lambda is passed in as a parameter, like everything else the coroutine uses after
  // it suspends.
  auto parent = [](AsyncApp cx, decltype(child) make_child, std::atomic<int>* effect,
                   std::string* out) -> Task<> {
    auto work = [effect] { *effect = 1; };
    // A job without a result is awaited only for its completion; the child is not created before
    // that.
    co_await cx.background().spawn(work);
    *out = co_await make_child(cx);
  }(AsyncApp(t.app()), child, &side_effect, &out);
  t.run_until_idle();
  EXPECT_EQ(side_effect, 1);
  // Running until idle finishes the job and starts the child, but does not move the clock, so the
  // child still waits on its 10 ms timer.
  EXPECT_EQ(out, "");
  t.advance(10ms);
  EXPECT_EQ(out, "child done");
  EXPECT_TRUE(parent.done());
}

TEST(ExecutorTest, TimerFiresExactlyAtItsDeadline) {
  TestApp t;
  Instant start = t.now();
  std::optional<Instant> fired;
  auto task = [](AsyncApp cx, std::optional<Instant>* fired) -> Task<> {
    co_await cx.foreground().timer(5s);
    *fired = cx.app().now();
  }(AsyncApp(t.app()), &fired);
  // One millisecond short of the deadline, so a timer that fired early would show here; the next
  // step lands on it exactly.
  t.advance(4999ms);
  EXPECT_FALSE(fired);
  t.advance(1ms);
  ASSERT_TRUE(fired);
  EXPECT_EQ(*fired - start, 5000ms);
}

TEST(ExecutorTest, TimersFireInDeadlineOrderEachAtItsOwnInstant) {
  TestApp t;
  std::vector<std::pair<int, Duration>> fired;
  Instant start = t.now();
  auto wait = [](AsyncApp cx, int id, Duration after, Instant start,
                 std::vector<std::pair<int, Duration>>* fired) -> Task<> {
    co_await cx.foreground().timer(after);
    // Reads the clock at the moment of resumption, which shows whether the clock stopped at this
    // timer's deadline or had already jumped to the end of the advance.
    fired->emplace_back(id, cx.app().now() - start);
  };
  // Holds the tasks for the length of the test, since dropping a Task cancels it.
  std::vector<Task<>> tasks;
  tasks.push_back(wait(AsyncApp(t.app()), 1, 30ms, start, &fired));
  tasks.push_back(wait(AsyncApp(t.app()), 2, 10ms, start, &fired));
  tasks.push_back(wait(AsyncApp(t.app()), 3, 10ms, start, &fired));
  // One advance crosses three deadlines. The clock reads 10 ms for tasks 2 and 3, which share a
  // deadline and resume in the order they were started, then 30 ms for task 1, and ends at 100 ms.
  t.advance(100ms);
  std::vector<std::pair<int, Duration>> expected = {{2, 10ms}, {3, 10ms}, {1, 30ms}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(t.now() - start, 100ms);
}

TEST(ExecutorTest, DroppingASuspendedTaskCancelsIt) {
  TestApp t;
  int live = 0;
  bool finished = false;
  {
    auto task = [](AsyncApp cx, int* live, bool* finished) -> Task<> {
      FrameProbe probe(live);
      co_await cx.foreground().timer(1s);
      *finished = true;
    }(AsyncApp(t.app()), &live, &finished);
    // Already 1 without the app having run: the call itself ran the body up to the timer.
    EXPECT_EQ(live, 1);
  }
  // Leaving the block destroyed the task and its frame, and with the frame the probe.
  EXPECT_EQ(live, 0);
  t.advance(2s);
  EXPECT_FALSE(finished);
  EXPECT_FALSE(t.app().scheduler()->next_deadline()) << "the timer was withdrawn";
}

TEST(ExecutorTest, DroppingATaskThatAwaitsBackgroundWorkDropsTheResult) {
  TestApp t;
  bool resumed = false;
  std::atomic<bool> ran = false;
  auto [open_gate, gate] = ulvo_base::unbounded_channel<int>();
  {
    // The job waits at the gate so that the task is surely suspended when it is dropped.
    auto task = [](AsyncApp cx, std::shared_ptr<ulvo_base::Receiver<int>> gate,
                   std::atomic<bool>* ran, bool* resumed) -> Task<> {
      // The job holds its own copy of the shared pointer, so the receiver outlives the task's
      // frame, which is gone by the time the gate opens.
      auto work = [gate, ran] {
        gate->recv();
        *ran = true;
      };
      co_await cx.background().spawn(work);
      *resumed = true;
    }(AsyncApp(t.app()), std::make_shared<ulvo_base::Receiver<int>>(std::move(gate)), &ran, &resumed);
  }
  // Sent only after the block has dropped the task. The job then runs to its end and sets `ran`,
  // but there is no coroutine left to take the result.
  open_gate.send(1);
  t.run_until_idle();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(resumed);
}

TEST(ExecutorTest, CancellingAnAwaitingTaskCancelsTheAwaitedOne) {
  TestApp t;
  int live = 0;
  auto child = [](AsyncApp cx, int* live) -> Task<int> {
    FrameProbe probe(live);
    co_await cx.foreground().timer(1s);
    co_return 1;
  };
  auto parent = [](AsyncApp cx, decltype(child) make_child, int* live) -> Task<int> {
    // The child's Task is a temporary in the parent's frame, so destroying that frame destroys the
    // child's frame as well.
    co_return co_await make_child(cx, live);
  }(AsyncApp(t.app()), child, &live);
  EXPECT_EQ(live, 1);
  parent.cancel();
  EXPECT_EQ(live, 0);
  // Moves past the child's deadline, where a timer left behind would try to resume a destroyed
  // frame.
  t.advance(2s);
}

TEST(ExecutorTest, ATaskDroppedWhileRunningStopsAtItsNextSuspension) {
  TestApp t;
  Task<> task;
  int steps = 0;
  task = [](AsyncApp cx, Task<>* self, int* steps) -> Task<> {
    // Needed so that `task` has been assigned before the body resets it. Without this suspension
    // the body would clear `task` during the call, and the assignment would then store the running
    // task over it.
    co_await cx.foreground().yield();
    ++*steps;
    *self = Task<>();  // drops this very task while it runs
    ++*steps;          // still runs: the frame lives until it suspends
    co_await cx.foreground().yield();
    ++*steps;
  }(AsyncApp(t.app()), &task, &steps);
  t.run_until_idle();
  // The steps before and after the drop count; the one behind the second yield is never reached.
  EXPECT_EQ(steps, 2);
}

TEST(ExecutorTest, SpawnRunsFromTheQueueNotInsideTheCaller) {
  TestApp t;
  std::vector<std::string> order;
  // Unlike a direct call of a coroutine lambda, spawn only queues the body, so "caller" is
  // recorded first although it comes later in the code.
  auto task = t->spawn([&order](AsyncApp) -> Task<int> {
    order.push_back("task");
    co_return 7;
  });
  order.push_back("caller");
  t.run_until_idle();
  EXPECT_EQ(order, (std::vector<std::string>{"caller", "task"}));
  EXPECT_TRUE(task.done());
}

TEST(ExecutorTest, DetachedTasksRunToTheirEndAndDieWithTheApp) {
  // Declared outside the block because the waiting task's probe writes through its pointer while
  // the app is being destroyed.
  int live = 0;
  bool finished = false;
  {
    TestApp t;
    [](AsyncApp cx, bool* finished) -> Task<> {
      co_await cx.foreground().timer(1s);
      *finished = true;
    }(AsyncApp(t.app()), &finished)
        .detach();
    [](AsyncApp cx, int* live) -> Task<> {
      FrameProbe probe(live);
      co_await cx.foreground().timer(1h);
    }(AsyncApp(t.app()), &live)
        .detach();
    // Enough for the first task's timer; the second, with an hour to wait, stays suspended until
    // the app goes.
    t.advance(1s);
    EXPECT_TRUE(finished);
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0) << "a detached task still waiting is destroyed with the app";
}

TEST(ExecutorTest, ChannelFedByAThreadWakesTheAwaitingTask) {
  TestApp t;
  auto [sender, receiver] = ulvo_base::unbounded_channel<int>();
  std::vector<int> received;
  bool closed = false;
  auto task = [](AsyncApp cx, ulvo_base::Receiver<int> receiver, std::vector<int>* received,
                 bool* closed) -> Task<> {
    while (auto value = co_await cx.foreground().receive(receiver)) received->push_back(*value);
    *closed = true;
  }(AsyncApp(t.app()), std::move(receiver), &received, &closed);
  t.run_until_idle();
  // The task is now suspended on an empty channel, so the sends that follow have to wake it from
  // another thread.
  EXPECT_TRUE(received.empty());

  std::thread feeder([sender = std::move(sender)]() mutable {
    for (int i = 1; i <= 100; ++i) sender.send(i);
  });
  feeder.join();  // the last sender is gone with the thread's lambda
  // All values were sent and the sender destroyed before this run. The task must still receive the
  // 100 queued values before it sees the channel closed and leaves its loop.
  t.run_until_idle();
  ASSERT_EQ(received.size(), 100u);
  EXPECT_EQ(received.front(), 1);
  EXPECT_EQ(received.back(), 100);
  EXPECT_TRUE(closed);
}

TEST(ExecutorTest, DroppingATaskThatAwaitsAChannelWithdrawsTheWaker) {
  TestApp t;
  auto [sender, receiver] = ulvo_base::unbounded_channel<int>();
  bool got = false;
  {
    // Takes a pointer, so the receiver stays with the test and can still be read after the task is
    // gone.
    auto task = [](AsyncApp cx, ulvo_base::Receiver<int>* receiver, bool* got) -> Task<> {
      co_await cx.foreground().receive(*receiver);
      *got = true;
    }(AsyncApp(t.app()), &receiver, &got);
  }
  // The send succeeds because the receiver is still alive; only the task that waited on it has
  // gone.
  EXPECT_TRUE(sender.send(1));
  t.run_until_idle();
  EXPECT_FALSE(got);
  EXPECT_EQ(receiver.try_recv(), 1) << "the value stays in the channel";
}

// A test whose background work hangs goes on driving the app: timers fire, posted work runs, and
// the hung work's result still arrives once it ends.
TEST(ExecutorTest, WithPatienceTheTestAppGoesOnWhileBackgroundWorkHangs) {
  TestApp t;
  t.set_background_patience(20ms);
  std::promise<void> release;
  // A shared_future can be copied, which lets the coroutine's parameter and the job's lambda each
  // hold one.
  std::shared_future<void> released = release.get_future().share();
  int result = 0;
  bool ticked = false;
  auto hung = [](AsyncApp cx, std::shared_future<void> released, int* out) -> Task<> {
    auto work = [released] {
      released.wait();
      return 7;
    };
    *out = co_await cx.background().spawn(work);
  }(AsyncApp(t.app()), released, &result);
  auto timer = [](AsyncApp cx, bool* ticked) -> Task<> {
    co_await cx.foreground().timer(1s);
    *ticked = true;
  }(AsyncApp(t.app()), &ticked);
  // The hung job holds this up for no more than the patience allows; the 2 s are the app's clock,
  // not real time.
  t.advance(2s);
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(hung.done());
  // Released before the patience is lifted, because the run below then waits for the job to end.
  release.set_value();
  t.set_background_patience(std::nullopt);
  t.run_until_idle();
  EXPECT_TRUE(hung.done());
  EXPECT_EQ(result, 7);
}

}  // namespace
}  // namespace ulvo_gui
