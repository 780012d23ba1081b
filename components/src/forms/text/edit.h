#pragma once
// The editing operations of a `TextInput`: caret and selection moves by grapheme cluster, UAX #29
// word, line and visual row; deletions; the clipboard; line feeds. Each runs inside an update of
// the input's entity, and every change of the text ends in `text_input_replace`.
//
//   input.update(app, [](TextInput& self, TextInputContext& cx) { edit::word_left(self, cx); });

#include <cstddef>
#include <string_view>

#include "components/src/forms/text.h"

namespace ulvo_components::forms::text::edit {

// ---- Positions in a text (byte offsets on character boundaries)

// The start of the last grapheme cluster that starts before p; 0 when there is none.
std::size_t prev_grapheme_boundary(std::string_view text, std::size_t p);
// The first grapheme cluster boundary after p; the text's length when there is none.
std::size_t next_grapheme_boundary(std::string_view text, std::size_t p);
// Word stops are the UAX #29 word segments that are not all white space (words, and each
// punctuation character). The start of the last stop that starts before p; 0 when none.
std::size_t word_start_before(std::string_view text, std::size_t p);
// The end of the first word stop that ends after p; the text's length when none.
std::size_t word_end_after(std::string_view text, std::size_t p);
// Just after the last line feed before p; 0 when there is none.
std::size_t line_start(std::string_view text, std::size_t p);
// The first line feed at or after p; the text's length when there is none.
std::size_t line_end(std::string_view text, std::size_t p);

enum class Vertical { Up, Down };
// The offset one visual row above or below the head, from the last layout (the head itself
// before the first one). The column is taken afresh at every move.
std::size_t vertical_target(const TextInput& input, Vertical direction);

// ---- The selection

// The selection becomes p..p and the caret restarts.
void collapse_to(TextInput& input, std::size_t p, TextInputContext& cx);
// The head moves to p, the anchor stays; the caret restarts.
void extend_to(TextInput& input, std::size_t p, TextInputContext& cx);

// ---- Operations

void move_left(TextInput& input, TextInputContext& cx);
void move_right(TextInput& input, TextInputContext& cx);
void move_up(TextInput& input, TextInputContext& cx);
void move_down(TextInput& input, TextInputContext& cx);
void select_left(TextInput& input, TextInputContext& cx);
void select_right(TextInput& input, TextInputContext& cx);
void select_up(TextInput& input, TextInputContext& cx);
void select_down(TextInput& input, TextInputContext& cx);
void word_left(TextInput& input, TextInputContext& cx);
void word_right(TextInput& input, TextInputContext& cx);
void select_word_left(TextInput& input, TextInputContext& cx);
void select_word_right(TextInput& input, TextInputContext& cx);
void home(TextInput& input, TextInputContext& cx);
void end(TextInput& input, TextInputContext& cx);
void select_home(TextInput& input, TextInputContext& cx);
void select_end(TextInput& input, TextInputContext& cx);
// Selects the whole text without restarting the caret.
void select_all(TextInput& input, TextInputContext& cx);

void backspace(TextInput& input, TextInputContext& cx);
void delete_next(TextInput& input, TextInputContext& cx);
void delete_word_left(TextInput& input, TextInputContext& cx);

// Copy and cut never expose a masked input's text.
void copy(const TextInput& input, ulvo_gui::App& app);
void cut(TextInput& input, TextInputContext& cx);
// Replaces the selection by the clipboard's text, when it holds some.
void paste(TextInput& input, TextInputContext& cx);
// Replaces the selection by `text` as one edit (paste, a dropped clipboard item).
void insert_text(TextInput& input, std::string_view text, TextInputContext& cx);

// A line feed in place of the selection in a multi-line input; nothing in a single-line one.
void newline(TextInput& input, TextInputContext& cx);

}  // namespace ulvo_components::forms::text::edit
