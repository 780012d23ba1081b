#pragma once
// Element ids: what names an element across frames (its keyed state, its layout node, what a test
// looks up). An id is a literal ("save"), a named integer ("row", 12), a formatted text
// (`element_id("tab-{}", name)`) or a compound of a parent id and a child id. Ids compare by a
// 64-bit digest of what they were made from, so making one allocates nothing.
//
// Elements with ids are prepared and painted with their id pushed on the window's id stack; the
// digest of the whole stack is the element's global id, unique within the window.

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace ulvo_gui {

namespace element_id_detail {
constexpr std::uint64_t fnv(std::string_view text, std::uint64_t seed = 0xcbf29ce484222325ULL) {
  std::uint64_t hash = seed;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}
constexpr std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  std::uint64_t x = a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 29;
  return x | 1;  // never 0, which means "no id"
}
}  // namespace element_id_detail

class ElementId {
 public:
  constexpr ElementId(const char* literal) : digest_(element_id_detail::mix(element_id_detail::fnv(literal), 1)) {}
  constexpr ElementId(std::string_view text) : digest_(element_id_detail::mix(element_id_detail::fnv(text), 1)) {}
  constexpr ElementId(std::string_view name, std::int64_t index)
      : digest_(element_id_detail::mix(element_id_detail::fnv(name), static_cast<std::uint64_t>(index) * 2 + 3)) {}
  // The child `child` of `parent`.
  constexpr ElementId(ElementId parent, ElementId child)
      : digest_(element_id_detail::mix(parent.digest_ ^ 0x5bd1e995ULL, child.digest_)) {}

  constexpr std::uint64_t digest() const { return digest_; }
  constexpr bool operator==(const ElementId&) const = default;

 private:
  std::uint64_t digest_;
};

// A formatted id: `element_id("commit-{}", sha)`. Equal to the literal of the same text.
template <class... Args>
ElementId element_id(fmt::format_string<Args...> format, Args&&... args) {
  fmt::memory_buffer buffer;
  fmt::format_to(std::back_inserter(buffer), format, std::forward<Args>(args)...);
  return ElementId(std::string_view(buffer.data(), buffer.size()));
}

// The id of an element together with the ids of the elements around it.
struct GlobalElementId {
  std::uint64_t digest = 0;
  bool operator==(const GlobalElementId&) const = default;
};

}  // namespace ulvo_gui

template <>
struct std::hash<ulvo_gui::GlobalElementId> {
  std::size_t operator()(const ulvo_gui::GlobalElementId& id) const noexcept { return id.digest; }
};
