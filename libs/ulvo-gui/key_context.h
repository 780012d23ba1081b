#pragma once
// Key contexts and the predicates of key bindings. An element carries a key context (one or
// more names, "UlvoEditor"); the contexts from the root to the focused element form the
// context stack. A predicate is a context name, `!p`, `p && q`, `p || q`, `(p)`, or the
// descendant form `A > B`: B holds at the innermost context and A at one of its ancestors.
// Binding strength, loosest first: `>`, `||`, `&&`, `!`.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_gui {

class KeyContext {
 public:
  KeyContext() = default;
  // Names separated by white space; each a letter or "_" followed by letters, digits, "_".
  static ulvo_base::Result<KeyContext> parse(std::string_view text);

  void add(std::string name);
  bool contains(std::string_view name) const;
  const std::vector<std::string>& names() const { return names_; }
  bool empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;
};

class KeyContextPredicate {
 public:
  static ulvo_base::Result<KeyContextPredicate> parse(std::string_view text);

  // Whether the predicate holds for the stack (root first, innermost last).
  bool eval(std::span<const KeyContext> stack) const;
  // The length of the longest prefix of the stack at whose innermost context the predicate
  // holds; 0 when it holds nowhere. A larger depth is nearer to the focused element.
  std::size_t depth(std::span<const KeyContext> stack) const;

  // Canonical text, fully parenthesised where it matters.
  std::string text() const;

  struct Node;

 private:
  explicit KeyContextPredicate(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

}  // namespace ulvo_gui
