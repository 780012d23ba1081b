/*
 * Reads the log page by page in the background and keeps the list, its graph lanes and the search
 * consistent with each other and with the refs. `load_history` numbers a request and starts
 * `read_history_page`; `finish_history_page` applies the result and hands the run on for the next
 * page. `check_refs_changed` compares a fresh ref listing with the one the rows were read with
 * and, through `finish_refs_check`, starts over when they differ. The search functions change
 * `search` first and then either bring back the plain rows set aside or load from the top. All of
 * them share the repository's HistoryState, which background jobs never touch.
 */
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"

#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::hist {

using tree::current_repo;
using tree::find_repo;
using tree::format_commit_date;
using tree::git_program;
using tree::kHistLogTarget;
using tree::KeptHistory;
using tree::OpenRepo;
using tree::ReadFailed;
using tree::Ruvo;
using tree::TreeContext;

namespace fs = std::filesystem;
using ulvo_components::git::commits::CommitEntry;
using ulvo_components::git::diff::SharedText;
using ulvo_components::git::graph::GraphCommit;
using ulvo_components::git::graph::GraphLayout;
using ulvo_components::git::pages::PagedList;

namespace {


}  // namespace

// Works in two passes that must name the fields in the same order, since a slice is found by its
// turn alone. An entry with two decorations takes six spans: oid, two names, subject, author,
// date.
std::vector<CommitEntry> commit_items(const std::vector<hist::HistoryEntry>& entries) {
  // Every text in row order into the buffer, then each taken back as a slice in the same order.
  std::string bytes;
  // Offset and length rather than views, because `bytes` may reallocate while it grows. With an
  // oid of 40 bytes first and the decoration "main" next, the spans are (0, 40) and (40, 4).
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  const auto keep = [&](std::string_view text) {
    spans.emplace_back(bytes.size(), text.size());
    bytes += text;
  };
  for (const auto& entry : entries) {
    keep(entry.oid);
    for (const auto& name : entry.decorations) keep(name);
    keep(entry.subject);
    keep(entry.author);
    keep(format_commit_date(entry.time).view());
  }
  const auto buffer = std::make_shared<const std::string>(std::move(bytes));
  auto next = spans.begin();
  const auto slice = [&] {
    // There is no end check here: the second pass must ask for exactly as many slices as the first
    // pass kept.
    const auto [at, size] = *next++;
    return SharedText(buffer, std::string_view(*buffer).substr(at, size));
  };
  const auto slices = [&](std::size_t count) {
    std::vector<SharedText> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) texts.push_back(slice());
    return texts;
  };
  std::vector<CommitEntry> items;
  items.reserve(entries.size());
  for (const auto& entry : entries) {
    CommitEntry item;
    item.hash = slice();
    item.refs = slices(entry.decorations.size());
    item.subject = slice();
    item.author = slice();
    item.date = slice();
    items.push_back(std::move(item));
  }
  return items;
}

// Runs off the UI thread and works only on its arguments. Every failure comes back as the text of
// its error chain, which `finish_history_page` tells apart from a page by type.
ReadResult<HistoryPage> read_history_page(const git::GitProgram& git, const fs::path& work_tree,
                                          std::shared_ptr<hist::HistoryRun> run, std::size_t shown, std::size_t count,
                                          std::optional<GraphLayout> layout) {
  // The listing is read before the log starts, so that refs moved in between read as moved at the
  // next check.
  auto listing = hist::read_ref_listing(git, work_tree);
  if (!listing) return listing.error().chain();
  // `shown` matters only for a run not started yet; a run kept from the page before already stands
  // behind those rows.
  if (!run->started()) {
    if (auto started = run->start(git, work_tree); !started) return started.error().chain();
    if (auto passed = run->pass(shown); !passed) return passed.error().chain();
  }
  auto entries = run->next_page(count);
  if (!entries) return entries.error().chain();
  HistoryPage page{.listing = std::move(*listing), .items = {}, .layout = std::move(layout), .run = {}};
  // Asked after `next_page`, which may have reached the end. A page without a run is how
  // `finish_history_page` learns that the history is exhausted.
  if (!run->ended()) page.run = std::move(run);
  page.items = commit_items(*entries);
  if (page.layout) {
    std::vector<GraphCommit> commits;
    commits.reserve(entries->size());
    for (const auto& entry : *entries) commits.push_back({entry.oid, entry.parents});
    page.layout->add(commits);
  }
  return page;
}

namespace {

// Rows of another query than the shown one are about to replace them: the plain History is set
// aside for a search and dropped once plain rows come again, and the list starts at the top.
void take_rows_of_new_query(OpenRepo& repo) {
  // A reload of the same query, such as after the refs moved, changes neither the rows set aside
  // nor the change count.
  if (repo.history->search == repo.history->rows_search) return;
  // Going from plain rows to a search sets the plain rows aside. Going from one search to another
  // matches neither branch, so the plain rows kept earlier stay for when the search is cleared.
  if (!repo.history->rows_search) {
    repo.history->plain_history = KeptHistory{.rows = std::move(repo.history->commit_items),
                                     .layout = std::move(repo.history->graph_layout),
                                     .listing = repo.history->ref_listing,
                                     .exhausted = repo.history->history_exhausted};
  } else if (!repo.history->search) {
    repo.history->plain_history.reset();
  }
  repo.history->rows_search = repo.history->search;
  ++repo.history->rows_search_changes;
}

// Shows the plain History without a read when its rows are at hand: still shown because the
// search was never shown, or set aside while it was. Answers false when they have to be read.
// The ref check after it reads them again when the refs moved meanwhile.
bool show_plain_history(Ruvo& tree, OpenRepo& repo, TreeContext& cx) {
  // Rows set aside can be shown even when the search failed, as the error is the search's. Plain
  // rows still in the list count only without an error, and nothing counts before the first read.
  if (!repo.history->history_read || (repo.history->rows_search ? !repo.history->plain_history : repo.history->history_error.has_value())) return false;
  // A search page still on its way is not shown, and its git stops.
  ++repo.history->history_request;
  // Cleared by hand, because the read just outdated returns early from `finish_history_page` and
  // never gets to clear it. `check_refs_changed` below would otherwise only mark itself pending.
  repo.history->history_loading = false;
  repo.history->history_run.reset();
  repo.history->history_error.reset();
  if (repo.history->rows_search) {
    KeptHistory kept = std::move(*repo.history->plain_history);
    repo.history->plain_history.reset();
    repo.history->commit_items = std::move(kept.rows);
    repo.history->graph_layout = std::move(kept.layout);
    repo.history->ref_listing = std::move(kept.listing);
    repo.history->history_exhausted = kept.exhausted;
    // `search` is already empty when this is called, so rows and query agree again. The change
    // count goes up as it does for any other change of query.
    repo.history->rows_search.reset();
    ++repo.history->rows_search_changes;
  }
  ulvo_base::log::info(kHistLogTarget, "tree: history shows {} commits, searched false", repo.history->commit_items.size());
  repo.history->refs_check_pending = false;
  check_refs_changed(tree, repo.id, cx);
  return true;
}

}  // namespace

void load_history(Ruvo& tree, RepoId id, bool from_top, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  // A next page waits for the one on its way, but a read from the top goes ahead and outdates it
  // through the new request number.
  if (!from_top && (repo->history->history_loading || repo->history->history_exhausted)) return;
  const std::uint64_t request = ++repo->history->history_request;
  repo->history->history_loading = true;
  // From the top the query or the refs are new: the old run has nothing more to give. A run
  // started again (the one before failed) goes past the rows shown.
  if (from_top) repo->history->history_run.reset();
  std::size_t shown = 0;
  if (!repo->history->history_run.get()) {
    repo->history->history_run.reset(std::make_shared<hist::HistoryRun>(repo->history->search));
    // With 2000 rows shown and no run, as after a failed read or a cleared search, the new run
    // passes 2000 entries and its first page starts at the 2001st.
    shown = from_top ? 0 : repo->history->commit_items.size();
  }
  // The lanes continue from the pages shown; a copy shares their rows and holds only the open
  // lanes, so the page is laid out off the UI thread.
  std::optional<GraphLayout> layout;
  // A search gets no layout, and `finish_history_page` then stores an empty one.
  if (!repo->history->search) layout = from_top ? GraphLayout() : repo->history->graph_layout;
  auto job = [git = *git, work_tree = repo->paths.work_tree, run = repo->history->history_run.get(), shown,
              count = tree.history_page, layout = std::move(layout)] {
    return read_history_page(git, work_tree, run, shown, count, layout);
  };
  read_in_background(std::move(job),
                     [id, request, from_top](Ruvo& state, ReadResult<HistoryPage> read, TreeContext& tcx) {
                       finish_history_page(state, id, request, from_top, std::move(read), tcx);
                     },
                     cx);
}

void finish_history_page(Ruvo& tree, RepoId id, std::uint64_t request, bool reset, ReadResult<HistoryPage> read,
                         TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || repo->history->history_request != request) return;
  repo->history->history_loading = false;
  // Set on failure too: `check_refs_changed` skips a History never read, and it is the way a
  // failed one gets read again.
  repo->history->history_read = true;
  if (auto* failure = std::get_if<std::string>(&read)) {
    ulvo_base::log::warn(kHistLogTarget, "tree: reading history failed: {}", *failure);
    repo->history->history_error = std::move(*failure);
    // The rows already shown stay. Without a run, the next `load_history` creates a new one that
    // passes them.
    repo->history->history_run.reset();
  } else {
    auto& page = std::get<HistoryPage>(read);
    // Only a later page can clash with rows already shown; a read from the top replaces them and
    // brings its own listing.
    if (!reset && page.listing != repo->history->ref_listing) {
      ulvo_base::log::info(kHistLogTarget, "tree: the refs moved while a page was read; reading from the top");
      repo->history->refs_check_pending = false;
      load_history(tree, id, true, cx);
      cx.notify();
      return;
    }
    if (reset) {
      // Must come before the rows, layout, listing and exhausted flag are overwritten below, since
      // it moves or copies the old ones into `plain_history`.
      take_rows_of_new_query(*repo);
      repo->history->commit_items = PagedList<CommitEntry>();
    }
    // Read before the next line moves `page.run` away.
    repo->history->history_exhausted = !page.run;
    repo->history->history_run.reset(std::move(page.run));
    repo->history->commit_items.append(std::move(page.items));
    repo->history->graph_layout = page.layout ? std::move(*page.layout) : GraphLayout();
    repo->history->ref_listing = std::move(page.listing);
    repo->history->history_error.reset();
    ulvo_base::log::info(kHistLogTarget, "tree: history shows {} commits, searched {}", repo->history->commit_items.size(),
                         repo->history->search.has_value());
  }
  // A check asked for during the read was put off; it can run now that `history_loading` is false,
  // whether the read succeeded or not.
  if (repo->history->refs_check_pending) {
    repo->history->refs_check_pending = false;
    check_refs_changed(tree, id, cx);
  }
  cx.notify();
}

void check_refs_changed(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  if (repo->history->history_loading) {
    repo->history->refs_check_pending = true;
    return;
  }
  if (!repo->history->history_read) return;
  // A listing and an error are both plain texts, so the error is wrapped in ReadFailed to keep the
  // two apart in the variant.
  auto job = [git = *git, work_tree = repo->paths.work_tree]() -> std::variant<std::string, ReadFailed> {
    auto listing = hist::read_ref_listing(git, work_tree);
    if (!listing) return ReadFailed{listing.error().chain()};
    return std::move(*listing);
  };
  read_in_background(std::move(job),
                     [id, before = repo->history->ref_listing](Ruvo& state, std::variant<std::string, ReadFailed> read,
                                                      TreeContext& tcx) {
                       finish_refs_check(state, id, before, std::move(read), tcx);
                     },
                     cx);
}

void finish_refs_check(Ruvo& tree, RepoId id, std::string before, std::variant<std::string, ReadFailed> read,
                       TreeContext& cx) {
  if (auto* failure = std::get_if<ReadFailed>(&read)) {
    ulvo_base::log::warn(kHistLogTarget, "tree: reading refs failed: {}", failure->error);
    if (OpenRepo* repo = find_repo(tree, id)) {
      // Keeping the error makes the next successful check reload the History even if its listing
      // equals `before`.
      repo->history->history_error = std::move(failure->error);
      cx.notify();
    }
    return;
  }
  const OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  if (std::get<std::string>(read) != before || repo->history->history_error) {
    load_history(tree, id, true, cx);
    read_details_again(tree, id, cx);
  }
}

void apply_search(Ruvo& tree, TreeContext& cx) {
  OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  const std::string text(ulvo_base::trim_unicode_whitespace(tree.search_input.read(cx.app()).text));
  if (text.empty()) {
    // Cleared before either path below, as both go by `search`: `load_history` builds its run from
    // it, and the plain rows shown must match it.
    repo->history->search.reset();
    if (show_plain_history(tree, *repo, cx)) {
      cx.notify();
      return;
    }
  } else {
    repo->history->search = hist::HistoryQuery{text, tree.search_mode};
  }
  load_history(tree, repo->id, true, cx);
  cx.notify();
}

void search_text_changed(Ruvo& tree, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  // Typing does not start a search; only an emptied box acts here, and only while a search is set.
  if (!repo || !repo->history->search) return;
  if (ulvo_base::trim_unicode_whitespace(tree.search_input.read(cx.app()).text).empty()) apply_search(tree, cx);
}

void choose_search_mode(Ruvo& tree, hist::FindMode mode, TreeContext& cx) {
  // Stored even when the box is empty, so the next submitted search uses it.
  tree.search_mode = mode;
  if (!ulvo_base::trim_unicode_whitespace(tree.search_input.read(cx.app()).text).empty()) apply_search(tree, cx);
  cx.notify();
}

}  // namespace ulvo_tree::hist

namespace ulvo_tree::tree {

void show_in_history(Ruvo& tree, std::string oid, TreeContext& cx) {
  tree.file_view->look.reset();
  tree.side_tab = SideTab::History;
  // The tab's first read, as a switch to it would start it.
  if (const OpenRepo* repo = current_repo(tree); repo && !repo->history->history_loading && !repo->history->history_read) {
    hist::load_history(tree, repo->id, true, cx);
  }
  // Needed for the tab switch itself, since `load_commit_details` returns without notifying when
  // there is no git program or repository. The commit's details are read by id, so it need not be
  // among the rows loaded so far.
  cx.notify();
  load_commit_details(tree, DetailsKind::Commit, std::move(oid), cx);
}

}  // namespace ulvo_tree::tree
