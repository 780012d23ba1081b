/*
 * Drives dialogs in a test window with key, click and wheel input, and checks focus, closing,
 * Enter and layout. `DialogWindow` keeps its settings in plain fields that the page closure reads
 * on each draw, so a test changes a field, calls `w.redraw()` and then sends input. Closing comes
 * back through the fixture's callback, which counts it and normally takes the dialog off the page.
 * Tests of the card's resting place first advance the clock, so that the opening animation has
 * ended before bounds are read.
 */
#include "components/src/overlays/dialog.h"

#include <gtest/gtest.h>

#include <optional>

#include "components/src/buttons/button.h"
#include "components/src/forms/input.h"
#include "components/src/forms/text.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::overlays::dialog {
namespace {

using forms::text::TextInput;
using forms::text::TextInputContext;
using forms::text::TextInputEvent;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::FocusHandle;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

// Has to equal the target the dialog logs under, or the captured message lists would come back
// empty.
constexpr std::string_view kTarget = "ulvo_components::overlays::dialog";

Entity<TextInput> field_input(ElementId id, Window& window, App& app) {
  return app.new_entity<TextInput>([&](TextInputContext& cx) {
    TextInput input = forms::text::text_input_new(window, cx);
    input.element_id = id;
    return input;
  });
}

// A page with an opener field and, while `open`, the dialog "tree-identity" holding two text
// fields and an OK button that closes it.
struct DialogWindow {
  bool open = false;  // opened by the constructor once the opener has focus
  bool hide_on_close = true;  // the caller stops drawing the dialog in `on_close`
  bool scrim_closes = true;
  bool takes_enter = false;
  bool full_window = false;
  int body_lines = 0;  // extra body rows, to make the card tall
  int closes = 0, enters = 0, submits = 0;
  FocusHandle root, opener;
  // Optional because creating the inputs takes a window and an app, which are at hand only once
  // the page is drawn.
  std::optional<Entity<TextInput>> first, second;
  ulvo_gui::Subscription submitted;
  // Declared last: the closure uses the members above, which are thus initialised before the
  // window is built. Members are destroyed in reverse order, so the window also goes first.
  WidgetWindow w{[this](Window& window, App& app) {
                   // The inputs are made on the first draw and reused afterwards, so their text
                   // and focus handles carry over from frame to frame.
                   if (!first) {
                     first = field_input("first", window, app);
                     second = field_input("second", window, app);
                     // Counts Enter presses that reach the second field's own handling, which a
                     // test expects to stay at zero.
                     submitted = app.subscribe<TextInputEvent>(*second, [this](Entity<TextInput>, const TextInputEvent& e, App&) {
                       if (e == TextInputEvent::Submitted) ++submits;
                     });
                   }
                   auto page = primitives::focus::FocusScope(root).root().size_full().child(
                       div().id("opener").track_focus(opener).w(px(60)).h(px(20)));
                   // The dialog is built anew on each draw while `open` is set, as its callers are
                   // expected to do.
                   if (open) page = std::move(page).child(dialog(app));
                   return AnyElement(std::move(page));
                 },
                 {600, 600}};

  DialogWindow() {
    opener.tab_stop(true);
    // The opener takes the focus while the dialog is still closed, so that there is a place for it
    // to return to on closing.
    opener.focus(w.window());
    w.redraw();
    open = true;
    w.redraw();
  }
  ~DialogWindow() {
    // Runs before the members are destroyed, so the subscription and then the inputs are released
    // while the window and its app still exist.
    submitted.reset();
    first.reset();
    second.reset();
  }

  Dialog dialog(App& app) {
    Dialog d = dialog_new("tree-identity", "Commit identity", [this](Window&, App& cx) {
      // Counted before the early return, so a close also shows up when the dialog stays drawn.
      ++closes;
      if (!hide_on_close) return;
      open = false;
      // Clearing `open` is a plain assignment the view cannot notice; the new version and the
      // notification get the page drawn again without the dialog.
      w.view.update(cx, [](ulvo_gui::testing::FnView& v, ulvo_gui::Context<ulvo_gui::testing::FnView>& c) {
        ++v.version;
        c.notify();
      });
    });
    d = std::move(d).scrim_closes(scrim_closes).full_window(full_window);
    d = dialog_child(std::move(d), forms::input::Input(*first));
    d = dialog_child(std::move(d), forms::input::Input(*second));
    // Each row is 40 px, so 20 of them make 800 px, more than the 600 px window can show.
    for (int i = 0; i < body_lines; ++i) d = dialog_child(std::move(d), div().h(px(40)).child("line"));
    d = dialog_focus_first(std::move(d), first->read(app).focus_handle);
    // The handler only counts, so any close seen after Enter would come from the dialog itself.
    if (takes_enter) d = dialog_on_enter(std::move(d), [this](const CloseHandle&, Window&, App&) { ++enters; });
    return dialog_action(std::move(d), [](CloseHandle close) {
      return AnyElement(buttons::button::Button("ok", "OK").on_click(
          [close](const ulvo_gui::ClickEvent&, Window& w, App& cx) { close(w, cx); }));
    });
  }
  std::optional<FocusHandle> focused() { return w.input.focused(); }
  FocusHandle focus_of(const std::optional<Entity<TextInput>>& input) { return input->read(w.app()).focus_handle; }
};

TEST(Dialog, FocusGoesToTheNamedFieldAtOnceAndTabStaysInside) {
  DialogWindow d;
  EXPECT_EQ(d.focused(), d.focus_of(d.first));
  // The fields and the OK button, round and round: the opener outside is never reached.
  d.w.input.keystrokes("tab");
  EXPECT_EQ(d.focused(), d.focus_of(d.second));
  // Two steps on from the second field: the OK button, then round to the first field.
  d.w.input.keystrokes("tab tab");
  EXPECT_EQ(d.focused(), d.focus_of(d.first));
  // The same circle backwards: OK, the second field, the first.
  d.w.input.keystrokes("shift-tab shift-tab shift-tab");
  EXPECT_EQ(d.focused(), d.focus_of(d.first));
  d.w.input.keystrokes("shift-tab");
  EXPECT_NE(d.focused(), d.opener);
}

// The window's close key (secondary-w) closes the dialog as Escape does.
TEST(Dialog, EscapeWithModifiersClosesAndFocusGoesBackToTheOpener) {
  for (const char* key : {"escape", "ctrl-escape", "shift-escape", "secondary-w"}) {
    // A new window for each key, since the key before has already closed its dialog.
    DialogWindow d;
    // Starts after the dialog has opened, so the expected list holds the closing line alone.
    ulvo_test::LogCapture log;
    d.w.input.keystrokes(key);
    EXPECT_EQ(d.closes, 1) << key;
    EXPECT_EQ(log.messages(kTarget), (Lines{"dialog tree-identity: closed"})) << key;
    EXPECT_EQ(d.focused(), d.opener) << key;
    EXPECT_FALSE(d.w.harness.bounds("tree-identity")) << key;
  }
}

TEST(Dialog, AHeldEscapeClosesOnceWhileTheCallerStillDrawsIt) {
  DialogWindow d;
  // The dialog stays on the page after closing, which lets the repeats and the click on OK reach
  // one that is already closed.
  d.hide_on_close = false;
  ulvo_test::LogCapture log;
  d.w.input.key_down("escape");
  d.w.input.key_repeat("escape", 3);
  d.w.input.key_up("escape");
  d.w.input.click("ok");
  EXPECT_EQ(d.closes, 1);
  EXPECT_EQ(log.messages(kTarget), (Lines{"dialog tree-identity: closed"}));
  // Reopened, it is a new dialog that closes again.
  d.open = false;
  // A draw without the dialog lets its closed state go; setting `open` again without it would
  // continue the old one.
  d.w.redraw();
  d.open = true;
  d.w.redraw();
  d.w.input.keystrokes("escape");
  EXPECT_EQ(d.closes, 2);
}

TEST(Dialog, EnterActsOnlyInTheNamedFieldAndNeverReachesTheFields) {
  DialogWindow d;
  d.takes_enter = true;
  d.w.redraw();
  // The second field is not the one passed to `dialog_focus_first`, so Enter here must neither run
  // the handler nor submit the field.
  d.focus_of(d.second).focus(d.w.window());
  d.w.input.keystrokes("enter");
  EXPECT_EQ(d.enters, 0);
  EXPECT_EQ(d.submits, 0);  // captured before the field's own listener
  d.focus_of(d.first).focus(d.w.window());
  d.w.input.keystrokes("enter");
  EXPECT_EQ(d.enters, 1);
  EXPECT_EQ(d.closes, 0);
}

TEST(Dialog, FocusReturnsToTheNamedFieldWhenTheDialogsOwnHandleGetsIt) {
  DialogWindow d;
  // Ten px below the card's top is still within its 1 px border and 24 px padding, so the press
  // lands on the card and on no child.
  d.w.input.click(ulvo_gui::Point{d.w.bounds("tree-identity").center().x, d.w.bounds("tree-identity").top() + 10});
  EXPECT_EQ(d.focused(), d.focus_of(d.first));
}

TEST(Dialog, AScrimPressClosesUnlessTurnedOff) {
  DialogWindow d;
  d.scrim_closes = false;
  d.w.redraw();
  // The 440 px card starts at x = 80 in this 600 px window, so x = 10 lies on the scrim.
  d.w.input.click(ulvo_gui::Point{10, 580});
  EXPECT_EQ(d.closes, 0);
  d.scrim_closes = true;
  d.w.redraw();
  d.w.input.click("ok");  // a press on the card is not one on the scrim
  EXPECT_EQ(d.closes, 1);
  // The close through OK cleared `open`, so the dialog is put back before the scrim is pressed
  // again.
  d.open = true;
  d.w.redraw();
  d.w.input.click(ulvo_gui::Point{10, 580});
  EXPECT_EQ(d.closes, 2);
}

TEST(Dialog, TheCardIsCentredAndNoTallerThanTheWindowLessItsMargins) {
  DialogWindow d;
  d.body_lines = 20;
  d.w.redraw();
  d.w.harness.advance_ms(250);
  Bounds card = d.w.bounds("tree-identity");
  EXPECT_EQ(card.size.width, 440);
  // The window's 600 px less 38 px above and below leaves 524; across, (600 - 440) / 2 puts the
  // left edge at 80.
  EXPECT_EQ(card.size.height, 524);
  EXPECT_EQ(card.left(), 80);
  EXPECT_EQ(card.top(), 38);
  // The body takes what the header and footer leave, and scrolls.
  Bounds body = d.w.bounds(ElementId(ElementId("tree-identity"), "body"));
  EXPECT_LT(body.bottom(), d.w.bounds("ok").top());
  d.w.input.wheel(body.center(), {0, 200});
  EXPECT_LT(d.w.bounds(ElementId(ElementId("tree-identity"), "body")).top(), body.top() + 1);
  EXPECT_TRUE(d.w.accessible_named("Commit identity"));
}

TEST(Dialog, InAWindowShorterThanItsMarginsTheCardShrinksToItsPadding) {
  DialogWindow d;
  // The two margins need 76 px, more than the 40 px there are, so the room left for the card would
  // be negative.
  d.w.window().resized({600, 40}, 1);
  d.w.redraw();
  d.w.harness.advance_ms(250);
  // The padding and the border are all that is left of it, whatever the margins would take.
  EXPECT_FLOAT_EQ(d.w.bounds("tree-identity").size.height, 2 * 24 + 2);
}

TEST(Dialog, WithoutBodyOrFooterTheCardHoldsOnlyItsHeader) {
  WidgetWindow w([](Window&, App&) { return AnyElement(dialog_new("bare", "Bare", [](Window&, App&) {})); }, {600, 400});
  w.harness.advance_ms(250);
  // An empty body gets no element at all, so its bounds have no value.
  EXPECT_FALSE(w.harness.bounds(ElementId(ElementId("bare"), "body")));
  EXPECT_LT(w.bounds("bare").size.height, 48 + 2 + 30);  // padding, border and one title line
}

TEST(Dialog, AnEmptyFullWindowSheetStillFillsTheRoomBetweenItsBars) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(dialog_new("sheet", "Settings", [](Window&, App&) {}).description("Everything here is saved at once").full_window(true));
  }, {600, 400});
  w.harness.advance_ms(250);
  Bounds body = w.bounds(ElementId(ElementId("sheet"), "body"));
  EXPECT_EQ(body.bottom(), 400);  // no footer bar
  // The sheet has 400 - 38 = 362 px below the title bar, so the header may take less than 112 of
  // them.
  EXPECT_GT(body.size.height, 250);
  EXPECT_TRUE(w.accessible_named("Settings"));
}

TEST(Dialog, UnderReducedMotionTheCardIsWholeByTheNextFrame) {
  DialogWindow d;
  // The constructor opened the dialog with normal motion; it is closed and drawn away first so
  // that the next opening starts under the changed theme.
  d.open = false;
  d.w.redraw();
  d.w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  d.open = true;
  d.w.redraw();
  // The 1 ms opening has ended by the next animation frame.
  d.w.harness.advance_ms(ulvo_gui::animation_frame_interval.count());
  EXPECT_EQ(d.w.bounds("tree-identity").top(), (600 - d.w.bounds("tree-identity").size.height) / 2);
  // A clean window means no further animation frame is being asked for.
  EXPECT_FALSE(d.w.window().dirty());
}

TEST(Dialog, TheFullWindowSheetCoversTheWindowBelowTheTitleBarAndHasACloseButton) {
  DialogWindow d;
  d.full_window = true;
  d.w.redraw();
  d.w.harness.advance_ms(250);
  // The sheet starts under the 38 px title bar and takes the rest: 38 + 562 = 600.
  EXPECT_EQ(d.w.bounds("tree-identity"), (Bounds{{0, 38}, {600, 562}}));
  Bounds body = d.w.bounds(ElementId(ElementId("tree-identity"), "body"));
  EXPECT_LT(body.bottom(), d.w.bounds("ok").top());
  d.w.input.click(ElementId(ElementId("tree-identity"), "close"));
  EXPECT_EQ(d.closes, 1);
  EXPECT_EQ(d.focused(), d.opener);
}

}  // namespace
}  // namespace ulvo_components::overlays::dialog
