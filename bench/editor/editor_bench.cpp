// The editor text model on a large file: single-char edits spread over a 200,000-line buffer,
// tokenizing and colouring every line, and bracket matching over the whole file. Then the
// editor's typing path: characters typed one by one at the end of a 100,000-line file, each
// through the edit, its undo record, the cursors and line table, and the display rows and style
// runs of one screen; the same with the focused editor's whole frame drawn after each character;
// and frames of the editor showing the middle of a 100,000-line file.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/src/editor/buffer.h"
#include "components/src/editor/cursor.h"
#include "components/src/editor/edit.h"
#include "components/src/editor/layout.h"
#include "components/src/editor/moves.h"
#include "components/src/editor/state.h"
#include "components/src/editor/syntax.h"
#include "components/src/editor/view.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

namespace {

using namespace ulvo_components::editor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t LINES = 200'000;
constexpr std::size_t EDITS = 10'000;
constexpr std::size_t TYPING_LINES = 100'000;
constexpr std::size_t TYPED = 1'000;
constexpr std::size_t SCREEN_ROWS = 60;

// Source-like lines of mixed shapes, with a little non-ASCII text, strings and comments.
std::string make_text(std::size_t lines) {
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
  text.reserve(lines * 48);
  for (std::size_t line = 0; line < lines; ++line) {
    text += fmt::format(fmt::runtime(SHAPES[line % std::size(SHAPES)]), line);
    if (line + 1 < lines) text += '\n';
  }
  return text;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window's root: the editor once there is one.
struct Host {
  ulvo_gui::Entity<state::CodeEditor> editor;
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<Host>&) {
    if (!editor) return ulvo_gui::AnyElement(ulvo_gui::div());
    return ulvo_gui::AnyElement(ulvo_gui::div().size_full().child(ulvo_gui::view(editor)));
  }
};

void report(const char* what, std::vector<double> times, const char* goal) {
  std::sort(times.begin(), times.end());
  std::printf("%s: %zu, median %.3f ms, worst %.3f ms (goal: %s)\n", what, times.size(), times[times.size() / 2],
              times.back(), goal);
}

// A window of 1200 × 900 showing a focused editor over `text`, its first frame drawn.
struct EditorWindow {
  ulvo_gui::testing::WindowHarness harness;
  ulvo_gui::Window* window = nullptr;
  ulvo_gui::Entity<Host> host;
  ulvo_gui::Entity<state::CodeEditor> editor;

  explicit EditorWindow(std::string text) {
    ulvo_gui::App& app = harness.app();
    ulvo_components::theme::theme_init(app);
    window = &harness.open(
        [this](ulvo_gui::Window&, ulvo_gui::App& a) {
          host = a.new_entity<Host>(Host{});
          return ulvo_gui::AnyView(host);
        },
        {1200, 900});
    editor = state::code_editor_new(std::move(text), *window, app);
    host.update(app, [this](Host& h, ulvo_gui::Context<Host>& cx) {
      h.editor = editor;
      cx.notify();
    });
    harness.run_until_idle();
    editor.read(app).focus_handle.focus(*window);
    harness.run_until_idle();
  }
};

// One key typed through the input method, then the screen's rows and style runs worked out, or
// with `frame` the window drawn. Out of line so that a profiler can count it alone (callgrind
// --toggle-collect='*type_key*').
template <class Screen>
[[gnu::noinline]] void type_key(EditorWindow& w, char key, bool frame, Screen& screen) {
  char typed[2] = {key, 0};
  w.editor.update(w.harness.app(), [&](state::CodeEditor& e, ulvo_gui::Context<state::CodeEditor>& cx) {
    edit::input_replace_text(e, std::nullopt, typed, cx);
    if (!frame) screen(e);
  });
  if (frame) w.window->draw();
}

// Types TYPED characters at the end of the file, timing each one from the input method's call
// to the rows and style runs of the last screen, or with `frame` to the end of the focused
// editor's frame (its render, layout and paint).
void typing(bool frame) {
  EditorWindow w(make_text(TYPING_LINES));
  ulvo_gui::App& app = w.harness.app();
  auto& editor = w.editor;
  // The caret at the end, and the end shown, as typing there would show it.
  editor.update(app, [](state::CodeEditor& e, ulvo_gui::Context<state::CodeEditor>& cx) {
    state::set_cursors(e, {cursor::cursor_at(e.text.text().size())}, cx);
    moves::reveal_newest_cursor(e, ulvo_gui::ScrollStrategy::Bottom);
    cx.notify();
  });
  w.harness.run_until_idle();
  std::size_t runs = 0;
  // What the view draws when the file is shown, before anything is typed.
  auto screen = [&](state::CodeEditor& e) {
    layout::rebuild_display_rows(e.display_rows, e.text, layout::editor_hidden_lines(e), e);
    std::size_t last = e.text.line_count();
    for (std::size_t line = last - std::min(last, SCREEN_ROWS); line < last; ++line)
      runs += layout::line_styles(e, line, app).size();
  };
  if (!frame) {
    auto shown_at = Clock::now();
    editor.update(app, [&](state::CodeEditor& e, ulvo_gui::Context<state::CodeEditor>&) { screen(e); });
    std::printf("the first screen, before typing: %.3f ms\n", ms_since(shown_at));
  }
  auto type_one = [&](std::size_t i) {
    auto start = Clock::now();
    type_key(w, static_cast<char>('a' + i % 26), frame, screen);
    return ms_since(start);
  };
  const char* kind = frame ? "typing with a frame" : "typing";
  // One burst of typing: the first key copies the whole text into a new undo step, the others
  // join that step.
  std::vector<double> burst;
  for (std::size_t i = 0; i < TYPED; ++i) burst.push_back(type_one(i));
  std::printf("%s at the end of %zu lines (%zu bytes); the burst's first key %.3f ms\n", kind,
              editor.read(app).text.line_count(), editor.read(app).text.text().size(), burst.front());
  report(fmt::format("{}, one burst (chars)", kind).c_str(), burst, "each under 2 ms");
  // Keys after a pause: each starts a new undo step with its copy of the text.
  std::vector<double> steps;
  for (std::size_t i = 0; i < 20; ++i) {
    w.harness.advance_ms(1000);
    steps.push_back(type_one(i));
  }
  report(fmt::format("{}, each key after a 1 s pause", kind).c_str(), steps, "each under 2 ms");
  if (!frame) std::printf("(%zu style runs of one screen)\n", runs);
}

// Frames of the focused editor scrolled to the middle of a 100,000-line file, each built, laid
// out and painted again from a notify of the editor.
void middle_frames() {
  EditorWindow w(make_text(TYPING_LINES));
  ulvo_gui::App& app = w.harness.app();
  w.editor.update(app, [](state::CodeEditor& e, ulvo_gui::Context<state::CodeEditor>& cx) {
    std::size_t middle = e.text.line_start(TYPING_LINES / 2) + 8;
    state::set_cursors(e, {cursor::cursor_at(middle)}, cx);
    e.scroll_handle.scroll_to_item(TYPING_LINES / 2, ulvo_gui::ScrollStrategy::Center);
    cx.notify();
  });
  w.harness.run_until_idle();
  std::vector<double> frames;
  for (int i = 0; i < 100; ++i) {
    auto start = Clock::now();
    w.editor.update(app, [](state::CodeEditor&, ulvo_gui::Context<state::CodeEditor>& cx) { cx.notify(); });
    w.window->draw();
    frames.push_back(ms_since(start));
  }
  report("a frame of a 100,000-line file at its middle (frames)", frames, "under 4 ms");
}

}  // namespace

// With a case name ("typing", "typing-frame", "middle" or "model") only that case runs, so that
// a profiler sees one of them alone.
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  auto runs_case = [&](const char* name) { return only.empty() || only == name; };
  if (runs_case("typing")) typing(false);
  if (runs_case("typing-frame")) typing(true);
  if (runs_case("middle")) middle_frames();
  if (!runs_case("model")) return 0;
  buffer::TextBuffer text(make_text(LINES));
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

  // What opening a file adds for the occurrence search: the word filter of every line.
  auto filters_start = Clock::now();
  std::size_t filter_bits = 0;
  for (std::size_t line = 0; line < text.line_count(); ++line) {
    buffer::WordFilter filter = buffer::line_word_filter(text.line_text(line));
    filter_bits += static_cast<std::size_t>(std::popcount(filter.bits[0]) + std::popcount(filter.bits[1]));
  }
  std::printf("line_word_filter: %zu lines, %zu bits set in %.1f ms\n", text.line_count(), filter_bits,
              ms_since(filters_start));

  auto folds_start = Clock::now();
  std::size_t folds = buffer::indent_fold_ranges(text).size();
  std::printf("indent_fold_ranges: %zu ranges in %.1f ms\n", folds, ms_since(folds_start));
  return 0;
}
