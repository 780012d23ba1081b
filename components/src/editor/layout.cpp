/*
 * Works out what the editor shows, without painting it: which rows exist, and what text and styles
 * each code line has. Folds become hidden lines, and rebuild_display_rows turns the rest into
 * rows, with the lens, block, ghost and chat rows around them. For a single line, line_inserts and
 * line_styles collect hints and styles in line-local bytes, and compose_line splices them into one
 * string whose runs are moved to match. The functions taking ghost text into account share
 * line_visible_text, so they agree on where a line is cut. Styles end as sorted, disjoint runs
 * from split_style_runs.
 */
#include "components/src/editor/layout.h"

#include <algorithm>

#include "components/src/editor/chars.h"
#include "components/src/editor/state.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_components::editor::layout {

namespace {

using chars::char_count;

ulvo_gui::Hsla severity_color(const theme::Palette& palette, state::DiagnosticSeverity severity) {
  switch (severity) {
    case state::DiagnosticSeverity::Info: return palette.info;
    case state::DiagnosticSeverity::Success: return palette.success;
    case state::DiagnosticSeverity::Warning: return palette.warning;
    case state::DiagnosticSeverity::Error: return palette.danger;
  }
  return palette.info;
}

ulvo_gui::Hsla syntax_role_color(const theme::palette::Syntax& colors, syntax::SyntaxRole role) {
  using syntax::SyntaxRole;
  switch (role) {
    case SyntaxRole::Keyword: return colors.keyword;
    case SyntaxRole::String: return colors.string;
    case SyntaxRole::Number: return colors.number;
    case SyntaxRole::Comment: return colors.comment;
    case SyntaxRole::Function: return colors.function;
    case SyntaxRole::TypeName: return colors.type_name;
    case SyntaxRole::Constant: return colors.constant;
    case SyntaxRole::Property: return colors.property;
    case SyntaxRole::Tag: return colors.tag;
    case SyntaxRole::Attribute: return colors.attribute;
    case SyntaxRole::Operator: return colors.operator_;
    case SyntaxRole::Punctuation: return colors.punctuation;
    case SyntaxRole::Variable: return colors.variable;
  }
  return colors.variable;
}

}  // namespace

std::vector<StyleRun> syntax_style_runs(std::string_view line, const syntax::SyntaxRules& rules,
                                        const theme::palette::Syntax& colors) {
  std::vector<StyleRun> runs;
  // The highlighter gets this one line and the rules, with no state from the lines before it.
  for (const auto& run : syntax::highlight_code_line(line, rules))
    runs.push_back({run.start, run.end, {.color = syntax_role_color(colors, run.role)}});
  return runs;
}

std::vector<bool> hidden_lines(std::size_t line_count, const std::vector<buffer::FoldRange>& ranges,
                               const std::set<std::size_t>& folded) {
  std::vector<bool> hidden(line_count, false);
  if (folded.empty()) return hidden;
  // The first line of a folded range stays visible and its last line is hidden: folding 2 to 5
  // hides 3, 4 and 5. Nested folds may mark a line twice without harm, and a folded line at which
  // no range starts hides nothing.
  for (const auto& range : ranges) {
    if (!folded.contains(range.start_line)) continue;
    // The fill below would write past the end of the vector, so a range that does not belong to
    // this text stops the program here.
    if (range.last_line >= line_count) ulvo_base::fatal("a fold range ends beyond the text");
    std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(range.start_line + 1),
              hidden.begin() + static_cast<std::ptrdiff_t>(range.last_line + 1), true);
  }
  return hidden;
}

std::vector<bool> editor_hidden_lines(const state::CodeEditor& editor) {
  // The fold ranges cost a pass over the whole text: only worth it when something is folded.
  if (editor.folds.empty()) return std::vector<bool>(editor.text.line_count(), false);
  return hidden_lines(editor.text.line_count(), buffer::indent_fold_ranges(editor.text), editor.folds);
}

// True when row i is simply line i, so that no row list is needed to map between them. Ghost text
// on one line is drawn inside the code row and adds no row, so only a line break in it matters.
bool rows_are_lines(const state::CodeEditor& editor) {
  bool multi_line_ghost = editor.ghost_text && editor.ghost_text->text.find('\n') != std::string::npos;
  return editor.folds.empty() && editor.lenses.empty() && editor.blocks.empty() && !editor.chat && !multi_line_ghost;
}

std::vector<DisplayRow> build_display_rows(const buffer::TextBuffer& text, const std::vector<bool>& hidden,
                                           const state::CodeEditor& editor) {
  std::vector<DisplayRow> rows;
  rebuild_display_rows(rows, text, hidden, editor);
  return rows;
}

// Fills the caller's vector in place, which lets repeated calls reuse its storage. A row's a and b
// depend on its kind: an index into lenses, an index into blocks with the text within it, the line
// itself, or a running number for ghost and chat rows.
void rebuild_display_rows(std::vector<DisplayRow>& rows, const buffer::TextBuffer& text, const std::vector<bool>& hidden,
                          const state::CodeEditor& editor) {
  std::size_t ghost_rows = 0;
  std::size_t ghost_line = 0;
  if (editor.ghost_text) {
    // Each line break in the ghost text means one extra row, since its first line is drawn in the
    // code row. "a\nb\nc" gives two ghost rows, numbered 1 and 2.
    ghost_rows = static_cast<std::size_t>(std::count(editor.ghost_text->text.begin(), editor.ghost_text->text.end(), '\n'));
    ghost_line = text.line_of(editor.ghost_text->offset);
  }
  rows.clear();
  rows.reserve(text.line_count());
  for (std::size_t line = 0; line < text.line_count(); ++line) {
    // Skipping a hidden line also drops the lenses, blocks, ghost rows and chat attached to it.
    // Lines beyond the end of hidden count as visible.
    if (line < hidden.size() && hidden[line]) continue;
    // The order of the pushes is the order on screen: lenses and blocks stand above their line,
    // ghost rows and the chat below it.
    for (std::size_t i = 0; i < editor.lenses.size(); ++i)
      if (editor.lenses[i].line == line) rows.push_back({DisplayRowKind::Lens, i, 0});
    for (std::size_t i = 0; i < editor.blocks.size(); ++i) {
      if (editor.blocks[i].line != line) continue;
      for (std::size_t k = 0; k < editor.blocks[i].texts.size(); ++k) rows.push_back({DisplayRowKind::Block, i, k});
    }
    rows.push_back(DisplayRow::line(line));
    if (ghost_rows > 0 && line == ghost_line)
      for (std::size_t k = 1; k <= ghost_rows; ++k) rows.push_back({DisplayRowKind::Ghost, k, 0});
    if (editor.chat && editor.chat->line == line)
      for (std::size_t k = 0; k < 3; ++k) rows.push_back({DisplayRowKind::Chat, k, 0});
  }
}

std::vector<std::vector<SyntaxSpan>> row_syntax_runs(const std::vector<DisplayRow>& rows,
                                                     const state::CodeEditor& editor, ulvo_gui::App& app) {
  std::vector<std::vector<SyntaxSpan>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    // The entry is added before the kind is tested, so that out[i] belongs to rows[i] and rows
    // other than code lines get an empty list.
    auto& spans = out.emplace_back();
    if (row.kind != DisplayRowKind::Line) continue;
    std::string_view text = editor.text.line_text(row.a);
    for (const auto& run : state::line_syntax_runs(editor, text, app)) {
      if (!run.style.color) continue;
      // Turns the byte run into a start column and a length in chars. In "é = 1" the number at
      // byte 5 becomes column 4 with length 1.
      spans.push_back({char_count(text.substr(0, run.start)), char_count(text.substr(run.start, run.end - run.start)),
                       *run.style.color});
    }
  }
  return out;
}

std::string_view line_visible_text(const state::CodeEditor& editor, std::size_t line) {
  std::string_view text = editor.text.line_text(line);
  const auto& ghost = editor.ghost_text;
  if (!ghost || ghost->text.find('\n') == std::string::npos) return text;
  std::size_t start = editor.text.line_start(line);
  // Ghost text of several lines in the middle of a line cuts the line at its offset, and the tail
  // is left out of the result. Ghost text at the very end of the line cuts nothing.
  if (ghost->offset >= start && ghost->offset < start + text.size()) return text.substr(0, ghost->offset - start);
  return text;
}

std::vector<LineInsert> line_inserts(const state::CodeEditor& editor, std::size_t line, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  std::size_t start = editor.text.line_start(line);
  // The end comes from the visible text, so hints in a cut-off tail are dropped. Hints at the end
  // itself are kept, which allows a label after the last char.
  std::size_t end = start + line_visible_text(editor, line).size();
  std::vector<LineInsert> inserts;
  for (const auto& hint : editor.inlay_hints) {
    if (hint.offset < start || hint.offset > end) continue;
    inserts.push_back({hint.label, hint.offset - start, {.color = palette.fg_subtle, .background = palette.hover}});
  }
  // The ghost text is pushed after the hints, and compose_line keeps that order for equal offsets,
  // so a hint at the same place stands in front of it. Only the part before the first line break
  // goes in here; without a break, that is the whole text.
  if (editor.ghost_text && editor.text.line_of(editor.ghost_text->offset) == line) {
    std::string_view ghost = editor.ghost_text->text;
    inserts.push_back({std::string(ghost.substr(0, ghost.find('\n'))), editor.ghost_text->offset - start,
                       {.color = palette.fg_subtle, .italic = true}});
  }
  return inserts;
}

// Collects styles in layers, from syntax through brackets, occurrences, highlights and diagnostics
// to the matching bracket pair. split_style_runs combines overlapping styles in list order, so
// moving a layer can change how the line looks.
std::vector<StyleRun> line_styles(const state::CodeEditor& editor, std::size_t line, ulvo_gui::App& app) {
  const auto& palette = app.global<theme::Theme>().palette;
  std::string_view visible = line_visible_text(editor, line);
  std::size_t start = editor.text.line_start(line);
  std::size_t end = start + visible.size();
  std::vector<StyleRun> runs = state::line_syntax_runs(editor, visible, app);
  // Clips a buffer range to the visible part of the line and makes it line-local. With the line at
  // 10 to 20, a range of 5 to 13 becomes 0 to 3. On an empty line a range that spans it gives the
  // run 0 to 0, which split_style_runs drops.
  auto touch = [&](buffer::ByteRange range, HighlightStyle style) {
    if (range.start < std::max(end, start + 1) && range.end > start)
      runs.push_back({std::max(range.start, start) - start, std::min(range.end, end) - start, std::move(style)});
  };
  auto one_char = [&](std::size_t offset) {
    return offset + chars::char_at(editor.text.text(), offset).length - start;
  };
  const auto& cache = editor.bracket_cache;
  // The cached offsets fit only the text revision they were computed for. While the cache lags
  // behind an edit, the line is drawn without bracket colours, occurrences and pair instead of
  // with marks in the wrong places.
  bool current = cache.revision == editor.text.revision();
  if (current) {
    // Relies on the marks being sorted by offset, so a line visits its own marks and not those of
    // the whole text.
    auto first = std::lower_bound(cache.marks.begin(), cache.marks.end(), start,
                                  [](const syntax::BracketMark& mark, std::size_t at) { return mark.offset < at; });
    for (auto mark = first; mark != cache.marks.end() && mark->offset < end; ++mark) {
      std::size_t at = mark->offset - start;
      // A syntax run covering exactly this bracket gives way to the bracket's own colour. Wider
      // runs stay and are combined with it.
      std::erase_if(runs, [&](const StyleRun& run) { return run.start == at && run.end == at + 1; });
      // Three colours repeat with the depth, so depths 0, 3 and 6 share one.
      ulvo_gui::Hsla color = editor.rainbow_brackets ? palette.categorical[mark->depth % 3] : palette.syntax.punctuation;
      runs.push_back({at, one_char(mark->offset), {.color = color}});
    }
    // Occurrences are in text order and do not overlap: only those from the first ending past
    // the line's start can touch it.
    auto occurrence = std::partition_point(cache.occurrences.begin(), cache.occurrences.end(),
                                           [&](const buffer::ByteRange& range) { return range.end <= start; });
    for (; occurrence != cache.occurrences.end() && occurrence->start < std::max(end, start + 1); ++occurrence)
      touch(*occurrence, {.background = ulvo_gui::fade(palette.selection, 0.45f)});
  }
  for (const auto& highlight : editor.highlights) touch(highlight.range, {.background = highlight.color});
  for (const auto& diagnostic : editor.diagnostics)
    touch(diagnostic.range, {.underline = ulvo_gui::Underline{severity_color(palette, diagnostic.severity), 1.0f, true}});
  if (current && cache.pair) {
    // The two brackets may be on different lines, so each is tested by itself. The style sets no
    // colour, which leaves the one given to the bracket above.
    for (std::size_t offset : {cache.pair->first, cache.pair->second}) {
      if (offset < start || offset >= end) continue;
      runs.push_back({offset - start, one_char(offset), {.background = palette.active, .weight = ulvo_gui::weight_bold}});
    }
  }
  return split_style_runs(std::move(runs));
}

// Cuts overlapping runs into sorted pieces that do not overlap. A run of 0 to 5 and one of 3 to 8
// give 0 to 3 with the first style, 3 to 5 with both combined and 5 to 8 with the second.
std::vector<StyleRun> split_style_runs(std::vector<StyleRun> runs) {
  std::vector<std::size_t> bounds;
  bounds.reserve(runs.size() * 2);
  for (const auto& run : runs) {
    bounds.push_back(run.start);
    bounds.push_back(run.end);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  // Each run covers the segments between its own two bounds; laying the runs on them in list
  // order combines each segment's styles in that order, without testing every run per segment.
  std::vector<std::optional<HighlightStyle>> segments(bounds.empty() ? 0 : bounds.size() - 1);
  // Every start and end was put into bounds, so the search finds the exact entry.
  auto index_of = [&](std::size_t bound) {
    return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), bound) - bounds.begin());
  };
  for (const auto& run : runs) {
    for (std::size_t i = index_of(run.start), end = index_of(run.end); i < end; ++i)
      segments[i] = segments[i] ? ulvo_gui::combine(*segments[i], run.style) : run.style;
  }
  std::vector<StyleRun> out;
  // Segments that no run covers are left out, so the result may have gaps. Neighbours with equal
  // styles are not joined.
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (segments[i]) out.push_back({bounds[i], bounds[i + 1], std::move(*segments[i])});
  return out;
}

// Splices the inserts into the text and moves the runs along. With "n: " inserted at 2, "f(x)"
// becomes "f(n: x)"; a run on the x moves from 2..3 to 5..6, and one over 0..2 stays where it is.
ComposedLine compose_line(std::string_view text, std::vector<LineInsert> inserts, std::vector<StyleRun> runs) {
  // The sort must be stable, since inserts at the same offset are to appear in the order in which
  // the caller listed them.
  std::stable_sort(inserts.begin(), inserts.end(), [](const auto& x, const auto& y) { return x.offset < y.offset; });
  auto composed = std::make_shared<std::string>();
  ComposedLine out;
  std::vector<StyleRun> insert_runs;
  std::size_t copied = 0;
  for (auto& insert : inserts) {
    // An insert past the end has no place in the line, and one within a char would split its bytes
    // and leave broken UTF-8, so both are fatal.
    if (insert.offset < copied || insert.offset > text.size() || !chars::is_char_boundary(text, insert.offset))
      ulvo_base::fatal("a line insert lies off the line's chars");
    composed->append(text.substr(copied, insert.offset - copied));
    copied = insert.offset;
    // These runs are already in composed bytes. They are kept apart until the text's runs have
    // been shifted, or they would be moved a second time.
    insert_runs.push_back({composed->size(), composed->size() + insert.text.size(), std::move(insert.style)});
    out.inserts.push_back({insert.offset, insert.text.size(), char_count(insert.text)});
    composed->append(insert.text);
  }
  composed->append(text.substr(copied));
  for (auto& run : runs) {
    // The comparisons need the original bounds, because insert offsets refer to the plain text
    // while run changes with each step.
    std::size_t start = run.start, end = run.end;
    for (const auto& insert : out.inserts) {
      // An insert at the start of a run pushes the whole run right, one inside stretches it, and
      // one exactly at its end stays outside. That is why one test includes equality and the other
      // does not.
      if (insert.offset <= start) run.start += insert.byte_length;
      if (insert.offset < end) run.end += insert.byte_length;
    }
  }
  runs.insert(runs.end(), std::make_move_iterator(insert_runs.begin()), std::make_move_iterator(insert_runs.end()));
  out.runs = split_style_runs(std::move(runs));
  out.text = std::move(composed);
  return out;
}

std::size_t display_to_text_column(std::string_view text, const ComposedLine& composed, std::size_t column) {
  // Takes away the insert chars in front of the column. If "f(x)" is shown as "f(n: x)", column 5
  // loses 3 and becomes 2, the x. Column 4, within the insert, loses 2 and also gives 2, while
  // column 1 is unchanged.
  std::size_t result = column;
  for (const auto& insert : composed.inserts) {
    std::size_t display_start = char_count(text.substr(0, insert.offset));
    for (const auto& other : composed.inserts)
      if (other.offset < insert.offset) display_start += other.char_count;
    if (column > display_start) result -= std::min({insert.char_count, column - display_start, result});
  }
  // A column past the end of the line lands after its last char.
  return std::min(result, char_count(text));
}

}  // namespace ulvo_components::editor::layout
