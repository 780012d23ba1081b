/*
 * Tests what the option lists share: stepping with keys, and the popup that shows the options.
 * `step_options` and its key listener are called directly with tables of cases. The popup is drawn
 * over a page that counts the presses reaching it. A popup test changes the plain data in `Popup`,
 * redraws and advances the clock, then reads bounds, picks and dismissals; the callbacks merely
 * record, so the popup stays open until a test hides it.
 */
#include "components/src/forms/options.h"

#include <gtest/gtest.h>

#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_components::forms::options {
namespace {

using testing::near;
using testing::painted;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

// Makes one option per flag, with values `v0`, `v1` and so on, so a test can name a row by its
// index or its value.
std::vector<SelectOption> options_with(std::vector<bool> disabled) {
  std::vector<SelectOption> out;
  for (std::size_t i = 0; i < disabled.size(); ++i) {
    SelectOption option;
    option.value = "v" + std::to_string(i);
    option.label = "Option " + std::to_string(i);
    option.disabled = disabled[i];
    out.push_back(std::move(option));
  }
  return out;
}

// The result is the new cursor, or none when the key is not one that steps. In `one` only index 2
// is available, so each key ends there. In `mixed`, down from 2 passes 3 and 0 and wraps to 1.
TEST(StepOptions, SkipsUnavailableOptionsAndWraps) {
  auto one = options_with({true, true, false, true, true});
  auto none = options_with({true, true, true});
  auto mixed = options_with({true, false, false, true});
  struct Case {
    const std::vector<SelectOption>* options;
    std::string key;
    std::size_t cursor;
    std::optional<std::size_t> expected;
  };
  for (const Case& c : {
           Case{&one, "down", 0, 2}, Case{&one, "up", 0, 2}, Case{&one, "down", 2, 2}, Case{&one, "up", 2, 2},
           Case{&one, "home", 4, 2}, Case{&one, "end", 0, 2},
           // nothing available: up and down stay, home gives the last index and end the first
           Case{&none, "down", 1, 1}, Case{&none, "up", 1, 1}, Case{&none, "home", 1, 2}, Case{&none, "end", 1, 0},
           Case{&mixed, "down", 2, 1}, Case{&mixed, "up", 1, 2}, Case{&mixed, "home", 3, 1}, Case{&mixed, "end", 0, 2},
           Case{&mixed, "left", 1, std::nullopt}, Case{&mixed, "enter", 1, std::nullopt},
       })
    EXPECT_EQ(step_options(c.key, *c.options, c.cursor), c.expected) << c.key << " from " << c.cursor;
  // An empty list has no index to give, so even the stepping keys return none.
  EXPECT_EQ(step_options("home", {}, 0), std::nullopt);
  EXPECT_EQ(step_options("down", {}, 0), std::nullopt);
}

// Index 1 is unavailable, so right from 0 picks 2 and left from 0 wraps to 3. With no current
// option, right takes the first and left the last. Keys of the other axis must pass on unstopped,
// so that something else can use them.
TEST(StepOptionsOnKey, ArrowsOfTheAxisPickTheNeighbourAndStopTheKey) {
  auto options = options_with({false, true, false, false});
  struct Case {
    std::optional<std::size_t> current;
    bool vertical;
    std::string key;
    std::optional<std::size_t> picked;
    bool stopped;
  };
  for (const Case& c : {
           Case{0, false, "right", 2, true}, Case{0, false, "left", 3, true}, Case{2, false, "left", 0, true},
           Case{std::nullopt, false, "right", 0, true}, Case{std::nullopt, false, "left", 3, true},
           Case{0, true, "down", 2, true}, Case{0, true, "right", std::nullopt, false},
           Case{2, false, "home", 0, true}, Case{0, false, "end", 3, true},
           Case{0, false, "home", std::nullopt, true},  // already there: stopped, nothing picked
           Case{0, false, "a", std::nullopt, false},
       }) {
    std::optional<std::size_t> picked;
    auto listener = step_options_on_key(c.current, options, pick_callback([&](std::size_t i, Window&, App&) {
                                          picked = i;
                                        }),
                                        c.vertical);
    // An empty window, there to supply the window and app that the listener takes.
    WidgetWindow w([](Window&, App&) { return AnyElement(ulvo_gui::div()); });
    // Made anew for each case, since a stopped one would carry over into the next.
    ulvo_gui::Propagation propagation(ulvo_gui::DispatchPhase::Bubble);
    ulvo_gui::KeyDownEvent event{*ulvo_gui::Keystroke::parse(c.key), ""};
    listener(event, propagation, w.window(), w.app());
    EXPECT_EQ(picked, c.picked) << c.key;
    EXPECT_EQ(propagation.stopped(), c.stopped) << c.key;
  }
  std::optional<std::size_t> picked;
  // `step_options` returns an index even when nothing is available, so the listener must not pick
  // whatever it is given.
  auto all_off = step_options_on_key(std::nullopt, options_with({true, true}),
                                     pick_callback([&](std::size_t i, Window&, App&) { picked = i; }), false);
  WidgetWindow w([](Window&, App&) { return AnyElement(ulvo_gui::div()); });
  ulvo_gui::Propagation propagation(ulvo_gui::DispatchPhase::Bubble);
  all_off(ulvo_gui::KeyDownEvent{*ulvo_gui::Keystroke::parse("right"), ""}, propagation, w.window(), w.app());
  EXPECT_EQ(picked, std::nullopt);
}

// A control with its list open under it; the test moves the control and reads what happened.
struct Popup {
  std::vector<SelectOption> options = options_with({false, true, false, false});
  // The control's bottom edge is at 40 + 28 = 68, so a settled popup below it starts at 72.
  Bounds anchor{{40, 40}, {180, 28}};
  // None leaves out the column for check marks; an empty list keeps the column with nothing
  // checked.
  std::optional<std::vector<std::string>> selected;
  std::optional<std::size_t> highlight;
  std::vector<std::size_t> picks;
  // Counts the requests to close. They do not change `shown`, so one test can count several.
  int dismissed = 0;
  bool shown = true;
  std::optional<ulvo_gui::ScrollHandle> scroll;
  // A request for one scroll, cleared by its callback. A request left standing would be passed to
  // the list again at each frame.
  std::optional<std::size_t> scroll_to;
  int scrolled = 0;
  int outer_presses = 0;
  ulvo_gui::FocusHandle outer_focus;
};

// `p` is declared before `w` because the window's builder reads it. The window is 480 by 400,
// which the positions in the tests rely on.
class OptionsPopupTest : public ::testing::Test {
 protected:
  OptionsPopupTest()
      : w([this](Window& window, App& app) { return build(window, app); }, ulvo_gui::Size{480, 400}) {}

  // Builds the list afresh from `p` at each frame, so a change to `p` shows after the next redraw.
  AnyElement build(Window& window, App& app) {
    OptionsList list;
    list.id = "choices";
    list.options = p.options;
    list.anchor = p.anchor;
    list.selected = p.selected;
    list.highlight = p.highlight;
    list.on_pick = pick_callback([this](std::size_t i, Window&, App&) { p.picks.push_back(i); });
    list.on_dismiss = dismiss_callback([this](Window&, App&) { ++p.dismissed; });
    list.scroll = p.scroll;
    if (p.scroll_to) {
      // The owner clears its one-shot request once it has been done.
      list.scroll_to = std::pair(*p.scroll_to, dismiss_callback([this](Window&, App&) {
                                   ++p.scrolled;
                                   p.scroll_to.reset();
                                 }));
    }
    // A focusable page under the popup that counts the presses reaching it.
    auto page = ulvo_gui::div()
                          .id("page")
                          .size_full()
                          .track_focus(p.outer_focus)
                          .on_mouse_down(ulvo_gui::MouseButton::Left,
                                         [this](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window&,
                                                App&) { ++p.outer_presses; });
    // The popup is a child of the page, so a press that it does not stop also reaches the page's
    // listener.
    if (p.shown) page = std::move(page).child(options_list(std::move(list), window, app));
    return AnyElement(std::move(page));
  }
  Bounds panel() { return w.bounds("choices"); }
  // Rows are identified by their index in the options, with unavailable ones counted.
  Bounds row(std::int64_t i) { return w.bounds(ElementId("option", i)); }

  Popup p;
  WidgetWindow w;
};

// The entry lasts 120 ms. Halfway the panel is still lower than its final place, so it moves up
// towards the control.
TEST_F(OptionsPopupTest, OpensBelowItsControlWithTheControlsWidthAndSettlesFourPixelsAway) {
  w.harness.advance_ms(60);
  EXPECT_GT(panel().top(), 68 + 4);  // still on its way in
  w.harness.advance_ms(60);
  EXPECT_EQ(panel().origin, (ulvo_gui::Point{40, 72}));
  EXPECT_EQ(panel().size.width, 180);
}

// Empty bounds put the control's bottom left at (0, 0), and the four-pixel gap gives y = 4. The
// width falls back to 16 · 16 = 256 px.
TEST_F(OptionsPopupTest, BeforeTheControlIsMeasuredItIsSixteenRemWideAtTheTopLeft) {
  p.anchor = {};
  w.redraw();
  w.harness.advance_ms(200);
  EXPECT_EQ(panel().origin, (ulvo_gui::Point{0, 4}));
  EXPECT_EQ(panel().size.width, 256);
}

// The control ends at 358, which leaves 42 px below it in a window 400 px high. The panel
// therefore goes above, from 46 to 326.
TEST_F(OptionsPopupTest, NearTheBottomTwentyOptionsOpenAboveWithTheBottomFourPixelsOverTheControl) {
  p.options = options_with(std::vector<bool>(20, false));
  p.anchor = {{40, 330}, {180, 28}};
  w.redraw();
  w.harness.advance_ms(200);
  EXPECT_EQ(panel().bottom(), 330 - 4);
  EXPECT_EQ(panel().size.height, 280);  // longer lists scroll inside
  EXPECT_FLOAT_EQ(estimate_popup_height(20, w.window(), w.app()), 280);
  // A short list is estimated from its number of options, here 112 px, well under the limit of
  // 280.
  EXPECT_FLOAT_EQ(estimate_popup_height(3, w.window(), w.app()), 4 * 28);
}

// The popup is hidden while the setting changes, so that its entry starts under reduced motion
// instead of being one begun earlier.
TEST_F(OptionsPopupTest, UnderReducedMotionItIsWhollyShownAfterOneMillisecond) {
  p.shown = false;
  w.redraw();
  w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  p.shown = true;
  w.redraw();
  w.harness.advance_ms(16);  // the next animation frame: at 120 ms it would be a seventh of the way
  EXPECT_EQ(panel().top(), 40 + 28 + 4);
}

// A bare press without a release is enough to pick.
TEST_F(OptionsPopupTest, APressOnARowPicksItAndGoesNoFurther) {
  // Waits for the entry to end, so that the row's bounds no longer move between reading them and
  // pressing.
  w.harness.advance_ms(200);
  w.input.mouse_down(row(2).center());
  EXPECT_EQ(p.picks, std::vector<std::size_t>{2});
  EXPECT_EQ(p.outer_presses, 0);                // propagation stopped
  EXPECT_NE(w.input.focused(), p.outer_focus);  // default prevented: the page was not focused
  EXPECT_EQ(p.dismissed, 0);
}

// Row 1 is the unavailable one in the default options.
TEST_F(OptionsPopupTest, ADisabledRowIsInertAndKeepsThePopupOpen) {
  w.harness.advance_ms(200);
  w.input.mouse_down(row(1).center());
  EXPECT_TRUE(p.picks.empty());
  EXPECT_EQ(p.dismissed, 0);
  // The popup covers the page: the press reaches nothing under it, so no button there fires
  // and focus stays where it was (a select's list would close on the blur).
  EXPECT_EQ(p.outer_presses, 0);
  EXPECT_NE(w.input.focused(), p.outer_focus);
}

// The panel spans x from 40 to 220, so a press at 400 is outside it but still on the page. Left,
// right and middle buttons dismiss once each, which makes three.
TEST_F(OptionsPopupTest, APressOutsideDismissesAndStillReachesWhatIsUnderThePointer) {
  w.harness.advance_ms(200);
  w.input.mouse_down({400, 300});
  EXPECT_EQ(p.dismissed, 1);
  EXPECT_EQ(p.outer_presses, 1);
  EXPECT_TRUE(p.picks.empty());
  // Ends the left press before other buttons are tried.
  w.input.mouse_up({400, 300});
  // Any button away from the popup closes it.
  for (auto button : {ulvo_gui::MouseButton::Right, ulvo_gui::MouseButton::Middle}) {
    w.input.click({400, 300}, button);
  }
  EXPECT_EQ(p.dismissed, 3);
}

// The list is hidden first and given its options, handle and request before it is shown again, so
// the request is there when it opens.
TEST_F(OptionsPopupTest, AListOpenedWithARequestScrollsThatRowIntoViewOnce) {
  p.shown = false;
  w.redraw();
  p.options = options_with(std::vector<bool>(30, false));
  p.scroll = ulvo_gui::ScrollHandle();
  p.scroll_to = 25;
  p.shown = true;
  w.redraw();
  w.harness.advance_ms(200);
  // One run over all the frames of 200 ms: the callback has cleared the request.
  EXPECT_EQ(p.scrolled, 1);
  // The offset is negative when the content has moved up, and 0 at the top of the list.
  EXPECT_LT(p.scroll->offset().y, 0);
  Bounds panel_now = panel();
  EXPECT_GE(row(25).top(), panel_now.top());
  EXPECT_LE(row(25).bottom(), panel_now.bottom());
  // The wheel moves it afterwards: the list is not scrolled back.
  w.input.wheel(panel_now.center(), {0, -400});
  EXPECT_EQ(p.scroll->offset().y, 0);
  // One more frame, which would bring row 25 back if the request were still alive.
  w.redraw();
  EXPECT_EQ(p.scroll->offset().y, 0);
}

TEST_F(OptionsPopupTest, SelectionColumnsAppearOnlyWhenASelectionIsGiven) {
  // Counts the check marks in the last painted frame; the comparison adds 1 for a match and 0
  // otherwise.
  auto checks = [&] {
    std::size_t n = 0;
    for (const auto& svg : painted<ulvo_gui::SvgPrimitive>(w.window())) n += svg.path == "icons/check.svg";
    return n;
  };
  w.harness.advance_ms(200);
  EXPECT_EQ(checks(), 0u);
  p.selected = std::vector<std::string>{};
  w.redraw();
  EXPECT_EQ(checks(), 0u);  // every row has its empty column, none is checked
  // The selection holds values and not indices.
  p.selected = std::vector<std::string>{"v2", "v3"};
  w.redraw();
  EXPECT_EQ(checks(), 2u);
}

// The rows carry different extras, so one picture shows an avatar with a detail, an icon and an
// indent. Row 2 is both selected and highlighted, and must have the highlight's colour.
TEST_F(OptionsPopupTest, RendersRowsWithAvatarsIconsDetailsAndTheHighlight) {
  p.options[0].avatar = "Moss Lantern";
  p.options[0].detail = "maintainer";
  p.options[2].icon = IconName::GitBranch;
  p.options[3].indent = 1;
  p.selected = std::vector<std::string>{"v2"};
  p.highlight = 2;
  w.redraw();
  w.harness.advance_ms(200);
  QImage image = w.save("options-popup");
  // Two pixels in from the left edge the row's background is read, clear of its content. Row 3 is
  // not highlighted and shows the popup's own colour.
  EXPECT_TRUE(near(testing::pixel(image, {row(2).left() + 2, row(2).center().y}), rgb(w.palette().hover)));
  EXPECT_TRUE(near(testing::pixel(image, {row(3).left() + 2, row(3).center().y}), rgb(w.palette().overlay)));
}

}  // namespace
}  // namespace ulvo_components::forms::options
