/*
 * Follows the shown change from a status entry to what the pane draws, and keeps the user's line
 * picks on the way. `load_change_view` finds the entry, gives the read a fresh number and spawns
 * `change_view_task`, which runs `change_read_body` off the UI thread and hands the result to
 * `finish_change_view`. That number is the only tie between a running read and the pane, so it
 * must be stored in the shown change before the task starts. Conflicts take one more step through
 * `apply_conflict`, which also owns the text of the result editor.
 */
#include "apps/ulvo-tree/src/workspace/changes/pick.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::pick {

namespace fs = std::filesystem;
using diff::ChangeKind;
using tree::ChangeView;
using tree::Ruvo;
using tree::ShownChange;
using tree::TreeContext;
using ulvo_components::editor::state::code_editor_set_text;
using ulvo_components::editor::state::CodeEditor;

namespace {

// Whether the entry stands for the path on the side `kind` shows.
bool fits(const status::StatusEntry& entry, ChangeKind kind) {
  // The status letters use '.' for an unchanged side, so a file with both index and worktree
  // changes fits Staged and Unstaged at once. A conflicted or untracked entry has no `Changed`
  // part, which leaves `changed` null and both of those cases false.
  const auto* changed = std::get_if<status::Changed>(&entry.kind);
  switch (kind) {
    case ChangeKind::Conflicted: return std::holds_alternative<status::Conflicted>(entry.kind);
    case ChangeKind::Staged: return changed != nullptr && changed->index != '.';
    case ChangeKind::Unstaged: return changed != nullptr && changed->worktree != '.';
    case ChangeKind::Untracked: return std::holds_alternative<status::Untracked>(entry.kind);
  }
  return false;
}

// The parameters are taken by value because a coroutine keeps them in its own frame across the
// `co_await`, after the lambda that started it may be gone. The weak handle is upgraded only once
// the read is back: if the workspace has closed meanwhile, the result is dropped.
ulvo_gui::Task<void> change_view_task(git::GitProgram git, fs::path work_tree, ShownEntry shown, ChangeKind kind,
                                      diff::WhitespaceMode mode, std::uint64_t read, ulvo_gui::WeakEntity<Ruvo> weak,
                                      ulvo_gui::AsyncApp cx) {
  auto body = [git, work_tree, shown, kind, mode] {
    return change_read_body(git, work_tree, shown.entry, kind, mode, shown.has_head);
  };
  ReadResult<LoadedChange> result = co_await cx.background().spawn(body);
  if (auto alive = weak.upgrade()) {
    alive.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) { finish_change_view(state, read, std::move(result), tcx); });
  }
}

ulvo_gui::ImageSource picture_source(const diff::PictureSide& side) {
  return ulvo_gui::ImageSource::from_bytes(std::vector<std::uint8_t>(side.bytes->begin(), side.bytes->end()));
}

// Tells a reload of the same diff from a new one. Equal pointers settle it cheaply, otherwise the
// raw texts are compared, since each read brings its own copy. Anything but two text diffs with
// raw text counts as different, so a first read or a picture gives false.
bool same_diff_text(const std::optional<ChangeView>& before, const ChangeView& after) {
  const auto* old_text = before ? std::get_if<diff::TextDisplay>(&*before) : nullptr;
  const auto* new_text = std::get_if<diff::TextDisplay>(&after);
  if (!old_text || !new_text || !old_text->raw || !new_text->raw) return false;
  return old_text->raw == new_text->raw || *old_text->raw == *new_text->raw;
}

bool is_conflict(const ChangeView& view) {
  return std::holds_alternative<tree::WholeFileConflict>(view) || std::holds_alternative<tree::TextConflict>(view);
}

// A conflict read meets the merge being edited: a read of what is already shown changes nothing,
// a changed file replaces it unless the result holds edits, which are never thrown away.
void apply_conflict(Ruvo& tree, std::optional<conflict::MergeState> merge, TreeContext& cx) {
  if (tree.shown->merge) {
    if (!kept_merges::changed_on_disk(tree)) return;
    // Edits are detected by comparing the editor with `loaded_text`, not by a flag, so typing the
    // loaded text back makes the merge replaceable again.
    const std::string editing = tree.result_editor.read(cx.app()).text.text();
    if (editing != tree.shown->merge->loaded_text) {
      tree::report_error(tree, ulvo_ui::i18n::tr(cx.app(), "tree.conflict.kept"), tree::kRefusal, cx);
      return;
    }
  }
  // Must be taken before the assignment below, which would hide whether a merge already stood.
  const bool first = !tree.shown->merge;
  tree.shown->merge = std::move(merge);
  // The merge is stored first because `set_result_text` looks into it for the file's line breaks
  // and indents. Without a merge the editor is emptied.
  set_result_text(tree, tree.shown->merge ? tree.shown->merge->loaded_text : std::string(), cx);
  if (first) kept_merges::take_stored_result(tree, cx);
  if (first && tree.shown->merge && tree.shown->selected_change)
    ulvo_base::log::debug(kLogTarget, "tree: the merge of {} is shown", tree.shown->selected_change->path);
}

// The index of block `block`'s hunk in the parsed diff, or none for a gap or an unknown block.
// The shown change's file left its side but is listed on the other (its row's stage or unstage
// moved it): the pane follows it there rather than closing, without the picks of the lines it
// no longer shows.
bool follow_to_other_side(Ruvo& tree) {
  ShownChange& shown = *tree.shown->selected_change;
  const tree::OpenRepo* repo = tree::find_repo(tree, shown.repo);
  const auto* status = repo ? std::get_if<status::WorkStatus>(&repo->status) : nullptr;
  if (!status) return false;
  std::vector<ChangeKind> sides;
  // A staged new file becomes untracked when unstaged, hence two candidates. They are tried in
  // order, each against all entries. A conflicted change has no other side: the list stays empty
  // and the result is false.
  if (shown.kind == ChangeKind::Staged) sides = {ChangeKind::Unstaged, ChangeKind::Untracked};
  if (shown.kind == ChangeKind::Unstaged || shown.kind == ChangeKind::Untracked) sides = {ChangeKind::Staged};
  for (ChangeKind side : sides) {
    for (const auto& entry : status->entries) {
      if (entry.path != shown.path || !fits(entry, side)) continue;
      shown.kind = side;
      // Cleared here rather than left to `finish_change_view`, which would keep the picks if the
      // other side's diff had the same raw text.
      shown.picks = {};
      shown.anchor.reset();
      shown.expanded_gaps.clear();
      return true;
    }
  }
  return false;
}


}  // namespace

// Decides by majority over the lines, with ties going to "\n" and to spaces. For "a\r\nb\nc\r\n"
// it counts crlf = 2 and lf = 1, so the line break becomes "\r\n". A last line without a break
// still counts for its indent, and an empty text keeps the defaults unless the name is a
// makefile's.
TextForm text_form(std::string_view path, std::string_view text) {
  TextForm form;
  const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  // A recipe line must start with a tab, however the rest of a makefile is indented.
  const bool makefile = name == "Makefile" || name == "makefile" || name == "GNUmakefile" || name.ends_with(".mk");
  std::size_t crlf = 0, lf = 0, by_tab = 0, by_space = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // `end > start` keeps a blank line from looking at the character before it, which belongs to
    // the previous line or, at the start of the text, does not exist.
    if (end != std::string_view::npos) ++(end > start && text[end - 1] == '\r' ? crlf : lf);
    if (text[start] == '\t') ++by_tab;
    if (text[start] == ' ') ++by_space;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (crlf > lf) form.line_break = "\r\n";
  form.tabs = makefile || by_tab > by_space;
  return form;
}

// The form is measured on the conflict's working text when there is one, because the merge result
// passed in may be short or empty. It is computed before `text` is moved into the editor.
void set_result_text(Ruvo& tree, std::string text, TreeContext& cx) {
  const auto* read = tree.shown->merge ? std::get_if<conflict::Mergeable>(&tree.shown->merge->source) : nullptr;
  const TextForm form = text_form(tree.shown->selected_change ? tree.shown->selected_change->path : std::string(),
                                  read ? read->working_text : text);
  tree.result_editor.update(cx.app(), [&](CodeEditor& editor, ulvo_gui::Context<CodeEditor>& ecx) {
    editor.line_break = form.line_break;
    editor.indent_with_tabs = form.tabs;
    code_editor_set_text(editor, std::move(text), ecx);
  });
}

// Returns a copy, so that the background read does not depend on a status that a refresh may
// replace. A path listed on the wrong side is no match: `fits` has to agree with the shown kind.
std::optional<ShownEntry> find_shown_entry(const Ruvo& tree) {
  if (!tree.shown->selected_change) return std::nullopt;
  const ShownChange& shown = *tree.shown->selected_change;
  const tree::OpenRepo* repo = tree::find_repo(tree, shown.repo);
  if (!repo) return std::nullopt;
  const auto* status = std::get_if<status::WorkStatus>(&repo->status);
  if (!status) return std::nullopt;
  for (const auto& entry : status->entries) {
    if (entry.path == shown.path && fits(entry, shown.kind)) return ShownEntry{entry, status->oid.has_value()};
  }
  return std::nullopt;
}

ChangeView change_view_of(diff::DiffDisplay display) {
  if (auto* conflict = std::get_if<diff::ConflictDiff>(&display)) {
    if (const auto* whole = std::get_if<conflict::Unmergeable>(&conflict->file))
      return tree::WholeFileConflict{whole->base, whole->ours, whole->theirs};
    return tree::TextConflict{std::move(conflict->file)};
  }
  if (auto* text = std::get_if<diff::TextDisplay>(&display)) return std::move(*text);
  if (const auto* pictures = std::get_if<diff::PictureDisplay>(&display)) {
    tree::PicturesView view;
    if (pictures->old_picture) view.before = picture_source(*pictures->old_picture);
    if (pictures->new_picture) view.after = picture_source(*pictures->new_picture);
    return view;
  }
  if (const auto* binary = std::get_if<diff::BinaryDiff>(&display)) return *binary;
  return diff::FolderDiff{};
}

ReadResult<LoadedChange> change_read_body(const git::GitProgram& git, const fs::path& work_tree,
                                          const status::StatusEntry& entry, ChangeKind kind, diff::WhitespaceMode mode,
                                          bool has_head) {
  auto read = diff::load_change_diff(git, work_tree, entry, kind, mode, has_head);
  if (!read) return read.error().chain();
  std::optional<conflict::MergeState> merge;
  // The merge state is built from the conflict before `diff_display` takes the record by move;
  // swapped, it would read a moved-from file.
  if (const auto* conflict = std::get_if<diff::ConflictDiff>(&*read)) merge = conflict::conflict_display(conflict->file);
  auto display = diff::diff_display(std::move(*read));
  if (!display) return display.error().chain();
  return LoadedChange{change_view_of(std::move(*display)), std::move(merge)};
}

void finish_change_view(Ruvo& tree, std::uint64_t read, ReadResult<LoadedChange> result, TreeContext& cx) {
  // Also drops the result when the pane was closed or shows another change, since numbers come
  // from one counter for the whole workspace.
  if (!tree.shown->selected_change || tree.shown->selected_change->read_number != read) return;
  ShownChange& shown = *tree.shown->selected_change;
  LoadedChange loaded{tree::Unreadable{}, std::nullopt};
  if (auto* error = std::get_if<std::string>(&result)) {
    ulvo_base::log::warn(kLogTarget, "tree: reading {} failed: {}", shown.path, *error);
    loaded.view = tree::Unreadable{std::move(*error)};
  } else {
    loaded = std::move(std::get<LoadedChange>(result));
  }
  // Compared while the old view is still in place. An `Unreadable` view never equals a text diff,
  // so a failed read clears the picks as well.
  if (!same_diff_text(shown.view, loaded.view)) {
    shown.picks.clear();
    shown.anchor.reset();
    shown.expanded_gaps.clear();
  }
  shown.view = std::move(loaded.view);
  // Only the newest read gets this far, so `read_mode` is the mode this view was read in. Staging
  // later relies on `view_mode` to repeat the same diff.
  shown.view_mode = shown.read_mode;
  if (is_conflict(*shown.view)) apply_conflict(tree, std::move(loaded.merge), cx);
  cx.notify();
}

void toggle_line_pick(Ruvo& tree, std::size_t block, std::size_t line, bool extend, TreeContext& cx) {
  if (!tree.shown->selected_change) return;
  ShownChange& shown = *tree.shown->selected_change;
  if (extend && shown.anchor && shown.anchor->first == block) {
    // `std::minmax` returns references, one of them into the anchor, so the anchor may move only
    // after the loop.
    const auto [low, high] = std::minmax(shown.anchor->second, line);
    for (std::size_t k = low; k <= high; ++k) shown.picks.insert({block, k});
  } else if (!shown.picks.erase({block, line})) {
    shown.picks.insert({block, line});
  }
  shown.anchor = tree::PickAnchor{block, line};
  cx.notify();
}

std::size_t picked_changed_lines(const ShownChange& shown) {
  const auto* text = shown.view ? std::get_if<diff::TextDisplay>(&*shown.view) : nullptr;
  if (!text) return 0;
  std::size_t count = 0;
  for (const auto& [block, line] : shown.picks) {
    // Picks are plain indices, so a block or line beyond the current view, or a block that is not
    // a hunk, is passed over instead of counted.
    if (block >= text->blocks->size()) continue;
    const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&(*text->blocks)[block]);
    if (hunk && line < hunk->lines.size() &&
        hunk->lines[line].kind != ulvo_components::git::diff::DiffLineKind::Context)
      ++count;
  }
  return count;
}

}  // namespace ulvo_tree::pick

namespace ulvo_tree::tree {

void load_change_view(Ruvo& tree, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  if (!git) return;
  auto found = pick::find_shown_entry(tree);
  const OpenRepo* shown_repo = tree.shown->selected_change ? find_repo(tree, tree.shown->selected_change->repo) : nullptr;
  // A failed status read says nothing of the change: the pane, and an unsaved merge result in
  // it, stay until a read lists the repository again.
  if (shown_repo && !std::holds_alternative<status::WorkStatus>(shown_repo->status)) return;
  if (!found && tree.shown->selected_change && pick::follow_to_other_side(tree)) found = pick::find_shown_entry(tree);
  if (!found) {
    // Runs while `selected_change` still names the change, before the next line forgets it.
    kept_merges::keep_when_resolved(tree, cx);
    tree.shown->selected_change.reset();
    cx.notify();
    return;
  }
  ShownChange& shown = *tree.shown->selected_change;
  // Incremented before use, so the first read is 1 and the 0 of a change with no read yet matches
  // none.
  const std::uint64_t read = ++tree.shown->change_read;
  shown.read_number = read;
  shown.read_mode = tree.whitespace;
  // Not null here: `found` is set only when `find_shown_entry` has already looked up this
  // repository.
  const OpenRepo* repo = find_repo(tree, shown.repo);
  cx.spawn([git = *git, work_tree = repo->paths.work_tree, entry = *found, kind = shown.kind, mode = tree.whitespace,
            read](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return pick::change_view_task(git, work_tree, entry, kind, mode, read, weak, async);
    })
      .detach();
}

}  // namespace ulvo_tree::tree
