/*
 * Checks the line highlighter and the bracket matcher. A path picks a rule set,
 * highlight_code_line turns one line into runs with a role each, and match_brackets goes over a
 * whole buffer. Expected runs are written as words by describe, so a failure reads as text instead
 * of offsets.
 */
#include "components/src/editor/syntax.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace ulvo_components::editor::syntax {
namespace {

using buffer::TextBuffer;

bool has_keyword(const SyntaxRules& rules, std::string_view word) {
  return std::find(rules.keywords.begin(), rules.keywords.end(), word) != rules.keywords.end();
}

// The runs as "role:text" words.
std::string describe(std::string_view line, const SyntaxRules& rules) {
  // Indexed by the number of the role, so the order must follow the role enum; a role added or
  // moved there needs the same change here.
  static constexpr const char* NAMES[] = {"keyword",  "string",   "number", "comment",   "function",
                                          "type",     "constant", "property", "tag",     "attribute",
                                          "operator", "punctuation", "variable"};
  std::string out;
  for (const StyleRun& run : highlight_code_line(line, rules)) {
    if (!out.empty()) out += ' ';
    out += NAMES[static_cast<int>(run.role)];
    out += ':';
    // Offsets are bytes of the line. Blanks between tokens have no run and so leave no word.
    out += line.substr(run.start, run.end - run.start);
  }
  return out;
}

TEST(Syntax, PathsPickTheirLanguage) {
  const SyntaxRules* rust = syntax_for_path("lib.rs");
  const SyntaxRules* hash = syntax_for_path("default.nix");
  ASSERT_NE(rust, nullptr);
  ASSERT_NE(hash, nullptr);
  EXPECT_TRUE(has_keyword(*rust, "fn"));
  EXPECT_EQ(hash->comment, "#");
  EXPECT_TRUE(hash->keywords.empty());
  // Null means no highlighting, while the fallback rules serve extensions without a set of their
  // own, even the empty one of "file.". Extensions match in either case, but whole names must
  // match exactly: "Makefile" is known and "makefile" is not. A known name wins over its
  // extension, as "CMakeLists.txt" and "build.txt" show.
  struct Case {
    std::string_view path;
    const SyntaxRules* rules;
  } cases[] = {
      {"src/Main.RS", rust},
      {"a/b.tar.gz", &FALLBACK_RULES},
      {"README", nullptr},
      {"notes.MD", nullptr},
      {"x/Makefile", hash},
      {"makefile", nullptr},
      {"CMakeLists.txt", hash},
      {"docs/CMakeLists.txt", hash},
      {"build.txt", nullptr},
      {".gitignore", hash},
      {"app/.env", hash},
      {"file.", &FALLBACK_RULES},
      {"main.cpp", &FALLBACK_RULES},
  };
  // Compares addresses, so paths of one language must share a single rule set and not get equal
  // copies.
  for (const auto& c : cases) EXPECT_EQ(syntax_for_path(c.path), c.rules) << c.path;

  const SyntaxRules* shell = syntax_for_path("a.ZSH");
  ASSERT_NE(shell, nullptr);
  // In shell and YAML a '#' inside a word, as in a#b, starts no comment; in Python it does.
  EXPECT_TRUE(shell->comment_needs_space);
  EXPECT_TRUE(syntax_for_path("c.yaml")->comment_needs_space);
  EXPECT_FALSE(syntax_for_path("c.py")->comment_needs_space);
  EXPECT_EQ(syntax_for_path("a.ini")->comment, ";");
  EXPECT_EQ(syntax_for_path("a.hs")->comment, "--");
  EXPECT_EQ(syntax_for_path("a.erl")->comment, "%");
  EXPECT_EQ(syntax_for_path("a.tex")->constants.size(), 0u);
}

TEST(Syntax, TokensTakeTheirColourRoles) {
  const SyntaxRules& rust = *syntax_for_path("a.rs");
  const SyntaxRules& sql = *syntax_for_path("a.sql");
  // The cases also fix which role wins: a keyword or constant before '(' keeps its role, but a
  // capitalised name there is a function even with a blank between. Keywords match by exact case,
  // so "select" is a plain variable. Operators get one run per char, and capitals outside ASCII
  // count too.
  struct Case {
    std::string_view line;
    const SyntaxRules* rules;
    std::string_view runs;
  } cases[] = {
      {"foo(1)", &CODE_RULES, "function:foo punctuation:( number:1 punctuation:)"},
      {"a->b", &CODE_RULES, "variable:a operator:- operator:> variable:b"},
      {"select x", &sql, "variable:select variable:x"},
      {"SELECT x", &sql, "keyword:SELECT variable:x"},
      {"String::new()", &rust,
       "type:String operator:: operator:: function:new punctuation:( punctuation:)"},
      {"if (x)", &rust, "keyword:if punctuation:( variable:x punctuation:)"},
      {"Some(x)", &rust, "constant:Some punctuation:( variable:x punctuation:)"},
      {"Vec (x)", &rust, "function:Vec punctuation:( variable:x punctuation:)"},
      {"\xC3\x89t\xC3\xA9 \xC3\xA9t\xC3\xA9", &rust, "type:\xC3\x89t\xC3\xA9 variable:\xC3\xA9t\xC3\xA9"},
      {"\"s\" // c", &rust, "string:\"s\" comment:// c"},
      {"a, b; c.d", &rust, "variable:a punctuation:, variable:b punctuation:; variable:c punctuation:. variable:d"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.line, *c.rules), c.runs) << c.line;
}

TEST(Syntax, BracketsPairAcrossLinesIgnoringStringsAndComments) {
  auto marks = [](std::string text) { return match_brackets(TextBuffer(std::move(text))); };
  // A mark holds the partner's offset, or nothing, then its own offset and its depth. The ']' does
  // not fit the open '(' and takes depth 1, the number of brackets open at that point.
  EXPECT_EQ(marks("(]"), (std::vector<BracketMark>{{std::nullopt, 0, 0}, {std::nullopt, 1, 1}}));
  EXPECT_EQ(marks("a(b[c]d)"), (std::vector<BracketMark>{{7, 1, 0}, {5, 3, 1}, {3, 5, 1}, {1, 7, 0}}));
  // The ')' at 10 is in a comment and the one at 15 in a string, so the '(' at 1 pairs with the
  // last char, at 18.
  EXPECT_EQ(marks("f(\n  x // )\n  \")\"\n)"), (std::vector<BracketMark>{{18, 1, 0}, {1, 18, 0}}));
  // A stray closer does not pop: the pair around it still matches.
  EXPECT_EQ(marks("{ ) }"), (std::vector<BracketMark>{{4, 0, 0}, {std::nullopt, 2, 1}, {0, 4, 0}}));
  // With nothing open the depth stays at 0 for each stray closer and does not go below it.
  EXPECT_EQ(marks("))"), (std::vector<BracketMark>{{std::nullopt, 0, 0}, {std::nullopt, 1, 0}}));
  // Offsets are bytes: the first char takes three, so '(' is at 3, and the emoji takes four, so
  // ')' is at 8.
  EXPECT_EQ(marks("\xE6\x97\xA5(\xF0\x9F\x98\x80)"), (std::vector<BracketMark>{{8, 3, 0}, {3, 8, 0}}));
  EXPECT_TRUE(marks("").empty());
}

}  // namespace
}  // namespace ulvo_components::editor::syntax
