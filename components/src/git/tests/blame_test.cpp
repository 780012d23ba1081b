/*
 * Tests the blame view from its text helpers up to a drawn window. Tables cover the cutting of
 * lines, the stripe opacities, the digit counts and the repair of owner lists that do not fit the
 * text. The window tests keep one view in a BlameWindow, change its selection or listening flag,
 * redraw, and then look up parts by their element ids or painted quads. The last test feeds the
 * view from git's own blame of a repository it builds.
 */
#include "components/src/git/blame.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "components/src/git/tests/history_rows.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::git::blame {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::element_id;
using ulvo_gui::Window;

// The log target by which captured messages are filtered, so that lines logged by other code do
// not count.
constexpr std::string_view kTarget = "ulvo_components::git::blame";

// The author is used twice, for its own field and inside the summary, so it is copied where the
// commit is moved. The date is the same for all, which lets tests spell out whole accessible
// names.
GitBlameAnnotation annotation(std::string commit, std::string author, float age = 0) {
  return {SharedText(std::move(commit)), SharedText(author), SharedText("2026-03-04 05:06"), SharedText("Summary of " + author),
          age};
}

TEST(BlameLines, CutAtLineFeedsWithoutTheirCarriageReturns) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A line feed ends a line rather than starting one, so "a\n\n" has two lines, not three. A
  // carriage return is dropped only right before a line feed: those inside a line stay, and so
  // does one that ends a text without a line feed.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"keep\r inner\rreturns\r", {"keep\r inner\rreturns\r"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> cut;
    // The cut lines are offsets and lengths into the text, so they are read back from that same
    // text.
    for (const auto& line : cut_lines(c.text)) cut.emplace_back(std::string_view(c.text).substr(line.start, line.length));
    EXPECT_EQ(cut, c.lines) << c.text;
  }
}

TEST(BlameLines, AgesGiveStripeOpacitiesAndCountsTheirDigits) {
  // Opacity falls in a straight line from 1 at age 0 to 0.2 at age 1, which puts 0.5 at 0.6; ages
  // outside that range take the value of the nearer end.
  for (auto [age, opacity] : std::initializer_list<std::pair<float, float>>{{0, 1}, {0.5f, 0.6f}, {1, 0.2f}, {3, 0.2f}, {-1, 1}})
    EXPECT_NEAR(age_opacity(age), opacity, 1e-6) << age;
  // Zero still needs one digit; 999 and 1000 stand on either side of a step.
  for (auto [count, digits] : std::initializer_list<std::pair<std::size_t, std::size_t>>{{0, 1}, {9, 1}, {10, 2}, {999, 3}, {1000, 4}})
    EXPECT_EQ(count_digits(count), digits) << count;
}

TEST(BlameViewNew, OwnersThatDoNotFitAreLoggedOnceAndTheirLinesDrawBare) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::uint32_t> owners;
    std::size_t annotations;
    std::vector<std::uint32_t> kept;
    const char* logged;  // empty when nothing is
  };
  // An owner is an index into the annotations, one for each line. With one annotation, {0, 5}
  // keeps the 0 and turns the 5 into kBareLine; missing owners are filled with kBareLine and
  // surplus ones cut off. However many entries are wrong, a single message gives the three counts
  // as they were passed in.
  const Case cases[] = {
      {"fits", "a\nb\n", {0, 0}, 1, {0, 0}, ""},
      {"an index past the blames", "a\nb\n", {0, 5}, 1, {0, kBareLine},
       "blame view: 2 owners for 2 lines and 1 blames; lines without one draw bare"},
      {"too few owners", "a\nb\nc", {0, 0}, 1, {0, 0, kBareLine},
       "blame view: 2 owners for 3 lines and 1 blames; lines without one draw bare"},
      {"too many owners", "a\n", {0, 0, 0}, 1, {0},
       "blame view: 3 owners for 1 lines and 1 blames; lines without one draw bare"},
      {"no annotations", "a\nb", {0, 0}, 0, {kBareLine, kBareLine},
       "blame view: 2 owners for 2 lines and 0 blames; lines without one draw bare"},
  };
  for (const Case& c : cases) {
    // The capture has to exist before the view is built, since the message is logged during
    // construction. A new one for each case keeps earlier messages out.
    ulvo_test::LogCapture capture;
    std::vector<GitBlameAnnotation> annotations;
    for (std::size_t i = 0; i < c.annotations; ++i) annotations.push_back(annotation("c" + std::to_string(i), "Moss"));
    const BlameView view = blame_view_new("blame", c.text, c.owners, std::move(annotations));
    EXPECT_EQ(view.lines().owners, c.kept) << c.what;
    const std::vector<std::string> expected = *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
    EXPECT_EQ(capture.messages(kTarget), expected) << c.what;
  }
}

// A view kept by its owner and drawn anew on every frame, as the file view draws it.
struct BlameWindow {
  // The draw callback captures `this`, so a BlameWindow must stay where it was constructed.
  BlameWindow(BlameView kept, ulvo_gui::Size size = {720, 240}) : view(std::move(kept)), w([this](Window&, App&) {
    // A copy is configured and drawn, so the kept view is unchanged for the next frame. Selection
    // and listening are read here, which is why tests must redraw after changing them.
    BlameView drawn = BlameView(view).selected(selected);
    if (listening) {
      drawn = std::move(drawn).on_commit(std::make_shared<const std::function<void(std::string_view, const ulvo_gui::ClickEvent&, Window&, App&)>>(
          [this](std::string_view commit, const ulvo_gui::ClickEvent&, Window&, App&) { clicked.emplace_back(commit); }));
    }
    return AnyElement(ulvo_gui::div().size_full().child(std::move(drawn)));
  }, size) {}

  // The format is chosen at run time, so fmt cannot check it while compiling; it needs one
  // placeholder that takes the index.
  ElementId part(const char* format, std::size_t i) const { return ElementId(view.id(), element_id(fmt::runtime(format), i)); }

  BlameView view;
  std::optional<std::size_t> selected;
  bool listening = true;
  std::vector<std::string> clicked;
  // Declared last because members are initialised in declaration order: the callback finds
  // everything it reads ready, and the window is destroyed before any of it.
  WidgetWindow w;
};

BlameView five_lines(std::vector<float> ages = {0, 1}) {
  return blame_view_new("blame", "one\ntwo\nthree\nfour\nfive\n", {0, 0, 0, 1, 1},
                        {annotation("aaaa", "Moss", ages[0]), annotation("bbbb", "Wren", ages[1])});
}

// The box painted for an element: the quad with the element's bounds.
std::optional<ulvo_gui::Quad> painted_box(WidgetWindow& w, ElementId id) {
  const auto bounds = w.harness.bounds(id);
  if (!bounds) return std::nullopt;
  // Origin and size must match exactly, and the first such quad is taken. The result is empty both
  // when the element was not drawn and when it painted no box of its own.
  for (const auto& quad : testing::painted<ulvo_gui::Quad>(w.window())) {
    if (quad.bounds.origin == bounds->origin && quad.bounds.size == bounds->size) return quad;
  }
  return std::nullopt;
}

// The colour at `opacity`, compared with float rounding allowed for.
void expect_colour(ulvo_gui::Hsla painted, ulvo_gui::Hsla color, float opacity, const char* what) {
  EXPECT_EQ(painted.h, color.h) << what;
  EXPECT_EQ(painted.s, color.s) << what;
  EXPECT_EQ(painted.l, color.l) << what;
  // The expected alpha is scaled from the colour's own, so the check also holds for a palette
  // colour that is already translucent.
  EXPECT_NEAR(painted.a, color.a * opacity, 1e-5) << what;
}

TEST(BlameView, RunsShowTheirAnnotationOnceWithARuleAboveEachButTheFirst) {
  BlameWindow bw(five_lines());
  // Only the lines that open a run, 0 and 3, have an author element.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(static_cast<bool>(bw.w.harness.bounds(bw.part("author-{}", i))), i == 0 || i == 3) << i;
  const auto& palette = bw.w.palette();
  auto ruled = [&](std::size_t i) {
    const auto box = painted_box(bw.w, bw.part("line-{}", i));
    return box && box->border_widths.top == 1 && box->border_color == palette.border;
  };
  EXPECT_TRUE(ruled(3));
  for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_FALSE(ruled(i)) << i;
  for (std::size_t i = 0; i < 5; ++i) {
    const auto gutter = painted_box(bw.w, bw.part("gutter-{}", i));
    ASSERT_TRUE(gutter) << i;
    EXPECT_EQ(gutter->border_widths.left, 2) << i;
  }
  EXPECT_EQ(bw.w.bounds(bw.part("gutter-{}", 2)).size.width, 20 * 16);
}

TEST(BlameView, StripesFadeWithAgeAndBareLinesTakeTheBorderColour) {
  // Three owners for four lines: the last line is left bare.
  BlameView view = blame_view_new("blame", "new\nmid\nold\nbare", {0, 1, 2},
                                  {annotation("a", "A", 0), annotation("b", "B", 0.5f), annotation("c", "C", 3)});
  BlameWindow bw(std::move(view));
  const auto& palette = bw.w.palette();
  auto stripe = [&](std::size_t i) {
    const auto gutter = painted_box(bw.w, bw.part("gutter-{}", i));
    // A gutter that was not painted yields a default colour instead of a read from an empty
    // optional.
    return gutter ? gutter->border_color : ulvo_gui::Hsla{};
  };
  expect_colour(stripe(0), palette.accent, 1, "age 0");
  expect_colour(stripe(1), palette.accent, 0.6f, "age 0.5");
  expect_colour(stripe(2), palette.accent, 0.2f, "age 3");
  EXPECT_EQ(stripe(3), palette.border);
}

TEST(BlameView, AnnotationsAreClickableOnlyWhenTheOwnerListens) {
  BlameWindow bw(five_lines());
  EXPECT_NE(bw.w.accessible_named("Wren, 2026-03-04 05:06, Summary of Wren"), nullptr);
  bw.w.input.click(bw.part("author-{}", 3));
  EXPECT_EQ(bw.clicked, (std::vector<std::string>{"bbbb"}));
  bw.listening = false;
  bw.w.redraw();
  EXPECT_EQ(bw.w.accessible_named("Wren, 2026-03-04 05:06, Summary of Wren"), nullptr);
  bw.w.input.click(bw.part("author-{}", 3));
  // Still the one click from before: the second one reached no callback.
  EXPECT_EQ(bw.clicked.size(), 1u);
  // The code line keeps its own accessible name, with a number counted from 1, so index 3 reads as
  // 4.
  EXPECT_NE(bw.w.accessible_named("4 four"), nullptr);
}

TEST(BlameView, TheSelectedLineIsHoverTintedAndShowsItsAnnotationInline) {
  // One owner for two lines leaves the second bare, which gives a selectable line without an
  // annotation to show.
  BlameView view = blame_view_new("blame", "owned\nbare\n", {0}, {annotation("a", "Moss")});
  BlameWindow bw(std::move(view));
  const auto& palette = bw.w.palette();
  auto tinted = [&](std::size_t i) {
    const auto box = painted_box(bw.w, bw.part("line-{}", i));
    return box && box->background == palette.hover;
  };
  EXPECT_FALSE(tinted(0));
  EXPECT_FALSE(bw.w.harness.bounds(bw.part("annotation-{}", 0)));
  bw.selected = 0;
  bw.w.redraw();
  EXPECT_TRUE(tinted(0));
  EXPECT_TRUE(bw.w.harness.bounds(bw.part("annotation-{}", 0)));
  bw.selected = 1;
  bw.w.redraw();
  EXPECT_TRUE(tinted(1));
  EXPECT_FALSE(tinted(0));
  // A bare line takes the tint when selected but has nothing to show inline.
  EXPECT_FALSE(bw.w.harness.bounds(bw.part("annotation-{}", 1)));
}

TEST(BlameView, OneThousandLinesDrawOnlyTheLinesInView) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
  BlameWindow bw(blame_view_new("blame", text, std::vector<std::uint32_t>(1000, 0), {annotation("a", "Moss")}));
  EXPECT_TRUE(bw.w.harness.bounds(bw.part("line-{}", 0)));
  // An element without bounds was not laid out in this frame, so the far end of the text cost no
  // drawing.
  EXPECT_FALSE(bw.w.harness.bounds(bw.part("line-{}", 999)));
  EXPECT_EQ(count_digits(bw.view.lines().lines.size()), 4u);
}

// The blame of a real file, three authors over five commits, read with git's own blame and turned
// into annotations as the application does: one per commit, ages from the author times.
BlameView real_blame(const ulvo_test::TestRepo& repo, const std::string& path) {
  // This format repeats the commit's details before every line of the file, so the fields below
  // are simply written again with the same values.
  std::istringstream porcelain(repo.git({"blame", "--line-porcelain", "--", path}));
  struct Commit {
    std::string author, summary;
    long long time = 0;
    std::uint32_t index = 0;
  };
  std::map<std::string, Commit> commits;
  std::vector<std::string> order;
  std::vector<std::uint32_t> owners;
  std::string current;
  for (std::string line; std::getline(porcelain, line);) {
    // A tab marks the file's own text and ends an entry. Testing it first keeps source text from
    // being read as a header, and by now `current` names the commit of this line.
    if (line.starts_with('\t')) {
      owners.push_back(commits[current].index);
    } else if (line.size() > 40 && line[40] == ' ' && line.find_first_not_of("0123456789abcdef") >= 40) {
      // An entry opens with 40 hexadecimal digits and a space; the first other character may
      // therefore not come before position 40.
      current = line.substr(0, 40);
      // True only when a commit is first met. Its index is then its place in `order`, and the
      // annotations are built in that order, so owners point at the right ones.
      if (commits.emplace(current, Commit{}).second) {
        commits[current].index = static_cast<std::uint32_t>(order.size());
        order.push_back(current);
      }
    } else if (line.starts_with("author ")) {
      // The space in the prefix keeps "author-mail" and "author-time" from matching.
      commits[current].author = line.substr(7);
    } else if (line.starts_with("author-time ")) {
      commits[current].time = std::stoll(line.substr(12));
    } else if (line.starts_with("summary ")) {
      commits[current].summary = line.substr(8);
    }
  }
  long long newest = 0, oldest = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const long long time = commits[order[i]].time;
    // The first commit sets both bounds; starting from 0 would make the oldest time 0.
    newest = i == 0 ? time : std::max(newest, time);
    oldest = i == 0 ? time : std::min(oldest, time);
  }
  std::vector<GitBlameAnnotation> annotations;
  for (const std::string& id : order) {
    const Commit& c = commits[id];
    // The newest commit gets age 0 and the oldest 1: times 100, 150 and 200 give 1, 0.5 and 0.
    // When all times are equal the divisor is held at 1, so every age is 0 and nothing divides by
    // zero.
    annotations.push_back({SharedText(id), SharedText(c.author), SharedText(test_history::utc_minutes(c.time)), SharedText(c.summary),
                           static_cast<float>(newest - c.time) / static_cast<float>(std::max(newest - oldest, 1LL))});
  }
  return blame_view_new("tree-blame", repo.read(path), std::move(owners), std::move(annotations));
}

TEST(BlameView, TheBlameOfARealFileRendered) {
  ulvo_test::TestRepo repo;
  struct Step {
    const char* author;
    const char* date;
    const char* text;
    const char* message;
  };
  // Each step writes the whole file but repeats lines of the step before unchanged, so the final
  // blame is spread over all three commits.
  const Step steps[] = {
      {"Moss Lantern <moss@example.com>", "2024-01-10T09:00:00Z",
       "// parser entry\nfn parse(input: &str) -> Tree {\n    let tokens = lex(input);\n    build(tokens)\n}\n",
       "Add the parser"},
      {"Quiet Wren <wren@example.com>", "2025-06-02T14:30:00Z",
       "// parser entry\nfn parse(input: &str) -> Tree {\n    let tokens = lex(input);\n    let tree = build(tokens);\n    check(&tree);\n    tree\n}\n",
       "Check every tree"},
      {"Fern Alder <fern@example.com>", "2026-02-20T08:15:00Z",
       "// parser entry\n// returns the checked tree\nfn parse(input: &str) -> Tree {\n    let tokens = lex(input);\n    let tree = build(tokens);\n    check(&tree);\n    tree\n}\n\nfn lex(input: &str) -> Vec<Token> {\n    Vec::new()\n}\n",
       "Document the parser and stub the lexer"},
  };
  for (const Step& step : steps) {
    repo.write("parse.rs", step.text);
    repo.git({"add", "parse.rs"});
    // The date option sets the author time, the one the ages are computed from, so they come out
    // the same on every run.
    repo.git({"commit", "-q", "--author", step.author, "--date", step.date, "-m", step.message});
  }
  BlameWindow bw(real_blame(repo, "parse.rs"), {900, 320});
  ASSERT_EQ(bw.view.lines().annotations.size(), 3u);
  EXPECT_EQ(bw.view.lines().lines.size(), 12u);
  // Index 4 is the line that builds the tree, first written by the second step.
  bw.selected = 4;
  bw.w.redraw();
  EXPECT_TRUE(bw.w.harness.bounds(bw.part("annotation-{}", 4)));
  bw.w.save("blame_view");
}

}  // namespace
}  // namespace ulvo_components::git::blame
