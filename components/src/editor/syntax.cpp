/*
 * Colours lines of code and pairs brackets, working from the tokens that the lexer in forms::code
 * cuts out of one line at a time. A path is first mapped to a set of language rules, or to none
 * for plain text; the rules then drive the lexer and decide which words count as keywords or
 * constants. Each token becomes one coloured run, and a word may also be judged by the token after
 * it. Bracket pairing is a separate path: it lexes with one fixed set of rules, turns line
 * positions into buffer offsets and feeds them, in text order, to a matcher that keeps a stack of
 * open brackets.
 */
#include "components/src/editor/syntax.h"

#include <algorithm>
#include <array>
#include <string>

#include "components/src/editor/chars.h"

namespace ulvo_components::editor::syntax {
namespace {

using namespace std::string_view_literals;

// An empty list for rules without keywords or constants: a search in it finds nothing, so the word
// goes on to the next test.
constexpr std::array<std::string_view, 0> NONE{};

// Words in these lists are compared byte for byte, and a rule set's keywords are tried before its
// constants. A word put in both lists of one language would therefore be coloured as a keyword.
constexpr std::array RUST_KEYWORDS{
    "as"sv,     "async"sv, "await"sv, "break"sv, "const"sv,  "continue"sv, "crate"sv,  "dyn"sv,   "else"sv,
    "enum"sv,   "extern"sv, "fn"sv,   "for"sv,   "if"sv,     "impl"sv,     "in"sv,     "let"sv,   "loop"sv,
    "match"sv,  "mod"sv,   "move"sv,  "mut"sv,   "pub"sv,    "ref"sv,      "return"sv, "static"sv, "struct"sv,
    "super"sv,  "trait"sv, "type"sv,  "unsafe"sv, "use"sv,   "where"sv,    "while"sv};
constexpr std::array RUST_CONSTANTS{"true"sv, "false"sv, "self"sv, "Self"sv, "None"sv, "Some"sv, "Ok"sv, "Err"sv};

constexpr std::array SCRIPT_KEYWORDS{
    "as"sv,       "async"sv,  "await"sv,     "break"sv,     "case"sv,    "catch"sv,  "class"sv,  "const"sv,
    "continue"sv, "default"sv, "delete"sv,   "do"sv,        "else"sv,    "export"sv, "extends"sv, "finally"sv,
    "for"sv,      "from"sv,   "function"sv,  "if"sv,        "import"sv,  "in"sv,     "instanceof"sv,
    "interface"sv, "let"sv,   "new"sv,       "of"sv,        "return"sv,  "static"sv, "switch"sv, "throw"sv,
    "try"sv,      "type"sv,   "typeof"sv,    "var"sv,       "void"sv,    "while"sv,  "yield"sv};
constexpr std::array SCRIPT_CONSTANTS{"true"sv, "false"sv, "null"sv, "undefined"sv, "this"sv, "NaN"sv};

constexpr std::array PYTHON_KEYWORDS{
    "and"sv,    "as"sv,     "assert"sv, "async"sv,  "await"sv, "break"sv,  "class"sv,  "continue"sv,
    "def"sv,    "del"sv,    "elif"sv,   "else"sv,   "except"sv, "finally"sv, "for"sv,  "from"sv,
    "global"sv, "if"sv,     "import"sv, "in"sv,     "is"sv,    "lambda"sv, "nonlocal"sv, "not"sv,
    "or"sv,     "pass"sv,   "raise"sv,  "return"sv, "try"sv,   "while"sv,  "with"sv,   "yield"sv};
constexpr std::array PYTHON_CONSTANTS{"True"sv, "False"sv, "None"sv, "self"sv};

constexpr std::array RUBY_KEYWORDS{
    "alias"sv, "and"sv,   "begin"sv, "break"sv,  "case"sv,   "class"sv,  "def"sv,    "do"sv,    "else"sv,  "elsif"sv,
    "end"sv,   "ensure"sv, "for"sv,  "if"sv,     "in"sv,     "module"sv, "next"sv,   "not"sv,   "or"sv,    "redo"sv,
    "rescue"sv, "retry"sv, "return"sv, "then"sv, "unless"sv, "until"sv,  "when"sv,   "while"sv, "yield"sv};
constexpr std::array RUBY_CONSTANTS{"true"sv, "false"sv, "nil"sv, "self"sv};

constexpr std::array SHELL_KEYWORDS{"case"sv,  "do"sv,       "done"sv, "elif"sv,  "else"sv,   "esac"sv,
                                    "export"sv, "fi"sv,      "for"sv,  "function"sv, "if"sv,  "in"sv,
                                    "local"sv, "return"sv,   "then"sv, "until"sv, "while"sv};
constexpr std::array TRUE_FALSE{"true"sv, "false"sv};

constexpr std::array YAML_CONSTANTS{"true"sv, "false"sv, "null"sv, "yes"sv, "no"sv};
constexpr std::array INI_CONSTANTS{"true"sv, "false"sv, "yes"sv, "no"sv, "on"sv, "off"sv};

// The match is case-sensitive, so SELECT is a keyword here while a lower-case select is coloured
// like an ordinary name.
constexpr std::array SQL_KEYWORDS{
    "SELECT"sv, "FROM"sv,   "WHERE"sv,  "JOIN"sv,   "LEFT"sv,   "RIGHT"sv,  "INNER"sv,    "OUTER"sv,  "ON"sv,
    "AND"sv,    "OR"sv,     "NOT"sv,    "AS"sv,     "GROUP"sv,  "BY"sv,     "ORDER"sv,    "HAVING"sv, "LIMIT"sv,
    "OFFSET"sv, "INSERT"sv, "INTO"sv,   "VALUES"sv, "UPDATE"sv, "SET"sv,    "DELETE"sv,   "CREATE"sv, "TABLE"sv,
    "INDEX"sv,  "DROP"sv,   "ALTER"sv,  "DESC"sv,   "ASC"sv,    "DISTINCT"sv, "UNION"sv,  "WITH"sv,   "CASE"sv,
    "WHEN"sv,   "THEN"sv,   "ELSE"sv,   "END"sv,    "IS"sv,     "IN"sv,     "LIKE"sv,     "BETWEEN"sv, "EXISTS"sv};
constexpr std::array SQL_CONSTANTS{"NULL"sv, "TRUE"sv, "FALSE"sv};

constexpr std::array LUA_KEYWORDS{"and"sv,    "break"sv, "do"sv,     "else"sv,   "elseif"sv, "end"sv,  "for"sv,
                                  "function"sv, "goto"sv, "if"sv,    "in"sv,     "local"sv,  "not"sv,  "or"sv,
                                  "repeat"sv, "return"sv, "then"sv,  "until"sv,  "while"sv};
constexpr std::array LUA_CONSTANTS{"true"sv, "false"sv, "nil"sv};

constexpr std::array HASKELL_KEYWORDS{"case"sv,   "class"sv,   "data"sv, "deriving"sv, "do"sv,   "else"sv,
                                      "if"sv,     "import"sv,  "in"sv,   "instance"sv, "let"sv,  "module"sv,
                                      "newtype"sv, "of"sv,     "then"sv, "type"sv,     "where"sv};
constexpr std::array HASKELL_CONSTANTS{"True"sv, "False"sv};

constexpr std::array LISP_KEYWORDS{"defun"sv, "defn"sv, "define"sv, "lambda"sv, "let"sv, "if"sv, "cond"sv};
constexpr std::array LISP_CONSTANTS{"nil"sv, "t"sv};

constexpr std::array ERLANG_KEYWORDS{"after"sv, "begin"sv, "case"sv, "catch"sv, "end"sv, "fun"sv,
                                     "if"sv,    "of"sv,    "receive"sv, "try"sv, "when"sv};

constexpr std::array FALLBACK_KEYWORDS{
    "break"sv,   "case"sv,      "catch"sv,     "class"sv,   "const"sv,   "continue"sv, "default"sv,
    "defer"sv,   "do"sv,        "else"sv,      "enum"sv,    "extends"sv, "final"sv,    "for"sv,
    "func"sv,    "fun"sv,       "go"sv,        "if"sv,      "implements"sv, "import"sv, "interface"sv,
    "let"sv,     "namespace"sv, "new"sv,       "package"sv, "private"sv, "protected"sv, "public"sv,
    "return"sv,  "static"sv,    "struct"sv,    "switch"sv,  "throw"sv,   "try"sv,      "typedef"sv,
    "union"sv,   "using"sv,     "val"sv,       "var"sv,     "void"sv,    "while"sv};
constexpr std::array FALLBACK_CONSTANTS{"true"sv, "false"sv, "null"sv, "nil"sv, "nullptr"sv, "this"sv, "self"sv};

// Lower-case code words and upper-case SQL words share this list, as no file name tells the two
// apart. Both from and FROM are keywords, while From is in neither list and falls through to the
// tests on its shape.
constexpr std::array GENERIC_KEYWORDS{
    "as"sv,       "async"sv,  "await"sv,  "break"sv,   "case"sv,   "catch"sv,  "class"sv,    "const"sv,
    "continue"sv, "def"sv,    "do"sv,     "else"sv,    "enum"sv,   "export"sv, "fn"sv,       "for"sv,
    "from"sv,     "func"sv,   "function"sv, "if"sv,    "impl"sv,   "import"sv, "in"sv,       "let"sv,
    "match"sv,    "mut"sv,    "new"sv,    "pub"sv,     "return"sv, "static"sv, "struct"sv,   "switch"sv,
    "throw"sv,    "try"sv,    "type"sv,   "use"sv,     "var"sv,    "while"sv,  "yield"sv,
    "SELECT"sv,   "FROM"sv,   "WHERE"sv,  "JOIN"sv,    "LEFT"sv,   "RIGHT"sv,  "INNER"sv,    "OUTER"sv,
    "ON"sv,       "AND"sv,    "OR"sv,     "NOT"sv,     "AS"sv,     "GROUP"sv,  "BY"sv,       "ORDER"sv,
    "HAVING"sv,   "LIMIT"sv,  "OFFSET"sv, "INSERT"sv,  "INTO"sv,   "VALUES"sv, "UPDATE"sv,   "SET"sv,
    "DELETE"sv,   "CREATE"sv, "TABLE"sv,  "INDEX"sv,   "DROP"sv,   "ALTER"sv,  "DESC"sv,     "ASC"sv,
    "DISTINCT"sv, "UNION"sv,  "WITH"sv,   "CASE"sv,    "WHEN"sv,   "THEN"sv,   "ELSE"sv,     "END"sv,
    "IS"sv,       "IN"sv,     "LIKE"sv,   "BETWEEN"sv, "EXISTS"sv, "INTERVAL"sv};
constexpr std::array GENERIC_CONSTANTS{"false"sv, "nil"sv,  "None"sv, "null"sv, "self"sv, "this"sv,
                                       "true"sv,  "undefined"sv, "NULL"sv, "TRUE"sv, "FALSE"sv};

// The array lengths are deduced from their initialisers, so these checks stop the build when a
// word is dropped or doubled by accident. Adding or removing a word on purpose means changing the
// count here too.
static_assert(RUST_KEYWORDS.size() == 34 && SCRIPT_KEYWORDS.size() == 38 && PYTHON_KEYWORDS.size() == 32);
static_assert(RUBY_KEYWORDS.size() == 29 && SHELL_KEYWORDS.size() == 17 && SQL_KEYWORDS.size() == 45);
static_assert(LUA_KEYWORDS.size() == 19 && HASKELL_KEYWORDS.size() == 17 && LISP_KEYWORDS.size() == 7);
static_assert(ERLANG_KEYWORDS.size() == 11 && FALLBACK_KEYWORDS.size() == 41);
static_assert(GENERIC_KEYWORDS.size() == 85 && GENERIC_CONSTANTS.size() == 11);

// The rule sets are constants of the namespace and live as long as the program, which is what lets
// the language table and syntax_for_path hand out plain pointers to them with no owner.
constexpr SyntaxRules RUST{"//", RUST_KEYWORDS, RUST_CONSTANTS, false};
constexpr SyntaxRules SCRIPT{"//", SCRIPT_KEYWORDS, SCRIPT_CONSTANTS, false};
constexpr SyntaxRules PYTHON{"#", PYTHON_KEYWORDS, PYTHON_CONSTANTS, false};
constexpr SyntaxRules RUBY{"#", RUBY_KEYWORDS, RUBY_CONSTANTS, false};
constexpr SyntaxRules SHELL{"#", SHELL_KEYWORDS, TRUE_FALSE, true};
// With no keywords listed, words of these languages are coloured as true or false, as a call, as a
// capitalised name, or as a plain variable.
constexpr SyntaxRules HASH_COMMENTED{"#", NONE, TRUE_FALSE, false};
constexpr SyntaxRules YAML{"#", NONE, YAML_CONSTANTS, true};
constexpr SyntaxRules INI{";", NONE, INI_CONSTANTS, false};
constexpr SyntaxRules SQL{"--", SQL_KEYWORDS, SQL_CONSTANTS, false};
constexpr SyntaxRules LUA{"--", LUA_KEYWORDS, LUA_CONSTANTS, false};
constexpr SyntaxRules HASKELL{"--", HASKELL_KEYWORDS, HASKELL_CONSTANTS, false};
constexpr SyntaxRules LISP{";", LISP_KEYWORDS, LISP_CONSTANTS, false};
constexpr SyntaxRules ERLANG{"%", ERLANG_KEYWORDS, TRUE_FALSE, false};
constexpr SyntaxRules TEX{"%", NONE, NONE, false};

// One row of the language table. The extension is written without its dot and in lower case,
// because the lookup lowers the file's extension before comparing; a row with a capital letter
// would never match.
struct Language {
  std::string_view extension;
  const SyntaxRules* rules;
};

// Searched from the top, so the first row with the extension wins. A dot file is found by what
// follows its dot: the name .gitignore has its last dot at 0, which leaves gitignore as the
// extension.
constexpr Language LANGUAGES[] = {
    {"rs", &RUST},
    {"js", &SCRIPT},         {"mjs", &SCRIPT},        {"cjs", &SCRIPT},  {"jsx", &SCRIPT},
    {"ts", &SCRIPT},         {"tsx", &SCRIPT},        {"mts", &SCRIPT},
    {"py", &PYTHON},         {"pyi", &PYTHON},        {"pyw", &PYTHON},
    {"rb", &RUBY},           {"rake", &RUBY},         {"gemspec", &RUBY},
    {"sh", &SHELL},          {"bash", &SHELL},        {"zsh", &SHELL},   {"fish", &SHELL}, {"ksh", &SHELL},
    {"pl", &HASH_COMMENTED}, {"r", &HASH_COMMENTED},  {"cmake", &HASH_COMMENTED}, {"mk", &HASH_COMMENTED},
    {"nix", &HASH_COMMENTED}, {"ex", &HASH_COMMENTED}, {"exs", &HASH_COMMENTED}, {"jl", &HASH_COMMENTED},
    {"nim", &HASH_COMMENTED}, {"cr", &HASH_COMMENTED}, {"tcl", &HASH_COMMENTED}, {"ps1", &HASH_COMMENTED},
    {"toml", &HASH_COMMENTED}, {"conf", &HASH_COMMENTED}, {"cfg", &HASH_COMMENTED},
    {"gitignore", &HASH_COMMENTED}, {"env", &HASH_COMMENTED}, {"properties", &HASH_COMMENTED},
    {"yaml", &YAML},         {"yml", &YAML},
    {"ini", &INI},
    {"sql", &SQL},
    {"lua", &LUA},
    {"hs", &HASKELL},        {"lhs", &HASKELL},       {"elm", &HASKELL},
    {"clj", &LISP},          {"cljs", &LISP},         {"lisp", &LISP},   {"el", &LISP},    {"scm", &LISP},
    {"erl", &ERLANG},        {"hrl", &ERLANG},
    {"tex", &TEX},           {"sty", &TEX},           {"bib", &TEX},
};

// Build files whose names carry no extension (or a misleading one) but hold '#' comments.
constexpr std::string_view HASH_COMMENTED_NAMES[] = {"Makefile", "Dockerfile", "GNUmakefile", "CMakeLists.txt"};

// Extensions that get no colouring. They are tested before the language table, so a row there for
// one of them would have no effect.
constexpr std::string_view PLAIN_TEXT_EXTENSIONS[] = {"md",  "mdown",    "mkd", "markdown", "txt", "text", "rst",
                                                      "adoc", "asciidoc", "org", "csv",      "tsv", "log"};

// Lowers A to Z and leaves other bytes alone. The bytes of a multi-byte UTF-8 character all lie
// above that range, so such characters pass through whole.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A linear search by exact bytes, fit for the short lists here; an empty list gives false.
bool contains(std::span<const std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Judges the first character of the word, decoded as a code point rather than read as a byte.
// ASCII is settled by range, 0x80 to 0xBF counts as not upper case, and is_uppercase is asked from
// 0xC0 on: for É, U+00C9, the answer comes from there.
bool starts_upper_case(std::string_view word) {
  char32_t first = chars::char_at(word, 0).code;
  if (first < 0x80) return first >= 'A' && first <= 'Z';
  return first >= 0xC0 && chars::is_uppercase(first);
}

// Picks the role of a word by the first test that holds: keyword, constant, call, capitalised
// name, then variable. The order matters. With the Rust rules, if before a parenthesis stays a
// keyword and Some(x) keeps Some a constant, while Foo(x) makes Foo a function although a lone Foo
// is a type name.
SyntaxRole word_role(const std::vector<CodeToken>& tokens, std::size_t index, std::string_view line,
                     const SyntaxRules& rules) {
  const CodeToken& token = tokens[index];
  std::string_view word = line.substr(token.start, token.end - token.start);
  if (contains(rules.keywords, word)) return SyntaxRole::Keyword;
  if (contains(rules.constants, word)) return SyntaxRole::Constant;
  // The look ahead stays within the tokens of this line, so a name whose parenthesis opens on the
  // next line is not seen as a call. The next token must be exactly one opening parenthesis.
  if (index + 1 < tokens.size()) {
    const CodeToken& next = tokens[index + 1];
    if (line.substr(next.start, next.end - next.start) == "(") return SyntaxRole::Function;
  }
  if (starts_upper_case(word)) return SyntaxRole::TypeName;
  return SyntaxRole::Variable;
}

// Brackets, commas, dots and semicolons are punctuation when the token is that single byte. A
// token of two or more bytes is an operator even if it is made of these same characters.
SyntaxRole punct_role(std::string_view punct) {
  constexpr std::string_view PUNCTUATION = "()[]{},.;";
  bool plain = punct.size() == 1 && PUNCTUATION.find(punct[0]) != std::string_view::npos;
  return plain ? SyntaxRole::Punctuation : SyntaxRole::Operator;
}

// Gives the opener that a closer needs. Anything other than a round or square closer yields a
// curly opener, so callers must pass a closing bracket; BracketMatcher::add gets here after its
// first branch has taken the openers.
char opener_of(char closer) {
  switch (closer) {
    case ')':
      return '(';
    case ']':
      return '[';
    default:
      return '{';
  }
}

}  // namespace

// A const at namespace scope is private to its source file by default; the extern declarations in
// the header are what make these two visible to others.
const SyntaxRules CODE_RULES{"//", GENERIC_KEYWORDS, GENERIC_CONSTANTS, false};
const SyntaxRules FALLBACK_RULES{"//", FALLBACK_KEYWORDS, FALLBACK_CONSTANTS, false};

// Takes the name after the last slash and tries, in order, the whole file name, the plain-text
// extensions and the language table. A name without a dot, such as LICENSE, gives null and so no
// colouring; main.go has an extension no row lists and gets the fallback rules. The pointer refers
// to a constant, so callers neither free it nor need to copy the rules.
const SyntaxRules* syntax_for_path(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The whole name goes first because CMakeLists.txt would otherwise be taken for plain text by
  // its extension. This comparison keeps case, so makefile in lower case is not matched here and,
  // having no dot, ends up uncoloured.
  if (contains(HASH_COMMENTED_NAMES, name)) return &HASH_COMMENTED;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  // An upper-case extension is found like a lower-case one: NOTES.TXT is looked up as txt. A name
  // that ends in a dot has an empty extension and falls through to the fallback rules.
  std::string extension = ascii_lower(name.substr(dot + 1));
  if (contains(PLAIN_TEXT_EXTENSIONS, extension)) return nullptr;
  for (const Language& language : LANGUAGES) {
    if (language.extension == extension) return language.rules;
  }
  return &FALLBACK_RULES;
}

// The tokens must come from this very line, as their start and end are used as byte positions in
// it. The loop runs by index because word_role needs to see the following token. Property, Tag and
// Attribute are never given out here, though the theme's palette has places for them.
std::vector<StyleRun> color_tokens(const std::vector<CodeToken>& tokens, std::string_view line,
                                   const SyntaxRules& rules) {
  std::vector<StyleRun> runs;
  runs.reserve(tokens.size());
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const CodeToken& token = tokens[index];
    SyntaxRole role = SyntaxRole::Variable;
    switch (token.kind) {
      case CodeTokenKind::Comment:
        role = SyntaxRole::Comment;
        break;
      case CodeTokenKind::String:
        role = SyntaxRole::String;
        break;
      case CodeTokenKind::Number:
        role = SyntaxRole::Number;
        break;
      case CodeTokenKind::Word:
        role = word_role(tokens, index, line, rules);
        break;
      case CodeTokenKind::Punct:
        role = punct_role(line.substr(token.start, token.end - token.start));
        break;
    }
    runs.push_back({token.start, token.end, role});
  }
  return runs;
}

// The same rules go to the lexer and to the colouring, so both agree on the language. No state
// comes in from the line above: each line is coloured as if it stood alone.
std::vector<StyleRun> highlight_code_line(std::string_view line, const SyntaxRules& rules) {
  return color_tokens(forms::code::tokenize_line(line, rules), line, rules);
}

// Lexes with CODE_RULES whatever the language of the file, so pairing does not depend on the file
// name. The output is emptied first, which lets a caller reuse both vectors from line to line and
// save allocations. For f(a[1]) it gives the brackets at bytes 1, 3, 5 and 6.
void line_brackets(std::string_view line, std::vector<CodeToken>& tokens, std::vector<LineBracket>& out) {
  out.clear();
  forms::code::tokenize_line_into(line, CODE_RULES, tokens);
  for (const CodeToken& token : tokens) {
    // Brackets inside strings and comments belong to tokens of another kind and drop out here.
    if (token.kind != CodeTokenKind::Punct || token.end - token.start != 1) continue;
    char bracket = line[token.start];
    if (std::string_view("([{)]}").find(bracket) != std::string_view::npos)
      out.push_back({static_cast<std::uint32_t>(token.start), bracket});
  }
}

// Resumes a pairing. A mark does not store which bracket it is, so the character is read back from
// the text, which must still hold those openers at their recorded offsets. The open list must run
// from outermost to innermost, because the last one pushed is the first a closer is compared with.
// The loop reads the member marks_, as the parameter has been moved from by then.
BracketMatcher::BracketMatcher(std::vector<BracketMark> marks, const std::vector<std::size_t>& open,
                               std::string_view text)
    : marks_(std::move(marks)) {
  for (std::size_t mark : open) stack_.push_back({mark, text[marks_[mark].offset]});
}

// An opener is pushed; a closer pairs only with the innermost open bracket, and one that does not
// fit is recorded without a partner and leaves the stack alone. For (]) the square closer gets no
// partner and depth 1, and the round closer still pairs with the opener at depth 0. Offsets must
// arrive in text order, since the marks are kept in the order they are added.
void BracketMatcher::add(std::size_t offset, char bracket) {
  if (bracket == '(' || bracket == '[' || bracket == '{') {
    // The index is taken before the mark is appended, so it is the position the new mark is about
    // to get.
    stack_.push_back({marks_.size(), bracket});
    // The opener is already on the stack and does not count as being around itself, hence the
    // minus one.
    marks_.push_back({std::nullopt, offset, stack_.size() - 1});
  } else if (!stack_.empty() && stack_.back().bracket == opener_of(bracket)) {
    BracketMark& opener = marks_[stack_.back().mark];
    stack_.pop_back();
    opener.partner = offset;
    // The offset is copied out because the push_back below may move the marks to new storage,
    // which would leave the reference to the opener dangling.
    std::size_t opener_offset = opener.offset;
    // With the opener popped, the stack size is again what it was before that opener came, so both
    // ends get the same depth.
    marks_.push_back({opener_offset, offset, stack_.size()});
  } else {
    marks_.push_back({std::nullopt, offset, stack_.size()});
  }
}

// Runs the whole buffer through one matcher, so a pair may span lines. The two vectors are scratch
// shared by all the lines. Openers still on the stack after the last line keep an empty partner.
std::vector<BracketMark> match_brackets(const buffer::TextBuffer& buffer) {
  BracketMatcher matcher;
  std::vector<CodeToken> tokens;
  std::vector<LineBracket> brackets;
  for (std::size_t line = 0; line < buffer.line_count(); ++line) {
    line_brackets(buffer.line_text(line), tokens, brackets);
    // Bracket positions count from the start of their line; adding the line's start turns them
    // into buffer offsets, so 2 in a line that starts at 10 becomes 12.
    std::size_t line_start = buffer.line_starts()[line];
    for (const LineBracket& b : brackets) matcher.add(line_start + b.at, b.bracket);
  }
  // take gives the marks away and can be called only on an expiring matcher, hence the move.
  return std::move(matcher).take();
}

}  // namespace ulvo_components::editor::syntax
