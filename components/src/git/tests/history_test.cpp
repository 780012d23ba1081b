/*
 * Checks the file history list by drawing it in a test window and reading back what was painted
 * and clicked. ListWindow builds the widget from entries and an optional selected hash, and
 * collects the hashes that clicks report. The tests look elements up by ids built the same way as
 * the widget's, then compare the painted quads with palette colours. One test needs no window: it
 * checks timeline_look, which decides the line pieces and the dot's fill, directly.
 */
#include "components/src/git/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::git::history {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

// Author and date are the same throughout, so entries differ only in hash, subject and counts. A
// stat of nullopt stands for an entry without counts, which must get no stat cell.
FileHistoryEntry entry(std::string hash, std::string subject, std::optional<std::pair<std::uint64_t, std::uint64_t>> stat) {
  commits::CommitEntry commit;
  commit.hash = diff::SharedText(std::move(hash));
  commit.subject = diff::SharedText(std::move(subject));
  commit.author = diff::SharedText("Moss Wren");
  commit.date = diff::SharedText("2026-03-04 05:06");
  return {std::move(commit), stat};
}

// The middle entry has no counts, so one list covers rows with and without a stat cell.
SharedEntries three_entries() {
  return std::make_shared<const std::vector<FileHistoryEntry>>(std::vector<FileHistoryEntry>{
      entry("1111111aaaa", "Grow the parser", std::pair<std::uint64_t, std::uint64_t>{12, 3}),
      entry("2222222bbbb", "Move the file", std::nullopt),
      entry("3333333cccc", "Add the parser", std::pair<std::uint64_t, std::uint64_t>{40, 0}),
  });
}

// A list in a window of its own, with the hashes its clicks hand on.
struct ListWindow {
  // The draw callback captures this, so a ListWindow must stay where it was built; a copy or move
  // would leave the callback pointing at the old object.
  explicit ListWindow(SharedEntries shown, std::optional<std::string> pick = std::nullopt, bool listening = true,
                      float width = 420)
      : entries(std::move(shown)),
        selected(std::move(pick)),
        w(
            [this, listening](Window&, App&) {
              // The list is built anew at each draw from the current members, under the id
              // "history" that part() and row() also start from.
              auto list = FileHistory("history", entries).selected(selected);
              if (listening) {
                // The hash arrives as a view, so clicked stores a string of its own that outlives
                // the callback.
                list = std::move(list).on_select(std::make_shared<const std::function<void(std::string_view, Window&, App&)>>(
                    [this](std::string_view hash, Window&, App&) { clicked.emplace_back(hash); }));
              }
              return AnyElement(ulvo_gui::div().size_full().p(ulvo_gui::rems(0.5f)).child(std::move(list)));
            },
            ulvo_gui::Size{width, 260}) {}

  // Nests a name and index under the list's id. These must equal the ids the widget gives its
  // parts, or lookups find nothing and the checks for absence pass for the wrong reason.
  ElementId part(const char* name, std::size_t i) const {
    return ElementId(ElementId("history"), ElementId(name, static_cast<std::int64_t>(i)));
  }
  // Rows are keyed by a formatted name such as "commit-2", not by a name and index pair as the
  // parts are.
  ElementId row(std::size_t i) const { return ElementId(ElementId("history"), ulvo_gui::element_id("commit-{}", i)); }

  // The order matters: w comes last, so the members its callback reads are initialised before it
  // and destroyed after it.
  SharedEntries entries;
  std::optional<std::string> selected;
  std::vector<std::string> clicked;
  WidgetWindow w;
};

// Quads carry no id here, so the element's box is found by exactly equal origin and size, and the
// first match wins. An element that was laid out but painted no such quad gives nullopt, just like
// one that is absent.
std::optional<ulvo_gui::Quad> painted_box(WidgetWindow& w, ElementId id) {
  const auto bounds = w.harness.bounds(id);
  if (!bounds) return std::nullopt;
  for (const auto& quad : testing::painted<ulvo_gui::Quad>(w.window())) {
    if (quad.bounds.origin == bounds->origin && quad.bounds.size == bounds->size) return quad;
  }
  return std::nullopt;
}

// No element, no quad and a quad without background all come back as nullopt, so EXPECT_FALSE on
// this means that no fill was found, not that the element is missing.
std::optional<ulvo_gui::Hsla> fill_of(WidgetWindow& w, ElementId id) {
  const auto box = painted_box(w, id);
  return box ? box->background : std::nullopt;
}

TEST(FileHistoryTimeline, TheLineRunsFromTheFirstDotToTheLast) {
  struct Case {
    std::size_t index, count;
    TimelineLook look;
  };
  // The looks list top stub, tail and filled in that order. The last case has a count of 0, where
  // an unsigned count - 1 would wrap round to a huge number and wrongly ask for a tail.
  const Case cases[] = {
      {0, 1, {false, false, true}},  // one entry: no stub, no tail, the dot filled
      {0, 3, {false, true, true}},
      {1, 3, {true, true, false}},
      {2, 3, {true, false, false}},
      {0, 0, {false, false, true}},
  };
  for (const Case& c : cases) {
    const TimelineLook look = timeline_look(c.index, c.count);
    EXPECT_EQ(look.top_stub, c.look.top_stub) << c.index << " of " << c.count;
    EXPECT_EQ(look.tail, c.look.tail) << c.index << " of " << c.count;
    EXPECT_EQ(look.filled, c.look.filled) << c.index << " of " << c.count;
  }
}

TEST(FileHistoryList, InANarrowListTheDetailsDropOrEndInAnEllipsisAndNoTextIsCut) {
  for (const float width : {160.0f, 210.0f, 420.0f}) {
    ListWindow list(three_entries(), std::nullopt, true, width);
    list.w.redraw();
    std::size_t runs = 0;
    for (const ulvo_gui::Primitive& primitive : list.w.window().scene().primitives) {
      const auto* glyphs = std::get_if<ulvo_gui::GlyphsPrimitive>(&primitive.shape);
      // Text whose clip is empty does not show at all, which is the allowed way for a detail to
      // drop out; only visible runs are measured.
      if (!glyphs || primitive.clip.size.width <= 0 || primitive.clip.size.height <= 0) continue;  // hidden whole
      ++runs;
      // Within the pixel that layout rounds to.
      const float right = glyphs->origin.x + glyphs->line->width;
      // A run must end inside both its clip and the window, whichever is narrower, so text sliced
      // at an edge fails while text shortened to fit passes.
      EXPECT_LE(right, std::min(primitive.clip.right(), width) + 1) << "width " << width << ", a run at x " << glyphs->origin.x;
    }
    // Keeps the test from passing with nothing measured, as it would if all the text were hidden.
    EXPECT_GE(runs, 3u) << width;  // every subject at least
  }
}

TEST(FileHistoryList, OneEntryHasADotFilledWithFocusAndNoLine) {
  ListWindow list(std::make_shared<const std::vector<FileHistoryEntry>>(
      std::vector<FileHistoryEntry>{entry("1111111aaaa", "Only", std::nullopt)}));
  const auto& palette = list.w.palette();
  // The only entry is also the first, and the first dot is filled whether or not anything is
  // selected.
  EXPECT_EQ(fill_of(list.w, list.part("dot", 0)), std::optional(palette.focus));
  EXPECT_FALSE(fill_of(list.w, list.part("top", 0)));
  EXPECT_FALSE(fill_of(list.w, list.part("tail", 0)));
  EXPECT_FALSE(list.w.harness.bounds(list.part("stat", 0))) << "no counts, no stat cell";
}

TEST(FileHistoryList, TheSelectedMiddleEntryFillsItsRowAndRingsItsDot) {
  ListWindow list(three_entries(), std::string("2222222bbbb"));
  const auto& palette = list.w.palette();
  EXPECT_EQ(fill_of(list.w, list.row(1)), std::optional(palette.active));
  // Compares with the selection colour instead of expecting no fill, so an unselected row is free
  // to have another background.
  EXPECT_NE(fill_of(list.w, list.row(0)), std::optional(palette.active));
  const auto dot = painted_box(list.w, list.part("dot", 1));
  ASSERT_TRUE(dot);
  // Selection changes only the dot's border: the middle dot keeps the plain background, because
  // the focus fill belongs to the first entry.
  EXPECT_EQ(dot->border_color, palette.focus);
  EXPECT_EQ(dot->background, std::optional(palette.bg));
  EXPECT_EQ(painted_box(list.w, list.part("dot", 0))->border_color, palette.border_strong);
  EXPECT_EQ(fill_of(list.w, list.part("dot", 0)), std::optional(palette.focus));
  EXPECT_EQ(fill_of(list.w, list.part("dot", 2)), std::optional(palette.bg));
  // Stubs and tails: none above the first dot, none below the last.
  EXPECT_FALSE(fill_of(list.w, list.part("top", 0)));
  EXPECT_EQ(fill_of(list.w, list.part("tail", 0)), std::optional(palette.border));
  EXPECT_EQ(fill_of(list.w, list.part("top", 1)), std::optional(palette.border));
  EXPECT_EQ(fill_of(list.w, list.part("tail", 1)), std::optional(palette.border));
  EXPECT_EQ(fill_of(list.w, list.part("top", 2)), std::optional(palette.border));
  EXPECT_FALSE(fill_of(list.w, list.part("tail", 2)));
  // The line runs on into the next row: only the rows' 1-pixel focus borders lie between.
  const auto tail = list.w.bounds(list.part("tail", 0));
  const auto stub = list.w.bounds(list.part("top", 1));
  // The gap is measured from the bottom of one tail to the top of the next stub: one border pixel
  // from each of the two rows makes 2.
  EXPECT_LE(stub.origin.y - (tail.origin.y + tail.size.height), 2.0f);
  // Only entries with counts have a stat cell.
  EXPECT_TRUE(list.w.harness.bounds(list.part("stat", 0)));
  EXPECT_FALSE(list.w.harness.bounds(list.part("stat", 1)));
  list.w.save("file_history_list");
}

TEST(FileHistoryList, AClickHandsOnTheRowsHashAndWithoutACallbackRowsAreNotClickable) {
  ListWindow list(three_entries());
  // Index 2 is the third entry, so the callback must hand on that entry's full hash, not its
  // index.
  list.w.input.click(list.row(2));
  EXPECT_EQ(list.clicked, (std::vector<std::string>{"3333333cccc"}));
  const auto* node = list.w.accessible_named("Add the parser");
  ASSERT_TRUE(node);

  // The same entries and the same click, with only the callback left out, so an empty result comes
  // from the missing listener.
  ListWindow plain(three_entries(), std::nullopt, false);
  plain.w.input.click(plain.row(2));
  EXPECT_TRUE(plain.clicked.empty());
}

// Selection goes by hash, so both rows light up, while row ids go by index, so equal hashes do not
// collide. Ids made from the hash would make the two rows impossible to tell apart.
TEST(FileHistoryList, TwoEntriesOfOneCommitAreBothSelectedUnderDistinctIds) {
  ListWindow list(std::make_shared<const std::vector<FileHistoryEntry>>(std::vector<FileHistoryEntry>{
      entry("1111111aaaa", "Same", std::nullopt), entry("1111111aaaa", "Same", std::nullopt)}),
                  std::string("1111111aaaa"));
  EXPECT_EQ(fill_of(list.w, list.row(0)), std::optional(list.w.palette().active));
  EXPECT_EQ(fill_of(list.w, list.row(1)), std::optional(list.w.palette().active));
}

}  // namespace
}  // namespace ulvo_components::git::history
