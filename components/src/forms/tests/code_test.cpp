/*
 * Checks how single lines are split into comment, string, number, word and punctuation tokens.
 * `describe` prints the tokens of a line as text, and the tables compare that text with what is
 * expected. Comment rules are looked up by file name for several languages, while strings, numbers
 * and words use the general `CODE_RULES`. The last test feeds bytes that are not valid UTF-8.
 */
#include "components/src/forms/code.h"

#include <string>

#include <gtest/gtest.h>

#include "components/src/editor/syntax.h"

namespace ulvo_components::forms::code {
namespace {

using editor::syntax::CODE_RULES;
using editor::syntax::syntax_for_path;

// The tokens as "kind:text" words, so that a table row reads like the line it describes.
std::string describe(std::string_view line, const SyntaxRules& rules) {
  // Blanks between tokens belong to none and so do not show in the result, while blanks inside a
  // string or comment are printed as they are.
  std::string out;
  for (const CodeToken& token : tokenize_line(line, rules)) {
    // Indexed by the numeric value of the token's kind, so the names must keep the order of that
    // enum, and a new kind needs its name here.
    static constexpr const char* NAMES[] = {"comment", "string", "number", "word", "punct"};
    if (!out.empty()) out += ' ';
    out += NAMES[static_cast<int>(token.kind)];
    out += ':';
    // `start` and `end` are byte offsets with `end` exclusive, so a character of several bytes is
    // printed whole if the token holds all of it.
    out += line.substr(token.start, token.end - token.start);
  }
  return out;
}

// Shell and YAML need a blank or the line start before `#`, so `a#b` stays three tokens there,
// while Python ends the word and starts the comment. `//` and `--` need no blank either. In the
// last row the quoted `//` is already part of a string and cannot open a comment.
TEST(CodeTokens, CommentsStartAfterABlankOnlyWhereTheRulesSaySo) {
  const SyntaxRules& sh = *syntax_for_path("run.sh");
  const SyntaxRules& py = *syntax_for_path("tool.py");
  const SyntaxRules& yaml = *syntax_for_path("ci.yml");
  const SyntaxRules& sql = *syntax_for_path("q.sql");
  struct Case {
    std::string_view line;
    const SyntaxRules* rules;
    std::string_view tokens;
  } cases[] = {
      {"echo a#b", &sh, "word:echo word:a punct:# word:b"},
      {"echo a #b", &sh, "word:echo word:a comment:#b"},
      {"#!/bin/sh", &sh, "comment:#!/bin/sh"},
      {"a#b", &py, "word:a comment:#b"},
      {"key: a#b", &yaml, "word:key punct:: word:a punct:# word:b"},
      {"key: a # b", &yaml, "word:key punct:: word:a comment:# b"},
      {"x//y", &CODE_RULES, "word:x comment://y"},
      {"a--b", &sql, "word:a comment:--b"},
      {"\"//\" // c", &CODE_RULES, "string:\"//\" comment:// c"},
  };
  // The source line is printed on failure, since the rows share this one check.
  for (const auto& c : cases) EXPECT_EQ(describe(c.line, *c.rules), c.tokens) << c.line;
}

// A backslash takes the next character with it, so `\"` keeps a string open while `\\` before the
// quote lets it close. The other kinds of quote are plain text inside a string. The last row ends
// on a lone backslash, where the token must stop at the line's end.
TEST(CodeTokens, StringsHonourEscapesAndRunToTheLineEndWhenOpen) {
  struct Case {
    std::string_view line;
    std::string_view tokens;
  } cases[] = {
      {R"(x = "a\"b" + y)", R"(word:x punct:= string:"a\"b" punct:+ word:y)"},
      {R"("open \" still)", R"(string:"open \" still)"},
      {R"('\\' z)", R"(string:'\\' word:z)"},
      {"`a'b` 'c\"d'", "string:`a'b` string:'c\"d'"},
      {R"("trailing\)", R"(string:"trailing\)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.line, CODE_RULES), c.tokens) << c.line;
}

// A token that begins with a digit runs on through letters, dots and underscores but not through a
// sign, so `1e-5` is three tokens. Operators are not joined: `==` is two. A superscript two may
// continue a word but not start one.
TEST(CodeTokens, NumbersWordsAndPunctuation) {
  struct Case {
    std::string_view line;
    std::string_view tokens;
  } cases[] = {
      {"0x1F 1.5e3 1_000", "number:0x1F number:1.5e3 number:1_000"},
      {"1e-5", "number:1e punct:- number:5"},
      {"a==b", "word:a punct:= punct:= word:b"},
      {"$x _y x1", "word:$x word:_y word:x1"},
      {"9lives", "number:9lives"},
      // Letters with marks, CJK and digits of other scripts continue a word; a combining mark and an
      // emoji are punctuation of their own.
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "word:caf\xC3\xA9 word:\xE6\x97\xA5\xE6\x9C\xAC"},
      {"x\xC2\xB2 \xC2\xB2", "word:x\xC2\xB2 punct:\xC2\xB2"},
      {"e\xCC\x81", "word:e punct:\xCC\x81"},
      {"\xF0\x9F\x98\x80!", "punct:\xF0\x9F\x98\x80 punct:!"},
      {"\xC2\xAA\xC2\xA9", "word:\xC2\xAA punct:\xC2\xA9"},
      {"a\xE3\x80\x80" "b", "word:a word:b"},  // U+3000 is a blank
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.line, CODE_RULES), c.tokens) << c.line;
}

TEST(CodeTokens, StrayBytesAreSingleBytePunctuation) {
  // Diff lines of files in other encodings reach the lexer as they are.
  EXPECT_EQ(describe("a\xFF\xC3", CODE_RULES), "word:a punct:\xFF punct:\xC3");
  // A continuation byte without its lead, and the first two bytes of a three-byte character. Each
  // becomes a token of its own and the word between them is still found.
  EXPECT_EQ(describe("\x80x \xE6\x97", CODE_RULES), "punct:\x80 word:x punct:\xE6 punct:\x97");
}

}  // namespace
}  // namespace ulvo_components::forms::code
