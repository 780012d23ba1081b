/*
 * Parses the names an element carries and the predicates that key bindings test them with, and
 * evaluates those predicates against a stack of contexts. Predicate text goes through a
 * recursive-descent parser that builds an immutable tree of shared nodes, and evaluation walks
 * that tree. A name is looked up at the last context of the span it is given, so the descendant
 * form and the depth search both work by handing shorter prefixes of the stack to the same walk.
 */
#include "libs/ulvo-gui/key_context.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "libs/ulvo-base/text.h"

namespace ulvo_gui {

using ulvo_base::Error;
using ulvo_base::ErrorKind;

namespace {

// The cast to unsigned char matters because the cctype functions are undefined for negative values
// other than EOF, which a plain char can hold for non-ASCII bytes.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Scans word by word. Empty or blank text is no error and gives a context without names, while the
// first bad word, such as "2nd", fails the whole text.
ulvo_base::Result<KeyContext> KeyContext::parse(std::string_view text) {
  KeyContext context;
  std::size_t at = 0;
  while (at < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    auto name = text.substr(at, end - at);
    // The word holds at least one character here, since the scan stopped on a non-space, so
    // reading its first one is valid.
    if (!is_name_start(name[0]) || !std::all_of(name.begin(), name.end(), is_name_char))
      return Error(ErrorKind::InvalidInput, fmt::format("bad key context {}: {} is not a name",
                                                        ulvo_base::quoted(text), ulvo_base::quoted(name)));
    context.add(std::string(name));
    at = end;
  }
  return context;
}

// Keeps the names free of duplicates and in the order they were first added.
void KeyContext::add(std::string name) {
  if (!contains(name)) names_.push_back(std::move(name));
}

bool KeyContext::contains(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

struct KeyContextPredicate::Node {
  enum class Kind { Name, Not, And, Or, Descendant } kind;
  std::string name;
  // Shared and const, so copies of a predicate can point at one tree.
  std::shared_ptr<const Node> left, right;  // Not uses `left`
};

namespace {

using Node = KeyContextPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

NodePtr make(Node::Kind kind, NodePtr left, NodePtr right = nullptr) {
  return std::make_shared<const Node>(Node{kind, {}, std::move(left), std::move(right)});
}

// Recursive descent over the grammar
//   descendant := or ('>' or)*        (left-associative: "A > B > C" is "(A > B) > C")
//   or         := and ('||' and)*
//   and        := unary ('&&' unary)*
//   unary      := '!' unary | '(' descendant ')' | name
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // A non-empty error_ is the failure signal. After an error the half-built tree may contain null
  // children, so it must be dropped here and not handed out. Text left over after a complete
  // predicate is an error too: "A B" stops at byte 2.
  ulvo_base::Result<NodePtr> parse() {
    auto node = descendant();
    if (!error_.empty()) return fail();
    skip_space();
    if (at_ < text_.size()) {
      error_ = fmt::format("unexpected {} at byte {}", ulvo_base::quoted(text_.substr(at_, 1)), at_);
      return fail();
    }
    return node;
  }

 private:
  Error fail() const {
    return Error(ErrorKind::InvalidInput, fmt::format("bad context predicate {}: {}",
                                                      ulvo_base::quoted(text_), error_));
  }

  void skip_space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Skips leading space even when the token does not follow, which is harmless because white space
  // has no meaning between tokens.
  bool take(std::string_view token) {
    skip_space();
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }

  // Loosest level of the grammar. Each level calls the next tighter one for its operands, which is
  // what gives "A || B && C" the shape A || (B && C).
  NodePtr descendant() {
    auto node = or_();
    while (error_.empty() && take(">")) node = make(Node::Kind::Descendant, node, or_());
    return node;
  }
  NodePtr or_() {
    auto node = and_();
    while (error_.empty() && take("||")) node = make(Node::Kind::Or, node, and_());
    return node;
  }
  NodePtr and_() {
    auto node = unary();
    while (error_.empty() && take("&&")) node = make(Node::Kind::And, node, unary());
    return node;
  }
  NodePtr unary() {
    if (!error_.empty()) return nullptr;
    // The operand is another unary and not a whole expression, so "!A && B" negates A alone.
    if (take("!")) return make(Node::Kind::Not, unary());
    if (take("(")) {
      auto node = descendant();
      if (error_.empty() && !take(")")) error_ = fmt::format("a \"(\" is not closed");
      return node;
    }
    skip_space();
    std::size_t start = at_;
    if (at_ < text_.size() && is_name_start(text_[at_])) {
      while (at_ < text_.size() && is_name_char(text_[at_])) ++at_;
      return std::make_shared<const Node>(Node{Node::Kind::Name, std::string(text_.substr(start, at_ - start)), nullptr, nullptr});
    }
    error_ = at_ < text_.size()
                 ? fmt::format("expected a context name at byte {}, found {}", at_,
                               ulvo_base::quoted(text_.substr(at_, 1)))
                 : std::string("expected a context name at the end");
    return nullptr;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

// Recurses with a span whose last element is the context being tested. On an empty stack a name is
// false, and so its negation is true. Children are dereferenced unchecked, which relies on the
// parser handing out complete trees only.
bool eval_node(const Node& node, std::span<const KeyContext> stack) {
  switch (node.kind) {
    case Node::Kind::Name:
      return !stack.empty() && stack.back().contains(node.name);
    case Node::Kind::Not:
      return !eval_node(*node.left, stack);
    case Node::Kind::And:
      return eval_node(*node.left, stack) && eval_node(*node.right, stack);
    case Node::Kind::Or:
      return eval_node(*node.left, stack) || eval_node(*node.right, stack);
    case Node::Kind::Descendant:
      if (!eval_node(*node.right, stack)) return false;
      // Tries the left side at each proper, non-empty prefix, nearest ancestor first. For "A > B"
      // on the stack [A, X, B], B holds at length 3, A fails at length 2 where X is last, and
      // holds at length 1.
      for (std::size_t outer = stack.size(); outer-- > 1;)
        if (eval_node(*node.left, stack.first(outer))) return true;
      return false;
  }
  return false;
}

std::string node_text(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Name:
      return node.name;
    case Node::Kind::Not:
      // And and Or come parenthesised already.
      if (node.left->kind == Node::Kind::Descendant) return fmt::format("!({})", node_text(*node.left));
      return fmt::format("!{}", node_text(*node.left));
    // Brackets itself, so "A && B || C" is written as "((A && B) || C)".
    case Node::Kind::And:
      return fmt::format("({} && {})", node_text(*node.left), node_text(*node.right));
    case Node::Kind::Or:
      return fmt::format("({} || {})", node_text(*node.left), node_text(*node.right));
    case Node::Kind::Descendant:
      return fmt::format("{} > {}", node_text(*node.left), node_text(*node.right));
  }
  return {};
}

}  // namespace

ulvo_base::Result<KeyContextPredicate> KeyContextPredicate::parse(std::string_view text) {
  auto root = Parser(text).parse();
  if (!root) return std::move(root).error();
  return KeyContextPredicate(std::move(root).value());
}

bool KeyContextPredicate::eval(std::span<const KeyContext> stack) const {
  return eval_node(*root_, stack);
}

// Goes from the full stack towards the root and stops at the first prefix that holds. For the
// predicate A, the stack [A, B] gives 1 and [A, A] gives 2. An empty stack gives 0, even for a
// negated name.
std::size_t KeyContextPredicate::depth(std::span<const KeyContext> stack) const {
  for (std::size_t length = stack.size(); length > 0; --length)
    if (eval_node(*root_, stack.first(length))) return length;
  return 0;
}

std::string KeyContextPredicate::text() const { return node_text(*root_); }

}  // namespace ulvo_gui
