/*
 * Drives a rendered palette with keys, wheel, mouse and typed text, and checks the cursor, the
 * scrolling, and the order of dismissing and picking. The window's builder makes the view anew
 * from the fixture's fields, so a test changes a field, calls `redraw` and then reads the result.
 * The cursor is read from the accessibility tree and positions come from element bounds, while the
 * two handlers do no more than append to `events`. Because they never close anything, the palette
 * stays drawn after a pick and a test can go on using it.
 */
#include "components/src/navigation/palette.h"

#include <gtest/gtest.h>

#include <optional>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::navigation::palette {
namespace {

using forms::text::TextInput;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

// Rows are numbered through all sections, not within one: with twelve rows in Alpha, `row(11)` is
// "A11", `row(12)` is "B0" and `row(23)` is "B11".
ElementId row(int i) { return ElementId("row", i); }
// Titles are numbered by section, so `title(1)` is the heading "Beta".
ElementId title(int i) { return ElementId("title", i); }

// A palette view of titled sections of plain rows ("A0", "A1", … "B0", …), with focus in its
// query field; the handlers write what they were called with into `events`.
struct ViewWindow {
  // Together 24 rows, more than the list can show at once; the scrolling tests depend on that.
  std::vector<std::pair<std::string, int>> sections{{"Alpha", 12}, {"Beta", 12}};
  std::size_t initial_index = 0;
  bool shown = true;
  std::optional<std::string> first_detail;  // the detail of the first row
  Lines events;
  // Created by the builder on its first run, because making it takes a window and an application
  // context.
  std::optional<Entity<TextInput>> query;
  // Declared last: the builder captures `this` and reads the fields above, so they must be
  // initialised before the window first draws.
  WidgetWindow w{[this](Window& window, App& app) {
                   if (!query) query = forms::text::text_input_with_placeholder("Type a command", window, app);
                   if (!shown) return AnyElement(ulvo_gui::div());
                   PaletteView view;
                   view.id = "palette";
                   view.empty_text = "No matching commands";
                   view.query = *query;
                   view.initial_index = initial_index;
                   view.on_dismiss = feedback::toast::callback([this](Window&, App&) { events.push_back("dismissed"); });
                   view.on_pick = std::make_shared<const std::function<void(const std::string&, Window&, App&)>>(
                       [this](const std::string& id, Window&, App&) { events.push_back("picked " + id); });
                   for (const auto& [name, count] : sections) {
                     PaletteSection section{{}, name};
                     for (int i = 0; i < count; ++i) {
                       std::string label = name.substr(0, 1) + std::to_string(i);
                       // The row's leading strings are equal, so "picked A2" in `events` can be
                       // compared directly with the name that `selected` returns.
                       section.rows.push_back({label, label, AnyElement(ulvo_gui::text(label)), std::nullopt, std::nullopt});
                     }
                     // `view.sections` is empty only while the first section is being made. If
                     // that section has no rows the detail is dropped, since `front()` needs at
                     // least one.
                     if (view.sections.empty() && !section.rows.empty()) section.rows.front().detail = first_detail;
                     view.sections.push_back(std::move(section));
                   }
                   return AnyElement(ulvo_gui::div().size_full().p(ulvo_gui::px(20)).child(render_palette(std::move(view), window, app)));
                 },
                 {700, 520}};

  // Reading `query` relies on the builder having run while `w` was constructed. The 250 ms let the
  // entrance finish, so tests measure the panel at rest.
  ViewWindow() {
    query->read(w.app()).focus_handle.focus(w.window());
    w.redraw();
    w.harness.advance_ms(250);
  }
  // Members are destroyed in reverse order, which would take `w` and its application away first;
  // the entity handle is let go while they still exist.
  ~ViewWindow() { query.reset(); }

  // The label of the row under the cursor.
  std::string selected() {
    // Gives the first option marked as selected, or an empty string when there is none, as with a
    // palette without rows.
    for (const auto& node : ulvo_gui::accessibility_tree(w.window()))
      if (node.properties.role == ulvo_gui::AccessibleRole::ListBoxOption && node.properties.selected == true)
        return node.properties.name;
    return "";
  }
  Bounds list() { return w.bounds(ElementId(ElementId("palette"), "list")); }
  void keys(std::string_view keys) { w.input.keystrokes(keys); }
};

TEST(PaletteView, TheFirstFrameClampsTheCursorToTheRowsAndShowsTheTop) {
  ViewWindow v;
  EXPECT_EQ(v.selected(), "A0");
  EXPECT_EQ(v.w.bounds(title(0)).top(), v.list().top() + 8);
  ViewWindow far;
  // The cursor was already placed during construction, so the new index waits for a change of
  // query text. Index 99 is then clamped to 23, the last of the 24 rows.
  far.initial_index = 99;
  far.query->update(far.w.app(), [](TextInput& input, forms::text::TextInputContext& cx) {
    forms::text::text_input_set_text(input, "x", cx);  // a new query text resets the cursor
  });
  far.w.harness.run_until_idle();
  EXPECT_EQ(far.selected(), "B11");
}

TEST(PaletteView, ALongDetailStaysOnOneLineInsideItsRow) {
  ViewWindow v;
  std::string detail;
  // Forty times 28 characters make 1120, far more than fits on one line of a 700 px window.
  for (int i = 0; i < 40; ++i) detail += "refs/remotes/origin/feature ";
  v.first_detail = detail;
  v.w.redraw();
  Bounds line = v.w.bounds(row(0));
  Bounds shown = v.w.bounds(ElementId(row(0), "detail"));
  EXPECT_LE(shown.right(), line.right());
  EXPECT_LE(shown.size.height, line.size.height);
  // A detail squeezed to nothing would pass the two checks above, so it must also keep some width.
  EXPECT_GT(shown.size.width, 0);
}

TEST(PaletteView, TypingPutsTheCursorBackAndScrollsToTheTop) {
  ViewWindow v;
  v.initial_index = 1;
  // Three steps from A0 reach A3, which shows that the changed `initial_index` did not move the
  // cursor by itself: from A1 they would have ended at A4.
  v.keys("down down down");
  EXPECT_EQ(v.selected(), "A3");
  v.w.redraw();  // the same query text keeps the cursor
  EXPECT_EQ(v.selected(), "A3");
  v.w.input.wheel(v.list().center(), {0, 300});
  EXPECT_LT(v.w.bounds(title(0)).top(), v.list().top());
  // The fixture supplies the same rows whatever the query says, so typing can change the cursor
  // and the scroll position but not the list.
  v.w.input.type_text("q");
  EXPECT_EQ(v.selected(), "A1");
  EXPECT_EQ(v.w.bounds(title(0)).top(), v.list().top() + 8);
}

TEST(PaletteView, TheCursorWrapsAndBringsSectionTitlesIntoView) {
  ViewWindow v;
  v.keys("up");  // from the first row to the last, scrolled to the bottom
  EXPECT_EQ(v.selected(), "B11");
  EXPECT_EQ(v.w.bounds(row(23)).bottom(), v.list().bottom());
  v.keys("down");  // back to the first row, with its section's title and the list's padding
  EXPECT_EQ(v.selected(), "A0");
  EXPECT_EQ(v.w.bounds(title(0)).top(), v.list().top() + 8);

  // Down onto the first row of a section shows the row only; up onto it shows its title too.
  for (int i = 0; i < 12; ++i) v.keys("down");
  EXPECT_EQ(v.selected(), "B0");
  EXPECT_EQ(v.w.bounds(row(12)).bottom(), v.list().bottom());
  EXPECT_LT(v.w.bounds(title(1)).top(), v.w.bounds(row(12)).top());
  // From index 12 these steps go to 23, the last row, and back to 12, so B0 is now reached from
  // below with the list scrolled down.
  for (int i = 0; i < 11; ++i) v.keys("down");
  for (int i = 0; i < 11; ++i) v.keys("up");
  EXPECT_EQ(v.selected(), "B0");
  EXPECT_EQ(v.w.bounds(title(1)).top(), v.list().top());
}

TEST(PaletteView, WithoutRowsItShowsTheEmptyTextAndOnlyEscapeActs) {
  ViewWindow v;
  // A section that has a title but no rows still counts as an empty palette.
  v.sections = {{"Alpha", 0}};
  v.w.redraw();
  EXPECT_FALSE(v.w.harness.bounds(row(0)));
  v.w.save("palette_empty");
  v.keys("down up enter");
  EXPECT_TRUE(v.events.empty());
  v.keys("escape");
  EXPECT_EQ(v.events, (Lines{"dismissed"}));
}

TEST(PaletteView, APressOrEnterPicksAfterDismissing) {
  ViewWindow v;
  ulvo_test::LogCapture log;
  v.w.input.mouse_move(row(2));
  v.w.input.mouse_down(v.w.input.center(row(2)));
  EXPECT_EQ(v.events, (Lines{"dismissed", "picked A2"}));  // on the press, not the release
  v.w.input.mouse_up(v.w.input.center(row(2)));
  // The press left the cursor on A2 and the palette is still drawn, so one step down and Enter
  // pick A3.
  v.keys("down enter");
  EXPECT_EQ(v.events, (Lines{"dismissed", "picked A2", "dismissed", "picked A3"}));
  EXPECT_EQ(log.messages("ulvo_components::navigation::palette"), (Lines{"palette palette: picked A2", "palette palette: picked A3"}));
}

TEST(PaletteView, HoverMovesTheCursorWithoutScrolling) {
  ViewWindow v;
  // Key moves may scroll the list; this position shows that a hover does not, which would slide
  // the rows away under a resting pointer.
  float before = v.w.bounds(title(0)).top();
  v.w.input.mouse_move(row(9));
  EXPECT_EQ(v.selected(), "A9");
  EXPECT_EQ(v.w.bounds(title(0)).top(), before);
}

TEST(PaletteView, UnderReducedMotionThePanelIsWholeByTheNextFrame) {
  ViewWindow v;
  // The resting position, taken after the constructor has waited out the entrance; the reopened
  // panel must be there after a single frame interval.
  float settled = v.list().top();
  v.shown = false;  // closed: its entrance starts again when it is drawn next
  v.w.redraw();
  v.w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  v.shown = true;
  v.w.redraw();
  v.w.harness.advance_ms(ulvo_gui::animation_frame_interval.count());
  EXPECT_EQ(v.list().top(), settled);
}

}  // namespace
}  // namespace ulvo_components::navigation::palette
