/*
 * Runs the app's effect queue and the life of its entities. Changes are queued as effects and
 * delivered in order when the outermost update ends, or at once when none is open. Callbacks may
 * queue more, which the same loop delivers. Entities whose last handle has gone are destroyed when
 * the queue is empty, and the loop goes on until neither effects nor released entities are left.
 */
#include "libs/ulvo-gui/app.h"

#include <fmt/format.h>

namespace ulvo_gui {

namespace entity_detail {

void release(EntityControl& control) {
  if (control.app) control.app->released(control.id);
}

}  // namespace entity_detail

ForegroundExecutor AsyncApp::foreground() const { return app_->foreground(); }
BackgroundExecutor AsyncApp::background() const { return app_->background(); }

App::App(std::unique_ptr<SchedulerDriver> driver, std::unique_ptr<AppPlatform> platform)
    : scheduler_(std::make_shared<Scheduler>(std::move(driver))), platform_(std::move(platform)) {
  actions_.register_declared();
}

App::~App() {
  // Tasks first (they may hold entities), then the entities, whose handles may outlive the app.
  flushing_ = true;
  scheduler_->shutdown();
  // Cuts the link to the app, so a handle dropped from here on no longer reports its release.
  for (auto& [id, cell] : cells_) cell->control->app = nullptr;
  auto cells = std::move(cells_);
  cells.clear();
  globals_.clear();
}

entity_detail::EntityControl& App::live_control(const AnyEntity& entity) const {
  if (!entity) ulvo_base::fatal("an empty entity handle was used");
  auto& control = *entity.control();
  // An entity still being built has no value yet but is marked as updating; it passes here, so
  // that its builder can already subscribe to it.
  if (!control.value && !control.updating) ulvo_base::fatal("a released entity was used");
  if (control.app != this) ulvo_base::fatal("an entity was used with an app that does not own it");
  return control;
}

void App::end_update() {
  // With two nested updates the inner end brings the depth from 2 to 1 and delivers nothing; the
  // outer one reaches 0 and flushes.
  if (--update_depth_ == 0 && !flushing_) flush_effects();
}

void App::push_effect(Effect effect) {
  effects_.push_back(std::move(effect));
  if (update_depth_ == 0 && !flushing_) flush_effects();
}

void App::notify(EntityId entity) {
  // One delivery per entity until its observers have run; see the note at the top of app.h.
  if (pending_notifications_.insert(entity).second) push_effect(NotifyEffect{entity});
}

void App::emit_event(EntityId emitter, std::type_index type, std::shared_ptr<const void> event) {
  push_effect(EmitEffect{emitter, type, std::move(event)});
}

void App::global_changed(std::type_index type) {
  if (pending_global_changes_.insert(type).second) push_effect(GlobalEffect{type});
}

void App::defer(std::function<void(App&)> fn) { push_effect(DeferredEffect{std::move(fn)}); }

void App::flush_effects() {
  flushing_ = true;
  // Updates made by callbacks now end at depth 1 or more, so their effects join the queue instead
  // of starting a nested flush.
  ++update_depth_;
  for (;;) {
    if (!effects_.empty()) {
      Effect effect = std::move(effects_.front());
      effects_.pop_front();
      apply(effect);
    } else if (!released_.empty()) {
      // Waits for an empty queue, so events an entity emitted before its last handle went are
      // delivered before its subscribers are removed.
      release_entities();
    } else {
      break;
    }
  }
  --update_depth_;
  flushing_ = false;
}

void App::apply(Effect& effect) {
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, NotifyEffect>) {
          notify_hooks_->call(0, e.entity);
          observers_->call(e.entity, *this);
          // Erased after the observers, so a notification they raise for the same entity is still
          // folded into this one.
          pending_notifications_.erase(e.entity);
        } else if constexpr (std::is_same_v<E, EmitEffect>) {
          // Subscribers of every event type are called and compare the type themselves. The effect
          // owns the event, so the raw pointer holds for the whole call.
          event_subscribers_->call(e.emitter, *this, e.type, e.event.get());
        } else if constexpr (std::is_same_v<E, GlobalEffect>) {
          global_observers_->call(e.type, *this);
          pending_global_changes_.erase(e.type);
        } else if constexpr (std::is_same_v<E, DeferredEffect>) {
          e.fn(*this);
        } else if constexpr (std::is_same_v<E, RefreshEffect>) {
          refresh_hooks_->call(0);
        } else if constexpr (std::is_same_v<E, WindowClosedEffect>) {
          window_closed_hooks_->call(0, *this, e.window);
        }
      },
      effect);
}

void App::released(EntityId entity) {
  // Queues the id without destroying anything, since the last handle can go while the entity's own
  // update is running.
  released_.push_back(entity);
  if (update_depth_ == 0 && !flushing_) flush_effects();
}

void App::release_entities() {
  auto batch = std::move(released_);
  released_.clear();
  for (EntityId id : batch) {
    auto found = cells_.find(id);
    // An id can be queued twice, when an entity is dropped, upgraded and dropped again; the second
    // finds no cell.
    if (found == cells_.end()) continue;
    // Upgraded again from a weak handle between the drop and now? Then it stays.
    if (found->second->control->strong > 0) continue;
    // The cell leaves the map before its value is destroyed, so a destructor that looks at the map
    // does not meet a half-destroyed entity.
    auto cell = std::move(found->second);
    cells_.erase(found);
    cell->control->value = nullptr;
    // Removes both sides: callbacks waiting on this entity, by key, and those it registered on
    // others, by owner.
    observers_->remove_key(id);
    observers_->remove_owned_by(id);
    event_subscribers_->remove_key(id);
    event_subscribers_->remove_owned_by(id);
    global_observers_->remove_owned_by(id);
    pending_notifications_.erase(id);
    // The value's destructor may drop further handles; they queue up for the next round.
    cell.reset();
  }
}

Subscription App::on_quit(std::function<void(App&)> hook) { return quit_hooks_->insert(0, std::move(hook)); }

void App::quit() {
  if (quitting_) return;
  // Set before the hooks run, so a hook that calls quit again returns at once.
  quitting_ = true;
  // Outside any other update, the effects of the hooks are delivered before the platform is told
  // to quit.
  update([&](App& app) { app.quit_hooks_->call(0, app); });
  platform_->quit();
}

Subscription App::on_window_closed(std::function<void(App&, WindowId)> hook) {
  return window_closed_hooks_->insert(0, std::move(hook));
}

void App::window_closed(WindowId window) { push_effect(WindowClosedEffect{window}); }

void App::activate() { platform_->activate(); }

void App::bind_keys(std::vector<KeyBinding> bindings) {
  keymap_.add(std::move(bindings));
  refresh_windows();
}

void App::clear_key_bindings() {
  keymap_.clear();
  refresh_windows();
}

void App::set_menus(std::vector<Menu> menus) {
  menus_ = std::move(menus);
  refresh_windows();
}

Subscription App::on_entity_notified(std::function<void(EntityId)> hook) {
  return notify_hooks_->insert(0, std::move(hook));
}

Subscription App::on_refresh_windows(std::function<void()> hook) {
  return refresh_hooks_->insert(0, std::move(hook));
}

// Requests are not folded: binding keys and setting menus in one update runs the refresh hooks
// twice.
void App::refresh_windows() { push_effect(RefreshEffect{}); }

}  // namespace ulvo_gui
