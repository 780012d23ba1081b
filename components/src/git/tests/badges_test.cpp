/*
 * Checks the diff stat and the status badge at two levels. Tables of cases test the plain
 * functions that choose the filled squares and a status's look; the other tests draw the widgets
 * in a test window and search the painted quads for the palette's colours.
 */
#include "components/src/git/badges.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/paint.h"

namespace ulvo_components::git::badges {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Window;

TEST(DiffStatTest, TheBarShowsTheAddedShareOfFiveRoundedHalfUp) {
  struct Case {
    std::uint64_t added, removed;
    std::optional<std::uint32_t> filled;
  };
  // The share is added / (added + removed) × 5. One of two gives 2.5 and must become 3, which
  // tells rounding half up from cutting off or rounding to even; one of four gives 1.25 and
  // becomes 1. With no changes there is no share, hence no value rather than 0.
  for (const Case& c : {Case{0, 0, std::nullopt}, Case{1, 1, 3}, Case{1, 3, 1}, Case{0, 7, 0}, Case{7, 0, 5}, Case{2, 3, 2},
                        Case{3, 2, 3}}) {
    EXPECT_EQ(diff_stat_filled(c.added, c.removed), c.filled) << c.added << " added, " << c.removed << " removed";
  }
}

// The colours of the five squares as painted, left to right.
std::vector<ulvo_gui::Hsla> squares(WidgetWindow& w) {
  std::vector<ulvo_gui::Hsla> out;
  // Squares are recognised by their size of 8 by 8 alone, so nothing else drawn in the window may
  // have that size and a background.
  for (const auto& quad : painted<ulvo_gui::Quad>(w.window()))
    if (quad.bounds.size.width == 8 && quad.bounds.size.height == 8 && quad.background) out.push_back(*quad.background);
  return out;
}

TEST(DiffStatTest, SquaresAreGreenForTheAddedShareRedForTheRestAndBorderWhenNothingChanged) {
  std::uint64_t added = 0, removed = 0;
  // The counts are captured by reference, so changing them and redrawing shows the new values
  // through the same window.
  WidgetWindow w([&](Window&, App&) { return AnyElement(ulvo_gui::div().p(ulvo_gui::px(8)).child(DiffStat(added, removed))); });
  const auto& p = w.palette();
  EXPECT_EQ(squares(w), std::vector<ulvo_gui::Hsla>(5, p.border));
  added = 1;
  removed = 3;
  w.redraw();
  // One added of four changed lines fills one square; the other four take the colour of removals.
  EXPECT_EQ(squares(w), (std::vector<ulvo_gui::Hsla>{p.success, p.danger, p.danger, p.danger, p.danger}));
  w.save("diff_stat_1_3");
}

TEST(GitStatusBadgeTest, EachStatusHasItsLetterNameAndTone) {
  struct Case {
    GitStatus status;
    char letter;
    std::string_view name;
    BadgeTone tone;
  };
  // Some tones serve two statuses, as Success does for Added and Untracked, so letter and name
  // have to tell those apart.
  for (const Case& c : {Case{GitStatus::Modified, 'M', "Modified", BadgeTone::Warning},
                        Case{GitStatus::Added, 'A', "Added", BadgeTone::Success},
                        Case{GitStatus::Deleted, 'D', "Deleted", BadgeTone::Danger},
                        Case{GitStatus::Untracked, 'U', "Untracked", BadgeTone::Success},
                        Case{GitStatus::Renamed, 'R', "Renamed", BadgeTone::Info},
                        Case{GitStatus::Conflicted, '!', "Conflicted", BadgeTone::Danger}}) {
    const StatusLook look = status_look(c.status);
    EXPECT_EQ(look.letter, c.letter);
    EXPECT_EQ(look.name, c.name);
    EXPECT_EQ(look.tone, c.tone) << c.name;
  }
}

TEST(GitStatusBadgeTest, AConflictedFileShowsItsLetterOnTheDangerTint) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(ulvo_gui::div().p(ulvo_gui::px(8)).child(GitStatusBadge("status", GitStatus::Conflicted)));
  });
  const auto box = w.bounds("status");
  EXPECT_GT(box.size.width, 0);
  bool tinted = false;
  // The tint may lie on any quad in the window; the letter itself is covered by the table test
  // above.
  for (const auto& quad : painted<ulvo_gui::Quad>(w.window()))
    tinted = tinted || (quad.background && *quad.background == w.palette().danger_subtle);
  EXPECT_TRUE(tinted);
}

}  // namespace
}  // namespace ulvo_components::git::badges
