/*
 * Cuts a line into tokens in one pass from left to right, holding no state between calls. At each
 * position `tokenize_line_into` tries string, comment, number and word in that order, and what is
 * left is either a blank or punctuation. The helpers decide where a token may start and how far it
 * reaches. Keywords and constants are not looked up here; they come out as plain words.
 */
#include "components/src/forms/code.h"

#include "components/src/editor/chars.h"

namespace ulvo_components::forms::code {
namespace {

namespace chars = ulvo_components::editor::chars;

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool starts_word(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || c == '$' || c == '_';
  // U+00AA is the first alphabetic char beyond ASCII, so the comparison spares the lookup for
  // those below it. In the same way U+00B2 is the first numeric one for `continues_word`.
  return c > 0xA9 && chars::is_alphabetic(c);
}

// Digits outside ASCII continue a word but never start one: '²' alone is punctuation.
bool continues_word(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || is_ascii_digit(c) || c == '$' || c == '_';
  return (c > 0xA9 && chars::is_alphabetic(c)) || (c > 0xB1 && chars::is_numeric(c));
}

// Works on bytes, so any non-ASCII byte ends the number. "0x1F" and "1.5e3" are single tokens,
// while "1e-3" becomes "1e", "-" and "3".
bool continues_number(char c) {
  auto code = static_cast<unsigned char>(c);
  return is_ascii_letter(code) || is_ascii_digit(code) || c == '.' || c == '_';
}

// The end of a string opened by the quote at `start`: just after its closing quote, or the line end.
std::size_t string_end(std::string_view line, std::size_t start) {
  char quote = line[start];
  for (std::size_t at = start + 1; at < line.size(); ++at) {
    char c = line[at];
    if (c == '\n') return at;
    if (c == '\\') {
      // The escaped char may be a line break, which still ends the token before it.
      if (at + 1 < line.size() && line[at + 1] != '\n') ++at;
      continue;
    }
    if (c == quote) return at + 1;
  }
  // An unclosed string takes the rest of the line.
  return line.size();
}

bool comment_starts_at(std::string_view line, std::size_t at, const SyntaxRules& rules) {
  if (rules.comment.empty() || line.substr(at, rules.comment.size()) != rules.comment) return false;
  // With `comment_needs_space` and the marker "#", "a #b" holds a comment and "a#b" does not. `at
  // == 0` is tested first because there is no char before it to read.
  return !rules.comment_needs_space || at == 0 || chars::is_white_space(chars::char_before(line, at).code);
}

}  // namespace

void tokenize_line_into(std::string_view line, const SyntaxRules& rules, std::vector<CodeToken>& tokens) {
  tokens.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    char byte = line[at];
    if (byte == '"' || byte == '\'' || byte == '`') {
      std::size_t end = string_end(line, at);
      tokens.push_back({at, end, CodeTokenKind::String});
      at = end;
      continue;
    }
    if (comment_starts_at(line, at, rules)) {
      std::size_t end = line.find('\n', at);
      if (end == std::string_view::npos) end = line.size();
      tokens.push_back({at, end, CodeTokenKind::Comment});
      at = end;
      continue;
    }
    if (is_ascii_digit(static_cast<unsigned char>(byte))) {
      std::size_t end = at + 1;
      while (end < line.size() && continues_number(line[end])) ++end;
      tokens.push_back({at, end, CodeTokenKind::Number});
      at = end;
      continue;
    }
    auto first = chars::char_at(line, at);
    if (starts_word(first.code)) {
      std::size_t end = at + first.length;
      while (end < line.size()) {
        auto next = chars::char_at(line, end);
        if (!continues_word(next.code)) break;
        end += next.length;
      }
      tokens.push_back({at, end, CodeTokenKind::Word});
      at = end;
      continue;
    }
    // Punctuation is one token per char: "==" gives two.
    if (!chars::is_white_space(first.code)) tokens.push_back({at, at + first.length, CodeTokenKind::Punct});
    at += first.length;
  }
}

std::vector<CodeToken> tokenize_line(std::string_view line, const SyntaxRules& rules) {
  std::vector<CodeToken> tokens;
  tokenize_line_into(line, rules, tokens);
  return tokens;
}

}  // namespace ulvo_components::forms::code
