// The History of an open repository read page by page, searched and read again when its refs
// move, over real repositories and a git that logs its runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/history/history_records.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/refresh.h"
#include "components/src/forms/text.h"
#include "components/src/git/graph.h"
#include "libs/ulvo-base/text.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace ulvo_tree::tree {
namespace {

namespace graph = ulvo_components::git::graph;
namespace text = ulvo_components::forms::text;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

std::vector<std::string> hashes(const OpenRepo& repo) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < repo.history->commit_items.size(); ++i) out.emplace_back(repo.history->commit_items[i].hash.view());
  return out;
}

// The git runs since the last look, read once.
struct Runs {
  explicit Runs(Workspace& ws) : all(ws.runs("")) {}
  std::size_t count(std::string_view command) const {
    std::size_t n = 0;
    for (const auto& run : all) n += run.starts_with(command) ? 1 : 0;
    return n;
  }
  // The log runs: a read from the top starts one, and later pages come from it.
  std::vector<std::string> logs() const {
    std::vector<std::string> out;
    for (const auto& run : all) {
      if (run.find(" log ") != std::string::npos) out.push_back(run);
    }
    return out;
  }
  std::vector<std::string> all;
};

class HistoryState : public ::testing::Test {
 protected:
  void open(const ulvo_test::TestRepo& repo) {
    ws.open();
    ws.open_path(repo.dir());
    ws.forget_runs();
  }
  void show_history() {
    ws.act([](Ruvo& state, TreeContext& cx) { select_side_tab(state, SideTab::History, cx); });
  }
  void more() {
    ws.act([](Ruvo& state, TreeContext& cx) { hist::load_history(state, *state.current, false, cx); });
  }
  void search(std::string typed, hist::FindMode mode) {
    ws.act([&](Ruvo& state, TreeContext& cx) {
      state.search_input.update(cx.app(), [&](text::TextInput& input, text::TextInputContext& icx) {
        text::text_input_set_text(input, typed, icx);
      });
      state.search_mode = mode;
      hist::apply_search(state, cx);
    });
  }

  Workspace ws;
};

// Each tab keeps its own History search: the field, its text and its kind, shows the search the
// shown tab's list is filtered by, and a kind chosen in one tab leaves the other tab's search be.
TEST_F(HistoryState, EachTabKeepsItsOwnSearchAndTheFieldShowsTheShownTabs) {
  ulvo_test::TestRepo a, b;
  a.commit_file("a.txt", "a\n", "fix the parser");
  const std::string b_commit = b.commit_file("b.txt", "b\n", "first of b");
  open(a);
  ws.open_path(b.dir());
  const RepoId first = ws.tree().repos.at(0).id, second = ws.tree().repos.at(1).id;
  auto to = [&](RepoId id) { ws.act([&](Ruvo& state, TreeContext& cx) { switch_repo(state, id, cx); }); };
  auto field = [&] { return std::pair(ws.tree().search_input.read(ws.app()).text, ws.tree().search_mode); };
  show_history();
  search(b_commit.substr(0, 8), hist::FindMode::Hash);
  to(first);
  EXPECT_EQ(field(), std::pair(std::string(), hist::FindMode::Message));
  EXPECT_FALSE(ws.current().history->search);
  search("parser", hist::FindMode::Message);
  ws.act([](Ruvo& state, TreeContext& cx) { hist::choose_search_mode(state, hist::FindMode::Author, cx); });
  to(second);
  EXPECT_EQ(field(), std::pair(b_commit.substr(0, 8), hist::FindMode::Hash));
  ASSERT_TRUE(ws.current().history->search);
  EXPECT_EQ(ws.current().history->search->mode, hist::FindMode::Hash);
  to(first);
  EXPECT_EQ(field(), std::pair(std::string("parser"), hist::FindMode::Author));
  EXPECT_EQ(*ws.current().history->search, (hist::HistoryQuery{"parser", hist::FindMode::Author}));
}

TEST_F(HistoryState, PagesOf2000AreAppendedFromOneLogRunUntilAShortPageAndThenNoGitRuns) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 4500, .merge_every = 10, .files = 50, .branches = 3, .tags = 2});
  open(repo);
  const auto whole = repo.git_line({"rev-list", "--count", "--all"});
  ASSERT_EQ(whole, "4500");

  show_history();
  Runs first(ws);
  ASSERT_THAT(first.logs(), SizeIs(1));
  EXPECT_THAT(first.logs()[0], Not(HasSubstr("--skip")));
  EXPECT_EQ(first.count("show-ref"), 1u);
  EXPECT_EQ(ws.current().history->commit_items.size(), 2000u);
  EXPECT_FALSE(ws.current().history->history_exhausted);
  for (std::size_t shown : {4000u, 4500u}) {
    more();
    const Runs page(ws);
    EXPECT_THAT(page.logs(), IsEmpty());
    EXPECT_EQ(page.count("show-ref"), 1u);
    EXPECT_EQ(ws.current().history->commit_items.size(), shown);
  }
  EXPECT_TRUE(ws.current().history->history_exhausted);
  more();
  EXPECT_THAT(ws.runs(""), IsEmpty());

  // The rows are git's order, and the lanes laid out page by page are those of one whole run.
  const auto listed = repo.git({"log", "--topo-order", "--format=%H %P", "--exclude=refs/stash", "--all"});
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> parents;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    ids.push_back(word);
    parents.emplace_back();
    while (words >> word) parents.back().push_back(word);
  }
  EXPECT_EQ(hashes(ws.current()), ids);
  std::vector<graph::GraphCommit> commits;
  for (std::size_t i = 0; i < ids.size(); ++i) commits.push_back({ids[i], parents[i]});
  const auto expected = graph::layout_commit_graph(commits);
  const auto& rows = ws.current().history->graph_layout.graph();
  ASSERT_EQ(rows.size(), expected.size());
  std::size_t width = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows.rows()[i], expected[i]) << i;
    width = std::max<std::size_t>(width, expected[i].width);
  }
  EXPECT_EQ(rows.width(), width);
}

TEST_F(HistoryState, LoadMoreWhileAPageLoadsAsksNothingAndAResetDiscardsTheLoadMorePage) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 4100, .merge_every = 10, .files = 50, .branches = 0, .tags = 0});
  open(repo);
  show_history();
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    hist::load_history(state, *state.current, false, cx);
    hist::load_history(state, *state.current, false, cx);  // refused: a page is loading
    hist::load_history(state, *state.current, true, cx);   // never refused
  });
  // The reset stopped the run the load-more page read from, and started its own.
  EXPECT_THAT(Runs(ws).logs(), SizeIs(1));
  EXPECT_EQ(ws.current().history->commit_items.size(), 2000u);
  EXPECT_FALSE(ws.current().history->history_loading);
  EXPECT_EQ(ws.current().history->graph_layout.graph().size(), 2000u);
}

TEST_F(HistoryState, ALaterPageReadAfterTheRefsMovedIsDroppedAndTheHistoryReadFromTheTop) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 2100, .merge_every = 10, .files = 50, .branches = 0, .tags = 0});
  open(repo);
  show_history();
  // Another program commits between the first page and the next.
  const std::string newer = repo.commit_file("new.txt", "new\n", "made elsewhere");
  ws.forget_runs();
  more();
  EXPECT_THAT(Runs(ws).logs(), SizeIs(1));  // the one from the top
  const auto& shown = ws.current();
  EXPECT_EQ(shown.history->commit_items.size(), 2000u);
  EXPECT_EQ(shown.history->commit_items[0].hash.view(), newer);
  EXPECT_EQ(shown.history->graph_layout.graph().size(), 2000u);
  EXPECT_FALSE(shown.history->history_exhausted);
}

TEST_F(HistoryState, RefsMovedByAnotherProgramAreReadAgainAtTheNextStateRead) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  // Before the History was ever shown a state read reads no refs for it.
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, *state.current, cx); });
  EXPECT_EQ(Runs(ws).count("show-ref"), 0u);
  show_history();
  ws.forget_runs();
  // An unchanged listing reads nothing more.
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, *state.current, cx); });
  const Runs unchanged(ws);
  EXPECT_EQ(unchanged.count("show-ref"), 1u);
  EXPECT_THAT(unchanged.logs(), IsEmpty());
  const std::string second = repo.commit_file("b.txt", "b\n", "second");
  ws.act([](Ruvo& state, TreeContext& cx) { refresh_repo(state, *state.current, cx); });
  EXPECT_THAT(Runs(ws).logs(), SizeIs(1));
  ASSERT_EQ(ws.current().history->commit_items.size(), 2u);
  EXPECT_EQ(ws.current().history->commit_items[0].hash.view(), second);
}

TEST_F(HistoryState, ARefCheckAskedWhileAPageLoadsRunsOnceItArrives) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  show_history();
  ws.forget_runs();
  ws.act([](Ruvo& state, TreeContext& cx) {
    hist::load_history(state, *state.current, true, cx);
    hist::check_refs_changed(state, *state.current, cx);
    EXPECT_TRUE(state.repos[0].history->refs_check_pending);
  });
  EXPECT_FALSE(ws.current().history->refs_check_pending);
  // The page's listing, then the check's.
  const Runs ran(ws);
  EXPECT_EQ(ran.count("show-ref"), 2u);
  EXPECT_THAT(ran.logs(), SizeIs(1));
}

TEST_F(HistoryState, SearchesByEachModeShowTheMatchesWithoutLanesAndAnEmptyTextBringsThemBack) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "alpha\n", "Add the alpha file");
  const std::string beta = repo.commit_file("b.txt", "needle in here\n", "Second change");
  repo.git({"commit", "--allow-empty", "-q", "-m", "Third by another", "--author=Grace Other <grace@example.com>"});
  const std::string third = repo.head();
  open(repo);
  show_history();
  ASSERT_EQ(ws.current().history->commit_items.size(), 3u);
  ASSERT_EQ(ws.current().history->graph_layout.graph().size(), 3u);

  struct Case {
    hist::FindMode mode;
    std::string typed;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases{
      {hist::FindMode::Message, "  SECOND ", {beta}},
      {hist::FindMode::Author, "grace", {third}},
      {hist::FindMode::Hash, beta.substr(0, 8), {beta}},
      {hist::FindMode::Hash, "zzz", {}},
      {hist::FindMode::Content, "needle", {beta}},
  };
  for (const auto& c : cases) {
    search(c.typed, c.mode);
    const auto& shown = ws.current();
    EXPECT_EQ(hashes(shown), c.found) << c.typed;
    ASSERT_TRUE(shown.history->search) << c.typed;
    EXPECT_EQ(shown.history->search->text, ulvo_base::trim_unicode_whitespace(c.typed));
    EXPECT_EQ(shown.history->graph_layout.graph().size(), 0u) << c.typed;
    EXPECT_TRUE(shown.history->history_exhausted);
  }
  // A Hash search has one page: asking for more runs nothing.
  search(beta, hist::FindMode::Hash);
  ws.forget_runs();
  more();
  EXPECT_THAT(ws.runs(""), IsEmpty());

  search("   ", hist::FindMode::Message);
  EXPECT_FALSE(ws.current().history->search);
  EXPECT_EQ(ws.current().history->commit_items.size(), 3u);
  EXPECT_EQ(ws.current().history->graph_layout.graph().size(), 3u);
}

// Pages of two make every page boundary show: the plain history of ten commits, then a
// "Changed text" search among them, every second of which adds the text; each read to its end
// (the list in the window asks for page after page) from one log run.
TEST_F(HistoryState, ShortPagesReadToTheEndFromOneRunRepeatNoCommitAndMissNone) {
  ulvo_test::TestRepo repo;
  std::vector<std::string> made, needles;
  std::string stack;
  for (int i = 1; i <= 10; ++i) {
    const bool needle = i % 2 == 0;
    if (needle) stack += "needle\n";
    made.push_back(repo.commit_file(needle ? "needles.txt" : fmt::format("hay{}.txt", i), needle ? stack : "hay\n",
                                    fmt::format("c{}", i)));
    if (needle) needles.insert(needles.begin(), made.back());
  }
  open(repo);
  ws.act([](Ruvo& state, TreeContext&) { state.history_page = 2; });
  struct Case {
    std::string typed;
    std::vector<std::string> found;
    std::size_t pages;  // the last one short, or empty after a full one
  };
  const std::vector<Case> cases{{"", std::vector<std::string>(made.rbegin(), made.rend()), 6}, {"needle", needles, 3}};
  for (const auto& c : cases) {
    if (c.typed.empty()) {
      show_history();
    } else {
      search(c.typed, hist::FindMode::Content);
    }
    while (!ws.current().history->history_exhausted) more();
    EXPECT_EQ(hashes(ws.current()), c.found) << c.typed;
    const Runs read(ws);
    EXPECT_EQ(read.count("show-ref"), c.pages) << c.typed;
    ASSERT_THAT(read.logs(), SizeIs(1)) << c.typed;
    EXPECT_THAT(read.logs()[0], Not(HasSubstr("--skip"))) << c.typed;
  }
}

// A run waits between pages for as long as the list may ask for more; a new query and closing
// the repository end it. The history is written in more bytes than the run reads ahead, so that
// git is still there to wait.
TEST_F(HistoryState, TheRunBetweenPagesEndsWithANewQueryAndWithTheRepository) {
  ulvo_test::TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 30000, .merge_every = 10, .files = 50, .branches = 0, .tags = 0});
  open(repo);
  show_history();
  for (bool close : {false, true}) {
    ASSERT_TRUE(ws.current().history->history_run.get()) << close;
    const pid_t group = ws.current().history->history_run.get()->group();
    EXPECT_TRUE(group_alive(group)) << close;
    if (close) {
      ws.act([](Ruvo& state, TreeContext& cx) { close_repo(state, *state.current, cx); });
    } else {
      search("ada", hist::FindMode::Author);  // every commit: the new run waits too
    }
    EXPECT_TRUE(ws.wait_until([&] { return !group_alive(group); })) << close;
  }
}

// With History chosen the first page is read as soon as the repository is found, beside its
// first status read rather than after it.
TEST_F(HistoryState, WithHistoryChosenTheFirstPageIsReadBesideTheFirstStatusRead) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ws.open();
  show_history();
  ws.slow("status", 1);
  ulvo_test::LogCapture logs;
  ws.open_path(repo.dir());
  std::vector<std::string> order;
  for (const auto& message : logs.messages()) {
    if (message.starts_with("tree: history shows ") || message.starts_with("tree: status of ")) {
      order.push_back(message);
    }
  }
  ASSERT_EQ(order.size(), 2u);
  EXPECT_THAT(order[0], HasSubstr("history shows 1 commits"));
}

TEST_F(HistoryState, AFailedReadKeepsTheRowsAndAnUnchangedRefCheckReadsAgain) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  open(repo);
  show_history();
  ulvo_test::LogCapture logs;
  // Git finds no repository while its folder is away.
  fs::rename(repo / ".git", repo / "away");
  ws.act([](Ruvo& state, TreeContext& cx) { hist::load_history(state, *state.current, true, cx); });
  fs::rename(repo / "away", repo / ".git");
  ASSERT_TRUE(ws.current().history->history_error);
  EXPECT_EQ(ws.current().history->commit_items.size(), 1u);
  EXPECT_THAT(logs.messages(kHistLogTarget), ElementsAre(HasSubstr("tree: reading history failed: ")));
  ws.act([](Ruvo& state, TreeContext& cx) { hist::check_refs_changed(state, *state.current, cx); });
  EXPECT_FALSE(ws.current().history->history_error);
  EXPECT_EQ(ws.current().history->commit_items.size(), 1u);
}

TEST(CommitDates, TheOneFormatAndTheEdgesOfTheCalendar) {
  {
    ulvo_test::ScopedEnv zone("TZ", "UTC");
    tzset();
    EXPECT_EQ(format_commit_date(1709647620).view(), "2024-03-05 14:07");
    EXPECT_EQ(format_commit_date(253402207200).view(), "9999-12-30 22:00");
    ulvo_test::LogCapture logs;
    for (std::int64_t outside : {253402207201LL, -377705023202LL}) {
      EXPECT_EQ(format_commit_date(outside).view(), std::to_string(outside));
    }
    EXPECT_THAT(logs.messages(kHistLogTarget),
                ElementsAre(HasSubstr("tree: time 253402207201 is out of range: "),
                            HasSubstr("tree: time -377705023202 is out of range: ")));
  }
  tzset();
}

}  // namespace
}  // namespace ulvo_tree::tree
