/*
 * Checks the change list and the commit box, first their plain rules on bare values and then the
 * widgets as drawn in a test window. Two structs, ListWindow and BoxWindow, play the owner: they
 * hold the data, the flags and a record of fired callbacks, and their render lambdas build the
 * widget from those members whenever the window draws. A test changes a member, redraws, clicks or
 * types by element id, and then reads the record, the bounds or the painted glyphs. The callbacks
 * just record what was asked, so a test that needs the outcome of an action, such as a file moving
 * to another section, writes it into the data itself.
 */
#include "components/src/git/changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/src/forms/text.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_components::git::changes {
namespace {

using badges::GitStatus;
using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::element_id;
using ulvo_gui::Window;

// Takes the path first so that a test can leave out the rest, while the struct itself is filled in
// the order stat, path, status. No stat means an entry without line counts, which differs from a
// pair of zeros.
ChangeEntry entry(std::string path, GitStatus status = GitStatus::Modified,
                  std::optional<std::pair<std::uint64_t, std::uint64_t>> stat = std::nullopt) {
  return {stat, diff::SharedText(std::move(path)), status};
}

TEST(ChangeRows, ButtonsPerSectionAndTheNameAndFolderOfAPath) {
  using A = ChangeAction;
  struct Case {
    ChangeSection section;
    std::vector<ChangeAction> buttons;
  };
  // The button vectors are compared element by element, so their order from left to right is part
  // of the rule as well as which buttons there are.
  for (const Case& c : {Case{ChangeSection::Conflicted, {A::Open}}, Case{ChangeSection::Staged, {A::Open, A::Unstage}},
                        Case{ChangeSection::Unstaged, {A::Open, A::Discard, A::Stage}},
                        Case{ChangeSection::Untracked, {A::Open, A::Discard, A::Stage}},
                        Case{ChangeSection::Ignored, {A::Open}}})
    EXPECT_EQ(row_actions(c.section), c.buttons) << section_name(c.section);
  // The cut falls at the last slash: "src/git/a.cpp" gives "a.cpp" and "src/git". Without a slash
  // the folder is empty, and "dir/", which ends in one, leaves the name empty.
  for (auto [path, name, folder] : {std::tuple{"README.md", "README.md", ""}, std::tuple{"src/git/a.cpp", "a.cpp", "src/git"},
                                    std::tuple{"dir/", "", "dir"}}) {
    EXPECT_EQ(split_path(path).first, name) << path;
    EXPECT_EQ(split_path(path).second, folder) << path;
  }
}

TEST(CommitCounter, CountsUnicodeScalarsAndColoursTheLengthAndTheButtonFollowsItsRule) {
  // An accented letter takes two bytes in UTF-8, so this string is 120 bytes long and a count of
  // bytes would give 120 instead of 60.
  std::string accents;
  for (int i = 0; i < 60; ++i) accents += "\u00e9";
  EXPECT_EQ(subject_length(accents), 60u);
  // Four ASCII characters and one four-byte sequence: 8 bytes, 5 scalars.
  EXPECT_EQ(subject_length("fix \xf0\x9f\x90\x9b"), 5u);
  struct Tone {
    std::size_t length;
    CounterTone tone;
  };
  // The lengths stand on both sides of the two borders: 50 is the last plain one, 51 to 72 warn,
  // and 73 is the first in danger.
  for (const Tone t : {Tone{0, CounterTone::Plain}, Tone{50, CounterTone::Plain}, Tone{51, CounterTone::Warning},
                       Tone{72, CounterTone::Warning}, Tone{73, CounterTone::Danger}})
    EXPECT_EQ(counter_tone(t.length), t.tone) << t.length;
  struct Rule {
    std::size_t length, staged;
    bool amend, can;
  };
  // A subject is needed in every case, and with it either a staged file or amend. Length 5 with
  // nothing staged is refused until amend is on, while amend with an empty subject stays refused.
  for (const Rule r : {Rule{0, 3, false, false}, Rule{0, 0, true, false}, Rule{5, 0, false, false}, Rule{5, 1, false, true},
                       Rule{5, 0, true, true}})
    EXPECT_EQ(can_commit(r.length, r.staged, r.amend), r.can) << r.length << " " << r.staged << " " << r.amend;
}

// A list in a scrolling column of the owner, which records what the callbacks asked for.
struct ListWindow {
  // The lambda captures `this` and reads the members at each build, so `selected` and `callbacks`
  // may be changed after construction and show after the next redraw. It also ties the struct to
  // its address: a ListWindow must not be moved once built.
  explicit ListWindow(ChangeLists lists, ulvo_gui::Size size = {520, 400})
      : lists(std::make_shared<ChangeLists>(std::move(lists))),
        w([this](Window&, App& app) {
          // The list is handed the shared pointer, so what a test writes through `lists` is what
          // the next draw shows.
          ChangesList list(ulvo_gui::ElementId("changes"), this->lists);
          if (selected) list = std::move(list).selected(*selected);
          if (callbacks) {
            list = std::move(list)
                       .on_action(std::make_shared<const std::function<void(std::string_view, ChangeSection, ChangeAction,
                                                                            Window&, App&)>>(
                           [this](std::string_view path, ChangeSection section, ChangeAction action, Window&, App&) {
                             // One record is the section, the path and the action's number, as in
                             // "Unstaged src/app.cpp 0". The tests below expect 0 for stage, 1 for
                             // unstage and 3 for a click on the row itself, so reordering the
                             // values of ChangeAction breaks them.
                             asked.push_back(std::string(section_name(section)) + " " + std::string(path) + " " +
                                             std::to_string(static_cast<int>(action)));
                           }))
                       .on_all(std::make_shared<const std::function<void(bool, Window&, App&)>>(
                           [this](bool stage, Window&, App&) { asked.push_back(stage ? "stage all" : "unstage all"); }));
          }
          // In the UI font, as the sidebar draws it: the names' widths are the window's own.
          return AnyElement(ulvo_gui::div()
                                .id("scroll")
                                .size_full()
                                .flex()
                                .flex_col()
                                .overflow_y_scroll()
                                .track_scroll(scroll)
                                .font_family(app.global<theme::Theme>().ui_font)
                                .child(std::move(list).reveal_in(scroll)));
        }, size) {}

  // Tells built rows from skipped ones: an element that the last draw left out has no bounds.
  bool drawn(ulvo_gui::ElementId id) { return w.harness.bounds(id).has_value(); }

  std::shared_ptr<ChangeLists> lists;
  std::optional<ChangeSelection> selected;
  // When false, the list gets neither the per-file callback nor the one for a whole section.
  bool callbacks = true;
  // What fired, oldest first; a test that looks at a single event clears it beforehand.
  std::vector<std::string> asked;
  ulvo_gui::ScrollHandle scroll;
  // Must stay the last member. The window draws before a test's first statement, and the lambda
  // then reads the members above, which have to be constructed by that time.
  WidgetWindow w;
};

TEST(ChangesList, EachSectionShowsItsButtonsAndAStageClickFiresOnceWithoutOpening) {
  ChangeLists lists;
  // The index picks the section: 0 conflicted, 1 staged, 2 unstaged, 3 untracked, 4 ignored. The
  // entry's status doesn't decide it, as "build/" shows: its status is Untracked, yet it is drawn
  // under Ignored.
  lists[0] = {entry("both.txt", GitStatus::Conflicted)};
  lists[1] = {entry("src/new.txt", GitStatus::Added, std::pair{3u, 0u})};
  lists[2] = {entry("src/app.cpp", GitStatus::Modified, std::pair{2u, 1u}), entry("gone.txt", GitStatus::Deleted)};
  lists[3] = {entry("notes.md", GitStatus::Untracked)};
  lists[4] = {entry("build/", GitStatus::Untracked)};
  ListWindow lw(std::move(lists));
  lw.w.save("changes_list");
  struct Case {
    const char* section;
    const char* path;
    std::vector<const char*> shown, absent;
  };
  // Ids carry the section as well as the path, so one path can stand in two sections without its
  // elements clashing.
  for (const Case& c : {Case{"Conflicted", "both.txt", {"open"}, {"discard", "stage", "unstage"}},
                        Case{"Staged", "src/new.txt", {"open", "unstage"}, {"discard", "stage"}},
                        Case{"Unstaged", "src/app.cpp", {"open", "discard", "stage"}, {"unstage"}},
                        Case{"Untracked", "notes.md", {"open", "discard", "stage"}, {"unstage"}},
                        Case{"Ignored", "build/", {"open"}, {"discard", "stage", "unstage"}}}) {
    EXPECT_TRUE(lw.drawn(element_id("row-{}-{}", c.section, c.path))) << c.path;
    EXPECT_TRUE(lw.drawn(element_id("status-{}-{}", c.section, c.path))) << c.path;
    for (const char* button : c.shown) EXPECT_TRUE(lw.drawn(element_id("{}-{}-{}", button, c.section, c.path))) << button;
    // A button that a section doesn't offer must be missing altogether, not just disabled, or its
    // bounds would be found here.
    for (const char* button : c.absent) EXPECT_FALSE(lw.drawn(element_id("{}-{}-{}", button, c.section, c.path))) << button;
  }
  // The untracked section has a file and still gets no button for the whole section.
  EXPECT_TRUE(lw.drawn("all-Staged"));
  EXPECT_TRUE(lw.drawn("all-Unstaged"));
  EXPECT_FALSE(lw.drawn("all-Untracked"));

  // The button lies on a row that takes clicks itself. A click that also reached the row would add
  // a second record, so the comparison covers the whole vector, after the window has gone idle.
  lw.w.input.click(element_id("stage-Unstaged-src/app.cpp"));
  lw.w.harness.run_until_idle();
  EXPECT_EQ(lw.asked, (std::vector<std::string>{"Unstaged src/app.cpp 0"}));
  // Here the row itself is hit, which records action 3. The two section buttons then pass true
  // from Unstaged and false from Staged.
  lw.w.input.click(element_id("row-Staged-src/new.txt"));
  lw.w.input.click("all-Unstaged");
  lw.w.input.click("all-Staged");
  EXPECT_EQ(lw.asked, (std::vector<std::string>{"Unstaged src/app.cpp 0", "Staged src/new.txt 3", "stage all", "unstage all"}));

  // The deleted file's name is struck through, and only it.
  std::size_t struck = 0;
  // Counts glyph runs, not rows, so the expected 1 rests on the struck name being painted as a
  // single run.
  for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(lw.w.window()))
    for (const auto& run : glyphs.runs) struck += run.strikethrough.has_value();
  EXPECT_EQ(struck, 1u);
}

TEST(ChangesList, TheSelectedRowIsReadOutAsSelectedAndWithoutCallbacksNothingFires) {
  ChangeLists lists;
  lists[2] = {entry("a.txt"), entry("b.txt")};
  ListWindow lw(std::move(lists));
  // A selection names the section and the path together, since a path alone could match rows in
  // two sections.
  lw.selected = ChangeSelection{ChangeSection::Unstaged, "b.txt"};
  lw.callbacks = false;
  // The first draw still had the callbacks and no selection; this one rebuilds the list with both
  // changes, so the clicks below meet a list without handlers.
  lw.w.redraw();
  const auto* a = lw.w.accessible_named("a.txt");
  const auto* b = lw.w.accessible_named("b.txt");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->properties.role, ulvo_gui::AccessibleRole::ListItem);
  // A row that reports no selected state at all passes as well as one that reports false.
  EXPECT_FALSE(a->properties.selected.value_or(false));
  EXPECT_TRUE(b->properties.selected.value_or(false));
  lw.w.input.click(element_id("stage-Unstaged-a.txt"));
  lw.w.input.click(element_id("row-Unstaged-a.txt"));
  EXPECT_TRUE(lw.asked.empty());
}

TEST(ChangesList, FiveEmptyListsDrawNothing) {
  ListWindow lw(ChangeLists{});
  EXPECT_FALSE(lw.drawn("all-Staged"));
  EXPECT_FALSE(lw.drawn("all-Unstaged"));
  // The list's own element is still laid out, but takes up no height.
  EXPECT_EQ(lw.w.bounds("changes").size.height, 0.0f);
}

TEST(ChangesList, ALongListKeepsItsHeightBuildsTheRowsInViewAndFollowsTheKeyboard) {
  ChangeLists lists;
  for (int i = 0; i < 10'000; ++i) lists[2].push_back(entry("file" + std::to_string(i) + ".txt"));
  lists[3] = {entry("last.txt", GitStatus::Untracked)};
  ListWindow lw(std::move(lists), {520, 300});
  // The row height is measured instead of written down, and the scroll offsets below are multiples
  // of it.
  const float line = lw.w.bounds(element_id("row-Unstaged-file0.txt")).size.height;
  EXPECT_GT(line, 0.0f);
  // Neighbouring rows start exactly one row height apart, so there is no gap between them and row
  // n lies n times `line` below row 0. The jump to row 5000 relies on this.
  EXPECT_NEAR(lw.w.bounds(element_id("row-Unstaged-file1.txt")).origin.y -
                  lw.w.bounds(element_id("row-Unstaged-file0.txt")).origin.y,
              line, 0.01f);
  // Its full height stands in the scrolling area: two headers, 10,001 rows and one gap.
  EXPECT_GT(lw.scroll.content_size().height, 10'002 * line);
  // These rows count towards the content's height without being built.
  EXPECT_FALSE(lw.drawn(element_id("row-Unstaged-file5000.txt")));
  EXPECT_FALSE(lw.drawn(element_id("row-Untracked-last.txt")));

  // Offsets are negative when scrolled down. The section's header stands above row 0, so after
  // 5000 row heights file4999 is still in view.
  lw.scroll.set_offset({0, -5000 * line});
  lw.w.redraw();
  EXPECT_TRUE(lw.drawn(element_id("row-Unstaged-file4999.txt")));
  EXPECT_FALSE(lw.drawn(element_id("row-Unstaged-file0.txt")));
  // Shows that a row built after scrolling acts on its own path and not on that of a row drawn in
  // its place before.
  lw.w.input.click(element_id("stage-Unstaged-file4999.txt"));
  EXPECT_EQ(lw.asked.back(), "Unstaged file4999.txt 0");

  // Far beyond the content: the last row can show only if the offset is held at the end of the
  // list.
  lw.scroll.set_offset({0, -1e9f});
  lw.w.redraw();
  EXPECT_TRUE(lw.drawn(element_id("row-Untracked-last.txt")));

  // Tab walks the buttons down past the bottom of the view, which scrolls along: Enter then
  // presses the focused button, whose row stands in view.
  lw.scroll.set_offset({0, 0});
  lw.w.redraw();
  const ulvo_gui::Bounds view = lw.w.bounds("scroll");
  // An unstaged row has three buttons, so 60 steps go through about 20 rows, more than the view
  // holds. The redraw after each step is needed because a row out of view isn't built: its buttons
  // can't take the focus before the list has scrolled and drawn them.
  for (int i = 0; i < 3 * 20; ++i) {
    ulvo_gui::focus_next(lw.w.window());
    lw.w.redraw();
  }
  EXPECT_LT(lw.scroll.offset().y, 0.0f);
  // Drops the records of the clicks above, so that the single entry left is the one from Enter.
  lw.asked.clear();
  lw.w.input.keystrokes("enter");
  ASSERT_EQ(lw.asked.size(), 1u);
  const std::string pressed = lw.asked.front();
  // In a record such as "Unstaged file19.txt 0" the path lies between the first and the last
  // space. Below, substr(4) takes off "file", and stoi reads 19 and stops at the dot.
  const std::string path = pressed.substr(pressed.find(' ') + 1, pressed.rfind(' ') - pressed.find(' ') - 1);
  EXPECT_GT(std::stoi(path.substr(4)), 10) << pressed;
  const auto row = lw.w.bounds(element_id("row-Unstaged-{}", path));
  // Both edges are checked, with half a pixel for rounding, so a focused row cut off by the top or
  // bottom of the view fails.
  EXPECT_GE(row.origin.y, view.origin.y - 0.5f);
  EXPECT_LE(row.origin.y + row.size.height, view.origin.y + view.size.height + 0.5f);
}

// Enter on a row's stage takes its file to the Staged section: the focus goes along, to the
// unstage of the file's new row, so that the keyboard stays in the list and Enter undoes it.
TEST(ChangesList, TheFocusFollowsAFileItsRowsButtonTookToAnotherSection) {
  ChangeLists lists;
  lists[2] = {entry("a.txt"), entry("b.txt")};
  ListWindow lw(std::move(lists));
  // The section's stage-all, then a.txt's open, discard and stage.
  for (int i = 0; i < 4; ++i) {
    ulvo_gui::focus_next(lw.w.window());
    lw.w.redraw();
  }
  lw.w.input.keystrokes("enter");
  ASSERT_EQ(lw.asked, (std::vector<std::string>{"Unstaged a.txt 0"}));
  // The owner's next status read, once git staged it.
  (*lw.lists)[2] = {entry("b.txt")};
  (*lw.lists)[1] = {entry("a.txt")};
  // This draw removes the row whose button had the focus. No focus step follows, so the next Enter
  // reaches the new row only if the list passed the focus on by itself.
  lw.w.redraw();
  lw.w.input.keystrokes("enter");
  EXPECT_EQ(lw.asked.back(), "Staged a.txt 1");
}

// The width of the line painted in `box` (its glyphs start inside it), or none when nothing is.
std::optional<float> painted_width(WidgetWindow& w, ulvo_gui::Bounds box) {
  // The probe point lies half a pixel right of the glyphs' origin and half a line down, so a line
  // starting exactly on the box's edge counts and one on a neighbouring line doesn't. The first
  // match is taken.
  for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(w.window()))
    if (glyphs.line && box.contains({glyphs.origin.x + 0.5f, glyphs.origin.y + glyphs.line_height / 2})) return glyphs.line->width;
  return std::nullopt;
}

TEST(ChangesList, InTheSidebarsWidthShortNamesShowWholeBeforeTheButtonsAndAFolderGivesWayFirst) {
  ChangeLists lists;
  lists[1] = {entry("docs/notes.md", GitStatus::Added, std::pair{12u, 0u})};
  lists[2] = {entry("app.rs", GitStatus::Modified, std::pair{3u, 1u}),
              entry("src/components/git/main.c", GitStatus::Modified, std::pair{3u, 1u}),
              entry("release-notes.md", GitStatus::Modified, std::pair{3u, 1u}),
              entry("a-file-name-far-too-long-for-any-sidebar.txt", GitStatus::Deleted, std::pair{0u, 9u})};
  lists[3] = {entry("notes.md", GitStatus::Untracked), entry("components/git/notes.md", GitStatus::Untracked)};
  // The list as the sidebar holds it at its default width (220 px, less its 1 px edge), and again
  // where every name has its natural width.
  ListWindow narrow(lists, {219, 400});
  // The wide window is the yardstick: natural widths are measured there, so no font metrics have
  // to be written into the test.
  ListWindow wide(lists, {900, 400});
  narrow.w.save("changes_list_sidebar");
  struct Row {
    const char* section;
    const char* path;
    bool whole;  // the name shows at its natural width
  };
  for (const Row& row : {Row{"Staged", "docs/notes.md", true}, Row{"Unstaged", "app.rs", true},
                         Row{"Unstaged", "src/components/git/main.c", true},
                         // Three buttons and the counts leave less than this name needs: cut,
                         // but still before the buttons.
                         Row{"Unstaged", "release-notes.md", false},
                         Row{"Unstaged", "a-file-name-far-too-long-for-any-sidebar.txt", false},
                         Row{"Untracked", "notes.md", true}, Row{"Untracked", "components/git/notes.md", true}}) {
    SCOPED_TRACE(std::string(row.section) + " " + row.path);
    const auto name = element_id("name-{}-{}", row.section, row.path);
    const ulvo_gui::Bounds shown = narrow.w.bounds(name);
    const ulvo_gui::Bounds badge = narrow.w.bounds(element_id("status-{}-{}", row.section, row.path));
    const ulvo_gui::Bounds open = narrow.w.bounds(element_id("open-{}-{}", row.section, row.path));
    // The order along the row is badge, name, buttons. This holds for cut names as well as whole
    // ones.
    EXPECT_GE(shown.left(), badge.right());
    EXPECT_LE(shown.right(), open.left()) << "the name runs under the buttons";
    const auto natural = painted_width(wide.w, wide.w.bounds(name));
    const auto here = painted_width(narrow.w, shown);
    // A name that wasn't painted in one of the windows ends the test here, before its width is
    // read.
    ASSERT_TRUE(natural && here);
    if (row.whole) {
      EXPECT_NEAR(*here, *natural, 0.5f) << "the name is cut";
    } else {
      EXPECT_LT(*here, *natural);
      // The box may end before the buttons while its text runs on past it, so the painted line is
      // measured too, with a pixel of slack.
      EXPECT_LE(*here, shown.size.width + 1) << "the cut name ends inside its box";
    }
  }
  // A folder gives way before its file's name: cut short where some of it fits, and where not
  // even a letter would, wrapped below the row's line, out of sight, instead of a sliver.
  const auto cut = element_id("folder-Untracked-components/git/notes.md");
  const auto cut_text = painted_width(narrow.w, narrow.w.bounds(cut));
  ASSERT_TRUE(cut_text);
  EXPECT_LT(*cut_text, *painted_width(wide.w, wide.w.bounds(cut)));
  EXPECT_LE(narrow.w.bounds(cut).right(), narrow.w.bounds(element_id("open-Untracked-components/git/notes.md")).left());
  // Both rows carry line counts, which the untracked row above lacks, and here no part of the
  // folder is expected to fit beside the name.
  for (auto [section, path] : {std::pair{"Staged", "docs/notes.md"}, std::pair{"Unstaged", "src/components/git/main.c"}}) {
    const auto folder = element_id("folder-{}-{}", section, path);
    const auto name = element_id("name-{}-{}", section, path);  // as high as the name part
    EXPECT_GE(narrow.w.bounds(folder).top(), narrow.w.bounds(name).bottom()) << path;
    EXPECT_EQ(wide.w.bounds(folder).top(), wide.w.bounds(name).top()) << "with room it stands on the name's line";
  }
}

// Every row's buttons stand at one x whatever its texts: a long name's row, whose line counts
// give way, rows with counts of other widths and a row without counts line their buttons up.
TEST(ChangesList, EveryRowsButtonsKeepOneXWhateverItsTexts) {
  ChangeLists lists;
  lists[2] = {entry("a.c", GitStatus::Modified, std::pair{3u, 1u}),
              entry("a-file-name-far-too-long-for-any-sidebar.txt", GitStatus::Modified, std::pair{3u, 1u}),
              entry("big.c", GitStatus::Modified, std::pair{1204u, 377u}),
              entry("binary.png", GitStatus::Modified)};
  for (float width : {219.0f, 400.0f}) {
    SCOPED_TRACE(width);
    ListWindow list(lists, {width, 300});
    // The short name's row is the reference, and the others must match it exactly, without a
    // tolerance: a shift of one pixel between rows would show as a ragged column.
    const float open = list.w.bounds(element_id("open-Unstaged-a.c")).left();
    for (const char* path : {"a-file-name-far-too-long-for-any-sidebar.txt", "big.c", "binary.png"}) {
      EXPECT_EQ(list.w.bounds(element_id("open-Unstaged-{}", path)).left(), open) << path;
      EXPECT_EQ(list.w.bounds(element_id("discard-Unstaged-{}", path)).left(),
                list.w.bounds(element_id("discard-Unstaged-a.c")).left()) << path;
    }
    // Where the row has room, its counts show, before the buttons.
    list.w.window().keep_drawn_texts(true);
    // Keeping the texts was switched on after the first draw, so the scene needs another one
    // before they can be searched.
    list.w.redraw();
    const auto& texts = list.w.window().scene().texts;
    // This is the text of a {3, 1} stat, with U+2212 as its minus sign. Both a.c and the long name
    // have that stat; the first one drawn with it is taken.
    const auto big = std::find_if(texts.begin(), texts.end(), [](const auto& drawn) { return drawn.text == "+3 \u22121"; });
    ASSERT_NE(big, texts.end());
    EXPECT_LE(big->bounds.right(), open);
  }
}

// The commit box over two inputs of the test's own, with the owner's callbacks counting.
struct BoxWindow {
  BoxWindow()
      : w([this](Window& window, App& app) {
          // The inputs need a window and so are created during the first draw. Later draws must
          // reuse them, since new ones would lose the text and the focus.
          if (!subject) {
            subject = app.new_entity<forms::text::TextInput>(
                [&](forms::text::TextInputContext& cx) { return forms::text::text_input_new(window, cx); });
            body = app.new_entity<forms::text::TextInput>(
                [&](forms::text::TextInputContext& cx) { return forms::text::text_input_new(window, cx); });
          }
          // The callback records the wish and leaves `amend` alone, so the box keeps showing the
          // old state until a test sets the flag and redraws.
          auto box = CommitInput("commit-box", "main", subject, body).staged(staged).amend(amend).on_amend(
              std::make_shared<const std::function<void(bool, Window&, App&)>>(
                  [this](bool on, Window&, App&) { amends.push_back(on); }));
          if (commit_set)
            box = std::move(box).on_commit(
                std::make_shared<const std::function<void(Window&, App&)>>([this](Window&, App&) { ++commits; }));
          return AnyElement(ulvo_gui::div().w_full().p(ulvo_gui::rems(0.5f)).child(std::move(box)));
        }, {420, 200}) {}

  // Puts the text straight into the input without any key events, then redraws so that the counter
  // and the button match it before the caller looks or clicks.
  void set_subject(std::string text) {
    subject.update(w.app(), [&](forms::text::TextInput& input, forms::text::TextInputContext& cx) {
      forms::text::text_input_set_text(input, text, cx);
    });
    w.redraw();
  }
  // Searches the whole window, not just the counter, so the answer speaks for the counter only
  // while nothing else in the box paints text in that colour.
  bool glyph_coloured(ulvo_gui::Hsla color) {
    for (const auto& glyphs : painted<ulvo_gui::GlyphsPrimitive>(w.window()))
      for (const auto& run : glyphs.runs)
        if (run.color == color) return true;
    return false;
  }

  ulvo_gui::Entity<forms::text::TextInput> subject, body;
  std::size_t staged = 0;
  bool amend = false;
  bool commit_set = true;
  int commits = 0;
  std::vector<bool> amends;
  // Must stay last, as in ListWindow. The first draw assigns `subject` and `body`; if they were
  // declared after the window, their own construction would come later and wipe them.
  WidgetWindow w;
};

TEST(CommitInput, TheCounterCountsCharactersAndTheButtonFollowsTheRule) {
  BoxWindow bw;
  const auto& palette = bw.w.palette();
  std::string accents;
  // 60 characters in 120 bytes: a counter of bytes would be past 72 and show danger, so the
  // warning colour tells the two ways of counting apart.
  for (int i = 0; i < 60; ++i) accents += "\u00e9";
  bw.set_subject(accents);
  EXPECT_TRUE(bw.w.accessible_named("Commit to main"));
  EXPECT_TRUE(bw.glyph_coloured(palette.warning));
  // 60 and 13 more make 73, the first length in danger.
  bw.set_subject(accents + "0123456789abc");
  EXPECT_TRUE(bw.glyph_coloured(palette.danger));
  bw.set_subject("fifty characters exactly, counted one by one here");
  // A plain length is shown by the absence of both colours.
  EXPECT_FALSE(bw.glyph_coloured(palette.warning));
  EXPECT_FALSE(bw.glyph_coloured(palette.danger));

  // Subject set, nothing staged, amend off: the button does nothing, nor does secondary-enter.
  bw.w.input.click(bw.w.bounds(ulvo_gui::ElementId(ulvo_gui::ElementId("commit-box"), "commit")).center());
  EXPECT_EQ(bw.commits, 0);
  // Still nothing staged: amend alone now opens the button, and its label changes with it.
  bw.amend = true;
  bw.w.redraw();
  EXPECT_TRUE(bw.w.accessible_named("Amend main"));
  bw.w.input.click(bw.w.bounds(ulvo_gui::ElementId(ulvo_gui::ElementId("commit-box"), "commit")).center());
  EXPECT_EQ(bw.commits, 1);
  // Amend stays on, yet an empty subject closes the button again, so the count remains at 1.
  bw.set_subject("");
  bw.w.input.click(bw.w.bounds(ulvo_gui::ElementId(ulvo_gui::ElementId("commit-box"), "commit")).center());
  EXPECT_EQ(bw.commits, 1);
}

TEST(CommitInput, SecondaryEnterInTheSubjectCommitsAndTheCheckBoxAsksForAmend) {
  BoxWindow bw;
  bw.staged = 2;
  bw.set_subject("Fix the parser");
  bw.w.input.click(bw.w.bounds(ulvo_gui::ElementId(ulvo_gui::ElementId("commit-box"), "amend")).center());
  // The box asks for the opposite of the state it was given, which was false.
  EXPECT_EQ(bw.amends, (std::vector<bool>{true}));
  // Focus the subject field, then submit from it.
  bw.subject.read(bw.w.app()).focus_handle.focus(bw.w.window());
  bw.w.redraw();
  bw.w.input.keystrokes("secondary-enter");
  bw.w.harness.run_until_idle();
  EXPECT_EQ(bw.commits, 1);
  // Two files are still staged, so the empty subject alone holds this one back.
  bw.set_subject("");
  bw.w.input.keystrokes("secondary-enter");
  EXPECT_EQ(bw.commits, 1);
  // Takes effect in the redraw inside set_subject. The rule would allow a commit again, but with
  // no callback set the keys must do nothing.
  bw.commit_set = false;
  bw.set_subject("again");
  bw.w.input.keystrokes("secondary-enter");
  EXPECT_EQ(bw.commits, 1);
}

}  // namespace
}  // namespace ulvo_components::git::changes
