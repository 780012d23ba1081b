/*
 * Drives a search field and its list of recent queries in a test window and checks when the list
 * shows, what a press on a row does and which keys it ignores. Each test builds a SearchWindow,
 * sends it clicks and keys, and reads back element bounds, the input's text, the log and the
 * recorded picks. The page is built from the fixture's own fields, so a test changes those fields
 * and a later frame shows the result. Clicks and keys are followed by a step of the test clock
 * before the list is looked for.
 */
#include "components/src/forms/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "components/src/buttons/button.h"
#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::forms::search {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::px;
using ulvo_gui::Window;

constexpr const char* kTarget = "ulvo_components::forms::search";

// A history search field with its recent queries above a button, the whole page listening for
// presses to see whether one passes the list.
struct SearchWindow {
  // The repeated query is deliberate: rows 0 and 2 hold the same text, and the first test expects
  // both.
  std::vector<std::string> recent = {"fix crash", "author:ana", "fix crash"};
  std::vector<std::string> picks;
  int page_presses = 0;
  // Empty until the constructor body runs, because creating the input needs the window and app
  // that `w` owns. The page builder leaves the field out while it is empty.
  std::optional<Entity<text::TextInput>> input;
  ulvo_gui::FocusHandle root;
  // Declared last because the builder reads the members above through `this`: they are constructed
  // before the window and outlive it.
  WidgetWindow w{[this](Window&, App&) {
    auto page = primitives::focus::FocusScope(root).root().size_full().p(px(16)).flex().flex_col().gap(px(12))
                    .on_mouse_down(ulvo_gui::MouseButton::Left,
                                   [this](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window&, App&) {
                                     ++page_presses;
                                   });
    if (input)
      page = std::move(page).child(ulvo_gui::div().w(px(240)).flex().flex_col().child(
          SearchInput("tree-search", *input).recent(recent).on_pick([this](const std::string& query, Window&, App&) {
            picks.push_back(query);
          })));
    return AnyElement(std::move(page).child(buttons::button::Button("after", "After")));
  }, {400, 300}};

  SearchWindow() {
    input = text::text_input_with_placeholder("Search history", w.window(), w.app());
    w.redraw();
  }
  // The body runs before any member is destroyed, so the input is released while the window and
  // app still exist. Left to member order, it would outlive `w`.
  ~SearchWindow() { input.reset(); }

  bool shown() { return w.harness.bounds(ElementId(ElementId("tree-search"), "recent")).has_value(); }
  const std::string& text() { return input->read(w.app()).text; }
  bool field_focused() { return input->read(w.app()).focus_handle.is_focused(w.window()); }
  void settle() { w.harness.advance_ms(200); }
};

TEST(SearchInput, RecentQueriesShowOnlyWhileTheFieldIsFocusedAndEmpty) {
  SearchWindow s;
  EXPECT_FALSE(s.shown());
  s.w.input.click("ulvo-text-input");
  s.settle();
  ASSERT_TRUE(s.shown());
  // Equal queries are two rows.
  EXPECT_TRUE(s.w.harness.bounds(ElementId("option", 2)).has_value());
  Bounds field = s.w.bounds("tree-search"), list = s.w.bounds(ElementId(ElementId("tree-search"), "recent"));
  EXPECT_NEAR(list.top(), field.bottom() + 4, 0.5);
  EXPECT_NEAR(list.size.width, 240, 0.5);  // as wide as the field

  s.w.input.type_text("f");
  s.settle();
  EXPECT_FALSE(s.shown());
  s.w.input.keystrokes("backspace");
  s.settle();
  EXPECT_TRUE(s.shown());
  s.w.input.keystrokes("tab");
  s.settle();
  EXPECT_FALSE(s.shown());

  // Focus and an empty field are not enough: with no queries, the same click that opened the list
  // above shows nothing.
  s.recent.clear();
  s.w.input.click("ulvo-text-input");
  s.settle();
  EXPECT_FALSE(s.shown());
}

// The rows of the list are the options popup's; through the field: a press picks at once,
// before the release, keeps focus in the field and reaches nothing around or under the list.
TEST(SearchInput, APressOnARecentQueryLogsItFillsTheFieldAndCallsBackOnce) {
  SearchWindow s;
  s.w.input.click("ulvo-text-input");
  s.settle();
  // The click that focused the field may itself count as a page press, so the check compares with
  // this number and not with zero.
  int presses_before = s.page_presses;
  ulvo_test::LogCapture log;
  // Row 1 is "author:ana". The point is taken now because the release below needs it after the
  // pick has filled the field.
  ulvo_gui::Point row = s.w.bounds(ElementId("option", 1)).center();
  s.w.input.mouse_down(row);
  EXPECT_EQ(log.messages(kTarget), std::vector<std::string>{"search input: recent author:ana"});
  EXPECT_EQ(s.text(), "author:ana");
  EXPECT_EQ(s.picks, std::vector<std::string>{"author:ana"});
  EXPECT_EQ(s.page_presses, presses_before);
  s.w.input.mouse_up(row);
  s.settle();
  EXPECT_TRUE(s.field_focused());
  EXPECT_FALSE(s.shown());  // the field is no longer empty
  EXPECT_EQ(s.picks.size(), 1u);
}

TEST(SearchInput, TheListTakesNoKeys) {
  SearchWindow s;
  s.w.input.click("ulvo-text-input");
  s.settle();
  ulvo_test::LogCapture log;
  // The field stays empty and focused throughout, so the list must survive even enter and escape,
  // and no row may be picked.
  s.w.input.keystrokes("down up enter escape");
  s.settle();
  EXPECT_TRUE(s.shown());
  EXPECT_TRUE(s.picks.empty());
  EXPECT_TRUE(log.messages(kTarget).empty());
  EXPECT_TRUE(s.field_focused());
}

TEST(SearchInput, RenderWithRecentQueries) {
  SearchWindow s;
  s.w.save("search-input");
  s.w.input.click("ulvo-text-input");
  s.settle();
  s.w.save("search-input-recent");
}

}  // namespace
}  // namespace ulvo_components::forms::search
