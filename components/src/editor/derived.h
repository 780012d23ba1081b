#pragma once
// What the editor view derives from the whole text before it draws: the fold ranges, the bracket
// marks, the bracket pair at the newest cursor and the occurrences of the word or selection under
// it. They come out exactly as computing them from the whole text would, but each is computed once
// per buffer revision (the occurrences once per needle too), and after an edit only from the lines
// the edit touched: every line's brackets, indentation and word filter are kept, and the bracket
// depth is carried on from the first changed line. A word needle is searched for only on the lines
// whose word filter can hold it.
//
//   refresh_derived(editor, editor.focus_handle.is_focused(window));  // then read fold_ranges, bracket_cache

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/editor/state.h"

namespace ulvo_components::editor::derived {

using state::CodeEditor;

// The per-line facts kept between revisions (held by the editor, filled here).
struct DerivedCache;

// Brings `fold_ranges` and `bracket_cache` up to the editor's text, newest cursor and focus.
void refresh_derived(CodeEditor& editor, bool focused);

// Rebuilds `display_rows` from the text, the folds and the owner's rows, unless they are exactly
// the buffer's lines and still were last time (then nothing of it can have changed but the count).
void refresh_display_rows(CodeEditor& editor);

// The bracket pair at `head`: the mark at head, else (head above 0) the one at head − 1, as
// (its partner, itself); none without a mark there or when it has no partner.
std::optional<std::pair<std::size_t, std::size_t>> bracket_pair_at(const std::vector<syntax::BracketMark>& marks,
                                                                  std::size_t head);

// What the occurrences search for: the newest cursor's selected text, else the word under its
// head when that is made of letters, digits and "_" only; none otherwise.
std::optional<std::string> occurrence_needle(const CodeEditor& editor);

}  // namespace ulvo_components::editor::derived
