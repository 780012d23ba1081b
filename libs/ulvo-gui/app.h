#pragma once
// The app context of the UI thread: entities, globals, the executors, the action registry, the
// key map, the application menus, quit hooks and window events. Only the UI thread touches it.
//
// Changes go through updates. Effects of an update (notifications, events, changed globals,
// deferred callbacks) are delivered when the outermost update ends, so observers always run
// outside any update and see the finished state. A notification raised while the observers of
// the same entity's notification run is folded into it, so an observer that updates what it
// observes does not loop.
//
// The window layer plugs in through the hooks at the end of the class: `on_entity_notified`
// (a window that rendered the entity marks itself dirty), `on_refresh_windows` (every window
// redraws: key map, menus, theme), `window_closed`; a window renders inside `update`, so what
// it changes while preparing a frame is delivered after the frame, and it schedules frames as
// posted work or timers of `foreground()`, which the test app drives without real waiting.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/action.h"
#include "libs/ulvo-gui/entity.h"
#include "libs/ulvo-gui/executor.h"
#include "libs/ulvo-gui/keymap.h"
#include "libs/ulvo-gui/menu.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-gui/task.h"
#include "libs/ulvo-gui/type_key.h"

namespace ulvo_gui {

using WindowId = std::uint64_t;

// What the app asks of the platform beyond the scheduler.
class AppPlatform {
 public:
  virtual ~AppPlatform() = default;
  // Leaves the event loop.
  virtual void quit() = 0;
  // Brings the application's windows to the front.
  virtual void activate() = 0;
};

class App;

// What a foreground task holds instead of a reference to the app. Valid for the whole life of
// the task: the app destroys every task before it goes.
class AsyncApp {
 public:
  explicit AsyncApp(App& app) : app_(&app) {}
  App& app() const { return *app_; }
  ForegroundExecutor foreground() const;
  BackgroundExecutor background() const;

 private:
  App* app_;
};

template <class T>
class Context {
 public:
  Context(App& app, std::shared_ptr<entity_detail::EntityControl> control)
      : app_(app), control_(std::move(control)) {}

  App& app() const { return app_; }
  EntityId entity_id() const { return control_->id; }
  Entity<T> entity() const { return Entity<T>(control_); }
  WeakEntity<T> weak_entity() const { return WeakEntity<T>(control_); }

  // Marks the entity changed: its observers run, and windows that rendered it redraw.
  void notify();

  // Delivers `event` to the subscribers of this entity for events of type E.
  template <class E>
  void emit(E event);

  // `fn(T& self, Entity<U> observed, Context<T>&)` after each notification of `observed`, while
  // both live.
  template <class U, class F>
  Subscription observe(const Entity<U>& observed, F fn);

  // `fn(T& self, Entity<U> emitter, const E&, Context<T>&)` for each event E of `emitter`, while
  // both live.
  template <class E, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F fn);

  // `fn(T& self, Context<T>&)` after each change of the global G, while this entity lives.
  template <class G, class F>
  Subscription observe_global(F fn);

  // `make(WeakEntity<T>, AsyncApp)` returns a `Task`; it is called from the queue.
  template <class F>
  auto spawn(F make);

 private:
  App& app_;
  std::shared_ptr<entity_detail::EntityControl> control_;
};

class App {
 public:
  App(std::unique_ptr<SchedulerDriver> driver, std::unique_ptr<AppPlatform> platform);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // ---- Entities

  // `build` is either the initial value or a callable `T(Context<T>&)`.
  template <class T, class Build>
  Entity<T> new_entity(Build&& build);

  template <class T>
  const T& read(const Entity<T>& entity) const;

  // Runs `fn(T&, Context<T>&)`; effects are delivered when the outermost update ends.
  template <class T, class F>
  decltype(auto) update(const Entity<T>& entity, F&& fn);

  // Runs `fn(App&)` as one update: effects are delivered once it returns.
  template <class F>
  decltype(auto) update(F&& fn);

  void notify(EntityId entity);

  // `fn(Entity<U>, App&)` after each notification of `observed`, while it lives.
  template <class U, class F>
  Subscription observe(const Entity<U>& observed, F fn);

  // `fn(Entity<U>, const E&, App&)` for each event E that `emitter` emits, while it lives.
  template <class E, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F fn);

  std::size_t entity_count() const { return cells_.size(); }

  // ---- Globals (one value per type)

  template <class G>
  void set_global(G value);
  template <class G>
  bool has_global() const;
  // The global; a programming error when it is not set.
  template <class G>
  const G& global() const;
  // The global, made from its default when it is not set yet.
  template <class G>
  const G& default_global();
  // Runs `fn(G&, App&)`; the global must be set.
  template <class G, class F>
  decltype(auto) update_global(F&& fn);
  // Runs `fn(G&, App&)`, making the global from its default first when needed.
  template <class G, class F>
  decltype(auto) update_default_global(F&& fn);
  // `fn(App&)` after each change of the global G.
  template <class G, class F>
  Subscription observe_global(F fn);

  // ---- Tasks

  ForegroundExecutor foreground() const { return ForegroundExecutor(scheduler_); }
  BackgroundExecutor background() const { return BackgroundExecutor(scheduler_); }
  Instant now() const { return scheduler_->now(); }

  // `make(AsyncApp)` returns a `Task`; it is called from the queue, not inside the caller.
  template <class F>
  auto spawn(F make) {
    return foreground().spawn([make = std::move(make), cx = AsyncApp(*this)]() mutable {
      return make(cx);
    });
  }

  // Runs `fn(App&)` once the current update has ended (at once when there is none).
  void defer(std::function<void(App&)> fn);

  // ---- Application

  // Hooks run synchronously, in registration order, when `quit` is called.
  Subscription on_quit(std::function<void(App&)> hook);
  void quit();
  bool quitting() const { return quitting_; }

  Subscription on_window_closed(std::function<void(App&, WindowId)> hook);
  void activate();

  // ---- Actions, keys and menus

  const ActionRegistry& actions() const { return actions_; }
  const KeyMap& keymap() const { return keymap_; }
  // Adds the bindings to the key map and asks every window to refresh.
  void bind_keys(std::vector<KeyBinding> bindings);
  void clear_key_bindings();

  void set_menus(std::vector<Menu> menus);
  const std::vector<Menu>& menus() const { return menus_; }

  // ---- Hooks of the window layer

  // Called for every notification (once per folded notification), before the observers.
  Subscription on_entity_notified(std::function<void(EntityId)> hook);
  // Called when something app-wide changed that every window shows (key map, theme).
  Subscription on_refresh_windows(std::function<void()> hook);
  void refresh_windows();
  // A window has closed: the window-closed hooks run.
  void window_closed(WindowId window);

  const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

 private:
  friend void entity_detail::release(entity_detail::EntityControl& control);
  template <class T>
  friend class Context;

  struct AnyCell {
    virtual ~AnyCell() = default;
    std::shared_ptr<entity_detail::EntityControl> control;
  };
  template <class T>
  struct Cell : AnyCell {
    template <class... Args>
    explicit Cell(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
  };

  struct AnyGlobal {
    virtual ~AnyGlobal() = default;
    bool updating = false;
  };
  template <class G>
  struct GlobalBox : AnyGlobal {
    explicit GlobalBox(G initial) : value(std::move(initial)) {}
    G value;
  };

  struct NotifyEffect {
    EntityId entity;
  };
  struct EmitEffect {
    EntityId emitter;
    std::type_index type;
    std::shared_ptr<const void> event;
  };
  struct GlobalEffect {
    std::type_index type;
  };
  struct DeferredEffect {
    std::function<void(App&)> fn;
  };
  struct RefreshEffect {};
  struct WindowClosedEffect {
    WindowId window;
  };
  using Effect = std::variant<NotifyEffect, EmitEffect, GlobalEffect, DeferredEffect, RefreshEffect,
                              WindowClosedEffect>;

  template <class S>
  using Set = std::shared_ptr<S>;
  using Hooks = subscription_detail::SubscriberSet<int, std::function<void(App&)>>;
  using EntityObservers = subscription_detail::SubscriberSet<EntityId, std::function<void(App&)>>;
  using EventSubscribers = subscription_detail::SubscriberSet<
      EntityId, std::function<void(App&, std::type_index, const void*)>>;
  using GlobalObservers = subscription_detail::SubscriberSet<std::type_index, std::function<void(App&)>>;
  using WindowClosedHooks = subscription_detail::SubscriberSet<int, std::function<void(App&, WindowId)>>;
  using NotifyHooks = subscription_detail::SubscriberSet<int, std::function<void(EntityId)>>;
  using RefreshHooks = subscription_detail::SubscriberSet<int, std::function<void()>>;

  void begin_update() { ++update_depth_; }
  void end_update();
  void push_effect(Effect effect);
  void flush_effects();
  void apply(Effect& effect);
  void released(EntityId entity);
  void release_entities();
  void emit_event(EntityId emitter, std::type_index type, std::shared_ptr<const void> event);
  void global_changed(std::type_index type);
  entity_detail::EntityControl& live_control(const AnyEntity& entity) const;

  template <class T>
  T& value_of(const entity_detail::EntityControl& control) const {
    return *static_cast<T*>(control.value);
  }

  // Ends an update on every path out of it, exceptions included.
  struct UpdateScope {
    App& app;
    explicit UpdateScope(App& owner) : app(owner) { app.begin_update(); }
    ~UpdateScope() { app.end_update(); }
  };

  std::shared_ptr<Scheduler> scheduler_;
  std::unique_ptr<AppPlatform> platform_;

  std::unordered_map<EntityId, std::unique_ptr<AnyCell>> cells_;
  EntityId next_entity_id_ = 1;
  std::vector<EntityId> released_;

  std::unordered_map<TypeKey, std::unique_ptr<AnyGlobal>, TypeKeyHash> globals_;

  int update_depth_ = 0;
  bool flushing_ = false;
  bool quitting_ = false;
  std::deque<Effect> effects_;
  std::unordered_set<EntityId> pending_notifications_;
  std::unordered_set<std::type_index> pending_global_changes_;

  Set<EntityObservers> observers_ = std::make_shared<EntityObservers>();
  Set<EventSubscribers> event_subscribers_ = std::make_shared<EventSubscribers>();
  Set<GlobalObservers> global_observers_ = std::make_shared<GlobalObservers>();
  Set<Hooks> quit_hooks_ = std::make_shared<Hooks>();
  Set<WindowClosedHooks> window_closed_hooks_ = std::make_shared<WindowClosedHooks>();
  Set<NotifyHooks> notify_hooks_ = std::make_shared<NotifyHooks>();
  Set<RefreshHooks> refresh_hooks_ = std::make_shared<RefreshHooks>();

  ActionRegistry actions_;
  KeyMap keymap_;
  std::vector<Menu> menus_;
};

// ---- Entities

template <class T, class Build>
Entity<T> App::new_entity(Build&& build) {
  auto control = std::make_shared<entity_detail::EntityControl>();
  control->id = next_entity_id_++;
  control->app = this;
  control->updating = true;  // not readable before it exists
  Entity<T> entity(control);
  UpdateScope scope(*this);
  std::unique_ptr<Cell<T>> cell;
  if constexpr (std::is_invocable_v<Build, Context<T>&>) {
    Context<T> cx(*this, control);
    cell = std::make_unique<Cell<T>>(std::forward<Build>(build)(cx));
  } else {
    cell = std::make_unique<Cell<T>>(std::forward<Build>(build));
  }
  control->value = &cell->value;
  control->updating = false;
  cell->control = control;
  cells_.emplace(control->id, std::move(cell));
  return entity;
}

template <class T>
const T& App::read(const Entity<T>& entity) const {
  auto& control = live_control(entity);
  if (control.updating) ulvo_base::fatal("an entity was read while it is being updated");
  return value_of<T>(control);
}

template <class T, class F>
decltype(auto) App::update(const Entity<T>& entity, F&& fn) {
  auto& control = live_control(entity);
  if (control.updating) ulvo_base::fatal("an entity was updated while it is being updated");
  UpdateScope scope(*this);
  Context<T> cx(*this, entity.control());
  struct Lease {
    entity_detail::EntityControl& control;
    explicit Lease(entity_detail::EntityControl& leased) : control(leased) { control.updating = true; }
    ~Lease() { control.updating = false; }
  } lease(control);
  return std::forward<F>(fn)(value_of<T>(control), cx);
}

template <class F>
decltype(auto) App::update(F&& fn) {
  UpdateScope scope(*this);
  return std::forward<F>(fn)(*this);
}

template <class U, class F>
Subscription App::observe(const Entity<U>& observed, F fn) {
  live_control(observed);
  auto weak = observed.downgrade();
  return observers_->insert(observed.id(), [weak, fn = std::move(fn)](App& app) mutable {
    if (auto entity = weak.upgrade()) fn(std::move(entity), app);
  });
}

template <class E, class U, class F>
Subscription App::subscribe(const Entity<U>& emitter, F fn) {
  live_control(emitter);
  auto weak = emitter.downgrade();
  return event_subscribers_->insert(
      emitter.id(),
      [weak, fn = std::move(fn)](App& app, std::type_index type, const void* event) mutable {
        if (type != std::type_index(typeid(E))) return;
        if (auto entity = weak.upgrade()) fn(std::move(entity), *static_cast<const E*>(event), app);
      });
}

template <class T>
const T& Entity<T>::read(const App& app) const {
  return app.read(*this);
}

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& fn) const {
  return app.update(*this, std::forward<F>(fn));
}

// ---- Context

template <class T>
void Context<T>::notify() {
  app_.notify(control_->id);
}

template <class T>
template <class E>
void Context<T>::emit(E event) {
  app_.emit_event(control_->id, std::type_index(typeid(E)),
                  std::make_shared<const E>(std::move(event)));
}

template <class T>
template <class U, class F>
Subscription Context<T>::observe(const Entity<U>& observed, F fn) {
  app_.live_control(observed);
  auto self = weak_entity();
  auto weak = observed.downgrade();
  return app_.observers_->insert(
      observed.id(),
      [self, weak, fn = std::move(fn)](App& app) mutable {
        auto entity = weak.upgrade();
        if (!entity) return;
        self.update(app, [&](T& value, Context<T>& cx) { fn(value, entity, cx); });
      },
      control_->id);
}

template <class T>
template <class E, class U, class F>
Subscription Context<T>::subscribe(const Entity<U>& emitter, F fn) {
  app_.live_control(emitter);
  auto self = weak_entity();
  auto weak = emitter.downgrade();
  return app_.event_subscribers_->insert(
      emitter.id(),
      [self, weak, fn = std::move(fn)](App& app, std::type_index type, const void* event) mutable {
        if (type != std::type_index(typeid(E))) return;
        auto entity = weak.upgrade();
        if (!entity) return;
        const E& typed = *static_cast<const E*>(event);
        self.update(app, [&](T& value, Context<T>& cx) { fn(value, entity, typed, cx); });
      },
      control_->id);
}

template <class T>
template <class G, class F>
Subscription Context<T>::observe_global(F fn) {
  auto self = weak_entity();
  return app_.global_observers_->insert(
      std::type_index(typeid(G)),
      [self, fn = std::move(fn)](App& app) mutable {
        self.update(app, [&](T& value, Context<T>& cx) { fn(value, cx); });
      },
      control_->id);
}

template <class T>
template <class F>
auto Context<T>::spawn(F make) {
  return app_.spawn([make = std::move(make), self = weak_entity()](AsyncApp cx) mutable {
    return make(self, cx);
  });
}

// ---- Globals

template <class G>
void App::set_global(G value) {
  UpdateScope scope(*this);
  auto key = TypeKey::of<G>();
  auto found = globals_.find(key);
  if (found != globals_.end() && found->second->updating)
    ulvo_base::fatal("a global was set while it is being updated");
  std::unique_ptr<AnyGlobal> box = std::make_unique<GlobalBox<G>>(std::move(value));
  if (found != globals_.end()) {
    // The old value goes after the map holds the new one, in case its destructor looks.
    std::swap(found->second, box);
  } else {
    globals_.emplace(key, std::move(box));
  }
  global_changed(key.type);
}

template <class G>
bool App::has_global() const {
  return globals_.contains(TypeKey::of<G>());
}

template <class G>
const G& App::global() const {
  auto found = globals_.find(TypeKey::of<G>());
  if (found == globals_.end()) ulvo_base::fatal("a global was read before it was set");
  if (found->second->updating) ulvo_base::fatal("a global was read while it is being updated");
  return static_cast<const GlobalBox<G>&>(*found->second).value;
}

template <class G>
const G& App::default_global() {
  if (!has_global<G>()) globals_.emplace(TypeKey::of<G>(), std::make_unique<GlobalBox<G>>(G{}));
  return global<G>();
}

template <class G, class F>
decltype(auto) App::update_global(F&& fn) {
  auto key = TypeKey::of<G>();
  auto found = globals_.find(key);
  if (found == globals_.end()) ulvo_base::fatal("a global was updated before it was set");
  AnyGlobal& box = *found->second;
  if (box.updating) ulvo_base::fatal("a global was updated while it is being updated");
  UpdateScope scope(*this);
  struct Lease {
    AnyGlobal& box;
    explicit Lease(AnyGlobal& leased) : box(leased) { box.updating = true; }
    ~Lease() { box.updating = false; }
  } lease(box);
  global_changed(key.type);
  return std::forward<F>(fn)(static_cast<GlobalBox<G>&>(box).value, *this);
}

template <class G, class F>
decltype(auto) App::update_default_global(F&& fn) {
  default_global<G>();
  return update_global<G>(std::forward<F>(fn));
}

template <class G, class F>
Subscription App::observe_global(F fn) {
  return global_observers_->insert(std::type_index(typeid(G)), std::move(fn));
}

}  // namespace ulvo_gui
