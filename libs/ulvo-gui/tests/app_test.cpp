/*
 * Exercises the entity store of App: strong and weak handles, notifications, typed events,
 * globals, hooks and tasks. State changes inside an update, and observers hear of it once the
 * outermost update has ended, which is why many tests compare what was seen inside an update with
 * what was seen after it. Dropping a handle or a subscription is the other recurring step,
 * followed by a further change that must no longer reach anyone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/testing/test_app.h"

namespace ulvo_gui {
namespace {

using testing::TestApp;

struct Counter {
  int value = 0;
};

// Entity state for the listening side. Subscriptions stored here are destroyed with the state, so
// they cannot outlast the entity that listens.
struct Watcher {
  int seen = 0;
  std::vector<int> values;
  std::vector<std::string> events;
  std::vector<Subscription> subscriptions;
};

struct Renamed {
  std::string name;
};
struct Closed {};

// Counts live instances through a pointer to the test's own int, which therefore has to outlive
// each probe.
struct Tracked {
  explicit Tracked(int* live) : live(live) { ++*live; }
  // The moved-from probe is left with null and its destructor skips the decrement. With live at 0,
  // Tracked(&live) makes it 1, moving it into an entity keeps it at 1, and destroying the emptied
  // temporary still leaves 1.
  Tracked(Tracked&& other) noexcept : live(std::exchange(other.live, nullptr)) {}
  ~Tracked() {
    if (live) --*live;
  }
  int* live;
};

// Notifies explicitly after the change: observers are told because of notify(), not because the
// value differs.
void bump(App& app, const Entity<Counter>& counter) {
  counter.update(app, [](Counter& c, Context<Counter>& cx) {
    ++c.value;
    cx.notify();
  });
}

TEST(AppTest, ObserversRunOncePerNotificationAndSeeTheFinishedState) {
  TestApp t;
  auto counter = t->new_entity<Counter>(Counter{});
  std::vector<int> seen;
  auto subscription = t->observe(counter, [&](Entity<Counter> c, App& app) { seen.push_back(c.read(app).value); });
  bump(t.app(), counter);
  EXPECT_EQ(seen, std::vector<int>{1});
  // Two notifications inside one update reach the observer once, after the update.
  t->update([&](App& app) {
    bump(app, counter);
    bump(app, counter);
    // Still 1 here: delivery waits for the outer update, although both inner updates have
    // finished. The value goes from 1 to 3 and the observer never sees the 2.
    EXPECT_EQ(seen.size(), 1u);
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  subscription.reset();
  bump(t.app(), counter);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(AppTest, ObservationEndsWhenEitherSideIsDropped) {
  TestApp t;
  auto counter = t->new_entity<Counter>(Counter{});
  auto watcher = t->new_entity<Watcher>([&](Context<Watcher>& cx) {
    Watcher w;
    // A detached observation has no handle to reset, so it lasts until one of the two entities is
    // gone, which is what this test relies on.
    cx.observe(counter, [](Watcher& self, Entity<Counter>, Context<Watcher>&) { ++self.seen; }).detach();
    return w;
  });
  int outer_calls = 0;
  auto weak_watcher = watcher.downgrade();
  t->observe(counter, [&](Entity<Counter>, App&) { ++outer_calls; }).detach();
  bump(t.app(), counter);
  EXPECT_EQ(watcher.read(t.app()).seen, 1);

  watcher = {};  // the observing side goes
  EXPECT_FALSE(weak_watcher.alive());
  bump(t.app(), counter);
  // The second bump still reaches the app-level observer, so dropping the watcher ended its own
  // observation and not the counter's others.
  EXPECT_EQ(outer_calls, 2);

  // The observed side goes: nothing is called and nothing is kept.
  auto weak_counter = counter.downgrade();
  counter = {};
  EXPECT_FALSE(weak_counter.alive());
  // Zero also shows that the detached app-level observation holds no strong handle; otherwise the
  // counter would still be stored.
  EXPECT_EQ(t->entity_count(), 0u);
}

TEST(AppTest, WeakHandleOfADroppedEntityDoesNothing) {
  TestApp t;
  int live = 0;
  auto entity = t->new_entity<Tracked>(Tracked(&live));
  auto weak = entity.downgrade();
  // The result tells whether the closure ran: true while a strong handle exists, false after the
  // drop below.
  EXPECT_TRUE(weak.update(t.app(), [](Tracked&, Context<Tracked>&) {}));
  entity = {};
  EXPECT_EQ(live, 0) << "the last strong handle released the state";
  bool ran = false;
  EXPECT_FALSE(weak.update(t.app(), [&](Tracked&, Context<Tracked>&) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(weak.upgrade());
}

TEST(AppTest, AnUpdateFromInsideAnObserverDoesNotLoop) {
  TestApp t;
  auto counter = t->new_entity<Counter>(Counter{});
  int calls = 0;
  auto subscription = t->observe(counter, [&](Entity<Counter> c, App& app) {
    ++calls;
    // The nested bump raises the value from 1 to 2 but does not call the observer again for its
    // own notification. The next outer bump gives 3, then 4, with one more call.
    bump(app, c);  // changes and notifies what it observes
  });
  bump(t.app(), counter);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(counter.read(t.app()).value, 2);
  bump(t.app(), counter);
  EXPECT_EQ(calls, 2);
}

TEST(AppTest, NotificationsReachTheWindowHookBeforeObservers) {
  TestApp t;
  auto counter = t->new_entity<Counter>(Counter{});
  std::vector<std::string> order;
  auto windows = t->on_entity_notified([&](EntityId id) {
    EXPECT_EQ(id, counter.id());
    order.push_back("window");
  });
  auto observer = t->observe(counter, [&](Entity<Counter>, App&) { order.push_back("observer"); });
  bump(t.app(), counter);
  EXPECT_EQ(order, (std::vector<std::string>{"window", "observer"}));
}

TEST(AppTest, EventsReachSubscribersOfTheirTypeWhileBothLive) {
  TestApp t;
  auto emitter = t->new_entity<Counter>(Counter{});
  auto watcher = t->new_entity<Watcher>([&](Context<Watcher>& cx) {
    Watcher w;
    // Kept in the watcher's state instead of detached, so that dropping the watcher further down
    // ends the subscription.
    w.subscriptions.push_back(cx.subscribe<Renamed>(
        emitter, [](Watcher& self, Entity<Counter>, const Renamed& e, Context<Watcher>&) {
          self.events.push_back(e.name);
        }));
    return w;
  });
  std::vector<std::string> app_level;
  // The explicit template argument picks the event type: this subscriber shares the emitter with
  // the watcher but hears Closed and not Renamed.
  auto closed = t->subscribe<Closed>(emitter, [&](Entity<Counter>, const Closed&, App&) { app_level.push_back("closed"); });
  emitter.update(t.app(), [](Counter&, Context<Counter>& cx) {
    cx.emit(Renamed{"first"});
    cx.emit(Closed{});
    cx.emit(Renamed{"second"});
  });
  EXPECT_EQ(watcher.read(t.app()).events, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(app_level, std::vector<std::string>{"closed"});

  // With the watcher gone, "third" has no receiver left; after the reset the same holds for the
  // second Closed, so app_level stays at one entry.
  watcher = {};
  emitter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.emit(Renamed{"third"}); });
  closed.reset();
  emitter.update(t.app(), [](Counter&, Context<Counter>& cx) { cx.emit(Closed{}); });
  EXPECT_EQ(app_level.size(), 1u);
}

TEST(AppTest, EntitiesThatHoldEachOtherAreFreedWithTheApp) {
  int live = 0;
  {
    struct Node {
      Tracked probe;
      Entity<Node> other;
    };
    TestApp t;
    // The first node starts with an empty handle because the second does not exist yet; the update
    // below closes the cycle a to b to a.
    auto a = t->new_entity<Node>(Node{Tracked(&live), {}});
    auto b = t->new_entity<Node>(Node{Tracked(&live), a});
    a.update(t.app(), [&](Node& n, Context<Node>&) { n.other = b; });
    EXPECT_EQ(live, 2);
  }
  // The local handles go first, being declared after the app, yet each node is still held by the
  // other. Only the end of the app can bring the count from 2 to 0.
  EXPECT_EQ(live, 0);
}

TEST(AppTest, GlobalsAreSetReadUpdatedAndObserved) {
  struct Theme {
    int version = 0;
  };
  TestApp t;
  EXPECT_FALSE(t->has_global<Theme>());
  EXPECT_EQ(t->default_global<Theme>().version, 0) << "made from its default when first asked";
  EXPECT_TRUE(t->has_global<Theme>());

  int observed = 0;
  auto subscription = t->observe_global<Theme>([&](App& app) {
    ++observed;
    // Checked inside the callback: the observer already reads the new value, 5 on the first call
    // and 6 on the second.
    EXPECT_FALSE(app.global<Theme>().version == 0);
  });
  t->set_global(Theme{5});
  EXPECT_EQ(observed, 1);
  t->update_global<Theme>([](Theme& theme, App&) { ++theme.version; });
  EXPECT_EQ(t->global<Theme>().version, 6);
  EXPECT_EQ(observed, 2);
  // Two updates within one outer update take the version from 6 to 8 but add a single observer
  // call.
  t->update([](App& app) {
    app.update_global<Theme>([](Theme& theme, App&) { ++theme.version; });
    app.update_global<Theme>([](Theme& theme, App&) { ++theme.version; });
  });
  EXPECT_EQ(observed, 3) << "one delivery per update";

  auto counter = t->new_entity<Counter>([](Context<Counter>& cx) {
    cx.observe_global<Theme>([](Counter& c, Context<Counter>&) { ++c.value; }).detach();
    return Counter{};
  });
  t->set_global(Theme{1});
  EXPECT_EQ(counter.read(t.app()).value, 1);
  counter = {};
  t->set_global(Theme{2});  // the observing entity is gone: nothing runs
}

TEST(AppTest, QuitRunsItsHooksSynchronouslyOnce) {
  TestApp t;
  std::vector<int> order;
  auto first = t->on_quit([&](App&) { order.push_back(1); });
  auto second = t->on_quit([&](App&) { order.push_back(2); });
  auto dropped = t->on_quit([&](App&) { order.push_back(3); });
  // A hook whose subscription is reset before quitting must not run, hence no 3 in the order.
  dropped.reset();
  t->quit();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(t.quit_requests(), 1u);
  // A second quit runs no hook again; the order keeps its two entries.
  t->quit();
  EXPECT_EQ(order.size(), 2u);
}

TEST(AppTest, WindowClosedHooksActivationRefreshAndDeferredWork) {
  TestApp t;
  std::vector<WindowId> closed;
  auto hook = t->on_window_closed([&](App&, WindowId id) { closed.push_back(id); });
  t->window_closed(7);
  EXPECT_EQ(closed, std::vector<WindowId>{7});

  t->activate();
  EXPECT_EQ(t.activations(), 1u);

  int refreshes = 0;
  auto refresh = t->on_refresh_windows([&] { ++refreshes; });
  // Even an empty list of bindings triggers the refresh.
  t->bind_keys({});
  EXPECT_EQ(refreshes, 1) << "binding keys asks every window to refresh";

  std::vector<std::string> order;
  t->update([&](App& app) {
    // Deferred work is queued first yet runs last, after the update that queued it has returned.
    app.defer([&](App&) { order.push_back("deferred"); });
    order.push_back("update");
  });
  EXPECT_EQ(order, (std::vector<std::string>{"update", "deferred"}));
}

TEST(AppTest, EntityTasksHoldWeakHandles) {
  TestApp t;
  auto counter = t->new_entity<Counter>(Counter{});
  auto task = counter.update(t.app(), [](Counter&, Context<Counter>& cx) {
    // The lambda captures nothing and takes its handles as parameters: a coroutine keeps
    // parameters in its own frame, while captures would live in the closure object and could be
    // gone after the suspension.
    return cx.spawn([](WeakEntity<Counter> self, AsyncApp cx) -> Task<bool> {
      co_await cx.foreground().timer(std::chrono::seconds(1));
      co_return self.update(cx.app(), [](Counter& c, Context<Counter>&) { c.value = 10; });
    });
  });
  // Dropped while the task waits on its timer. The timer then fires, the weak update finds no
  // entity, and the coroutine still runs to its end.
  counter = {};
  t.advance(std::chrono::seconds(1));
  EXPECT_TRUE(task.done());
}

}  // namespace
}  // namespace ulvo_gui
