#pragma once
// The workspace of the Git client's main window: the one `Ruvo` entity, which owns every open
// repository (`OpenRepo`), the shared inputs, the dialog slot and the recent list, and which the
// rest of the workspace reads and changes on the UI thread only. Background work carries a
// `RepoId` and copies, never a reference into these records; back on the UI thread it looks the
// repository up again and does nothing when it is gone.
//
//   report_error(tree, "Git failed: …", kFailure, cx);   // logs and shows a toast

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/repo.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/workspace/area.h"
#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/drafts_file.h"
#include "apps/ulvo-tree/src/workspace/read_state.h"
#include "apps/ulvo-tree/src/workspace/recent.h"
#include "apps/ulvo-tree/src/workspace/run_records.h"
#include "apps/ulvo-tree/src/workspace/tools_file.h"
#include "apps/ulvo-tree/src/workspace/tree_log.h"
#include "apps/ulvo-tree/src/workspace/watch.h"
#include "components/src/editor/state.h"
#include "components/src/forms/text.h"
#include "components/src/git/rows.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_tree::changes {
struct Changes;
}

namespace ulvo_tree::tree {

// The toast kinds the workspace passes to `report_error`.
using ulvo_components::feedback::toast::ToastKind;
inline constexpr ToastKind kNotice = ToastKind::Info;
inline constexpr ToastKind kRefusal = ToastKind::Warning;
inline constexpr ToastKind kFailure = ToastKind::Danger;

enum class SideTab : std::uint8_t { Changes = 0, History = 1, Branches = 2, Places = 3 };
using DiffLayout = ulvo_components::git::rows::DiffLayout;

// The area records an open repository and the workspace are composed of, each declared in its
// area's header (history_records.h, commit_draft.h, refs_records.h, places_records.h,
// merge_records.h, job_records.h, shown_records.h, look_records.h): a file includes the areas it
// reads.
struct HistoryState;
struct SavedDraft;
struct InputsDraft;
struct RefsState;
struct PlacesState;
struct MergeResults;
struct JobQueue;
struct ShownState;
struct LookState;

// One open repository.
struct OpenRepo {
  std::unique_ptr<watch::RepoWatcher> watcher;  // none until it stands, or when watching failed
  repo::RepoPaths paths;
  ReadState<status::WorkStatus> status = Reading{};
  ReadState<std::optional<ops::OperationState>> operation;
  ReadState<committing::Identity> identity;
  RepoId id = 0;
  std::uint64_t operation_generation = 0, identity_generation = 0;
  bool reading = false;     // a status read is in flight
  bool read_again = false;  // and another was asked for meanwhile
  // The last status read failed with the work tree no folder any more (a worktree removed, a
  // folder deleted outside): no tab of it can show anything.
  bool folder_gone = false;
  bool identity_reading = false;     // an identity read is in flight
  bool identity_read_again = false;  // and another was asked for meanwhile
  // Counts the status reads stored, failed ones too: views keep what they derive from a status
  // until this moves.
  std::uint64_t status_reads = 0;
  Area<HistoryState> history;
  Area<SavedDraft> draft;
  Area<RefsState> refs_state;
  Area<PlacesState> places_state;
  Area<MergeResults> merges;
  Area<JobQueue> queue;
};

struct Ruvo;

// Opens asked together (the launch paths, one answer of the folder panel) keep the order they
// were asked in among the tabs, whichever probe ends first. An open holds a place in its batch,
// and its end waits here for the ends before it, but only for a short hold: then it ends, so
// that a folder that never answers holds back no other, and one still waiting has a placeholder
// tab with its name in its place. No end runs while git's version is still being read.
struct OpenBatch {
  std::size_t size = 0;  // the opens asked in it
  std::map<std::size_t, std::filesystem::path> waiting;  // the places not ended yet: the paths asked
  std::map<std::size_t, std::function<void(Ruvo&, ulvo_gui::Context<Ruvo>&)>> arrived;
  std::map<std::size_t, RepoId> opened;  // the repositories its places opened
  // The stop of each place's git, which the close of its waiting tab uses.
  std::map<std::size_t, std::shared_ptr<ulvo_base::RunStop>> stops;
  bool holding = false;   // an end waits for an earlier one, and the hold runs
  bool released = false;  // the hold is over: every end runs as it arrives
};
struct OpenPlace {
  std::uint64_t batch = 0;
  std::size_t place = 0;
};
struct OpenOrder {
  std::uint64_t batches = 0;  // numbers the batches
  // The batch that opens join while a batch is being asked.
  std::optional<std::uint64_t> gathering;
  std::map<std::uint64_t, OpenBatch> waiting;  // batches with an open not ended yet
};

struct Ruvo {
  ReadResult<git::GitProgram> git;  // the program, or why there is none
  // The located git's version is being read: opens probe beside it but end only after it.
  bool git_checking = false;
  // Every run was stopped for the quit: no read starts after it, since none would be stopped.
  bool stopped_all = false;
  std::optional<RepoId> current;
  std::vector<OpenRepo> repos;  // in the order they were opened: the tab order
  std::vector<std::filesystem::path> recent;
  std::filesystem::path recent_path;
  tools::ToolsFile tools;
  // The clone in progress; at most one per window.
  std::optional<CloneRun> clone;
  ulvo_gui::FocusHandle focus;
  std::optional<asks::Ask> ask;
  ulvo_gui::WeakEntity<ulvo_ui::shell::root::Root> root;
  ulvo_gui::Entity<changes::Changes> changes;
  ulvo_gui::Entity<ulvo_components::forms::text::TextInput> commit_subject, commit_body, search_input;
  ulvo_gui::Entity<ulvo_components::editor::state::CodeEditor> result_editor;
  RepoId next_repo_id = 1;
  OpenOrder open_order;
  // The batch of the paths the program was started with: while it has opens to end, the window
  // shows none of the start screen, which would only flash before the first tab.
  std::optional<std::uint64_t> launch_batch;
  // Number the clean and move-branch preview reads: only the newest one's answer is stored.
  std::uint64_t clean_request = 0, move_request = 0;
  std::vector<ulvo_gui::Subscription> subscriptions;  // quit hook, search input, activation, close
  recent::RecentLane recent_lane;
  // The drafts of the work trees without a tab, and their file.
  drafts::DraftStore drafts;
  drafts::DraftsFile drafts_file;
  DiffLayout diff_layout = DiffLayout::Unified;
  diff::WhitespaceMode whitespace = diff::WhitespaceMode::Exact;
  SideTab side_tab = SideTab::Changes;
  hist::FindMode search_mode = hist::FindMode::Message;
  std::size_t history_page = hist::kHistoryPageSize;  // smaller only where a test reads short pages
  Area<InputsDraft> inputs;  // the commit inputs' amend state
  Area<ShownState> shown;    // the shown change
  Area<LookState> file_view;

  // The main window's content (window/view.cpp).
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<Ruvo>& cx);
};

using TreeContext = ulvo_gui::Context<Ruvo>;

// The workspace's one way to tell the user of a failure or refusal: a warning "tree: {text}" and
// a five-second toast of `kind` (kNotice, kRefusal or kFailure) in the window's root, with a
// button when `action` is given (Retry).
void report_error(Ruvo& tree, std::string text, ToastKind kind, TreeContext& cx,
                  std::optional<ulvo_components::feedback::toast::ToastAction> action = std::nullopt);

// The git program, or nothing when none was found.
const git::GitProgram* git_program(const Ruvo& tree);

// The open repository with that id, or nothing.
OpenRepo* find_repo(Ruvo& tree, RepoId id);
const OpenRepo* find_repo(const Ruvo& tree, RepoId id);
OpenRepo* current_repo(Ruvo& tree);

// The text an input holds (the commit box's, a dialog's, the search's), and a text put into it as
// typing it would leave it.
std::string input_text(const asks::Input& input, ulvo_gui::App& app);
void set_input_text(const asks::Input& input, const std::string& value, ulvo_gui::App& app);

// Runs `fn(tree, cx)` on the workspace from a listener, which gets no context of its own; nothing
// once the workspace is gone.
template <class F>
void with_tree(const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app, F fn) {
  if (auto alive = weak.upgrade()) alive.update(app, [&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
}

// The listener of the change pane's layout choice.
void set_diff_layout(Ruvo& tree, DiffLayout layout, TreeContext& cx);

}  // namespace ulvo_tree::tree
