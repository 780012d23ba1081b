/*
 * Checks how merge chunks become display rows, and how the three-way view draws them and reports a
 * chosen side. The row test passes chunks straight to merge_rows and compares short text forms.
 * The window tests go through MergeWindow, whose render lambda builds a new view from the struct's
 * fields on each draw, so a test changes a field, calls redraw and then looks at painted quads,
 * accessible names or element bounds. Clicks come back through the take callback as text in took.
 */
#include "components/src/git/merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::git::merge {
namespace {

using testing::painted;
using testing::WidgetWindow;
using theme::palette::with_opacity;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::element_id;
using ulvo_gui::Window;

MergeChunk chunk(MergeChunkKind kind, std::vector<std::string> ours, std::vector<std::string> base,
                 std::vector<std::string> theirs) {
  // The order is ours, base, theirs. All three share one type, so swapped arguments would still
  // compile.
  return {kind, std::move(ours), std::move(base), std::move(theirs)};
}
MergeChunk same(std::vector<std::string> lines) { return chunk(MergeChunkKind::Unchanged, lines, lines, lines); }

// Two conflicts with text around them, as the reader cuts a file.
std::vector<MergeChunk> two_conflicts() {
  // The second conflict has CRLF line ends, no base and sides of two and one lines, and the last
  // text has no line end, so line-end stripping and empty cells both come into play.
  return {same({"top\n"}), chunk(MergeChunkKind::Conflict, {"ours 1\n"}, {"base 1\n"}, {"theirs 1\n"}), same({"middle\n"}),
          chunk(MergeChunkKind::Conflict, {"ours 2\r\n", "ours 2b\r\n"}, {}, {"theirs 2\r\n"}), same({"end"})};
}

// Writes the ours, base and theirs cells and then the numeric kind: "[ours 2b]--4" has text in
// ours alone and kind 4. The digit is the enum's value, so renumbering MergeChunkKind changes the
// expected strings.
std::string describe(const MergeRow& row) {
  if (const auto* header = std::get_if<MergeHeader>(&row)) return "header " + std::to_string(header->conflict);
  const auto& line = std::get<MergeLine>(row);
  auto side = [](const std::optional<std::string>& text) { return text ? "[" + *text + "]" : std::string("-"); };
  return side(line.ours) + side(line.base) + side(line.theirs) + std::to_string(static_cast<int>(line.kind));
}

TEST(MergeRows, HeadersComeBeforeTheirConflictsAndShortSidesLeaveEmptyCells) {
  struct Case {
    std::vector<MergeChunk> chunks;
    std::vector<std::string> rows;
  };
  // A conflict takes as many rows as its longest side: sides of 3, 1 and 0 lines give three rows.
  // A conflict without lines still gets its header, while a chunk changed in ours alone gets none.
  for (const Case& c : std::vector<Case>{
           {two_conflicts(),
            {"[top][top][top]0", "header 0", "[ours 1][base 1][theirs 1]4", "[middle][middle][middle]0", "header 1",
             "[ours 2]-[theirs 2]4", "[ours 2b]--4", "[end][end][end]0"}},
           {{chunk(MergeChunkKind::Conflict, {"a\n", "b\n", "c\n"}, {"x\n"}, {})},
            {"header 0", "[a][x]-4", "[b]--4", "[c]--4"}},
           {{chunk(MergeChunkKind::Conflict, {}, {}, {}), chunk(MergeChunkKind::OursChanged, {"o\n"}, {}, {})},
            {"header 0", "[o]--1"}},
           {{}, {}},
       }) {
    std::vector<std::string> rows;
    for (const MergeRow& row : merge_rows(c.chunks)) rows.push_back(describe(row));
    EXPECT_EQ(rows, c.rows);
  }
}

struct MergeWindow {
  MergeWindow()
      : chunks(std::make_shared<const std::vector<MergeChunk>>(two_conflicts())),
        w([this](Window&, App&) {
          auto view = ThreeWayMerge("merge-view", chunks, {"Current", "Base", "Incoming"}).taken(taken);
          if (callback)
            view = std::move(view).on_take(std::make_shared<const std::function<void(std::size_t, ConflictChoice, Window&, App&)>>(
                [this](std::size_t conflict, ConflictChoice choice, Window&, App&) {
                  took.push_back(std::to_string(conflict) + " " + std::string(merging::choice_text(choice)));
                }));
          return AnyElement(ulvo_gui::div().size_full().p(ulvo_gui::rems(0.5f)).child(std::move(view)));
        }, {720, 320}) {}

  // Compares colours exactly, so a caller must pass the same palette entry and opacity that the
  // view paints with.
  bool filled(ulvo_gui::Hsla color) {
    for (const auto& quad : painted<ulvo_gui::Quad>(w.window()))
      if (quad.background == color) return true;
    return false;
  }

  std::shared_ptr<const std::vector<MergeChunk>> chunks;
  std::vector<std::uint8_t> taken;
  bool callback = true;
  std::vector<std::string> took;
  // Declared last, so the fields its lambda reads through this are built before it and destroyed
  // after it.
  WidgetWindow w;
};

TEST(ThreeWayMerge, HeadersNameTheTakenSideAndEveryConflictKeepsItsButtons) {
  MergeWindow mw;
  EXPECT_TRUE(mw.w.accessible_named("Conflict 1"));
  EXPECT_TRUE(mw.w.accessible_named("Conflict 2"));
  // The second conflict has no base line, so nothing stands between "Base: " and the next
  // separator.
  EXPECT_TRUE(mw.w.accessible_named("Current: ours 2 \u00b7 Base:  \u00b7 Incoming: theirs 2"));
  EXPECT_TRUE(mw.filled(with_opacity(mw.w.palette().warning, 0.14f)));

  mw.taken = {kNotTaken, 1};  // the first untaken, the second took theirs; a short list counts as untaken
  mw.w.redraw();
  mw.w.save("merge_view");
  EXPECT_TRUE(mw.w.accessible_named("Conflict 1"));
  EXPECT_TRUE(mw.w.accessible_named("Conflict 2 took theirs"));
  for (std::size_t c = 0; c < 2; ++c)
    for (const char* side : {"Ours", "Theirs", "Both"}) EXPECT_TRUE(mw.w.harness.bounds(element_id("take-{}-{}", c, side)));

  // Clicked in reverse order: the reported index belongs to the button, not to the order of
  // clicks.
  mw.w.input.click(element_id("take-{}-{}", 1, "Both"));
  mw.w.input.click(element_id("take-{}-{}", 0, "Ours"));
  EXPECT_EQ(mw.took, (std::vector<std::string>{"1 Both", "0 Ours"}));
  mw.callback = false;
  mw.w.redraw();
  mw.w.input.click(element_id("take-{}-{}", 0, "Theirs"));
  EXPECT_EQ(mw.took.size(), 2u);
}

TEST(ThreeWayMerge, ChangedSidesTakeTheSuccessTintAndNoHeader) {
  MergeWindow mw;
  mw.chunks = std::make_shared<const std::vector<MergeChunk>>(std::vector<MergeChunk>{
      chunk(MergeChunkKind::OursChanged, {"o\n"}, {"b\n"}, {"b\n"}), chunk(MergeChunkKind::BothChanged, {"x\n"}, {"b\n"}, {"y\n"})});
  mw.w.redraw();
  EXPECT_TRUE(mw.filled(with_opacity(mw.w.palette().success, 0.10f)));
  EXPECT_FALSE(mw.filled(with_opacity(mw.w.palette().warning, 0.14f)));
  EXPECT_FALSE(mw.w.harness.bounds(element_id("take-{}-{}", 0, "Ours")));
}

}  // namespace
}  // namespace ulvo_components::git::merge
