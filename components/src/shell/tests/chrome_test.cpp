/*
 * Drives title bars in a test window with simulated pointer input and checks what they draw, what
 * they ask of the window system and where a close request ends up. `Bar` builds most of the
 * windows and puts a `RecordingControls` in the window system's place, so a move or a maximise
 * becomes a word in `asked`. Closing is not recorded there: the tests read the `closes` counter,
 * the answer of `window_should_close`, and whether the window can still be found by its id. The
 * recorder's state is plain data, so a test that changes it redraws before looking again.
 */
#include "components/src/shell/chrome.h"

#include <gtest/gtest.h>

#include "components/src/shell/tests/chrome_fixture.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::shell::chrome {
namespace {

using namespace ulvo_components::shell::testing;
using ulvo_gui::AnyElement;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using Asked = std::vector<std::string>;

// The log capture is read by this target, so it must match the one the title bar logs under.
constexpr std::string_view kLog = "ulvo_components::shell::chrome";

// What a test's title bar is made of: the suite shell's bar ("titlebar", controls following the
// theme) with a title, a leading and a trailing child, and the close callback when asked for.
struct BarSpec {
  // Tests fill these fields by position, as in `{WindowControlsStyle::Theme, true}`, so their
  // order matters.
  WindowControlsStyle controls = WindowControlsStyle::Theme;
  bool with_on_close = false;
  bool with_title = true;
};

// A window with one title bar, its recorder and its counters. The build callback and the handlers
// in it hold `this`, so a `Bar` must stay where it was constructed.
struct Bar {
  explicit Bar(BarSpec spec, std::uint8_t theme_style = 2)
      : w(
            [this, spec](ulvo_gui::Window&, ulvo_gui::App&) {
              auto bar = TitleBar("titlebar")
                             .controls(spec.controls)
                             .leading(div().id("menu").w(px(40)).h(px(16)))
                             .trailing(div().id("search").w(px(60)).h(px(16)).on_click(
                                 [this](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&) { ++searches; }));
              if (spec.with_title) bar = std::move(bar).title("UlvoTree");
              if (spec.with_on_close) bar = std::move(bar).on_close([this](ulvo_gui::Window&, ulvo_gui::App&) { ++closes; });
              return AnyElement(div().size_full().flex().flex_col().child(std::move(bar)));
            },
            WidgetWindow::centered({520, 120})),
        controls(record_window_system(w)) {
    // The style byte only matters for a bar whose controls are `Theme`; the default of 2 then
    // gives the circular look.
    w.set_theme([theme_style](theme::Theme& theme) { theme.window_controls = theme_style; });
  }
  Bounds bounds(ElementId id) { return w.bounds(id); }
  // Asks the harness directly, which answers with an empty optional for an id that was not drawn,
  // so absence can be tested.
  bool drawn(ElementId id) { return w.harness.bounds(id).has_value(); }

  // Declaration order matters: the counters exist before the window whose callbacks raise them and
  // outlive it, and `controls` is initialised from `w`.
  int closes = 0, searches = 0;
  WidgetWindow w;
  std::shared_ptr<RecordingControls> controls;
};

TEST(TitleBarTest, EachControlStyleRendered) {
  const char* names[] = {"title-bar-traffic-lights", "title-bar-caption-buttons", "title-bar-circular-buttons"};
  for (std::uint8_t style = 0; style < 3; ++style) {
    Bar bar({static_cast<WindowControlsStyle>(style)});
    bar.w.window().set_active(true);
    bar.w.harness.run_until_idle();
    EXPECT_EQ(bar.bounds("titlebar").size.height, 38);
    EXPECT_EQ(bar.bounds("titlebar").size.width, 520);
    bar.w.save(names[style]);
  }
  Bar dark({WindowControlsStyle::Caption});
  theme::set_theme_mode_now(theme::ThemeMode::Dark, dark.w.app());
  dark.w.redraw();
  dark.w.save("title-bar-caption-buttons-dark");
}

TEST(TitleBarTest, ControlsFollowTheThemeOnTheirSide) {
  Bar lights({WindowControlsStyle::Theme}, 0);
  EXPECT_LT(lights.bounds("window-controls").right(), lights.bounds("menu").left());
  // Style byte 0 gives traffic lights, the one look that stands before the leading slot, 12 px
  // from the window's left edge.
  EXPECT_NEAR(lights.bounds("window-controls").left(), 12, 0.5);
  EXPECT_TRUE(lights.drawn("Close"));
  for (std::uint8_t style : {1, 2}) {
    Bar trailing({WindowControlsStyle::Theme}, style);
    EXPECT_GT(trailing.bounds("window-controls").left(), trailing.bounds("search").right()) << int(style);
  }
  // Caption buttons meet the bar's right edge; circles keep half a rem from it.
  Bar captions({WindowControlsStyle::Caption});
  EXPECT_EQ(captions.bounds("window-controls").right(), 520);
  EXPECT_EQ(captions.bounds("caption-Close").size, (ulvo_gui::Size{46, 37}));
  Bar circles({WindowControlsStyle::Circular});
  // Half a rem is 8 px, so the circles end at 520 - 8 = 512.
  EXPECT_EQ(circles.bounds("window-controls").right(), 512);
  EXPECT_EQ(circles.bounds("Close").size, (ulvo_gui::Size{24, 24}));
}

TEST(TitleBarTest, TrafficLightsAreColouredWhileActiveAndShowGlyphsWhileHovered) {
  Bar bar({WindowControlsStyle::TrafficLights});
  const auto& palette = bar.w.theme().palette;
  Bounds close = bar.bounds("Close");
  // Renders anew on each call, so one lambda serves both the active and the inactive state. The
  // point is 3 px inside the light's left edge, at mid height.
  auto edge_of_close = [&] { return pixel(bar.w.harness.render(), {close.left() + 3, close.center().y}); };
  bar.w.window().set_active(true);
  bar.w.harness.run_until_idle();
  EXPECT_TRUE(near(edge_of_close(), rgb(palette.danger), 12));
  bar.w.window().set_active(false);
  bar.w.harness.run_until_idle();
  EXPECT_TRUE(near(edge_of_close(), rgb(palette.border_strong), 12));

  bar.w.window().set_active(true);
  bar.w.harness.run_until_idle();
  // Taken before the pointer reaches the lights, while the window is already active, so that
  // hovering is the only difference between the two pictures.
  QImage still = bar.w.harness.render();
  bar.w.input.mouse_move("Minimize");
  QImage hovered = bar.w.save("title-bar-traffic-lights-hovered");
  // Every light shows its glyph while any of them is hovered.
  for (const char* light : {"Close", "Minimize", "Maximize"}) {
    Bounds b = bar.bounds(light);
    QRect rect(static_cast<int>(b.left()), static_cast<int>(b.top()), static_cast<int>(b.size.width),
               static_cast<int>(b.size.height));
    EXPECT_GT(ulvo_gui::testing::image_difference(still.copy(rect), hovered.copy(rect), 24), 0.05) << light;
  }
}

TEST(TitleBarTest, CircularButtonsShowOnlyWhatTheWindowSystemOffers) {
  Bar bar({WindowControlsStyle::Circular});
  EXPECT_TRUE(bar.drawn("Minimize") && bar.drawn("Maximize"));
  // Withdraws both minimise and maximise. Close does not depend on the offer and must remain.
  bar.controls->offered = {false, false};
  bar.w.redraw();
  EXPECT_FALSE(bar.drawn("Minimize"));
  EXPECT_FALSE(bar.drawn("Maximize"));
  EXPECT_TRUE(bar.drawn("Close"));
  bar.w.save("title-bar-close-alone");
}

TEST(TitleBarTest, OnePressOnTheEmptyAreaMovesOnceAndAPressOnAControlNever) {
  Bar bar({WindowControlsStyle::Caption});
  auto& window = bar.w.window();
  // The count is compared as a difference, so requests made before this point do not matter.
  auto requests = ulvo_gui::window_system_requests(window);
  // On the caption button: no move however the pointer goes (within the bar).
  ulvo_gui::Point on_button = bar.bounds("caption-Minimize").center();
  bar.w.input.mouse_down(on_button);
  bar.w.input.mouse_move(ulvo_gui::Point{on_button.x - 30, on_button.y});
  bar.w.input.mouse_up(ulvo_gui::Point{on_button.x - 30, on_button.y});
  EXPECT_TRUE(bar.controls->asked.empty());

  ulvo_gui::Point empty{250, 19};
  bar.w.input.mouse_down(empty);
  EXPECT_TRUE(bar.controls->asked.empty());  // a press alone is not a move
  // Three moves of 5 px in one press, to 255, 260 and 265: the first starts the window move and
  // the others must not ask again.
  for (int step = 1; step <= 3; ++step) bar.w.input.mouse_move(ulvo_gui::Point{empty.x + 5.0f * step, empty.y});
  bar.w.input.mouse_up(ulvo_gui::Point{265, 19});
  EXPECT_EQ(bar.controls->asked, Asked{"move"});
  EXPECT_EQ(ulvo_gui::window_system_requests(window), requests + 1);

  // A slot's own clickable child takes its release; the bar is not left armed by its press.
  bar.w.input.click("search");
  EXPECT_EQ(bar.searches, 1);
  // No button is down here. A press on "search" that had armed the bar would turn this into a
  // second move; the click and move after it check the same for a release on the empty area.
  bar.w.input.mouse_move(ulvo_gui::Point{250, 19});
  bar.w.input.click(ulvo_gui::Point{250, 19});
  bar.w.input.mouse_move(ulvo_gui::Point{260, 19});
  EXPECT_EQ(bar.controls->asked, Asked{"move"});
}

TEST(TitleBarTest, TwoBarsOfOneWindowKeepTheirOwnPress) {
  WidgetWindow w(
      [](ulvo_gui::Window&, ulvo_gui::App&) {
        return AnyElement(div().size_full().flex().flex_col()
                              .child(TitleBar("first").controls(WindowControlsStyle::Caption))
                              .child(TitleBar("second").controls(WindowControlsStyle::Caption)));
      },
      WidgetWindow::centered({520, 120}));
  auto controls = record_window_system(w);
  const Bounds first = w.bounds("first"), second = w.bounds("second");
  // Pressed on the first bar, the pointer's first move is over the second: that bar was not pressed.
  w.input.mouse_down({first.center().x, first.center().y});
  // The first bar holds the press but does not get this move, and the second gets the move without
  // a press, so neither may start a window move.
  w.input.mouse_move({second.center().x, second.center().y});
  w.input.mouse_up({second.center().x, second.center().y});
  EXPECT_TRUE(controls->asked.empty());
  w.input.mouse_down({second.center().x, second.center().y});
  w.input.mouse_move({second.center().x + 10, second.center().y});
  EXPECT_EQ(controls->asked, Asked{"move"});
}

TEST(TitleBarTest, ADoubleClickOnTheEmptyAreaTogglesMaximiseAndTheCaptionShowsRestore) {
  Bar bar({WindowControlsStyle::Caption});
  Bounds maximize = bar.bounds("caption-Maximize");
  // The same rectangle serves both pictures: the recorder's maximise only flips a flag, so the
  // window and its button stay where they are.
  QRect rect(static_cast<int>(maximize.left()), static_cast<int>(maximize.top()),
             static_cast<int>(maximize.size.width), static_cast<int>(maximize.size.height));
  QImage square = bar.w.harness.render().copy(rect);

  // A double click on a window button is the button's twice, not the bar's.
  bar.w.input.double_click(maximize.center());
  // Two toggles leave the window unmaximised, so the bar's single toggle below ends with
  // `is_maximized` true.
  EXPECT_EQ(bar.controls->asked, (Asked{"maximize", "maximize"}));
  bar.w.input.double_click(ulvo_gui::Point{250, 19});
  EXPECT_EQ(bar.controls->asked, (Asked{"maximize", "maximize", "maximize"}));
  EXPECT_TRUE(bar.controls->is_maximized);
  bar.w.redraw();
  QImage copy = bar.w.save("title-bar-caption-maximized").copy(rect);
  EXPECT_GT(ulvo_gui::testing::image_difference(square, copy, 24), 0.01);
}

TEST(TitleBarTest, TheCloseButtonAndTheSystemCloseCallOnCloseAndKeepTheWindow) {
  ulvo_test::LogCapture log;
  Bar bar({WindowControlsStyle::Theme, true}, 0);
  auto id = bar.w.window().id();
  bar.w.input.click("Close");
  EXPECT_EQ(bar.closes, 1);
  // False tells the window system not to close. The question itself ran the callback, hence the
  // second count.
  EXPECT_FALSE(ulvo_gui::window_should_close(bar.w.window()));
  EXPECT_EQ(bar.closes, 2);
  // Lets pending work finish first, so a close that was merely deferred would be noticed by the
  // lookup.
  bar.w.harness.run_until_idle();
  EXPECT_NE(ulvo_gui::find_window(bar.w.app(), id), nullptr);
  // One line for each route, in order: the system's request goes straight to the callback and logs
  // no button press.
  EXPECT_EQ(log.messages(kLog), (std::vector<std::string>{"window controls: Close", "title bar: system close routed to on_close"}));
}

TEST(TitleBarTest, WithoutOnCloseBothCloseTheWindow) {
  Bar by_button({WindowControlsStyle::Theme});
  // Taken while the window exists, since after the click it can only be looked up by id.
  auto id = by_button.w.window().id();
  by_button.w.input.click("Close");
  by_button.w.harness.run_until_idle();
  EXPECT_EQ(ulvo_gui::find_window(by_button.w.app(), id), nullptr);

  // A second window is needed because the first one is gone.
  Bar by_system({WindowControlsStyle::Theme});
  EXPECT_TRUE(ulvo_gui::window_should_close(by_system.w.window()));
}

TEST(TitleBarTest, ABarThatDoesNotFollowTheThemeInstallsNoCloseRoute) {
  // The look equals what `Theme` would give with the default byte 2, so the only difference is
  // that the style was named outright. The system's close then goes through and the callback is
  // not run.
  Bar bar({WindowControlsStyle::Circular, true});
  EXPECT_TRUE(ulvo_gui::window_should_close(bar.w.window()));
  EXPECT_EQ(bar.closes, 0);
  // Its Close button still calls on_close.
  bar.w.input.click("Close");
  EXPECT_EQ(bar.closes, 1);
}

TEST(TitleBarTest, SlotsAreRowsOfTheirChildrenAndEmptyOnesAreNothing) {
  EXPECT_FALSE(title_bar_slot({}));
  std::vector<AnyElement> two;
  two.push_back(div());
  two.push_back(div());
  EXPECT_TRUE(title_bar_slot(std::move(two)));
  EXPECT_EQ(effective_controls_style(WindowControlsStyle::Theme, 7), WindowControlsStyle::Circular);
  // 9 is not `Theme`, so the theme's byte 0 is not consulted and the result is circular, not
  // traffic lights.
  EXPECT_EQ(effective_controls_style(static_cast<WindowControlsStyle>(9), 0), WindowControlsStyle::Circular);
  EXPECT_EQ(effective_controls_style(WindowControlsStyle::Theme, 1), WindowControlsStyle::Caption);
}

}  // namespace
}  // namespace ulvo_components::shell::chrome
