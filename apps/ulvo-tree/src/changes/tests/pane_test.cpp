// The change pane over real repositories: its states, its whitespace and layout controls, which
// changes offer picking, and the pictures of a changed PNG under the before and after divider.
#include "apps/ulvo-tree/src/changes/pane.h"

#include <QBuffer>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/tests/change_pane_fixture.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"

namespace ulvo_tree::tree {
namespace {

using diff::ChangeKind;
using testing::ChangePane;
using ulvo_components::git::diff::DiffLineKind;

std::string png(QColor color, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

const ulvo_gui::AccessibleNode* named(ChangePane& pane, std::string_view name) { return pane.w->accessible_named(name); }

TEST(ChangePaneRules, WholeFileHeadersAndMissingHunksStageOnlyAsAWhole) {
  const diff::PatchHunk hunk{"", {}, 1, 1, 1, 1};
  struct Case {
    std::vector<std::string> headers;
    bool hunks;
    bool by_lines;
  };
  for (const Case& c : {Case{{"diff --git a/f b/f", "index 1..2 100644"}, true, true},
                        Case{{"diff --git a/f b/f", "new file mode 100644"}, true, false},
                        Case{{"deleted file mode 100644"}, true, false}, Case{{"rename from a"}, true, false},
                        Case{{"copy to b"}, true, false}, Case{{"old mode 100644", "new mode 100755"}, true, false},
                        Case{{"similarity index 90%"}, true, false}, Case{{"diff --git a/f b/f"}, false, false},
                        Case{{"diff --git a/l b/l", "index 1..2 120000"}, true, false},
                        Case{{"diff --git a/s b/s", "index 1..2 160000"}, true, false}}) {
    diff::ParsedDiff parsed{c.headers, c.hunks ? std::vector<diff::PatchHunk>{hunk} : std::vector<diff::PatchHunk>{}};
    EXPECT_EQ(pane::stages_by_lines(parsed), c.by_lines) << c.headers.back();
  }
  // A submodule dirty at its recorded commit has no index line; the read marks it.
  EXPECT_FALSE(pane::stages_by_lines(diff::ParsedDiff{{"diff --git a/s b/s", "--- a/s", "+++ b/s"}, {hunk}, true}));
  for (auto [path, markdown] : {std::pair{"README.MD", true}, std::pair{"docs/notes.markdown", true},
                                std::pair{"notes.md.txt", false}, std::pair{"README", false}, std::pair{".md", false}})
    EXPECT_EQ(pane::is_markdown_path(path), markdown) << path;
}

class PaneStates : public ChangePane {
 protected:
  ulvo_test::TestRepo repo;
};

TEST_F(PaneStates, IgnoringSpaceChangesOffersNoPickingAndSaysWhyAndExactReadsAgain) {
  repo.commit_file("f.txt", "a b\nsame\nlast\n", "first");
  repo.write("f.txt", "a  b\nsame\nlast line\n");
  open(repo.dir());
  show("f.txt", ChangeKind::Unstaged);
  EXPECT_TRUE(any_clickable_line());
  EXPECT_FALSE(named(*this, "Hunks and lines stage with exact whitespace."));
  (void)runs("");

  click_named("Ignore Space Changes");
  EXPECT_EQ(tree().whitespace, diff::WhitespaceMode::IgnoreSpaceChange);
  EXPECT_EQ(runs("--ignore-space-change").size(), 1u);
  EXPECT_FALSE(any_clickable_line());
  EXPECT_FALSE(drawn(first_hunk()));
  EXPECT_TRUE(named(*this, "Hunks and lines stage with exact whitespace."));
  w->save("change_pane_ignore_space");

  click_named("Exact");
  const auto again = runs("diff");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].find("--ignore"), std::string::npos);
  EXPECT_TRUE(any_clickable_line());
  EXPECT_TRUE(drawn(first_hunk()));
}

// The mode chosen while its read is still running: the diff on screen keeps the mode it was read
// in, for picking, the note and the staging job's re-check alike.
TEST_F(PaneStates, PickingFollowsTheModeTheShownDiffWasReadIn) {
  repo.commit_file("f.txt", "a b\nsame\nlast\n", "first");
  repo.write("f.txt", "a  b\nsame\nlast line\n");
  open(repo.dir());
  show("f.txt", ChangeKind::Unstaged);
  click_named("Ignore Space Changes");
  auto choose_unread = [&](diff::WhitespaceMode mode) {
    act([&](Ruvo& state, TreeContext& cx) {
      state.whitespace = mode;
      cx.notify();
    });
  };
  choose_unread(diff::WhitespaceMode::Exact);
  EXPECT_FALSE(any_clickable_line()) << "the ignore-space diff is still on screen";
  EXPECT_FALSE(drawn(first_hunk()));
  EXPECT_TRUE(named(*this, "Hunks and lines stage with exact whitespace."));

  act([](Ruvo& state, TreeContext& cx) { load_change_view(state, cx); });
  EXPECT_TRUE(any_clickable_line());
  click(line("last line", DiffLineKind::Added));
  choose_unread(diff::WhitespaceMode::IgnoreAllSpace);
  ASSERT_TRUE(named(*this, "Stage 1 Line")) << "the exact diff is still on screen";
  (void)runs("");
  click_named("Stage 1 Line");
  // The job reads the diff again as it was read for the screen, before anything else runs.
  const auto diffs = runs("diff");
  ASSERT_FALSE(diffs.empty());
  EXPECT_EQ(diffs.front().find("--ignore"), std::string::npos) << diffs.front();
  EXPECT_TRUE(toasts().empty());
  EXPECT_THAT(repo.git({"diff", "--cached"}), ::testing::HasSubstr("+last line"));
}

TEST_F(PaneStates, TheLayoutControlOnlyRepaintsAndBothLayoutsKeepTheirPicks) {
  repo.commit_file("counter.cpp", "int count = 1;\nint keep = 0;\n", "first");
  repo.write("counter.cpp", "int count = 2;\nint keep = 0;\n");
  open(repo.dir());
  show("counter.cpp", ChangeKind::Unstaged);
  const ulvo_gui::ElementId old_line = line("int count = 1;", DiffLineKind::Removed);
  const ulvo_gui::ElementId new_line = line("int count = 2;", DiffLineKind::Added);
  // A row's colour at its right end, clear of its texts.
  auto row_color = [&](const ulvo_gui::ElementId& id) {
    const ulvo_gui::Bounds row = w->bounds(id);
    return w->pixel({row.right() - 4, row.center().y});
  };
  const QColor unpicked = row_color(new_line);
  click(new_line);
  // The pick draws the line's row in another colour.
  const QColor picked = row_color(new_line);
  EXPECT_FALSE(ulvo_components::testing::near(picked, unpicked)) << "the picked row is drawn as before";
  // Unified: the new line under the old one, both across the pane.
  EXPECT_GE(w->bounds(new_line).top(), w->bounds(old_line).bottom() - 0.5f);
  EXPECT_NEAR(w->bounds(new_line).left(), w->bounds(old_line).left(), 0.5f);
  w->save("change_pane_unified");
  (void)runs("");
  click_named("Side by Side");
  EXPECT_EQ(tree().diff_layout, DiffLayout::Split);
  EXPECT_TRUE(runs("diff").empty());
  EXPECT_TRUE(named(*this, "Stage 1 Line"));
  // Side by side: the new line beside the old one, on its row, and still drawn as picked.
  EXPECT_NEAR(w->bounds(new_line).top(), w->bounds(old_line).top(), 0.5f);
  EXPECT_GE(w->bounds(new_line).left(), w->bounds(old_line).right() - 0.5f);
  EXPECT_TRUE(ulvo_components::testing::near(row_color(new_line), picked)) << "the pick is not drawn side by side";
  w->save("change_pane_split");
}

TEST_F(PaneStates, ANewFileStagesAsAWholeAndItsTitleAndLabelsFollowTheSide) {
  repo.commit_file("old.txt", "one\ntwo\n", "first");
  repo.git({"mv", "old.txt", "new.txt"});
  repo.write("fresh.txt", "fresh\n");
  repo.git({"add", "fresh.txt"});
  open(repo.dir());

  show("fresh.txt", ChangeKind::Staged);
  EXPECT_TRUE(named(*this, "This file stages as a whole."));
  EXPECT_FALSE(any_clickable_line());
  EXPECT_EQ(pane::change_title(tree(), shown()), "fresh.txt");

  show("new.txt", ChangeKind::Staged);
  EXPECT_EQ(pane::change_title(tree(), shown()), "old.txt \u2192 new.txt");
}

TEST_F(PaneStates, TheLinesButtonNamesTheCountAndTheSide) {
  repo.commit_file("f.txt", "1\n2\n3\n4\n", "first");
  repo.write("f.txt", "one\ntwo\nthree\n4\n");
  open(repo.dir());
  show("f.txt", ChangeKind::Unstaged);
  // Picks left with no changed line among them (a Shift range over context, its changed lines
  // clicked off again): no button offers to stage none.
  act([](Ruvo& state, TreeContext& cx) {
    const auto& blocks = *std::get<diff::TextDisplay>(*state.shown->selected_change->view).blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&blocks[b]);
      for (std::size_t l = 0; hunk && l < hunk->lines.size(); ++l)
        if (hunk->lines[l].kind == DiffLineKind::Context) pick::toggle_line_pick(state, b, l, false, cx);
    }
  });
  EXPECT_FALSE(shown().picks.empty());
  EXPECT_FALSE(drawn("tree-lines"));
  act([](Ruvo& state, TreeContext&) { state.shown->selected_change->picks.clear(); });
  click(line("1", DiffLineKind::Removed));
  EXPECT_TRUE(named(*this, "Stage 1 Line"));
  click(line("3", DiffLineKind::Removed), true);
  EXPECT_TRUE(named(*this, "Stage 3 Lines"));
  click_named("Stage 3 Lines");

  show("f.txt", ChangeKind::Staged);
  click(line("1", DiffLineKind::Removed));
  EXPECT_TRUE(named(*this, "Unstage 1 Line"));
  EXPECT_TRUE(named(*this, "Unstage Hunk"));
}

// A link's one diff line is its target: a picked part of it would stage a target that neither
// side has (the new target with the old one's missing line feed, or an empty one).
TEST_F(PaneStates, ALinkChangeStagesAsAWholeOnEitherSide) {
  repo.commit_file("keep.txt", "keep\n", "first");
  std::filesystem::create_symlink("target-a", repo / "link");
  repo.commit_all("a link");
  std::filesystem::remove(repo / "link");
  std::filesystem::create_symlink("target-b", repo / "link");
  open(repo.dir());

  for (ChangeKind kind : {ChangeKind::Unstaged, ChangeKind::Staged}) {
    if (kind == ChangeKind::Staged) {
      repo.git({"add", "link"});
      refresh();
    }
    show("link", kind);
    ASSERT_TRUE(shown().view);
    ASSERT_TRUE(std::holds_alternative<diff::TextDisplay>(*shown().view));
    EXPECT_TRUE(named(*this, "This file stages as a whole.")) << static_cast<int>(kind);
    EXPECT_FALSE(any_clickable_line());
    EXPECT_FALSE(drawn(ulvo_gui::element_id("hunk-{}", 0)));
    EXPECT_FALSE(named(*this, "Stage Hunk"));
    EXPECT_FALSE(named(*this, "Unstage Hunk"));
  }
  w->save("change_pane_link");
}

// A submodule whose work tree changed while it still stands at the recorded commit shows git's
// own diff of it, the commit against the same commit "-dirty", and stages as a whole.
TEST_F(PaneStates, ASubmoduleDirtyAtItsCommitShowsGitsDiffAndStagesAsAWhole) {
  ulvo_test::TestRepo library;
  const std::string id = library.commit_file("f", "1\n", "one");
  repo.commit_file("keep.txt", "keep\n", "first");
  repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.dir().string(), "sub"});
  repo.commit_all("add the submodule");
  ulvo_test::write_file(repo / "sub/f", "edited\n");
  open(repo.dir());
  (void)runs("");

  show("sub", ChangeKind::Unstaged);
  EXPECT_FALSE(named(*this, "This diff could not be read"));
  ASSERT_TRUE(shown().view);
  ASSERT_TRUE(std::holds_alternative<diff::TextDisplay>(*shown().view));
  const auto& blocks = *std::get<diff::TextDisplay>(*shown().view).blocks;
  std::vector<std::pair<std::string, DiffLineKind>> lines;
  for (const auto& block : blocks)
    if (const auto* hunk = std::get_if<ulvo_components::git::diff::DiffHunk>(&block))
      for (const auto& l : hunk->lines) lines.emplace_back(l.text.str(), l.kind);
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, DiffLineKind>>{
                       {"Subproject commit " + id, DiffLineKind::Removed},
                       {"Subproject commit " + id + "-dirty", DiffLineKind::Added}}));
  EXPECT_TRUE(named(*this, "This file stages as a whole."));
  EXPECT_FALSE(any_clickable_line());
  EXPECT_FALSE(named(*this, "Stage Hunk"));
  EXPECT_TRUE(runs("cat-file").empty());
  w->save("change_pane_submodule");
}

TEST_F(PaneStates, TheOpenButtonsHandTheWorkTreeFileOnAndOfferUlvoMarkOnlyForMarkdown) {
  repo.commit_file("f.txt", "1\n", "first");
  repo.commit_file("notes.md", "# a\n", "second");
  repo.write("f.txt", "2\n");
  repo.write("notes.md", "# b\n");
  open(repo.dir());

  show("f.txt", ChangeKind::Unstaged);
  EXPECT_TRUE(named(*this, "Open in Editor"));
  EXPECT_FALSE(named(*this, "Open in UlvoMark"));
  click_named("Open File");
  ASSERT_EQ(desktop->opened_urls().size(), 1u);
  EXPECT_THAT(desktop->opened_urls()[0], ::testing::AllOf(::testing::StartsWith("file://"), ::testing::EndsWith("/f.txt")));

  show("notes.md", ChangeKind::Unstaged);
  EXPECT_TRUE(named(*this, "Open in UlvoMark"));
}

TEST_F(PaneStates, BinariesFoldersFailuresAndEmptyDiffsShowTheirStates) {
  repo.commit_file("keep.txt", "keep\n", "first");
  std::string binary(1500, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  repo.write("data.bin", binary);
  repo.git({"add", "data.bin"});
  repo.write("folder/inside.txt", "x\n");
  open(repo.dir());

  show("data.bin", ChangeKind::Staged);
  const auto* sizes = named(*this, "Binary file");
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->properties.description, "\u2014 \u2192 1.5 KB");

  (void)runs("");
  show("folder/", ChangeKind::Untracked);
  EXPECT_TRUE(named(*this, "Untracked folder"));
  EXPECT_FALSE(named(*this, "This file stages as a whole."));
  EXPECT_TRUE(runs("diff").empty());

  act([](Ruvo& state, TreeContext& cx) {
    pick::finish_change_view(state, state.shown->selected_change->read_number,
                             ReadResult<pick::LoadedChange>(std::string("git broke")), cx);
  });
  const auto* failed = named(*this, "This diff could not be read");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->properties.description, "git broke");

  act([](Ruvo& state, TreeContext& cx) {
    auto empty = std::make_shared<const std::vector<ulvo_components::git::diff::DiffBlock>>(
        std::vector<ulvo_components::git::diff::DiffBlock>{ulvo_components::git::diff::UnchangedGap{}});
    state.shown->selected_change->view = diff::TextDisplay{.blocks = empty,
                                                                          .sources = {std::nullopt},
                                                                          .parsed = std::make_shared<const diff::ParsedDiff>(),
                                                                          .raw = std::make_shared<const std::string>()};
    cx.notify();
  });
  EXPECT_TRUE(named(*this, "No changes to show"));
}

TEST_F(PaneStates, ARenameThatChangedNoContentNamesBothPaths) {
  repo.commit_file("old name.txt", "same\n", "first");
  repo.git({"mv", "old name.txt", "new name.txt"});
  open(repo.dir());
  show("new name.txt", ChangeKind::Staged);
  w->harness.advance_ms(600);  // the state block's entrance
  w->save("change_pane_pure_rename");
  const auto* renamed = named(*this, "Renamed, its content unchanged");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->properties.description, "old name.txt \u2192 new name.txt");
  EXPECT_FALSE(named(*this, "No changes to show"));
}

// Runs of the picture's colours through the frame: a pixel is the picture's when red or blue
// clearly leads.
bool pictured(QColor pixel) {
  return pixel.red() > pixel.green() + 80 || pixel.blue() > pixel.green() + 80;
}
int run_across(const QImage& image, int y) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x) count += pictured(image.pixelColor(x, y));
  return count;
}
int run_down(const QImage& image, int x) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) count += pictured(image.pixelColor(x, y));
  return count;
}

TEST_F(PaneStates, AChangedPictureComparesBothVersionsUnderTheDividerAtItsOwnShape) {
  repo.commit_file("shot.png", png(QColor(220, 40, 40), 64, 64), "first");
  repo.write("shot.png", png(QColor(40, 80, 220), 64, 64));
  open(repo.dir());
  show("shot.png", ChangeKind::Unstaged);
  ASSERT_TRUE(shown().view);
  ASSERT_TRUE(std::holds_alternative<PicturesView>(*shown().view));
  // Decoding runs in the background; the frames after it show both sides.
  settle();
  settle();
  ASSERT_TRUE(drawn("tree-old"));
  ASSERT_TRUE(drawn("tree-new"));
  const auto box = w->bounds("tree-picture");
  ASSERT_GT(box.size.width, 600);
  QImage image = w->save("change_pane_picture");
  const int cx = static_cast<int>(box.center().x), cy = static_cast<int>(box.center().y);
  // Square, at its own 64 pixels, in the middle of a pane many times its size; clear of the
  // divider's handle, which sits in the middle.
  EXPECT_NEAR(run_across(image, cy - 24), 64, 2);
  EXPECT_NEAR(run_down(image, cx - 24), 64, 1);
  const QColor left = image.pixelColor(cx - 24, cy - 24), right = image.pixelColor(cx + 24, cy - 24);
  EXPECT_GT(left.red(), left.blue()) << "the before picture shows left of the divider";
  EXPECT_GT(right.blue(), right.red()) << "the after picture shows right of the divider";
  EXPECT_FALSE(pictured(image.pixelColor(cx - 40, cy))) << "nothing is drawn beside the picture";
  EXPECT_FALSE(pictured(image.pixelColor(cx, cy - 40)));

  // The divider moved over the picture: more of the after side shows.
  w->input.click(ulvo_gui::Point{box.center().x - 12, box.center().y});
  settle();
  image = w->save("change_pane_picture_moved");
  const QColor moved = image.pixelColor(cx - 4, cy - 24);
  EXPECT_GT(moved.blue(), moved.red());
}

}  // namespace
}  // namespace ulvo_tree::tree
