#pragma once
// The workspace of the Git client's main window: the one `Ruvo` entity, which owns every open
// repository (`OpenRepo`), the shared inputs, the dialog slot and the recent list, and which the
// rest of the workspace reads and changes on the UI thread only. Background work carries a
// `RepoId` and copies, never a reference into these records; back on the UI thread it looks the
// repository up again and does nothing when it is gone.
//
//   auto root = build_tree(App::UlvoTree, window, app);   // the window's root view
//   report_error(tree, "Git failed: …", kFailure, cx);   // logs and shows a toast

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/asks.h"
#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/git/conflict.h"
#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/git.h"
#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/job.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/git/ops.h"
#include "apps/ulvo-tree/src/git/places.h"
#include "apps/ulvo-tree/src/git/read_result.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/git/repo.h"
#include "apps/ulvo-tree/src/git/repo_id.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "apps/ulvo-tree/src/workspace/drafts.h"
#include "apps/ulvo-tree/src/workspace/recent.h"
#include "apps/ulvo-tree/src/workspace/run_records.h"
#include "apps/ulvo-tree/src/workspace/tools.h"
#include "apps/ulvo-tree/src/workspace/watch.h"
#include "components/src/editor/state.h"
#include "components/src/forms/text.h"
#include "components/src/git/blame.h"
#include "components/src/git/commits.h"
#include "components/src/git/graph.h"
#include "components/src/git/history.h"
#include "components/src/git/rows.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/image.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_tree::changes {
struct Changes;
}

namespace ulvo_tree::tree {

inline constexpr std::string_view kLogTarget = "ulvo_tree::tree";

// The toast kinds the workspace passes to `report_error`.
using ulvo_components::feedback::toast::ToastKind;
inline constexpr ToastKind kNotice = ToastKind::Info;
inline constexpr ToastKind kRefusal = ToastKind::Warning;
inline constexpr ToastKind kFailure = ToastKind::Danger;

// A background read's state, owned by the code that reads it.
struct NotRead {};
struct Reading {};
struct ReadFailed {
  std::string error;
};
template <class T>
using ReadState = std::variant<NotRead, Reading, T, ReadFailed>;

template <class T>
bool requested(const ReadState<T>& state) {
  return !std::holds_alternative<NotRead>(state);
}
// A state that holds nothing until its first read is stored (the places).
template <class T>
bool requested(const std::optional<T>& state) {
  return state.has_value();
}

enum class SideTab : std::uint8_t { Changes = 0, History = 1, Branches = 2, Places = 3 };
using DiffLayout = ulvo_components::git::rows::DiffLayout;

// Picked lines of the shown diff as (block index, line index) of its view's blocks, ascending.
using LinePick = std::set<std::pair<std::size_t, std::size_t>>;
// The last line toggled: where a Shift range starts.
using PickAnchor = std::pair<std::size_t, std::size_t>;

// The two sides of a changed picture, each absent when the file is missing on that side.
struct PicturesView {
  std::optional<ulvo_gui::ImageSource> before, after;
};
// A conflict without merged text (deleted on a side, a link, not text): which stages exist.
struct WholeFileConflict {
  bool base = false, ours = false, theirs = false;
};
struct TextConflict {
  conflict::ConflictFile file;
};
struct Unreadable {
  std::string error;
};

// What was loaded for the shown change. A text diff's blocks, parsed hunks and raw text are
// shared with the viewer and the staging job, never copied.
using ChangeView = std::variant<diff::TextDisplay, PicturesView, diff::BinaryDiff, diff::FolderDiff, WholeFileConflict,
                                TextConflict, Unreadable>;

// The change the change pane shows, of one repository.
struct ShownChange {
  std::optional<PickAnchor> anchor;
  std::string path;                         // for a rename, the new path
  std::vector<std::size_t> expanded_gaps;   // in the order opened
  std::optional<ChangeView> view;           // none while the first read runs
  RepoId repo = 0;
  LinePick picks;
  std::uint64_t read_number = 0;            // of the last read started for it
  diff::ChangeKind kind = diff::ChangeKind::Unstaged;
  // The whitespace mode of the last read started, and the one `view` was read in: lines are
  // picked, staged and re-checked against the view on screen, whatever was chosen since.
  diff::WhitespaceMode read_mode = diff::WhitespaceMode::Exact;
  diff::WhitespaceMode view_mode = diff::WhitespaceMode::Exact;
};

// A read of the file view: running, its result, or why it failed.
template <class T>
using LookRead = std::variant<Reading, T, ReadFailed>;

// A file's history: the commits that touched it, newest first, and the picked commit's change.
struct FileLog {
  std::optional<std::size_t> selected;  // into the log's entries
  LookRead<std::vector<hist::FileLogEntry>> log;
  // None while nothing is picked or the picked entry's read runs; `Unreadable` when it failed.
  std::optional<ChangeView> picked;
  // The list's rows, built once per loaded log and shared with every frame; empty until then.
  ulvo_components::git::history::SharedEntries rows =
      std::make_shared<const std::vector<ulvo_components::git::history::FileHistoryEntry>>();
};

// A file's blame, prepared for the view once per read: the text, the owner of each line and the
// rows of its commits with their ages.
struct FileBlame {
  LookRead<ulvo_components::git::blame::BlameView> blame;
};

// What the file view shows: a file's history or its blame, in one repository.
struct FileView {
  std::variant<FileLog, FileBlame> shown;
  RepoId repo = 0;
  std::string path;           // relative to the work tree, as the opener passed it
  std::uint64_t request = 0;  // the `look_request` of the read that fills it
};

// The ref shown by the refs pane.
struct SelectedRef {
  std::uint8_t kind = 0;  // as the Branches tab gives it
  std::string name;
};

// Which record a commit's details belong to: History's pick, or the Repository tab's stash or
// reflog entry.
enum class DetailsKind : std::uint8_t { Commit = 0, Stash = 1, Reflog = 2 };

// A picked touched file whose diff is still being read.
struct FileLoading {};
// No touched file is picked.
struct NoFile {};

// One shown commit: its id, its details once read (or why they could not be), and the picked
// touched file's diff (a failed read is an `Unreadable` view).
struct CommitView {
  std::optional<std::string> oid;
  std::optional<ReadResult<look::CommitDetails>> details;  // none while reading
  std::size_t file_index = 0;
  std::variant<NoFile, FileLoading, ChangeView> file_diff;
};

// What the Repository tab picked.
struct StashPlace {
  std::string oid;
};
struct RemotePlace {
  std::string name;
};
struct WorktreePlace {
  std::filesystem::path path;
};
struct SubmodulePlace {
  std::string path;
};
using PlaceSelection = std::variant<StashPlace, RemotePlace, WorktreePlace, SubmodulePlace, recover::ReflogEntry>;

// A conflicted file's merge result set aside, unsaved, while another change is shown: the state
// of its merge and the result editor's text.
struct KeptMerge {
  conflict::MergeState merge;
  std::string result;
};

// What the commit box held for a repository: its two texts and its amend state.
struct CommitDraft {
  std::string subject, body;
  bool amend = false;
  std::optional<std::pair<std::string, std::string>> amend_kept;
  std::string amend_oid;
};

// While an interrupted operation waits for its commit, the commit box holds the message git
// prepared for it: that message as last put there, and the draft it stands in for.
struct OperationMessage {
  std::string prepared;
  CommitDraft draft;
};

// The plain History set aside while a search is shown: clearing the search shows it again at
// once, and the ref check that follows reads it again if the refs moved meanwhile.
struct KeptHistory {
  ulvo_components::git::pages::PagedList<ulvo_components::git::commits::CommitEntry> rows;
  ulvo_components::git::graph::GraphLayout layout;
  std::string listing;
  bool exhausted = false;
};

// One open repository.
struct OpenRepo {
  ReadState<std::vector<hist::RefEntry>> refs;
  // The last stored places read; none until the first one is stored. A running read keeps it.
  std::optional<places::Places> places;
  std::uint64_t places_generation = 0;
  std::unique_ptr<watch::RepoWatcher> watcher;  // none until it stands, or when watching failed
  repo::RepoPaths paths;
  std::deque<job::Job> jobs;
  std::string ref_listing;  // the last `show-ref` output
  std::optional<hist::HistoryQuery> search;
  hist::KeptRun history_run;  // the git run the list's next page comes from
  // The query the rows of `commit_items` belong to (none: the plain History); while a new
  // search is read it is still the one before. Counts its changes, so that new results start
  // at the top of the list.
  std::optional<hist::HistoryQuery> rows_search;
  std::uint64_t rows_search_changes = 0;
  std::optional<KeptHistory> plain_history;
  std::optional<std::string> history_error;
  std::uint64_t history_request = 0;
  bool history_loading = false;
  bool history_exhausted = false;
  bool history_read = false;
  bool refs_check_pending = false;
  // The commit draft of this repository while another one is current.
  std::string saved_subject, saved_body;
  std::optional<std::pair<std::string, std::string>> saved_amend_kept;
  std::string saved_amend_oid, saved_amend_message;
  bool saved_amend = false;
  std::optional<OperationMessage> operation_message;
  std::optional<SelectedRef> selected_ref;
  // The network job whose git runs now, or the other job whose git work runs now.
  std::optional<RemoteRun> remote_run;
  std::optional<RunningJob> running_job;
  ReadState<status::WorkStatus> status = Reading{};
  ReadState<std::optional<ops::OperationState>> operation;
  ReadState<committing::Identity> identity;
  RepoId id = 0;
  std::uint64_t refs_generation = 0, operation_generation = 0, identity_generation = 0;
  bool reading = false;     // a status read is in flight
  bool read_again = false;  // and another was asked for meanwhile
  bool job_running = false;
  // The last status read failed with the work tree no folder any more (a worktree removed, a
  // folder deleted outside): no tab of it can show anything.
  bool folder_gone = false;
  bool identity_reading = false;     // an identity read is in flight
  bool identity_read_again = false;  // and another was asked for meanwhile
  // The History list as read so far, one commit row each, and its lanes laid out page by page
  // (no rows while a search is shown); the picked commits of History and of the Repository tab.
  ulvo_components::git::pages::PagedList<ulvo_components::git::commits::CommitEntry> commit_items;
  ulvo_components::git::graph::GraphLayout graph_layout;
  CommitView commit_view, place_view;
  std::optional<PlaceSelection> place_selection;
  // Counts the status reads stored, failed ones too: views keep what they derive from a status
  // until this moves.
  std::uint64_t status_reads = 0;
  // The rows of the Branches and Repository tabs, made once per read: the ref rows when first
  // drawn from a new listing, the place rows when a places read is stored.
  mutable std::shared_ptr<const struct RefRows> ref_rows;
  std::shared_ptr<const struct PlaceRows> place_rows;
  // Unsaved merge results of conflicted files, by path, for as long as the tab stands: showing
  // the file again takes its result back. A file resolved outside keeps its entry, for when it
  // conflicts again.
  std::map<std::string, KeptMerge> kept_merges;
  // Conflicted files whose merge result was saved from the conflict view: taking a whole side
  // over one would overwrite the saved result, so it asks first.
  std::set<std::string> saved_merges;
  // Unsaved merge results kept from an earlier tab of this work tree, by path: each waits for its
  // file's first read, which takes it back or drops it.
  std::map<std::string, drafts::StoredMerge> stored_merges;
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
  std::optional<RepoId> current;
  std::optional<ShownChange> selected_change;
  std::optional<FileView> look;
  std::vector<OpenRepo> repos;  // in the order they were opened: the tab order
  std::vector<std::filesystem::path> recent;
  std::filesystem::path recent_path;
  tools::ToolsFile tools;
  // The clone in progress; at most one per window.
  std::optional<CloneRun> clone;
  std::optional<std::pair<std::string, std::string>> amend_kept;  // subject, body
  // The commit whose message amend read into the inputs; empty until the read is back.
  std::string amend_oid;
  // That commit's message as amend put it into the inputs: text that differs was typed over it.
  std::string amend_message;
  // The shown conflict's state while a text conflict is shown.
  std::optional<conflict::MergeState> merge;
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
  std::uint64_t amend_generation = 0;
  // Number the clean and move-branch preview reads: only the newest one's answer is stored.
  std::uint64_t clean_request = 0, move_request = 0;
  std::uint64_t look_request = 0;
  std::uint64_t change_read = 0;  // numbers the reads of the shown change
  std::vector<ulvo_gui::Subscription> subscriptions;  // quit hook, search input, activation, close
  recent::RecentLane recent_lane;
  // The drafts of the work trees without a tab, and their file.
  drafts::DraftStore drafts;
  drafts::DraftsFile drafts_file;
  DiffLayout diff_layout = DiffLayout::Unified;
  diff::WhitespaceMode whitespace = diff::WhitespaceMode::Exact;
  bool amend = false;
  bool amend_reading = false;
  SideTab side_tab = SideTab::Changes;
  hist::FindMode search_mode = hist::FindMode::Message;
  std::size_t history_page = hist::kHistoryPageSize;  // smaller only where a test reads short pages

  // The main window's content (view.cpp).
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::Context<Ruvo>& cx);
};

using TreeContext = ulvo_gui::Context<Ruvo>;

// The main window's content: the workspace and the root view around it.
struct MainWindow {
  ulvo_gui::Entity<Ruvo> tree;
  ulvo_gui::Entity<ulvo_ui::shell::root::Root> root;
};

// Builds the workspace of `window` and its root, opens the launch paths and takes the paths asked
// for later. Ends the program through the start-up failure report when the app folder cannot be
// found.
MainWindow build_main_window(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx);
// The window's root view, as the suite's start-up asks for it.
ulvo_gui::AnyView build_tree(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx);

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

// Runs `fn(tree, cx)` on the workspace from a listener, which gets no context of its own; nothing
// once the workspace is gone.
template <class F>
void with_tree(const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app, F fn) {
  if (auto alive = weak.upgrade()) alive.update(app, [&](Ruvo& state, TreeContext& cx) { fn(state, cx); });
}

// The listener of the change pane's layout choice.
void set_diff_layout(Ruvo& tree, DiffLayout layout, TreeContext& cx);

}  // namespace ulvo_tree::tree
