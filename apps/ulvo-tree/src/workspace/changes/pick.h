#pragma once
// The shown change of the change pane: reading it in the background (its diff, picture pair,
// binary sizes, folder state or conflict, already turned into what the pane draws) and applying
// only the newest read on the UI thread, keeping the user's picked lines across a reload of the
// same diff and an unsaved merge result across a file rewritten on disk; and partial staging,
// which turns picked lines or a whole hunk into a patch queued on the repository, refused by the
// job when the file changed since it was shown (staging.h).
//
//   toggle_line_pick(tree, block, line, /*extend=*/shift, cx);   // a click on a changed line

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"

namespace ulvo_tree::pick {

inline constexpr std::string_view kLogTarget = "ulvo_tree::pick";

// A copy of the status entry of the shown change, and whether HEAD names a commit.
struct ShownEntry {
  status::StatusEntry entry;
  bool has_head = false;
};

// The status entry the shown change stands for, or none (no change shown, its repository closed
// or not read yet, the path no longer listed on that side).
std::optional<ShownEntry> find_shown_entry(const tree::Ruvo& tree);

// A read as the background hands it over: the view and, for a text conflict, the merge state it
// would start; or the error text.
struct LoadedChange {
  tree::ChangeView view;
  std::optional<conflict::MergeState> merge;
};

// The background half of a read: git, parsing, the display blocks with their word emphasis, and
// the merge state of a conflict.
ReadResult<LoadedChange> change_read_body(const git::GitProgram& git, const std::filesystem::path& work_tree,
                                          const status::StatusEntry& entry, diff::ChangeKind kind,
                                          diff::WhitespaceMode mode, bool has_head);
// What the pane draws of a display record.
tree::ChangeView change_view_of(diff::DiffDisplay display);

// How a file's lines end and indent: a line typed into its merge result ends and indents alike.
struct TextForm {
  std::string line_break = "\n";  // "\r\n" where most lines end so
  bool tabs = false;  // most indented lines start with a tab, or the file is a makefile
  bool operator==(const TextForm&) const = default;
};
TextForm text_form(std::string_view path, std::string_view text);

// Puts `text` into the result editor, the conflict view's merge result, which types line breaks
// and indents as the shown conflict's file has them.
void set_result_text(tree::Ruvo& tree, std::string text, tree::TreeContext& cx);
// Applies read `read` of the shown change; any older read is dropped without a word.
void finish_change_view(tree::Ruvo& tree, std::uint64_t read, ReadResult<LoadedChange> result, tree::TreeContext& cx);

// A click on a changed line of the diff; `extend` (Shift) picks the range from the last toggled
// line of the same hunk.
void toggle_line_pick(tree::Ruvo& tree, std::size_t block, std::size_t line, bool extend, tree::TreeContext& cx);
// How many picks of the shown change are added or removed lines: what the lines button counts,
// since a Shift range also picks the context lines between.
std::size_t picked_changed_lines(const tree::ShownChange& shown);

}  // namespace ulvo_tree::pick

namespace ulvo_tree::tree {

// Reads the shown change again in the background into its `view`; closes the pane when the
// change is no longer listed.
void load_change_view(Ruvo& tree, TreeContext& cx);

}  // namespace ulvo_tree::tree
