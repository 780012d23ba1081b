#pragma once
// The drafts of the open tabs, kept in the files of drafts_file.h: what a tab leaves when it
// closes, when the program quits and when its window closes (a write that fails is told before
// the tab or the program goes), and what a tab opened again takes back. Opening the repository
// again puts its draft back into the commit box; a merge result comes back when its file is shown
// and still holds what it held, and is dropped otherwise.
//
//   if (!keep_all_drafts_or_ask(tree, cx)) return;   // the quit waits for the user's answer

#include <optional>
#include <string>

#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/workspace/drafts_file.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_tree::tree {
struct Ruvo;
struct OpenRepo;
}  // namespace ulvo_tree::tree

namespace ulvo_tree::drafts {

// The draft repository `repo` would leave now: what was typed in its commit box (with amend on,
// what the inputs held before it) and its unsaved merge results.
RepoDraft draft_of(const tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app);
// A new tab takes the draft kept for its work tree when it was typed in this same repository: the
// box texts for the switch that follows, the merge results to wait for their files. A draft of
// another repository that stood at the path is dropped.
void take_draft(tree::Ruvo& tree, tree::OpenRepo& repo);
// A tab closes: its draft is kept and the files written before it goes. A failure's text is
// returned, and the draft stays in the store.
ulvo_base::Status keep_closing_draft(tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app);
// The program quits or its window closes: every open tab's draft is kept, the files written at
// once. A failure's text is returned so that the quit can wait for the user.
ulvo_base::Status keep_all_drafts(tree::Ruvo& tree, ulvo_gui::App& app);
// Asks whether to go without the drafts that could not be written (`closing`: the tab that closes;
// none: the program). A dialog that stands (a form may hold typed text) stays, and a toast says
// it instead; the quit or close waits either way.
void ask_unkept(tree::Ruvo& tree, std::string error, std::optional<RepoId> closing, ulvo_gui::Context<tree::Ruvo>& cx);
// The user asks to quit or to close the window: the drafts are kept as above, and when they
// cannot be written the question whether to go without them stands, and the answer is false.
bool keep_all_drafts_or_ask(tree::Ruvo& tree, ulvo_gui::Context<tree::Ruvo>& cx);

}  // namespace ulvo_tree::drafts
