/*
 * Builds element ids and prints them. The constructors reduce what an id was made from to a
 * digest, the only part that equality compares, and keep the text or the two halves for printing.
 * append_to walks a compound recursively, parent first, into one string.
 */
#include "libs/ulvo-gui/element_id.h"

#include <optional>

namespace ulvo_gui {

struct ElementId::Shared {
  std::string text;
  std::optional<ElementId> parent, child;
};

namespace {
constexpr std::uint64_t literal_digest(std::string_view text) {
  return element_id_detail::mix(element_id_detail::fnv(text), 1);
}
constexpr std::uint64_t named_digest(std::string_view name, std::int64_t index) {
  return element_id_detail::mix(element_id_detail::fnv(name), static_cast<std::uint64_t>(index) * 2 + 3);
}
}  // namespace

ElementId::ElementId(Printed printed, std::string_view text, std::int64_t index)
    : printed_(printed), index_(index) {
  bool named = printed == Printed::NamedLiteral || printed == Printed::NamedOwned;
  // Ownership of the text does not enter the digest, so an owned "toast-3" equals the literal
  // "toast-3".
  digest_ = named ? named_digest(text, index) : literal_digest(text);
  // literal_ only points at the caller's characters, which must outlive the id and its copies; the
  // other kinds copy the text.
  if (printed == Printed::Literal || printed == Printed::NamedLiteral) literal_ = text;
  else shared_ = std::make_shared<const Shared>(Shared{std::string(text), std::nullopt, std::nullopt});
}

// Members initialise in declaration order, so both digests are read before shared_ moves the ids
// away.
ElementId::ElementId(ElementId parent, ElementId child)
    : digest_(element_id_detail::mix(parent.digest_ ^ 0x5bd1e995ULL, child.digest_)),
      printed_(Printed::Compound),
      shared_(std::make_shared<const Shared>(Shared{{}, std::move(parent), std::move(child)})) {}

void ElementId::append_to(std::string& out) const {
  switch (printed_) {
    case Printed::Literal: out += literal_; return;
    case Printed::Owned: out += shared_->text; return;
    case Printed::NamedLiteral:
    case Printed::NamedOwned:
      out += printed_ == Printed::NamedLiteral ? literal_ : std::string_view(shared_->text);
      out += '#';
      out += std::to_string(index_);
      return;
    case Printed::Compound:
      shared_->parent->append_to(out);
      out += '/';
      shared_->child->append_to(out);
      return;
  }
}

std::string ElementId::text() const {
  std::string out;
  append_to(out);
  return out;
}

}  // namespace ulvo_gui
