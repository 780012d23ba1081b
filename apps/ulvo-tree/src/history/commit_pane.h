#pragma once
// The commit details pane: one `CommitView` drawn as its header rows and message (a commit), or
// as a titled stash or reflog entry, with the actions that apply to it, the touched files, and
// the picked file's diff under them. It reads only; every button hands over to a command, a form
// or a preview of the workspace.
//
//   pane = render_commit_pane(tree, repo.history->commit_view, DetailsKind::Commit, window, cx);

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "components/src/lists/item.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_tree::tree {

// The first line of a message as drawn, without a carriage return before its line feed, its
// controls and invisible formatting characters escaped.
std::string message_subject(std::string_view message);
// The rest after the first line as drawn, trimmed, its invisible formatting characters escaped;
// empty when only blank lines follow.
std::string message_body(std::string_view message);
// The status text of git's %G? letter, joined with the signer when there is one.
std::string signature_text(char status, std::string_view signer, const ulvo_gui::App& app);

// The rows of the touched files in `range` ("tree-touched-{index}"): its path (old → new for a
// rename or copy) and "{status} · +{added} −{removed}" (the status alone for a binary file); a
// click picks it.
std::vector<ulvo_components::lists::item::ListItem> touched_file_rows(const std::vector<look::ChangedFile>& files,
                                                                      ulvo_gui::RowRange range,
                                                                      std::optional<std::size_t> picked,
                                                                      DetailsKind kind,
                                                                      const ulvo_gui::WeakEntity<Ruvo>& tree);

// The picked reflog entry as the repository's reflog lists it now, if it still does.
const recover::ReflogEntry* listed_reflog_entry(const OpenRepo& repo);

ulvo_gui::AnyElement render_commit_pane(Ruvo& tree, const CommitView& view, DetailsKind kind, ulvo_gui::Window& window,
                                        TreeContext& cx);

// The commit details pane beside History, showing the current repository's picked commit.
ulvo_gui::AnyElement render_history_pane(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

}  // namespace ulvo_tree::tree
