#pragma once
// The per-line lexer of code colouring: each line is cut into comment, string, number, word and
// punctuation tokens on its own, with no state carried between lines, so any line can be coloured
// on demand as it is drawn.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ulvo_components::forms::code {

// A language as the lexer and the colouring see it. Static records, never changed at run time.
struct SyntaxRules {
  std::string_view comment;  // line-comment marker, possibly several chars ("//", "--")
  std::span<const std::string_view> keywords;  // exact, case-sensitive
  std::span<const std::string_view> constants;  // exact, case-sensitive
  // The marker starts a comment only at the line start or right after a White_Space char (shell
  // and YAML, where '#' inside a word is ordinary text).
  bool comment_needs_space = false;
};

enum class CodeTokenKind : std::uint8_t { Comment = 0, String = 1, Number = 2, Word = 3, Punct = 4 };

// Bytes start..end (exclusive) of the line.
struct CodeToken {
  std::size_t start;
  std::size_t end;
  CodeTokenKind kind;

  bool operator==(const CodeToken&) const = default;
};

// The tokens of one line (without its line break), in line order; blanks make no token.
std::vector<CodeToken> tokenize_line(std::string_view line, const SyntaxRules& rules);

// The same into `tokens` (cleared first), so that whole-file scans reuse one vector.
void tokenize_line_into(std::string_view line, const SyntaxRules& rules, std::vector<CodeToken>& tokens);

}  // namespace ulvo_components::forms::code
