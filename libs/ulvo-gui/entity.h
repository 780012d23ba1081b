#pragma once
// Entities: state owned by the app and reached through reference-counted handles. A strong
// handle (`Entity<T>`) keeps the state alive; a weak one (`WeakEntity<T>`) does not and does
// nothing once the state is gone. The state is changed only through `App::update` (or the
// handle's `update`), which hands out a `Context<T>` to notify observers and emit events.
// Handles belong to the UI thread: background work gets copies of data, never handles.

#include <cstddef>
#include <memory>
#include <typeindex>
#include <utility>

#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {

class App;
template <class T>
class Context;
template <class T>
class WeakEntity;

namespace entity_detail {

struct EntityControl {
  EntityId id = 0;
  std::size_t strong = 0;
  void* value = nullptr;  // null once released
  App* app = nullptr;     // null once the app is gone
  bool updating = false;
};

// The last strong handle went away.
void release(EntityControl& control);

}  // namespace entity_detail

// A strong handle of any type.
class AnyEntity {
 public:
  AnyEntity() = default;
  explicit AnyEntity(std::shared_ptr<entity_detail::EntityControl> control)
      : control_(std::move(control)) {
    if (control_) ++control_->strong;
  }
  AnyEntity(const AnyEntity& other) : AnyEntity(other.control_) {}
  AnyEntity(AnyEntity&& other) noexcept : control_(std::move(other.control_)) {}
  AnyEntity& operator=(AnyEntity other) noexcept {
    std::swap(control_, other.control_);
    return *this;
  }
  ~AnyEntity() { reset(); }

  EntityId id() const { return control_ ? control_->id : 0; }
  explicit operator bool() const { return static_cast<bool>(control_); }
  bool operator==(const AnyEntity& other) const { return id() == other.id(); }

  void reset() {
    if (!control_) return;
    auto control = std::move(control_);
    if (--control->strong == 0) entity_detail::release(*control);
  }

  const std::shared_ptr<entity_detail::EntityControl>& control() const { return control_; }

 private:
  std::shared_ptr<entity_detail::EntityControl> control_;
};

template <class T>
class Entity : public AnyEntity {
 public:
  Entity() = default;
  explicit Entity(std::shared_ptr<entity_detail::EntityControl> control)
      : AnyEntity(std::move(control)) {}

  // The state, for reading. Not while this entity is being updated.
  const T& read(const App& app) const;

  // Runs `fn(T&, Context<T>&)` and returns what it returns.
  template <class F>
  decltype(auto) update(App& app, F&& fn) const;

  WeakEntity<T> downgrade() const { return WeakEntity<T>(control()); }
};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;
  explicit WeakEntity(std::shared_ptr<entity_detail::EntityControl> control)
      : control_(std::move(control)) {}

  EntityId id() const { return control_ ? control_->id : 0; }
  bool alive() const { return control_ && control_->strong > 0 && control_->value && control_->app; }

  // A strong handle, or an empty one when the entity is gone.
  Entity<T> upgrade() const { return alive() ? Entity<T>(control_) : Entity<T>(); }

  // Runs `fn(T&, Context<T>&)` when the entity still lives; true when it ran.
  template <class F>
  bool update(App& app, F&& fn) const {
    auto entity = upgrade();
    if (!entity) return false;
    entity.update(app, std::forward<F>(fn));
    return true;
  }

 private:
  std::shared_ptr<entity_detail::EntityControl> control_;
};

}  // namespace ulvo_gui
