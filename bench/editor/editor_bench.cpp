// The editor text model on a large file: single-char edits spread over a 200,000-line buffer,
// tokenizing and colouring every line, and bracket matching over the whole file.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/src/editor/buffer.h"
#include "components/src/editor/cursor.h"
#include "components/src/editor/syntax.h"

namespace {

using namespace ulvo_components::editor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t LINES = 200'000;
constexpr std::size_t EDITS = 10'000;

// Source-like lines of mixed shapes, with a little non-ASCII text, strings and comments.
std::string make_text() {
  static const char* const SHAPES[] = {
      "fn compute_{}(input: &[u8], limit: usize) -> Result<Vec<u8>, Error> {{",
      "    let value_{} = input.iter().map(|b| b * 2).collect::<Vec<_>>();",
      "    if value.len() > limit {{ return Err(Error::new(\"too long: {}\")); }}",
      "    // note {}: café naïve 日本語 keep the bytes as they are",
      "    total += (scale[{}] * 1.5e3) / 0x1F; // brackets ( in comments are ignored",
      "    println!(\"{{}} {{}}\", name, \"({})\");",
      "}}",
      "",
  };
  std::string text;
  text.reserve(LINES * 48);
  for (std::size_t line = 0; line < LINES; ++line) {
    text += fmt::format(fmt::runtime(SHAPES[line % std::size(SHAPES)]), line);
    if (line + 1 < LINES) text += '\n';
  }
  return text;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  buffer::TextBuffer text(make_text());
  std::printf("buffer: %zu lines, %zu bytes\n", text.line_count(), text.text().size());

  // Each edit goes through the same path as typing: one TextEdit applied at a line start, then
  // removed again, spread evenly over the file.
  auto edits_start = Clock::now();
  for (std::size_t i = 0; i < EDITS; ++i) {
    std::size_t line = (i / 2 * 7919) % text.line_count();
    std::size_t at = text.line_start(line);
    if (i % 2 == 0) {
      cursor::apply_text_edits(text, {{at, at, "x"}});
    } else {
      cursor::apply_text_edits(text, {{at, at + 1, ""}});
    }
  }
  double edits_ms = ms_since(edits_start);
  std::printf("edits: %zu single-char edits in %.1f ms, %.3f ms each (goal: under 1 ms each)\n", EDITS, edits_ms,
              edits_ms / EDITS);

  std::size_t tokens = 0;
  auto tokenize_start = Clock::now();
  for (std::size_t line = 0; line < text.line_count(); ++line) {
    tokens += ulvo_components::forms::code::tokenize_line(text.line_text(line), syntax::CODE_RULES).size();
  }
  double tokenize_ms = ms_since(tokenize_start);
  std::printf("tokenize: %zu lines, %zu tokens in %.1f ms (goal: under 200 ms)\n", text.line_count(), tokens,
              tokenize_ms);

  const syntax::SyntaxRules& rust = *syntax::syntax_for_path("main.rs");
  std::size_t runs = 0;
  auto highlight_start = Clock::now();
  for (std::size_t line = 0; line < text.line_count(); ++line) {
    runs += syntax::highlight_code_line(text.line_text(line), rust).size();
  }
  std::printf("highlight: %zu lines, %zu runs in %.1f ms (tokenize and colour)\n", text.line_count(), runs,
              ms_since(highlight_start));

  auto brackets_start = Clock::now();
  std::vector<syntax::BracketMark> marks = syntax::match_brackets(text);
  std::printf("match_brackets: %zu marks in %.1f ms\n", marks.size(), ms_since(brackets_start));

  auto folds_start = Clock::now();
  std::size_t folds = buffer::indent_fold_ranges(text).size();
  std::printf("indent_fold_ranges: %zu ranges in %.1f ms\n", folds, ms_since(folds_start));
  return 0;
}
