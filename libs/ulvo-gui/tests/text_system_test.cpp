#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QTextLayout>

#include <algorithm>

#include "libs/ulvo-gui/line_width.h"
#include "libs/ulvo-gui/tests/window_fixture.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/text_boundaries.h"
#include "libs/ulvo-gui/text_glyphs.h"

namespace ulvo_gui {
namespace {

using testing::WindowHarness;

// `piece` again and again, to at least `bytes` bytes.
std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

class TextSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto families = text_system(harness.app()).register_font(testing::test_font_bytes());
    ASSERT_TRUE(families) << families.error().chain();
    ASSERT_FALSE(families->empty());
    family = families->front();
  }
  std::vector<TextRun> runs(std::string_view text, float px_size = 16) {
    TextStyle style;
    style.font.family = family;
    style.font_size = px(px_size);
    return {TextRun{static_cast<std::uint32_t>(text.size()), style}};
  }
  WindowHarness harness;
  std::string family;
};

TEST_F(TextSystemTest, RegistersFromBytesAndResolvesByFamily) {
  auto& system = text_system(harness.app());
  EXPECT_EQ(family, "DejaVu Sans");
  EXPECT_TRUE(system.resolve(Font{family, weight_bold, true}));
  auto missing = system.resolve(Font{"No Such Family 42"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(), "no font family \"No Such Family 42\"");
  EXPECT_FALSE(system.register_font(std::vector<std::uint8_t>{1, 2, 3}));
  auto m = system.advance(Font{family}, 16, U'm');
  ASSERT_TRUE(m);
  EXPECT_GT(*m, 8);
  EXPECT_LT(*m, 20);
}

// The registered font has no Chinese glyphs: they come from a system font with them, so "中文"
// (the language choice in Settings) draws no missing-glyph boxes. Only where such a font is
// installed (the set-up installs one).
TEST_F(TextSystemTest, ChineseTheBundledFontLacksComesFromASystemFontWithoutBoxes) {
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) GTEST_SKIP() << "no Chinese font installed";
  const std::string text = "中文";
  auto line = text_system(harness.app()).shape_line(text, runs(text), 16);
  ASSERT_TRUE(line && line->glyphs);
  int glyphs = 0;
  for (const auto& run : line->glyphs->runs) {
    for (quint32 index : run.glyphs.glyphIndexes()) {
      EXPECT_NE(index, 0u) << "a missing glyph in " << run.glyphs.rawFont().familyName().toStdString();
      ++glyphs;
    }
  }
  EXPECT_EQ(glyphs, 2);
  EXPECT_GT(line->width, 16.0f) << "two full-width glyphs";
}

TEST_F(TextSystemTest, ByteOffsetsAndPositionsAgreeBothWays) {
  auto& system = text_system(harness.app());
  // Combining acute accent, CJK, an emoji (four bytes, two UTF-16 units) and plain ASCII.
  std::string text = "e\u0301x \u6f22\u5b57 \U0001F44D!";
  auto line = system.shape_line(text, runs(text), 16);
  ASSERT_GE(line->stops.size(), 2u);
  EXPECT_EQ(line->stops.front().byte, 0u);
  EXPECT_EQ(line->stops.back().byte, text.size());
  // No caret inside the accented cluster or inside a multi-byte character.
  for (const CaretStop& stop : line->stops) {
    EXPECT_NE(stop.byte, 1u);  // between "e" and its accent
    if (stop.byte < text.size()) {
      EXPECT_NE(static_cast<unsigned char>(text[stop.byte]) & 0xC0, 0x80u);
    }
  }
  float previous = -1;
  for (const CaretStop& stop : line->stops) {
    EXPECT_GT(stop.x, previous);
    previous = stop.x;
    EXPECT_EQ(line->index_for_x(stop.x), stop.byte);
    EXPECT_FLOAT_EQ(line->x_for_index(stop.byte), stop.x);
    EXPECT_EQ(line->index_for_x(stop.x + 0.4f), stop.byte);  // nearest edge
  }
  EXPECT_FLOAT_EQ(line->x_for_index(1), line->x_for_index(3));  // inside a cluster: the next stop
  EXPECT_EQ(line->index_for_x(-50), 0u);
  EXPECT_EQ(line->index_for_x(line->width + 50), text.size());
  EXPECT_FLOAT_EQ(line->stops.back().x, line->width);
}

TEST_F(TextSystemTest, WrapsAtWordBoundaries) {
  auto& system = text_system(harness.app());
  std::string text = "alpha beta gamma delta";
  auto one_line = system.wrap(text, runs(text), 16, std::nullopt);
  ASSERT_EQ(one_line->rows.size(), 1u);
  auto wrapped = system.wrap(text, runs(text), 16, one_line->width * 0.6f);
  ASSERT_GE(wrapped->rows.size(), 2u);
  for (std::size_t i = 1; i < wrapped->rows.size(); ++i) {
    std::uint32_t start = wrapped->rows[i].start;
    EXPECT_EQ(text[start - 1], ' ') << "row " << i << " starts inside a word";
    EXPECT_EQ(wrapped->rows[i].start, wrapped->rows[i - 1].end);
  }
  EXPECT_LE(wrapped->width, one_line->width * 0.6f);
  auto narrowest = system.wrap(text, runs(text), 16, std::nullopt, true);
  EXPECT_EQ(narrowest->rows.size(), 4u);
  auto hard = system.wrap("one\ntwo", runs("one\ntwo"), 16, std::nullopt);
  EXPECT_EQ(hard->rows.size(), 2u);
}

TEST_F(TextSystemTest, AnUnchangedFrameShapesNothing) {
  Entity<testing::FnView> root;
  std::string family_name = family;
  testing::open_fn(harness, [family_name](Window&, App&) {
    return AnyElement(div().font_family(family_name).flex_col()
                          .child(text("first line of text"))
                          .child(div().w(px(60)).child(text("wrapped words here"))));
  }, {300, 200}, &root);
  auto& system = text_system(harness.app());
  auto before = system.shaped_count();
  EXPECT_GT(before, 0u);
  for (int i = 0; i < 3; ++i) {
    root.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
    harness.run_until_idle();
  }
  EXPECT_EQ(harness.window().frame_count(), 4u);
  EXPECT_EQ(system.shaped_count(), before);
}

TEST_F(TextSystemTest, ACentredTextThatFitsStaysOnOneLineAtEverySubPixelPlace) {
  // Layout snaps both edges of a box to the pixel grid; a centred text can have both rounded
  // inwards, narrowing it by almost a pixel, and must not wrap for that.
  std::string family_name = family;
  std::vector<std::string> words{"ML", "Lantern", "Quiet"};
  testing::open_fn(harness, [family_name, words](Window&, App&) {
    auto column = div().font_family(family_name).flex().flex_col().items_start();
    for (const auto& word : words)
      for (int i = 0; i < 20; ++i)
        column = std::move(column).child(
            div().flex().justify_center().w(px(80 + 0.1f * static_cast<float>(i))).child(text(word)));
    return AnyElement(std::move(column));
  }, {300, 1400});
  std::size_t rows = 0;
  for (const auto& primitive : harness.window().scene().primitives)
    rows += std::holds_alternative<GlyphsPrimitive>(primitive.shape) ? 1 : 0;
  EXPECT_EQ(rows, 60u);
}

TEST_F(TextSystemTest, CentredAndRightAlignedRowsTakeTheirShareOfTheSlack) {
  std::string family_name = family;
  testing::open_fn(harness, [family_name](Window&, App&) {
    return AnyElement(div().font_family(family_name).flex().flex_col()
                          .child(div().id("centred").w(px(120)).text_center().child(text("one two three four")))
                          .child(div().id("right").flex().flex_col().w(px(120)).text_align(TextAlign::Right).child(text("end"))));
  }, {300, 200});
  auto centred = *harness.bounds("centred");
  auto right = *harness.bounds("right");
  std::vector<const GlyphsPrimitive*> rows;
  for (const auto& primitive : harness.window().scene().primitives)
    if (auto* glyphs = std::get_if<GlyphsPrimitive>(&primitive.shape)) rows.push_back(glyphs);
  ASSERT_GE(rows.size(), 3u);  // the first text wraps
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    float slack = centred.size.width - rows[i]->line->width;
    EXPECT_NEAR(rows[i]->origin.x, centred.left() + slack / 2, 0.01) << i;
  }
  EXPECT_NEAR(rows.back()->origin.x + rows.back()->line->width, right.right(), 0.01);
}

// Where Qt puts the caret at each caret stop of a row of `text` (as one line, or wrapped at
// `width`), asked unit by unit: the x values every stop must have.
std::vector<std::vector<float>> qt_caret_xs(std::string_view text, std::span<const TextRun> runs,
                                            std::optional<float> width) {
  QString shaped = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  auto qfont = [](const TextStyle& style) {
    QFont font(QString::fromStdString(style.font.family));
    font.setPixelSize(static_cast<int>(std::lround(style.pixel_size(16))));
    font.setWeight(static_cast<QFont::Weight>(style.font.weight));
    font.setItalic(style.font.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
  };
  QTextLayout layout(shaped);
  QList<QTextLayout::FormatRange> formats;
  std::size_t byte = 0;
  for (const TextRun& run : runs) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(byte)).size());
    byte += run.length;
    range.length = static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(byte)).size()) - range.start;
    range.format.setFont(qfont(run.style));
    formats.push_back(range);
  }
  layout.setFont(qfont(runs.front().style));
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width.value_or(1e9f));
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  std::vector<std::vector<float>> rows;
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine line = layout.lineAt(i);
    int from = line.textStart(), last = from + line.textLength();
    std::vector<float> xs;
    for (int unit = from; unit <= last; ++unit)
      if (unit == from || unit == last || layout.isValidCursorPosition(unit))
        xs.push_back(static_cast<float>(line.cursorToX(unit)));
    rows.push_back(std::move(xs));
  }
  return rows;
}

TEST_F(TextSystemTest, CaretStopsStandWhereQtPutsTheCaret) {
  // The stops of plain pieces are read from glyph positions, the rest asked of Qt: either way
  // they must be Qt's own caret places, exactly.
  auto code = text_system(harness.app()).register_font(testing::read_file(ULVO_GUI_TEST_CODE_FONT));
  ASSERT_TRUE(code) << code.error().chain();
  TextStyle sans;
  sans.font.family = family;
  sans.font_size = px(16);
  TextStyle mono = sans;
  mono.font.family = code->front();
  mono.font_size = px(14);
  TextStyle bold = mono;
  bold.font.weight = weight_bold;
  TextStyle italic = sans;
  italic.font.italic = true;
  struct Case {
    std::string text;
    std::vector<TextRun> runs;  // the last run's length is the rest of the text
  };
  std::string long_word(1000, 'x');
  for (std::size_t i = 0; i < long_word.size(); ++i) long_word[i] = static_cast<char>('a' + i % 26);
  std::vector<Case> cases{
      {"fn compute_1(input: &[u8], limit: usize) -> Result<Vec<u8>, Error> {", {{0, mono}}},
      // The code font's ligatures, drawn over the cells of the chars they join.
      {"a->b => c != d === e <= f >= g :: h <!-- i --> www ||= &&", {{0, mono}}},
      // Kerning pairs and true ligatures (one glyph for two or three chars).
      {"AVATAR To Ty Wa office waffle fi fl", {{0, sans}}},
      {"	x	y  z	", {{0, mono}}},
      {"let value = compute(x);", {{6, mono}, {3, bold}, {0, mono}}},
      {"plain italic text", {{6, sans}, {6, italic}, {0, sans}}},
      // Fallback fonts, another direction, combining marks and surrogate pairs.
      {"// note: caf\u00e9 na\u00efve \u65e5\u672c\u8a9e keep", {{0, mono}}},
      {"\u05e9\u05dc\u05d5\u05dd abc \u0645\u0631\u062d\u0628\u0627", {{0, sans}}},
      {"e\u0301x \U0001F44D! a\u200db", {{0, sans}}},
      {long_word, {{0, mono}}},
  };
  auto& system = text_system(harness.app());
  for (auto& c : cases) {
    std::uint32_t used = 0;
    for (std::size_t i = 0; i + 1 < c.runs.size(); ++i) used += c.runs[i].length;
    c.runs.back().length = static_cast<std::uint32_t>(c.text.size()) - used;
    auto line = system.shape_line(c.text, c.runs, 16);
    auto expected = qt_caret_xs(c.text, c.runs, std::nullopt);
    ASSERT_EQ(expected.size(), 1u) << c.text;
    ASSERT_EQ(line->stops.size(), expected[0].size()) << c.text;
    for (std::size_t i = 0; i < expected[0].size(); ++i)
      EXPECT_EQ(line->stops[i].x, expected[0][i]) << c.text << ", stop " << i;
  }
  // Rows after the first of a wrapped text.
  std::string prose = "The quick brown fox jumps over the lazy dog, twice; then \tonce more at the end.";
  std::vector<TextRun> prose_runs{{static_cast<std::uint32_t>(prose.size()), sans}};
  auto wrapped = system.wrap(prose, prose_runs, 16, 150.0f);
  auto expected = qt_caret_xs(prose, prose_runs, 150.0f);
  ASSERT_GE(wrapped->rows.size(), 3u);
  ASSERT_EQ(wrapped->rows.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    const auto& stops = wrapped->line(row)->stops;
    ASSERT_EQ(stops.size(), expected[row].size()) << "row " << row;
    for (std::size_t i = 0; i < expected[row].size(); ++i)
      EXPECT_EQ(stops[i].x, expected[row][i]) << "row " << row << ", stop " << i;
  }
}

// Texts far longer than a screen line (a minified file's line, a path, program output) are placed
// in linear time; what they give must still hold together as rows, stops and glyphs.
TEST_F(TextSystemTest, LongTextsGiveContiguousRowsWithinTheWidth) {
  struct Case {
    const char* name;
    std::string text;
    bool fits;         // every row fits the width
    bool after_spaces;  // every row that does not end a line ends after a space
  };
  const Case cases[] = {
      {"unbroken", repeated("0123456789abcdef", 200000), true, false},
      {"words", repeated("lorem ipsum dolor sit amet, ", 60000), true, true},
      {"hard lines", repeated("short line\n", 500) + repeated("9f86d081", 40000) + "\n\nend", true, false},
      // Accents, another script and direction, emoji, joiners and tabs among plain text.
      {"mixed", repeated("caf\u00e9 e\u0301 \u0645\u0631\u062d\u0628\u0627 \U0001F44D a\u200db\tx ", 30000), false, false},
  };
  auto& system = text_system(harness.app());
  for (const Case& c : cases) {
    auto style = runs(c.text);
    std::size_t hard_lines = 1 + static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n'));
    for (std::optional<float> width : {std::optional<float>(), std::optional<float>(300.0f)}) {
      SCOPED_TRACE(::testing::Message() << c.name << (width ? " at 300 px" : " unwrapped"));
      auto wrapped = system.wrap(c.text, style, 16, width);
      const auto& rows = wrapped->rows;
      ASSERT_FALSE(rows.empty());
      if (width) {
        EXPECT_GT(rows.size(), hard_lines);
      } else {
        EXPECT_EQ(rows.size(), hard_lines);
      }
      EXPECT_EQ(rows.front().start, 0u);
      EXPECT_EQ(rows.back().end, c.text.size());
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const ShapedLine& row = *wrapped->line(r);
        ASSERT_EQ(row.start, rows[r].start) << "row " << r;
        ASSERT_EQ(row.end, rows[r].end) << "row " << r;
        ASSERT_EQ(row.width, rows[r].width) << "row " << r;
        if (r + 1 < rows.size()) {
          ASSERT_EQ(row.end, rows[r + 1].start) << "row " << r;
        }
        ASSERT_FALSE(row.stops.empty());
        ASSERT_EQ(row.stops.front().byte, row.start);
        EXPECT_GE(row.stops.front().x, 0);
        for (std::size_t k = 0; k + 1 < row.stops.size(); ++k) {
          ASSERT_LT(row.stops[k].byte, row.stops[k + 1].byte) << "row " << r;
          ASSERT_NE(static_cast<unsigned char>(c.text[row.stops[k + 1].byte]) & 0xC0, 0x80u) << "row " << r;
        }
        ASSERT_LE(row.stops.back().byte, row.end);
        EXPECT_GT(row.ascent, 0);
        if (!width) continue;
        if (c.fits) {
          ASSERT_LE(row.width, *width) << "row " << r;
        }
        bool ends_line = row.end == c.text.size() || c.text[row.end - 1] == '\n';
        if (c.after_spaces && !ends_line) {
          ASSERT_EQ(c.text[row.end - 1], ' ') << "row " << r;
        }
      }
    }
  }
}

// The glyph indexes of a line and where they stand, in order, whichever runs carry them.
std::vector<std::pair<quint32, float>> placed_glyphs(const ShapedLine& line) {
  std::vector<std::pair<quint32, float>> out;
  for (const auto& run : line.glyphs->runs) {
    QList<quint32> indexes = run.glyphs.glyphIndexes();
    QList<QPointF> positions = run.glyphs.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) out.emplace_back(indexes[i], static_cast<float>(positions[i].x()));
  }
  return out;
}

// At 4,096 UTF-16 units a text leaves Qt's layout for the linear path of long texts. In a font
// without kerning or ligatures between these characters both paths must agree: a text one unit
// short of the threshold and the same text at it break into the same rows, and a late row has
// the same caret stops, hit-tests and glyphs.
TEST_F(TextSystemTest, AtTheLongTextThresholdRowsBreakAndHitTestAsBefore) {
  auto code = text_system(harness.app()).register_font(testing::read_file(ULVO_GUI_TEST_CODE_FONT));
  ASSERT_TRUE(code) << code.error().chain();
  TextStyle mono;
  mono.font.family = code->front();
  mono.font_size = px(14);
  auto repeat = [](std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    out.resize(bytes);
    return out;
  };
  struct Case {
    const char* name;
    std::string piece;
  };
  const Case cases[] = {
      {"words", "alpha beta gamma delta epsilon "},
      {"unbroken", "0123456789abcdef"},
      {"words wider than the row", "a 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 bc  "},
      {"hard lines", "one line of text\nand another\n\n"},
  };
  auto& system = text_system(harness.app());
  for (const Case& c : cases) {
    const std::string at = repeat(c.piece, 4096);  // ASCII: a unit per byte
    const std::string under = at.substr(0, at.size() - 1);
    std::vector<TextRun> at_runs{{static_cast<std::uint32_t>(at.size()), mono}};
    std::vector<TextRun> under_runs{{static_cast<std::uint32_t>(under.size()), mono}};
    for (float width : {300.0f, 97.5f}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << width << " px");
      auto linear = system.wrap(at, at_runs, 16, width);
      auto ordinary = system.wrap(under, under_runs, 16, width);
      const auto& rows = ordinary->rows;
      ASSERT_GE(rows.size(), 3u);
      ASSERT_GE(linear->rows.size(), rows.size());
      // The last row of the shorter text ends one unit early.
      for (std::size_t r = 0; r + 1 < rows.size(); ++r) ASSERT_EQ(linear->rows[r], rows[r]) << "row " << r;
      EXPECT_EQ(linear->rows[rows.size() - 1].start, rows.back().start);
      EXPECT_EQ(linear->line_height, ordinary->line_height);

      // Up to the spaces that hang past its end, where Qt's layout keeps the caret at the line's
      // width and drops their glyphs.
      const std::size_t late = rows.size() - 2;
      auto a = linear->line(late), b = ordinary->line(late);
      std::uint32_t shown_end = rows[late].end;
      while (shown_end > rows[late].start && (at[shown_end - 1] == ' ' || at[shown_end - 1] == '\n')) --shown_end;
      auto shown_stops = [&](const ShapedLine& line) {
        std::vector<CaretStop> out;
        for (const CaretStop& stop : line.stops)
          if (stop.byte <= shown_end) out.push_back(stop);
        return out;
      };
      auto shown_glyphs = [&](const ShapedLine& line) {
        auto out = placed_glyphs(line);
        std::erase_if(out, [&](const auto& glyph) { return glyph.second >= rows[late].width; });
        return out;
      };
      EXPECT_EQ(shown_stops(*a), shown_stops(*b));
      EXPECT_EQ(a->ascent, b->ascent);
      EXPECT_EQ(a->descent, b->descent);
      EXPECT_EQ(shown_glyphs(*a), shown_glyphs(*b));
      for (float x : {-5.0f, 0.0f, 13.3f, rows[late].width / 2, rows[late].width - 0.2f})
        EXPECT_EQ(a->index_for_x(x), b->index_for_x(x)) << "x " << x;
      for (std::uint32_t byte : {rows[late].start, rows[late].start + 7, shown_end})
        EXPECT_EQ(a->x_for_index(byte), b->x_for_index(byte)) << "byte " << byte;
    }
  }
}

// Spaces that end a wrapped row hang past its width, and a caret among them stands where Qt's
// layout puts it: where the space ends, but never past the width the row was wrapped to. Both
// paths must agree on every row of a text at the long-text threshold, not only up to its spaces.
TEST_F(TextSystemTest, ACaretInTheSpacesThatEndARowStaysWithinTheWrapWidth) {
  auto code = text_system(harness.app()).register_font(testing::read_file(ULVO_GUI_TEST_CODE_FONT));
  ASSERT_TRUE(code) << code.error().chain();
  TextStyle mono;
  mono.font.family = code->front();
  mono.font_size = px(14);
  struct Case {
    const char* name;
    std::string piece;
  };
  const Case cases[] = {
      {"more spaces than the row has room for", "alpha beta            gamma  "},
      {"words", "lorem ipsum dolor sit amet, "},
      {"a space after a word wider than the row", "0123456789abcdef0123456789 x "},
  };
  auto& system = text_system(harness.app());
  for (const Case& c : cases) {
    std::string at = repeated(c.piece, 4096);
    at.resize(4096);  // ASCII: a unit per byte
    const std::string under = at.substr(0, at.size() - 1);
    std::vector<TextRun> at_runs{{static_cast<std::uint32_t>(at.size()), mono}};
    std::vector<TextRun> under_runs{{static_cast<std::uint32_t>(under.size()), mono}};
    for (float width : {97.5f, 300.0f}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << width << " px");
      auto linear = system.wrap(at, at_runs, 16, width);
      auto ordinary = system.wrap(under, under_runs, 16, width);
      const auto& rows = ordinary->rows;
      ASSERT_GE(rows.size(), 3u);
      std::size_t ending_in_spaces = 0;
      // The last row of the shorter text ends one unit early.
      for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        ASSERT_EQ(linear->rows[r], rows[r]) << "row " << r;
        auto a = linear->line(r), b = ordinary->line(r);
        ASSERT_EQ(a->stops, b->stops) << "row " << r;
        for (const CaretStop& stop : a->stops) ASSERT_LE(stop.x, width) << "row " << r << " byte " << stop.byte;
        for (float x : {0.0f, rows[r].width, width, width + 40})
          ASSERT_EQ(a->index_for_x(x), b->index_for_x(x)) << "row " << r << " x " << x;
        if (at[rows[r].end - 1] != ' ') continue;
        ++ending_in_spaces;
        // The caret after the row's last space, where a click past the row's end puts it.
        EXPECT_GT(a->x_for_index(rows[r].end), rows[r].width) << "row " << r;
      }
      EXPECT_GT(ending_in_spaces, 0u);
    }
  }
}

// A text shared from frame to frame (a toast's message) is found by where its bytes are, so it
// must be known by the digest and give the rows that a copy of it does.
TEST_F(TextSystemTest, ASharedTextIsFoundAsACopyOfItWouldBe) {
  auto& system = text_system(harness.app());
  auto shared = std::make_shared<const std::string>(repeated("0123456789abcdef ", 20000));
  const std::string copy = *shared;
  const std::uint64_t hashed = system.digest(copy);
  system.share(shared);
  EXPECT_EQ(system.digest(*shared), hashed);
  auto wrapped = system.wrap(*shared, runs(*shared), 16, 300.0f);
  EXPECT_EQ(system.wrap(copy, runs(copy), 16, 300.0f), wrapped);
  system.finish_frame();
  // Another text in its place is its own: shared or not, it is known by its own bytes.
  auto other = std::make_shared<const std::string>(repeated("fedcba9876543210 ", 20000));
  system.share(other);
  EXPECT_EQ(system.digest(*other), system.digest(std::string(*other)));
  EXPECT_NE(system.digest(*other), hashed);
  EXPECT_NE(system.wrap(*other, runs(*other), 16, 300.0f), wrapped);
  EXPECT_EQ(system.wrap(*shared, runs(*shared), 16, 300.0f), wrapped);
}

// Rows that something still holds (a text's measure holds the rows it measured) stay cached
// through frames that do not look them up, and go once nothing holds them.
TEST_F(TextSystemTest, HeldRowsStayCachedThroughFramesThatDoNotUseThem) {
  auto& system = text_system(harness.app());
  const std::string line = repeated("0123456789abcdef", 50000);
  auto held = system.wrap(line, runs(line), 16, 300.0f);
  const auto shaped = system.shaped_count();
  for (int frame = 0; frame < 3; ++frame) system.finish_frame();
  EXPECT_EQ(system.wrap(line, runs(line), 16, 300.0f), held);
  EXPECT_EQ(system.shaped_count(), shaped);
  held.reset();
  for (int frame = 0; frame < 3; ++frame) system.finish_frame();
  EXPECT_NE(system.wrap(line, runs(line), 16, 300.0f), nullptr);
  EXPECT_EQ(system.shaped_count(), shaped + 1);
}

// A truncated line with room to spare is the whole line, and goes once no frame uses it, as any
// other line does: a list scrolled through thousands of labels keeps only those it shows.
TEST_F(TextSystemTest, ATruncatedLineThatFitsGoesOnceNoFrameUsesIt) {
  auto& system = text_system(harness.app());
  const std::string label = "Moss Lantern";
  EXPECT_EQ(system.truncate_line(label, runs(label), 16, 1000), system.shape_line(label, runs(label), 16));
  const auto shaped = system.shaped_count();
  for (int frame = 0; frame < 3; ++frame) system.finish_frame();
  (void)system.truncate_line(label, runs(label), 16, 1000);
  EXPECT_EQ(system.shaped_count(), shaped + 1);
}

// A long text in a window makes the caret stops and glyphs of the rows that show, not of its
// thousands of others, and a frame that changes nothing lays nothing out again.
TEST_F(TextSystemTest, ALongTextMakesOnlyTheRowsItPaints) {
  std::string line(100000, 'x');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = "0123456789abcdef"[(i * 7) % 16];
  Entity<testing::FnView> root;
  std::string family_name = family;
  testing::open_fn(harness, [family_name, line](Window&, App&) {
    return AnyElement(div().font_family(family_name).size_full().child(div().w(px(300)).flex_col().child(text(line))));
  }, {400, 200}, &root);
  auto& system = text_system(harness.app());
  auto wrapped = system.wrap(line, runs(line), 16, 300.0f);
  ASSERT_GT(wrapped->rows.size(), 1000u);
  std::size_t painted = 0;
  for (const auto& primitive : harness.window().scene().primitives)
    painted += std::holds_alternative<GlyphsPrimitive>(primitive.shape) ? 1 : 0;
  EXPECT_GT(painted, 0u);
  EXPECT_LE(painted, static_cast<std::size_t>(200 / wrapped->line_height) + 2);
  auto made = [&] {
    return static_cast<std::size_t>(std::count_if(wrapped->lines.begin(), wrapped->lines.end(),
                                                  [](const auto& made_line) { return made_line != nullptr; }));
  };
  EXPECT_EQ(made(), painted);
  auto before = system.shaped_count();
  root.update(harness.app(), [](testing::FnView&, Context<testing::FnView>& cx) { cx.notify(); });
  harness.run_until_idle();
  EXPECT_EQ(system.shaped_count(), before);
  EXPECT_EQ(made(), painted);
  EXPECT_EQ(system.wrap(line, runs(line), 16, 300.0f), wrapped);
}

TEST_F(TextSystemTest, ALongLineIsPlacedGlyphByGlyphAsItsPiecesAre) {
  auto& system = text_system(harness.app());
  const std::string piece = "0123456789 abcdef";
  std::string line;
  while (line.size() < 100000) line += piece;
  auto style = runs(line);
  auto whole = system.shape_line(line, style, 16);
  float piece_width = system.shape_line(piece, runs(piece), 16)->width;
  // Without kerning across glyphs the line is as wide as its pieces, give or take kerning.
  EXPECT_NEAR(whole->width, piece_width * static_cast<float>(line.size() / piece.size()), whole->width * 0.02f);
  // A stop for every character, each found again from its x, and one glyph for each.
  ASSERT_EQ(whole->stops.size(), line.size() + 1);
  for (std::size_t k : {std::size_t{1}, std::size_t{5000}, line.size() / 2, line.size() - 1}) {
    EXPECT_EQ(whole->index_for_x(whole->stops[k].x), whole->stops[k].byte);
    EXPECT_EQ(whole->x_for_index(whole->stops[k].byte), whole->stops[k].x);
  }
  std::size_t glyphs = 0;
  for (const auto& run : whole->glyphs->runs) {
    glyphs += static_cast<std::size_t>(run.glyphs.glyphIndexes().size());
    ASSERT_LE(run.left, run.right);
  }
  EXPECT_EQ(glyphs, line.size());
  // The cut keeps whole characters, ends in the ellipsis and fits.
  auto cut = system.truncate_line(line, style, 16, 200);
  EXPECT_LE(cut->width, 200.5f);
  EXPECT_GT(cut->width, 150);
  EXPECT_LT(cut->end, 100u);
}

// A long line is cut from its stops up to the first without room, never from its whole shaped
// line, and measured from its rows: the cut and the width must be the whole line's.
TEST_F(TextSystemTest, ALongLineIsCutAndMeasuredAsItsWholeLineWouldBe) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"unbroken", repeated("9f86d081884c7d65", 20000)},
      {"words", repeated("lorem ipsum dolor sit amet, ", 8000)},
      // The cut falls past the first hard lines, which the line joins one after the other.
      {"hard lines", "ab\n\ncd  \n" + repeated("0123456789", 9000)},
      {"mixed", repeated("caf\u00e9 e\u0301 \u0645\u0631\u062d\u0628\u0627 \U0001F44D a\u200db\tx ", 8000)},
      {"short", "feature/refactor-the-commit-graph-layout"},
  };
  auto& system = text_system(harness.app());
  const float ellipsis_width = system.shape_line("\u2026", runs("\u2026"), 16)->width;
  for (const Case& c : cases) {
    auto style = runs(c.text);
    auto whole = system.shape_line(c.text, style, 16);
    EXPECT_EQ(line_width(system, c.text, style, 16), whole->width) << c.name;
    auto clusters = grapheme_boundaries(c.text);
    for (float width : {3.0f, 40.0f, 97.5f, 260.0f}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << width << " px");
      std::size_t expected = 0;
      for (std::size_t boundary : clusters) {
        if (whole->x_for_index(static_cast<std::uint32_t>(boundary)) + ellipsis_width > width) break;
        expected = boundary;
      }
      auto line = system.truncate_line(c.text, style, 16, width);
      ASSERT_GE(line->end, 3u);  // "…" is three bytes
      EXPECT_EQ(line->end - 3, expected);
      auto past = std::find_if(whole->stops.begin(), whole->stops.end(), [&](const CaretStop& stop) { return stop.x > width; });
      EXPECT_EQ(system.reach(c.text, style, 16, width), past == whole->stops.end() ? c.text.size() : past->byte);
    }
  }
}

// Code drawn as written: with ligatures off, each of "<=", ">=", "==", "!=" and "->" is drawn with
// the glyphs its characters have alone, where the code font's alternates would join them.
TEST_F(TextSystemTest, TextWithoutLigaturesDrawsEachCharacterAsItsOwnGlyph) {
  auto code = text_system(harness.app()).register_font(testing::read_file(ULVO_GUI_TEST_CODE_FONT));
  ASSERT_TRUE(code) << code.error().chain();
  auto& system = text_system(harness.app());
  TextStyle style;
  style.font.family = code->front();
  style.font_size = px(14);
  auto glyphs_of = [&](std::string_view text, bool ligatures) {
    TextStyle shaped = style;
    shaped.font.ligatures = ligatures;
    const TextRun run{static_cast<std::uint32_t>(text.size()), shaped};
    auto line = system.shape_line(text, std::span<const TextRun>(&run, 1), 16);
    std::vector<quint32> indexes;
    if (line && line->glyphs)
      for (const auto& glyph_run : line->glyphs->runs)
        for (quint32 index : glyph_run.glyphs.glyphIndexes()) indexes.push_back(index);
    return indexes;
  };
  bool any_joined = false;
  for (std::string_view pair : {"<=", ">=", "==", "!=", "->"}) {
    std::vector<quint32> alone = glyphs_of(pair.substr(0, 1), false);
    const std::vector<quint32> second = glyphs_of(pair.substr(1, 1), false);
    alone.insert(alone.end(), second.begin(), second.end());
    EXPECT_EQ(glyphs_of(pair, false), alone) << pair;
    any_joined = any_joined || glyphs_of(pair, true) != alone;
  }
  // The font does join them when asked to, so the case above shows what turning them off does.
  EXPECT_TRUE(any_joined);
}

}  // namespace
}  // namespace ulvo_gui
