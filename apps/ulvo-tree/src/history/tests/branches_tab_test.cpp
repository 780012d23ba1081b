// The Branches tab and the refs pane: the rows of a listing (HEAD first, tags by date with the
// undated last), the actions each kind of ref offers, and both drawn over a real repository with
// a bare remote, an upstream that is gone, annotated and lightweight tags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/history/branches_tab.h"
#include "apps/ulvo-tree/src/history/refs_pane.h"
#include "apps/ulvo-tree/src/tests/side_window.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {
namespace {

using ::testing::ElementsAre;
using hist::RefEntry;
using hist::RefKind;

// Builds a listing entry without git. Head mark, upstream, counts and tag message stay at their
// defaults, so each test sets just the fields it is about; passing `std::nullopt` makes an undated
// ref.
RefEntry ref(RefKind kind, std::string name, std::optional<std::int64_t> date = 1700000000) {
  RefEntry entry;
  entry.kind = kind;
  entry.short_name = name;
  const char* folder = kind == RefKind::Branch ? "refs/heads/" : kind == RefKind::RemoteBranch ? "refs/remotes/" : "refs/tags/";
  entry.full_name = folder + name;
  entry.oid = "0123456789abcdef0123456789abcdef01234567";
  entry.subject = "subject of " + name;
  entry.date = date;
  return entry;
}

// Flattens the actions into strings, so that one comparison checks which actions there are, their
// order and whether they are available.
std::vector<std::string> keys_of(const RefEntry& entry) {
  std::vector<std::string> keys;
  for (const RefAction& action : ref_actions(entry)) keys.push_back(action.key + (action.available ? "" : " (disabled)"));
  return keys;
}

TEST(RefsPaneActions, EachKindOffersWhatFitsIt) {
  RefEntry current = ref(RefKind::Branch, "main");
  current.is_head = true;
  current.upstream = "origin/main";
  current.ahead_behind = std::pair<std::uint64_t, std::uint64_t>{0, 0};
  // The counts stay at {0, 0} here and only the upstream goes, which shows that the unset action
  // depends on the upstream alone.
  RefEntry current_alone = current;
  current_alone.upstream.reset();
  RefEntry other = ref(RefKind::Branch, "topic");
  RefEntry tracking = other;
  // No counts are set, as for an upstream that is gone; unsetting it must still be offered.
  tracking.upstream = "origin/topic";
  struct Case {
    const char* name;
    RefEntry entry;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases{
      // The same order for every branch: what does not apply stands disabled in its place, and
      // only the checked-out branch's deletions, at the end, are left out.
      {"the current branch",
       current,
       {"tree.ref.switch (disabled)", "tree.ref.merge (disabled)", "tree.ref.rebase (disabled)", "tree.ref.branch_here",
        "tree.upstream.set", "tree.upstream.unset", "tree.ref.rename"}},
      {"the current branch without upstream",
       current_alone,
       {"tree.ref.switch (disabled)", "tree.ref.merge (disabled)", "tree.ref.rebase (disabled)", "tree.ref.branch_here",
        "tree.upstream.set", "tree.upstream.unset (disabled)", "tree.ref.rename"}},
      {"another branch without upstream",
       other,
       {"tree.ref.switch", "tree.ref.merge", "tree.ref.rebase", "tree.ref.branch_here", "tree.upstream.set",
        "tree.upstream.unset (disabled)", "tree.ref.rename", "tree.ref.delete", "tree.ref.force_delete"}},
      {"another branch with upstream",
       tracking,
       {"tree.ref.switch", "tree.ref.merge", "tree.ref.rebase", "tree.ref.branch_here", "tree.upstream.set",
        "tree.upstream.unset", "tree.ref.rename", "tree.ref.delete", "tree.ref.force_delete"}},
      {"a remote branch",
       ref(RefKind::RemoteBranch, "origin/topic"),
       {"tree.ref.switch", "tree.ref.merge", "tree.ref.rebase", "tree.ref.branch_here"}},
      {"a tag", ref(RefKind::TagRef, "v1"), {"tree.ref.branch_here", "tree.ref.delete_tag"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.entry), c.keys) << c.name;
}

TEST(BranchRows, TheCheckedOutBranchLeadsAndTagsRunNewestFirstWithTheUndatedLast) {
  RefEntry head = ref(RefKind::Branch, "zeta");
  head.is_head = true;
  RefEntry tracked = ref(RefKind::Branch, "beta");
  tracked.upstream = "origin/beta";
  tracked.ahead_behind = std::pair<std::uint64_t, std::uint64_t>{2, 1};
  // The order is mixed on purpose: the head comes third, the remote names run against the
  // alphabet, and the undated tag stands between dated ones, so rows merely copied or sorted by
  // name would fail.
  const std::vector<RefEntry> refs{
      ref(RefKind::Branch, "alpha"),       tracked,
      head,                                ref(RefKind::RemoteBranch, "origin/zeta"),
      ref(RefKind::RemoteBranch, "origin/alpha"),
      ref(RefKind::TagRef, "old", 100),    ref(RefKind::TagRef, "undated", std::nullopt),
      ref(RefKind::TagRef, "same-b", 500), ref(RefKind::TagRef, "same-a", 500),
      ref(RefKind::TagRef, "new", 900),
  };
  const RefRows rows = make_ref_rows(refs);
  std::vector<std::string> local, remote, tags;
  for (const auto& row : rows.local) local.push_back(row.name.str());
  for (const auto& row : rows.remote) remote.push_back(row.name.str());
  for (const auto& row : rows.tags) tags.push_back(row.name.str());
  // "zeta" moves to the front because it is the head; "alpha" and "beta" follow in the order they
  // were listed.
  EXPECT_THAT(local, ElementsAre("zeta", "alpha", "beta"));
  EXPECT_TRUE(rows.local[0].current);
  // The first number of the pair {2, 1} is ahead, the second behind.
  EXPECT_EQ(rows.local[2].ahead, 2u);
  EXPECT_EQ(rows.local[2].behind, 1u);
  EXPECT_EQ(rows.local[1].ahead + rows.local[1].behind, 0u) << "no upstream, no counts";
  EXPECT_THAT(remote, ElementsAre("origin/zeta", "origin/alpha")) << "git's order";
  // By date this is 900, 500, 500, 100, none. The two tags of 500 keep their listed order,
  // "same-b" before "same-a", so a tie isn't broken by name.
  EXPECT_THAT(tags, ElementsAre("new", "same-b", "same-a", "old", "undated"));
  EXPECT_EQ(rows.tags[4].text, "\u2014");
  EXPECT_EQ(rows.tags[0].text, format_commit_date(900));
}

// A repository with a bare remote: main tracks origin/main (one commit ahead), topic tracked a
// remote branch that was deleted there, v1 is annotated and v0 lightweight.
class BranchesTab : public testing::SideWindow {
 protected:
  // The order of these steps makes the states the tests rely on. All members are built before this
  // body runs, so both repositories exist by now.
  BranchesTab() {
    repo.commit_file("a.txt", "a\n", "first");
    repo.git({"remote", "add", "origin", origin_dir.path().string()});
    repo.branch("topic");
    // `-u` records an upstream for both branches. Topic's record outlives the deletion below,
    // which is what makes its upstream gone instead of absent.
    repo.git({"push", "-q", "-u", "origin", "main", "topic"});
    repo.git({"push", "-q", "origin", "--delete", "topic"});
    // Pruning makes sure that no `refs/remotes/origin/topic` is left here, so git can't count
    // ahead and behind for topic.
    repo.git({"fetch", "-q", "--prune", "origin"});
    // Both tags are made before the second commit, so they point at the first one; `-a` with a
    // message gives v1 a tag object of its own.
    repo.git({"tag", "v0"});
    repo.git({"tag", "-a", "v1", "-m", "Release one"});
    // Committed after the push, so main is one commit ahead of origin/main and none behind.
    repo.commit_file("a.txt", "b\n", "second");
  }
  // Opens the tab with the pane beside it, then reads the refs within the call and stores them
  // itself, so a test has a full listing once this returns.
  void open_tab() {
    open(repo.dir(), &render_branches_tab, [](Ruvo& state, ulvo_gui::Window& window, TreeContext& cx) {
      return render_refs_pane(state, window, cx);
    });
    act([](Ruvo& state, TreeContext& cx) {
      state.repos[0].refs_state->refs = value_of(hist::read_refs(*git_program(state), state.repos[0].paths.work_tree));
      cx.notify();
    });
  }
  // Brings the result of a read into the form the state holds. A failure becomes `ReadFailed` with
  // the error's whole chain as text, so a broken read shows up in the tab as an error and not as
  // an empty listing.
  static ReadState<std::vector<RefEntry>> value_of(ulvo_base::Result<std::vector<RefEntry>> read) {
    if (!read) return ReadFailed{read.error().chain()};
    return std::move(read).value();
  }
  // `kind` is the number of a `RefKind`, as `shown_ref` compares it: 0 for a branch, 1 for a
  // remote branch, 2 for a tag.
  void pick(std::uint8_t kind, std::string name) {
    act([&](Ruvo& state, TreeContext& cx) { select_ref(state, kind, name, cx); });
  }

  // Must be declared before `origin`, which is built from its path; members are initialised in the
  // order of declaration.
  ulvo_test::TempDir origin_dir;
  ulvo_test::TestRepo origin{origin_dir.path(), {.bare = true}};
  ulvo_test::TestRepo repo;
};

TEST_F(BranchesTab, TheListsAndThePaneShowEachRefWithWhatItOffers) {
  open_tab();
  EXPECT_TRUE(drawn("tree-new-branch"));
  EXPECT_TRUE(drawn("tree-new-tag"));
  EXPECT_TRUE(named("main"));
  EXPECT_TRUE(named("origin/main"));
  EXPECT_TRUE(named("v1"));
  EXPECT_TRUE(drawn("tree-ref-none")) << "nothing picked yet";

  pick(0, "main");
  EXPECT_TRUE(named("Commit: " + repo.head().substr(0, 7) + " second"));
  // The escapes are the up and down arrows: one commit ahead, none behind.
  EXPECT_TRUE(named("Upstream: origin/main \u21911 \u21930"));
  EXPECT_TRUE(drawn("tree.upstream.unset-button"));
  EXPECT_TRUE(drawn("tree.ref.switch-button")) << "disabled in its place";
  EXPECT_FALSE(drawn("tree.ref.delete-button"));
  // Kept for comparison with topic below. Main has its first three buttons disabled and no
  // deletions, so equal bounds show that neither moves rename.
  const ulvo_gui::Bounds rename_on_main = w->bounds("tree.ref.rename-button");

  pick(0, "topic");
  // Topic still names origin/topic as its upstream but has no counts, so `upstream_text` takes its
  // gone branch.
  EXPECT_TRUE(named("Upstream: origin/topic is gone"));
  EXPECT_TRUE(drawn("tree.ref.force_delete-button"));
  EXPECT_EQ(w->bounds("tree.ref.rename-button"), rename_on_main) << "every branch's buttons stand in one place";

  pick(1, "origin/main");
  EXPECT_TRUE(drawn("tree.ref.switch-button"));
  EXPECT_FALSE(drawn("tree.upstream.set-button"));

  pick(2, "v0");
  EXPECT_FALSE(named("Message: Release one")) << "a lightweight tag has no message";
  EXPECT_TRUE(drawn("tree.ref.delete_tag-button"));
  pick(2, "v1");
  EXPECT_TRUE(named("Message: Release one"));
  w->save("tree-branches-tab");

  // A pick the listing no longer holds under its kind offers nothing.
  pick(1, "main");
  // A local "main" does exist, so this would fail if the pick were looked up by name alone.
  EXPECT_TRUE(drawn("tree-ref-none"));
  EXPECT_FALSE(drawn("tree.ref.branch_here-button"));
}

TEST_F(BranchesTab, AFirstReadStillRunningShowsAnEmptyTabAndAFailedOneOnlyItsError) {
  open(repo.dir(), &render_branches_tab, {});
  act([](Ruvo& state, TreeContext& cx) {
    // Set by hand, because a real read could end before the checks. The tab is opened without a
    // pane, which this test doesn't need.
    state.repos[0].refs_state->refs = Reading{};
    cx.notify();
  });
  EXPECT_FALSE(drawn("tree-new-branch"));
  EXPECT_FALSE(drawn("tree-refs-error"));
  act([](Ruvo& state, TreeContext& cx) {
    state.repos[0].refs_state->refs = ReadFailed{"fatal: not a git repository"};
    cx.notify();
  });
  EXPECT_TRUE(drawn("tree-refs-error"));
  // A failed read leaves no listing to act on, so the buttons and the lists must be absent along
  // with it.
  EXPECT_FALSE(drawn("tree-new-branch"));
  EXPECT_FALSE(drawn("tree-local"));
}

TEST_F(BranchesTab, RowsAreMadeOncePerListingAndPickingATagLeavesTheBranchListsUnpicked) {
  open_tab();
  // The raw address is kept only to be compared after the redraw: the same address means that the
  // row object was not made again. It must not be followed once a new listing is stored, as the
  // rows may then be gone.
  const RefRows* first = current().refs_state->ref_rows.get();
  ASSERT_TRUE(first);
  w->redraw();
  EXPECT_EQ(current().refs_state->ref_rows.get(), first) << "a repaint keeps the rows";
  // A row's id is nested in its list's id, here "tag-v1" within "tree-tags".
  click(ulvo_gui::ElementId(ulvo_gui::ElementId("tree-tags"), ulvo_gui::element_id("tag-{}", "v1")));
  ASSERT_TRUE(current().refs_state->selected_ref);
  EXPECT_EQ(current().refs_state->selected_ref->kind, 2);
  EXPECT_EQ(current().refs_state->selected_ref->name, "v1");
  // Git alone changes here; the tab doesn't know of v2 until the listing is read again and stored
  // below.
  repo.git({"tag", "v2"});
  act([](Ruvo& state, TreeContext& cx) {
    state.repos[0].refs_state->refs = value_of(hist::read_refs(*git_program(state), state.repos[0].paths.work_tree));
    cx.notify();
  });
  EXPECT_TRUE(named("v2")) << "a new listing makes new rows";
}


// The git arguments of the confirmation that stands, or nothing.
std::optional<std::vector<std::string>> confirmed_args(const Ruvo& tree) {
  // `get_if` wants a pointer to the variant, hence `&*` on the optional. Nothing comes back when
  // no question stands, when it isn't a confirmation, or when its job isn't a `GitJob`, so a
  // comparison with expected arguments fails in each of these cases instead of crashing.
  const auto* confirm = tree.ask ? std::get_if<asks::Confirm>(&*tree.ask) : nullptr;
  const auto* args = confirm ? std::get_if<job::GitJob>(&confirm->job) : nullptr;
  if (!args) return std::nullopt;
  return args->args;
}

TEST_F(BranchesTab, EveryActionButtonEndsInItsCommandOnThisRepository) {
  open_tab();
  auto press = [&](const std::string& key) {
    // The standing question is cleared first, so whatever a check finds afterwards was asked by
    // this button and not left over from the press before.
    act([](Ruvo& state, TreeContext& cx) {
      state.ask.reset();
      cx.notify();
    });
    click(ulvo_gui::ElementId(key + "-button"));
  };
  using Args = std::vector<std::string>;
  // Commands that run at once.
  pick(1, "origin/main");
  // Clears the commands recorded so far, so that the exact match below sees just those of the next
  // press.
  forget_runs();
  press("tree.ref.merge");
  // Merged by the name a user types, since git reads it as that remote branch here.
  EXPECT_THAT(runs("merge"), ElementsAre("merge --end-of-options origin/main"));
  press("tree.ref.rebase");
  // A rebase only asks at first: the arguments are read from the waiting confirmation, and nothing
  // is rebased.
  EXPECT_EQ(confirmed_args(tree()), (Args{"rebase", "--end-of-options", "refs/remotes/origin/main"}));
  press("tree.ref.branch_here");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::NewBranch>(*tree().ask));
  // The form holds the commit's hash, not the ref's name, because `ref_actions` passes on the
  // entry's object id.
  EXPECT_EQ(std::get<asks::NewBranch>(*tree().ask).start, std::optional<std::string>(repo.git_line({"rev-parse", "origin/main"})));

  pick(0, "topic");
  // Both deletions stop at their confirmation, so topic still exists for the steps after them.
  // `-d` lets git refuse a branch that isn't merged; `-D` doesn't.
  press("tree.ref.delete");
  EXPECT_EQ(confirmed_args(tree()), (Args{"branch", "-d", "--end-of-options", "topic"}));
  press("tree.ref.force_delete");
  EXPECT_EQ(confirmed_args(tree()), (Args{"branch", "-D", "--end-of-options", "topic"}));
  press("tree.ref.rename");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Rename>(*tree().ask));
  EXPECT_EQ(std::get<asks::Rename>(*tree().ask).old_name, "topic");
  press("tree.upstream.set");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::Choose>(*tree().ask));
  EXPECT_EQ(std::get<asks::Choose>(*tree().ask).branch, "topic");
  forget_runs();
  // Runs at once and really drops topic's upstream, so it stands last among topic's upstream
  // steps.
  press("tree.upstream.unset");
  EXPECT_THAT(runs("branch"), ElementsAre("branch --unset-upstream -- topic"));

  pick(2, "v1");
  press("tree.ref.delete_tag");
  EXPECT_EQ(confirmed_args(tree()), (Args{"tag", "-d", "--end-of-options", "v1"}));

  // Switching last: it moves HEAD.
  pick(0, "topic");
  forget_runs();
  press("tree.ref.switch");
  EXPECT_THAT(runs("switch"), ElementsAre("switch --end-of-options topic"));
  // Asks git itself, which shows that the command took effect and wasn't merely recorded.
  EXPECT_EQ(repo.git_line({"branch", "--show-current"}), "topic");
}

TEST_F(BranchesTab, TheTabsButtonsAndRowButtonsOpenTheirFormsAndRunTheirCommands) {
  open_tab();
  click("tree-new-branch");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::NewBranch>(*tree().ask));
  EXPECT_FALSE(std::get<asks::NewBranch>(*tree().ask).start) << "nothing shown: at HEAD";
  // With a branch shown, the new branch starts there.
  pick(0, "topic");
  click("tree-new-branch");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::NewBranch>(*tree().ask));
  // The tab's button passes the full ref name, unlike the pane's own button, which passes a commit
  // hash.
  EXPECT_EQ(std::get<asks::NewBranch>(*tree().ask).start, "refs/heads/topic");
  pick(1, "origin/main");
  click("tree-new-branch");
  EXPECT_EQ(std::get<asks::NewBranch>(*tree().ask).start, "refs/remotes/origin/main");
  click("tree-new-tag");
  ASSERT_TRUE(tree().ask && std::holds_alternative<asks::NewTag>(*tree().ask));
  // Closes the tag form, so that the confirmation checked below can only come from the row's
  // button.
  act([](Ruvo& state, TreeContext& cx) {
    state.ask.reset();
    cx.notify();
  });
  // The ids nest three deep: list "tree-local", row "branch-topic", button "delete-topic".
  const ulvo_gui::ElementId topic_row(ulvo_gui::ElementId("tree-local"), ulvo_gui::element_id("branch-{}", "topic"));
  click(ulvo_gui::ElementId(topic_row, ulvo_gui::element_id("{}-{}", "delete", "topic")));
  EXPECT_EQ(confirmed_args(tree()), (std::vector<std::string>{"branch", "-d", "--end-of-options", "topic"}));
  forget_runs();
  const ulvo_gui::ElementId remote_row(ulvo_gui::ElementId("tree-remote"), ulvo_gui::element_id("branch-{}", "origin/main"));
  click(ulvo_gui::ElementId(remote_row, ulvo_gui::element_id("{}-{}", "switch", "origin/main")));
  // The row of a remote branch switches with `--track` and the full ref name, where a local branch
  // is named plainly. Only the command is checked, not its outcome.
  EXPECT_THAT(runs("switch"), ElementsAre("switch --track refs/remotes/origin/main"));
}

}  // namespace
}  // namespace ulvo_tree::tree
