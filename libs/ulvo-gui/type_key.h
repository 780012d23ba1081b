#pragma once
// A type as the key of a hash map, its hash worked out once per type. `std::type_index` hashes
// the type's name on every call, which made every lookup of a global, a window extension or a
// piece of keyed state cost a string hash; equality stays that of `std::type_index`.

#include <atomic>
#include <cstddef>
#include <typeindex>

namespace ulvo_gui {

struct TypeKey {
  std::type_index type;
  std::size_t hash;

  template <class T>
  static TypeKey of() {
    static const std::size_t hash = std::type_index(typeid(T)).hash_code();
    return {std::type_index(typeid(T)), hash};
  }

  bool operator==(const TypeKey& other) const { return type == other.type; }
};

struct TypeKeyHash {
  std::size_t operator()(const TypeKey& key) const { return key.hash; }
};

// A small number of its own for each type asked about, in the order they are first asked: an
// index into a table with one slot per type (a window's extensions), found without hashing.
inline std::atomic<std::size_t> next_type_slot{0};
template <class T>
std::size_t type_slot() {
  static const std::size_t slot = next_type_slot.fetch_add(1);
  return slot;
}

}  // namespace ulvo_gui
