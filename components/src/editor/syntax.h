#pragma once
// Syntax colouring over the per-line lexer: the language table and the pick by file name, the
// colour of each token, and bracket pairing across a whole buffer. Used by the code editor and by
// the git views (blame, file and commit diffs).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "components/src/editor/buffer.h"
#include "components/src/forms/code.h"

namespace ulvo_components::editor::syntax {

using forms::code::CodeToken;
using forms::code::CodeTokenKind;
using forms::code::SyntaxRules;

// The generic rules of an editor that knows no file name.
extern const SyntaxRules CODE_RULES;
// The rules of a file whose extension no row of the language table lists.
extern const SyntaxRules FALLBACK_RULES;

// The rules for a file name, or none for plain text (no colouring).
const SyntaxRules* syntax_for_path(std::string_view path);

// The theme's syntax colours, in the palette's order, so that a theme maps a role to its colour
// by index. Colouring here stays free of any UI type.
enum class SyntaxRole : std::uint8_t {
  Keyword = 0,
  String,
  Number,
  Comment,
  Function,
  TypeName,
  Constant,
  Property,
  Tag,
  Attribute,
  Operator,
  Punctuation,
  Variable,
};

// Bytes start..end of a line drawn in the text colour of `role` (nothing else is styled).
struct StyleRun {
  std::size_t start;
  std::size_t end;
  SyntaxRole role;

  bool operator==(const StyleRun&) const = default;
};

// One run per token, in token order.
std::vector<StyleRun> color_tokens(const std::vector<CodeToken>& tokens, std::string_view line,
                                   const SyntaxRules& rules);

// tokenize_line then color_tokens over one line (without its line break).
std::vector<StyleRun> highlight_code_line(std::string_view line, const SyntaxRules& rules);

// One bracket of the buffer.
struct BracketMark {
  std::optional<std::size_t> partner;  // offset of the matching bracket
  std::size_t offset;
  std::size_t depth;  // brackets open around it; both ends of a pair share it

  bool operator==(const BracketMark&) const = default;
};

// Every bracket outside strings and "//" comments, in text order, paired across lines.
std::vector<BracketMark> match_brackets(const buffer::TextBuffer& buffer);

// One bracket char of a line, outside strings and comments, at a byte of the line.
struct LineBracket {
  std::uint32_t at = 0;
  char bracket = 0;

  bool operator==(const LineBracket&) const = default;
};

// The brackets of one line (without its break) as `match_brackets` sees them; `tokens` is scratch.
void line_brackets(std::string_view line, std::vector<CodeToken>& tokens, std::vector<LineBracket>& out);

// The pairing of `match_brackets`, fed one bracket at a time in text order. It can resume from the
// marks before some point and the openers among them still open there (mark indices, outermost
// first), so that an edit redoes only the brackets from its line on.
class BracketMatcher {
 public:
  BracketMatcher() = default;
  BracketMatcher(std::vector<BracketMark> marks, const std::vector<std::size_t>& open, std::string_view text);

  void add(std::size_t offset, char bracket);
  std::size_t depth() const { return stack_.size(); }
  std::vector<BracketMark> take() && { return std::move(marks_); }

 private:
  struct Open {
    std::size_t mark;
    char bracket;
  };
  std::vector<BracketMark> marks_;
  std::vector<Open> stack_;
};

}  // namespace ulvo_components::editor::syntax
