// One line of a row's texts fitted by one rule: the others give way before the name is cut, a
// cut name keeps its head and tail, a path its file name, chips collapse into a count, and what
// follows the filling part stands at the line's right end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/src/lists/row_line.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/paint.h"

namespace ulvo_components::lists::row_line {
namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::px;

// Every character (a Unicode scalar value) is 10 px wide, in every part; the rem is 1 px.
float ten_each(std::string_view text) {
  float width = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) width += 10;
  return width;
}
const Measure kTen = [](std::size_t, std::string_view text) { return ten_each(text); };

std::vector<std::string> texts(const std::vector<Placed>& placed) {
  std::vector<std::string> out;
  for (const Placed& p : placed) out.push_back(p.text);
  return out;
}

Part date(std::string text) {
  Part part = detail_part(std::move(text), 1);
  part.column = 60;
  return part;
}
Part subject(std::string text) {
  Part part = detail_part(std::move(text), 2);
  part.least = 40;
  part.fills = true;
  return part;
}
Part chip(std::string text) {
  Part part = detail_part(std::move(text), 3);
  part.chip = Chip{{}, {}, 5, 3, 18};
  return part;
}
Part message(std::string text, float keeps) {
  Part part = name_part(std::move(text), Cut::End);
  part.keeps = keeps;
  part.fills = true;
  return part;
}

Part holding(Part part) {
  part.holds = true;
  part.rank = 3;
  return part;
}
Part ranked(Part part, std::uint8_t rank) {
  part.rank = rank;
  return part;
}

Part least(Part part, float width) {
  part.least = width;
  return part;
}

TEST(FitParts, OthersGiveWayBeforeTheNameIsCut) {
  struct Case {
    std::string name;
    std::vector<Part> parts;
    float width;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases{
      {"all fit", {name_part("side2"), date("12-17")}, 200, {"side2", "12-17"}},
      {"the date goes before the name is cut", {name_part("feature/x"), date("12-17")}, 120, {"feature/x"}},
      {"then the name is cut in its middle", {name_part("feature/rework"), date("12-17")}, 70, {"fea…ork"}},
      {"the subject is cut to its least, then dropped; the date stays",
       {subject("Add the graph"), date("12-17")}, 115, {"Add…", "12-17"}},
      {"below the subject's least it goes whole", {subject("Add the graph"), date("12-17")}, 90, {"12-17"}},
      // A message that holds stays at its least while the others give way, and takes back
      // what they leave.
      {"a held message stays, cut, while the date goes",
       {holding(subject("Add the graph")), ranked(date("12-17"), 2), detail_part("\u21912", 1)}, 110, {"Add the…", "\u21912"}},
      {"with room, all three", {holding(subject("Add the graph")), ranked(date("12-17"), 2), detail_part("\u21912", 1)}, 250,
       {"Add the graph", "12-17", "\u21912"}},
      {"and it goes last, after the counts",
       {holding(subject("Add the graph")), ranked(date("12-17"), 2), detail_part("\u21912", 1)}, 30, {}},
      {"a path keeps its file name", {name_part("src/module/file.txt", Cut::Path)}, 130, {"src…/file.txt"}},
      {"a file name too long even alone is cut in its middle", {name_part("src/a_long_name.txt", Cut::Path)}, 70,
       {"a_l…txt"}},
      {"chips collapse into a count before the message goes below what it keeps",
       {chip("main"), chip("v1.0"), chip("upstream/next"), message("Lay out the rows", 100)}, 280,
       {"main", "v1.0", "+1", "Lay out the…"}},
      {"and more of them when there is less room",
       {chip("main"), chip("v1.0"), chip("upstream/next"), message("Lay out the rows", 100)}, 230,
       {"main", "+2", "Lay out the r…"}},
      {"every chip gives way, the count stays", {chip("upstream/next"), chip("v1"), message("Lay out the rows", 150)},
       200, {"+2", "Lay out the rows"}},
      // A chip that gave way before the hash did comes back, cut, in the room the hash left.
      {"a chip that can be cut comes back where the others' going left it room",
       {least(chip("feature/graph"), 40), message("Fix the layout!", 150), ranked(detail_part("abc1234"), 2), date("12-17")},
       280, {"feat…", "Fix the layout!", "12-17"}},
      {"the count goes where the message would get less than its least",
       {chip("upstream/next"), chip("v1"), least(message("Lay out the rows", 150), 100)}, 120, {"Lay out the…"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(fit_parts(c.parts, c.width, 5, 1, kTen)), c.shown) << c.name;
  }
}

TEST(FitParts, WhatFollowsTheFillingPartStandsAtTheRightEnd) {
  for (const char* text : {"Fix", "Say how to build"}) {
    const std::vector<Part> parts{subject(text), date("12-17")};
    const auto placed = fit_parts(parts, 300, 5, 1, kTen);
    ASSERT_EQ(placed.size(), 2u) << text;
    EXPECT_EQ(placed[1].x, 240) << text;  // the column's 60 px at the right end
    EXPECT_EQ(placed[1].x + placed[1].width, 300) << text;
  }
}

TEST(MiddleCut, KeepsHeadAndTailAndTheHeadIsTheLonger) {
  EXPECT_EQ(middle_cut("feature/rework", 200, ten_each), "feature/rework");
  EXPECT_EQ(middle_cut("feature/rework", 80, ten_each), "feat…ork");
  EXPECT_EQ(middle_cut("日本語のブランチ", 50, ten_each), "日本…ンチ");
  EXPECT_EQ(middle_cut("feature", 5, ten_each), "…");  // no room for even one character
}

// In a window: the line draws what the rule keeps, and a part with an id records its bounds.
TEST(RowLineElement, DrawsTheFittedPartsAndRecordsTheirBounds) {
  const ulvo_gui::ElementId name_id("branch-name");
  testing::WidgetWindow w([&](ulvo_gui::Window&, ulvo_gui::App&) {
    Part name = name_part("feature/rework-the-history-pane-for-narrow-sidebars");
    name.id = name_id;
    Part when = detail_part("2026-12-17 16:09");
    return AnyElement(ulvo_gui::div().w(px(160)).flex().child(row_line({name, when}).flex_1().min_w(px(0))));
  }, {300, 60});
  w.window().keep_drawn_texts(true);
  w.redraw();
  const auto& drawn = w.window().scene().texts;
  ASSERT_EQ(drawn.size(), 1u);  // the date gave way
  EXPECT_TRUE(drawn[0].text.starts_with("feature/") && drawn[0].text.ends_with("sidebars")) << drawn[0].text;
  EXPECT_NE(drawn[0].text.find("…"), std::string::npos);
  EXPECT_LE(drawn[0].bounds.right(), 160.5f);
  const ulvo_gui::Bounds name = w.bounds(name_id);
  EXPECT_EQ(name.left(), 0);
  EXPECT_LE(name.right(), 160);
}

// A row draws what its name holds: a look-alike of "main" and a name that would read turned
// round show their invisible characters escaped; a plain name with a backslash stays as it is.
TEST(RowLineElement, DrawsInvisibleCharactersOfItsTextsEscaped) {
  struct Case {
    std::string name, subject, drawn_name, drawn_subject;
    std::vector<std::string> grounded;
  } cases[] = {
      {"ma\u200Bin", "plain", "ma\\u{200b}in", "plain", {"\\u{200b}"}},
      {"feature-\u202Etxt.exe", "fix \u2066it", "feature-\\u{202e}txt.exe", "fix \\u{2066}it", {"\\u{202e}", "\\u{2066}"}},
      {"a\\b.txt", "line\nfeed", "a\\b.txt", "line\\nfeed", {"\\n"}},
      {"new\\nline.txt", "a\\b\t", "new\\nline.txt", "a\\\\b\\t", {"\\\\", "\\t"}},
  };
  for (const Case& c : cases) {
    testing::WidgetWindow w([&](ulvo_gui::Window&, ulvo_gui::App&) {
      return AnyElement(ulvo_gui::div().w(px(400)).flex().child(row_line({name_part(c.name), detail_part(c.subject)})));
    }, {500, 60});
    w.window().keep_drawn_texts(true);
    w.redraw();
    const auto& drawn = w.window().scene().texts;
    ASSERT_EQ(drawn.size(), 2u) << c.drawn_name;
    EXPECT_EQ(drawn[0].text, c.drawn_name);
    EXPECT_EQ(drawn[1].text, c.drawn_subject);
    // Each escape stands on a ground of its own, a text without one on none: an escaped line
    // feed never reads like a backslash and an n typed in a name.
    std::vector<std::string> grounded;
    std::size_t line = 0;  // the lines drawn, in the order of their texts
    for (const auto& primitive : w.window().scene().primitives) {
      const auto* glyphs = std::get_if<ulvo_gui::GlyphsPrimitive>(&primitive.shape);
      if (!glyphs) continue;
      ASSERT_LT(line, drawn.size());
      const std::string& text = drawn[line++].text;
      for (std::size_t i = 0; i < glyphs->runs.size(); ++i) {
        if (!glyphs->runs[i].background) continue;
        const std::size_t end = i + 1 < glyphs->run_starts.size() ? glyphs->run_starts[i + 1] : text.size();
        grounded.push_back(text.substr(glyphs->run_starts[i], end - glyphs->run_starts[i]));
      }
    }
    EXPECT_EQ(grounded, c.grounded) << c.drawn_name;
  }
}

}  // namespace
}  // namespace ulvo_components::lists::row_line
