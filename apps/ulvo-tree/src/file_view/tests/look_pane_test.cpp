// The file view pane in the main window over a real repository: the history list beside the
// picked commit's change, the blame, and a read that failed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ulvo-tree/src/file_view/look_pane.h"
#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_records.h"
#include "apps/ulvo-tree/src/workspace/file_view/look_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "libs/ulvo-gui/accessibility.h"

namespace ulvo_tree::tree {
namespace {

using ulvo_gui::ElementId;

// The id of the history row at index `i`, nested in the list's id as `history_body` builds it. The
// 1 is the repository number, so this fits tests that open a single repository.
ElementId row(std::size_t i) { return ElementId(ElementId("tree-file-log", 1), ulvo_gui::element_id("commit-{}", i)); }

TEST(LookPaneTest, AHistoryListsItsCommitsAndShowsThePickedOnesChange) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  std::vector<std::string> commits;
  // `commits` is filled oldest first, the reverse of the rows. The later commit to other.txt must
  // not add a row, hence three rows and no `row(3)`.
  for (const char* text : {"one\n", "two\n", "three\n"}) commits.push_back(repo.commit_file("f.txt", text, std::string("write ") + text));
  repo.commit_file("other.txt", "x\n", "not this file");
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& t, TreeContext& cx) { load_file_log(t, "f.txt", cx); });
  ws.advance_ms(600);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(ws.drawn(row(i))) << i;
  EXPECT_FALSE(ws.drawn(row(3)));
  EXPECT_TRUE(ws.drawn("tree-file-log-none"));
  EXPECT_TRUE(ws.drawn("tree-look-close"));
  ws.w->save("tree-look-history");

  // Rows are newest first: the second row is the second commit.
  ws.w->input.click(row(1));
  ws.settle();
  ws.advance_ms(600);
  // Index 1 is the middle of three commits, so it names the same commit in both orders.
  EXPECT_TRUE(ws.drawn(ElementId("tree-file-log-diff-" + commits[1])));
  EXPECT_FALSE(ws.drawn("tree-file-log-none"));
  ws.w->save("tree-look-history-picked");

  // An id the list does not hold changes nothing; the first of two equal ids is picked.
  auto weak = ws.main->tree.downgrade();
  // No id equals "c", so the loop ends without touching the state and the earlier diff stays.
  select_file_log_row(weak, {"a", "b", "b"}, "c", ws.app());
  ws.settle();
  EXPECT_TRUE(ws.drawn(ElementId("tree-file-log-diff-" + commits[1])));
  // The index counts in the ids passed here, not in the drawn rows: `commits[0]` is found at 1 and
  // again at 2, and the first position is expected.
  select_file_log_row(weak, {commits[2], commits[0], commits[0]}, commits[0], ws.app());
  ws.settle();
  // This points into the file view's state, so it may be used only until the close click below
  // empties `look`.
  const auto* log = std::get_if<FileLog>(&ws.tree().file_view->look->shown);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->selected, std::optional<std::size_t>(1));

  ws.w->input.click("tree-look-close");
  ws.settle();
  EXPECT_FALSE(ws.tree().file_view->look);
  EXPECT_FALSE(ws.drawn("tree-look"));
}

TEST(LookPaneTest, TheHistoryListIs24RemWideButLeavesTheChangeHalfOfANarrowWindow) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("f.txt", "one\n", "write one");
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& t, TreeContext& cx) { load_file_log(t, "f.txt", cx); });
  ws.advance_ms(600);
  // 24 rem at 16 pixels each make 384, so the half-row limit does not apply at the window's first
  // size.
  EXPECT_EQ(ws.w->bounds("tree-file-log-list").size.width, 384);
  // The smallest main window.
  ws.w->window().resized({640, 420}, 1);
  ws.w->redraw();
  const auto list = ws.w->bounds("tree-file-log-list");
  // The row begins at the list's left edge and is taken to reach the window's right edge, so half
  // of what remains is expected: a left edge of 240 would give 200. One pixel is allowed for
  // rounding.
  EXPECT_NEAR(list.size.width, (640 - list.left()) / 2, 1);
}

TEST(LookPaneTest, ABlameMarksUncommittedLinesAndAFailedReadShowsItsError) {
  Workspace ws;
  ulvo_test::TestRepo repo;
  repo.commit_file("f.txt", "one\ntwo\n", "first");
  // The third line is only in the work tree, so the blame has no commit to name for it.
  repo.write("f.txt", "one\ntwo\nthree\n");
  ws.open({repo.dir().string()});
  ws.act([](Ruvo& t, TreeContext& cx) { look::load_blame(t, "f.txt", cx); });
  ws.advance_ms(600);
  bool uncommitted = false;
  for (const auto& node : ulvo_gui::accessibility_tree(ws.w->window()))
    if (node.properties.name.find("Not committed yet") != std::string::npos) uncommitted = true;
  EXPECT_TRUE(uncommitted);
  ws.w->save("tree-look-blame");

  ws.act([](Ruvo& t, TreeContext& cx) {
    // The failure is put straight into the state, with no git run. The log's other fields keep
    // their defaults, which is enough because `history_body` returns the error before it reads
    // them.
    t.file_view->look = FileView{FileLog{.log = ReadFailed{"fatal: bad revision"}}, 1, "f.txt"};
    cx.notify();
  });
  ws.advance_ms(600);
  EXPECT_TRUE(ws.drawn("tree-look-error"));
  // The header does not depend on the read, so a failed view can still be closed.
  EXPECT_TRUE(ws.drawn("tree-look-close"));
  ws.w->save("tree-look-error");
}

}  // namespace
}  // namespace ulvo_tree::tree
