/*
 * Checks the queries a platform input method puts to the editor: the selection, the marked text,
 * the text of a range, and the way between offsets and window positions. Offsets here count UTF-16
 * units, while the buffer is indexed in bytes. Position queries read what a paint recorded, so a
 * test sets text and folds first, then calls record_paint, then asks for boxes.
 */
#include "components/src/editor/ime.h"

#include "components/src/editor/measure.h"
#include "components/src/editor/tests/editor_fixture.h"

namespace ulvo_components::editor::testing {
namespace {

class InputMethodTest : public EditorTest {
 protected:
  // What a paint would have recorded: rows, metrics and a scrolled row list.
  void record_paint(float scroll_y) {
    update([&](CodeEditor& e, Context<CodeEditor>&) {
      e.display_rows = layout::build_display_rows(e.text, layout::editor_hidden_lines(e), e);
      e.text_origin_x = 10;
      e.paint_metrics.text_origin_y = 100;
      e.row_height = 20;
      e.char_advance = 8;
      e.scroll_handle.scroll().set_offset({0, scroll_y});
    });
  }
};

TEST_F(InputMethodTest, RangesCountUtf16UnitsAndReportTheHeadSide) {
  open("a]😀[b");
  // The head stands before the anchor, hence the true flag. The emoji is four bytes but two UTF-16
  // units, so the selection ends at 3.
  EXPECT_EQ(ime::input_selected_range(read()), (ulvo_gui::Utf16Selection{{1, 3}, true}));
  // The text has four units, so the end 9 is cut to 4 and the range really read comes back with
  // the text.
  auto read_back = ime::input_text_for_range(read(), {1, 9});
  EXPECT_EQ(read_back.text, "😀b");
  EXPECT_EQ(read_back.range, (ulvo_gui::Utf16Range{1, 4}));
  EXPECT_FALSE(ime::input_marked_range(read()));
  update([](CodeEditor& e, Context<CodeEditor>& cx) { edit::input_replace_and_mark(e, std::nullopt, "né", std::nullopt, cx); });
  EXPECT_EQ(ime::input_marked_range(read()), (ulvo_gui::Utf16Range{1, 3}));
  open("");
  EXPECT_EQ(ime::input_text_for_range(read(), {0, 5}).range, (ulvo_gui::Utf16Range{0, 0}));
}

TEST_F(InputMethodTest, BoundsAndPointLookupAgreeOnAScrolledList) {
  open("ab\ncd\nef|");
  EXPECT_FALSE(ime::input_index_for_point(read(), {20, 130}, window(), app()));  // nothing painted yet
  record_paint(-40);  // scrolled down by two rows: line 1 stands at 100 + 20 - 40
  auto box = ime::input_bounds_for_range(read(), 4, 5, window(), app());
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->top(), 80);
  EXPECT_FLOAT_EQ(box->size.height, 20);
  EXPECT_GT(box->size.width, 0);
  EXPECT_EQ(ime::input_index_for_point(read(), {box->left() + 1, box->top() + 5}, window(), app()), 4u);
  EXPECT_EQ(ime::input_index_for_point(read(), {box->left() + 1, 1000}, window(), app()), std::nullopt);
}

TEST_F(InputMethodTest, AFoldedLineHasNoBoundsAndColumnsRoundTrip) {
  open("a {\n  b\n}|");
  update([](CodeEditor& e, Context<CodeEditor>&) { e.folds = {0}; });
  record_paint(0);
  EXPECT_FALSE(ime::input_bounds_for_range(read(), 6, 6, window(), app()));
  EXPECT_TRUE(ime::input_bounds_for_range(read(), 1, 1, window(), app()));

  measure::LaidOutLine laid = measure::layout_code_line(read(), 0, window(), app());
  for (std::size_t column = 0; column <= 3; ++column)
    EXPECT_EQ(measure::column_for_x(laid, laid.shaped->x_for_index(static_cast<std::uint32_t>(column))), column);
  EXPECT_EQ(measure::column_for_x(laid, 1e6f), 3u);
  EXPECT_EQ(measure::column_for_x(laid, -50), 0u);
  EXPECT_EQ(measure::row_hit_test(read(), 2, 1e6f, window(), app()), read().text.text().size());
  EXPECT_FALSE(measure::row_hit_test(read(), 3, 0, window(), app()));
}

}  // namespace
}  // namespace ulvo_components::editor::testing
