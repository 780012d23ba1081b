#pragma once
// Subscriptions: the handle that keeps an observer, a subscriber or a hook registered. Dropping
// it unregisters at once; `detach` leaves it registered for as long as both sides live.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ulvo_gui {

using EntityId = std::uint64_t;

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&& other) noexcept : unsubscribe_(std::exchange(other.unsubscribe_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      unsubscribe_ = std::exchange(other.unsubscribe_, nullptr);
    }
    return *this;
  }
  ~Subscription() { reset(); }

  // Keeps the registration for good (it still ends with the entities it belongs to).
  void detach() { unsubscribe_ = nullptr; }
  void reset() {
    if (auto unsubscribe = std::exchange(unsubscribe_, nullptr)) unsubscribe();
  }

 private:
  std::function<void()> unsubscribe_;
};

namespace subscription_detail {

// Callbacks by key, in registration order. A callback may register or drop subscriptions of the
// same set while it runs: calls work on a snapshot and skip entries dropped meanwhile.
template <class Key, class Callback>
class SubscriberSet : public std::enable_shared_from_this<SubscriberSet<Key, Callback>> {
 public:
  // `owner`: the entity whose release ends the registration as well.
  Subscription insert(const Key& key, Callback callback, std::optional<EntityId> owner = std::nullopt) {
    auto entry = std::make_shared<Entry>(Entry{next_id_++, std::move(callback), true, key});
    entries_[key].push_back(entry);
    if (owner) owned_[*owner].push_back(entry);
    std::weak_ptr<SubscriberSet> self = this->shared_from_this();
    std::weak_ptr<Entry> weak_entry = entry;
    return Subscription([self, weak_entry] {
      auto set = self.lock();
      auto dropped = weak_entry.lock();
      if (set && dropped) set->remove(dropped);
    });
  }

  // Calls every live callback of `key` with `args`; returns how many ran.
  template <class... Args>
  std::size_t call(const Key& key, Args&&... args) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return 0;
    auto snapshot = found->second;
    std::size_t called = 0;
    for (auto& entry : snapshot) {
      if (!entry->active) continue;
      entry->callback(args...);
      ++called;
    }
    return called;
  }

  void remove_key(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return;
    auto entries = std::move(found->second);
    entries_.erase(found);
    for (auto& entry : entries) entry->active = false;
    // `entries` and the callbacks they hold go here, after the set is consistent.
  }

  void remove_owned_by(EntityId owner) {
    auto found = owned_.find(owner);
    if (found == owned_.end()) return;
    auto owned = std::move(found->second);
    owned_.erase(found);
    for (auto& weak : owned) {
      if (auto entry = weak.lock()) remove(entry);
    }
  }

  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::uint64_t id;
    Callback callback;
    bool active;
    Key key;
  };

  void remove(const std::shared_ptr<Entry>& entry) {
    if (!entry->active) return;
    entry->active = false;
    auto found = entries_.find(entry->key);
    if (found == entries_.end()) return;
    auto& list = found->second;
    std::erase(list, entry);
    if (list.empty()) entries_.erase(found);
  }

  std::map<Key, std::vector<std::shared_ptr<Entry>>> entries_;
  std::unordered_map<EntityId, std::vector<std::weak_ptr<Entry>>> owned_;
  std::uint64_t next_id_ = 1;
};

}  // namespace subscription_detail

}  // namespace ulvo_gui
