#pragma once
// Element ids: what names an element across frames (its keyed state, its layout node, what a test
// looks up). An id is a literal ("save"), a named integer ("row", 12), a formatted text
// (`element_id("tab-{}", name)`) or a compound of a parent id and a child id. Ids compare by a
// 64-bit digest of what they were made from, so making one allocates nothing.
//
// Elements with ids are prepared and painted with their id pushed on the window's id stack; the
// digest of the whole stack is the element's global id, unique within the window.
//
// Log lines print an id (`id.text()`, or `{}` in fmt) in this notation:
//   literal           "save"                                 save
//   formatted         element_id("toast-{}", 3)              toast-3
//   named integer     ElementId("row", 12)                   row#12
//   compound          ElementId(ElementId("list"), "focus")  list/focus
// A compound of compounds nests: ElementId(ElementId(ElementId("list"), ElementId("row", 2)),
// "focus") prints list/row#2/focus. A formatted id prints like the literal it equals; a named
// integer does not equal the literal of its printed form (ids compare by what made them).
// Literals and named integers with a literal name keep a pointer to their text and allocate
// nothing; ids made from text at run time, and compounds, share one allocation among copies.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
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
  // A literal: its text is kept by pointer.
  template <std::size_t N>
  ElementId(const char (&literal)[N]) : ElementId(Printed::Literal, std::string_view(literal), 0) {}
  // Text made at run time: kept by a shared copy. The pointer's constructor is a template so
  // that a literal still takes the one above.
  ElementId(std::string_view text) : ElementId(Printed::Owned, text, 0) {}
  template <std::same_as<const char*> Pointer>
  ElementId(Pointer text) : ElementId(Printed::Owned, std::string_view(text), 0) {}
  template <std::size_t N>
  ElementId(const char (&name)[N], std::int64_t index)
      : ElementId(Printed::NamedLiteral, std::string_view(name), index) {}
  ElementId(std::string_view name, std::int64_t index) : ElementId(Printed::NamedOwned, name, index) {}
  // The child `child` of `parent`.
  ElementId(ElementId parent, ElementId child);

  std::uint64_t digest() const { return digest_; }
  bool operator==(const ElementId& other) const { return digest_ == other.digest_; }
  // The printable form, in the notation above.
  std::string text() const;

 private:
  enum class Printed : std::uint8_t { Literal, Owned, NamedLiteral, NamedOwned, Compound };
  struct Shared;  // owned text, or the two ids of a compound

  ElementId(Printed printed, std::string_view text, std::int64_t index);
  void append_to(std::string& out) const;

  std::uint64_t digest_;
  Printed printed_;
  std::int64_t index_ = 0;
  std::string_view literal_;  // the literal text or name; empty when `shared_` holds the text
  std::shared_ptr<const Shared> shared_;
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
struct fmt::formatter<ulvo_gui::ElementId> : fmt::formatter<std::string_view> {
  auto format(const ulvo_gui::ElementId& id, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(id.text(), context);
  }
};

template <>
struct std::hash<ulvo_gui::GlobalElementId> {
  std::size_t operator()(const ulvo_gui::GlobalElementId& id) const noexcept { return id.digest; }
};
