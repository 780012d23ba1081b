#pragma once
// The change pane: the shown working-tree change with its title and line counts, the whitespace
// and layout controls, the lines button, a note on how the file stages, and its body (the diff
// viewer with line picking, or a state for pictures, binaries, folders, failures and empty
// diffs). The body alone also serves a commit's file through `render_diff_body`. Everything is
// rebuilt on every repaint from the `Ruvo`; the diff's blocks reach the viewer shared.
//
//   if (tree.shown->selected_change) pane = render_change_pane(tree, *tree.shown->selected_change, window, cx);

#include <optional>
#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/git/viewer.h"
#include "components/src/primitives/icon.h"

namespace ulvo_tree::pane {

// Whether the diff stages in parts: false without hunks (a binary file) or when a header line
// makes it a whole-file change (new, deleted, renamed, copied, a mode change), and for a symbolic
// link or a submodule, whose one line is a target or a commit.
bool stages_by_lines(const diff::ParsedDiff& diff);
// A path whose last extension is "md" or "markdown", in any case.
bool is_markdown_path(std::string_view path);
// Whether picks, clickable lines and hunk buttons are offered for the shown change: only on a
// diff read in the Exact mode, whatever mode was chosen since.
bool offers_picking(const tree::ShownChange& shown);
// The pane's title: the path, or "old → new" for a staged rename.
std::string change_title(const tree::Ruvo& tree, const tree::ShownChange& shown);

ulvo_gui::AnyElement render_change_pane(tree::Ruvo& tree, const tree::ShownChange& shown, ulvo_gui::Window& window,
                                        tree::TreeContext& cx);
// The body alone, for a commit's file: the viewer without picks, gaps or callbacks, or the state.
ulvo_gui::AnyElement render_diff_body(tree::DiffLayout layout, ulvo_gui::ElementId id, std::string path,
                                      const std::optional<tree::ChangeView>& view, ulvo_gui::App& app);
// A message state of the pane (its icon, title and the line under it), read out by its title.
ulvo_gui::AnyElement state_block(ulvo_gui::ElementId id, ulvo_components::primitives::icon::IconName icon, std::string title,
                                 std::optional<std::string> detail = std::nullopt,
                                 std::optional<std::string> description = std::nullopt);
// Every body that is not a diff viewer.
ulvo_gui::AnyElement render_diff_state(const std::optional<tree::ChangeView>& view, ulvo_gui::App& app);

// The viewer of a working-tree change (id "tree-diff" numbered with the repository) and of a
// commit's file (the caller's id), each with the view's blocks shared.
ulvo_components::git::viewer::DiffViewer change_diff_view(RepoId repo, std::string path,
                                                          const diff::TextDisplay& text);
ulvo_components::git::viewer::DiffViewer commit_diff_view(ulvo_gui::ElementId id, std::string path,
                                                          const diff::TextDisplay& text);

}  // namespace ulvo_tree::pane
