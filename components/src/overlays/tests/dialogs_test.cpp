/*
 * Drives the confirm, alert and prompt dialogs in a 560 by 400 test window with simulated clicks
 * and keys, then checks which callbacks ran and in what order, what was logged and what was drawn.
 * A DialogPage owns the window and calls its build function on a draw while `open` is true; the
 * callback from closing() clears that flag, so the dialog goes with the next draw. Prompt wraps a
 * DialogPage and adds a text input that outlives the dialog on screen. Their draw functions and
 * callbacks capture the object's address, so both must stay where they were constructed.
 */
#include "components/src/overlays/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::overlays::dialogs {
namespace {

using forms::text::TextInput;
using forms::text::TextInputContext;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::Point;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

// A dialog's parts have ids nested under the dialog's own, so "confirm" is looked up within the
// dialog named here.
ElementId child(const char* dialog, const char* name) { return ElementId(ElementId(std::string_view(dialog)), ElementId(std::string_view(name))); }

// A window that draws what `build` makes while `open`, over a page; `events` records what the
// dialog's callbacks and the log said, in order.
struct DialogPage {
  using Build = std::function<AnyElement(DialogPage&, Window&, App&)>;
  // The first draw happens here, so `build` runs before the constructor returns and whatever it
  // reads must be ready by then.
  explicit DialogPage(Build make) : build(std::move(make)) { w.redraw(); }
  // `w` is declared last and so destroyed first; the input's handle is let go here, while the
  // window and app it came from still exist.
  ~DialogPage() { input.reset(); }

  Callback closing() {
    return shared_callback([this](Window&, App& app) {
      events.push_back("on_close");
      open = false;
      // As an owner would: what it draws changed.
      w.view.update(app, [](ulvo_gui::testing::FnView& v, ulvo_gui::Context<ulvo_gui::testing::FnView>& cx) {
        ++v.version;
        cx.notify();
      });
    });
  }
  // Longer than the 200 ms a Backdrop takes to fade in, so pixels sampled afterwards show final
  // colours.
  void settle() { w.harness.advance_ms(250); }

  Build build;
  bool open = true;
  Lines events;
  std::optional<Entity<TextInput>> input;
  // Declared after the fields its draw function reads, since members are initialised in
  // declaration order.
  WidgetWindow w{[this](Window& window, App& app) {
                   auto page = ulvo_gui::div().size_full();
                   if (open) page = std::move(page).child(build(*this, window, app));
                   return AnyElement(std::move(page));
                 },
                 {560, 400}};
};

// The messages of the two dialog modules and the callbacks, in one sequence.
Lines said(const ulvo_test::LogCapture& log, const Lines& events) {
  Lines out;
  for (const auto& record : log.records())
    if (record.target.starts_with("ulvo_components::overlays::dialog")) out.push_back(record.message);
  // Events are appended after all the log messages, so the list shows the order within each group,
  // not between a log line and a callback.
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

AnyElement confirm(DialogPage& page, Window&, App&) {
  auto dialog = confirm_dialog_new("tree-drop", "Drop stash?", "The stash and its changes are gone for good.", page.closing());
  dialog = confirm_dialog_on_confirm(std::move(dialog), [&page](Window&, App&) { page.events.push_back("on_confirm"); });
  return AnyElement(std::move(dialog).confirm_label("Drop").danger(true));
}

TEST(ConfirmDialog, ConfirmingLogsClosesAndThenRunsTheAction) {
  DialogPage page(confirm);
  page.settle();
  QImage image = page.w.save("confirm_dialog");
  // The sample sits 8 px above the button's centre, off the middle line of its label.
  EXPECT_TRUE(testing::near_color(testing::pixel(image, page.w.bounds(child("tree-drop", "confirm")).center() + Point{0, -8}),
                                  testing::rgb(page.w.palette().danger)));
  // Captured from here on, after the opening draws, so the lists below hold what the click caused.
  ulvo_test::LogCapture log;
  page.w.input.click(child("tree-drop", "confirm"));
  // The closing log line and `on_close` come before the action; the focus line is the takeover's.
  EXPECT_EQ(log.messages("ulvo_components::overlays::dialogs"), (Lines{"confirm dialog tree-drop: confirmed"}));
  // The `closed` line is absent from the exact-target check above and present here: it is logged
  // under the other target that shares the prefix.
  EXPECT_EQ(said(log, page.events),
            (Lines{"confirm dialog tree-drop: confirmed", "dialog tree-drop: closed", "on_close", "on_confirm"}));
  EXPECT_FALSE(page.w.harness.bounds("tree-drop"));
}

TEST(ConfirmDialog, CancelTheScrimAndEscapeCloseWithoutConfirming) {
  // The point (8, 8) lies in the window's corner, clear of the card, so that press lands on the
  // scrim.
  std::vector<std::function<void(DialogPage&)>> ways{
      [](DialogPage& p) { p.w.input.click(child("tree-drop", "cancel")); },
      [](DialogPage& p) { p.w.input.click(Point{8, 8}); },
      [](DialogPage& p) { p.w.input.keystrokes("escape"); },
  };
  for (auto& way : ways) {
    // Each way gets its own page, since the one before has closed its dialog and filled its
    // events.
    DialogPage page(confirm);
    way(page);
    EXPECT_EQ(page.events, (Lines{"on_close"}));
  }
}

// The close callback here only records and leaves `open` true, so the dialog is still drawn for
// the second click. That press finds the same button, yet the events must stay at one on_close and
// one on_confirm.
TEST(ConfirmDialog, ASecondPressBeforeTheCallerStopsDrawingDoesNothing) {
  DialogPage page([](DialogPage& p, Window&, App&) {
    auto dialog = confirm_dialog_new("tree-drop", "Drop stash?", "Gone for good.", [&p](Window&, App&) { p.events.push_back("on_close"); });
    return AnyElement(confirm_dialog_on_confirm(std::move(dialog), [&p](Window&, App&) { p.events.push_back("on_confirm"); }));
  });
  page.w.input.click(child("tree-drop", "confirm"));
  page.w.input.click(child("tree-drop", "confirm"));
  EXPECT_EQ(page.events, (Lines{"on_close", "on_confirm"}));
}

// While what it acts on is still read, the confirm button stands unavailable: a press neither
// closes the dialog nor confirms; Cancel still closes it.
TEST(ConfirmDialog, AWaitingConfirmButtonDoesNothingAndCancelStillCloses) {
  DialogPage page([](DialogPage& p, Window&, App&) {
    auto dialog = confirm_dialog_new("tree-drop", "Drop stash?", "Checking…", p.closing());
    dialog = confirm_dialog_on_confirm(std::move(dialog), [&p](Window&, App&) { p.events.push_back("on_confirm"); });
    return AnyElement(std::move(dialog).waiting(true));
  });
  page.w.input.click(child("tree-drop", "confirm"));
  // Enter must be held back too, not just the pointer; both presses leave the events empty.
  page.w.input.keystrokes("enter");
  EXPECT_TRUE(page.events.empty());
  EXPECT_TRUE(page.w.harness.bounds("tree-drop"));
  page.w.input.click(child("tree-drop", "cancel"));
  EXPECT_EQ(page.events, (Lines{"on_close"}));
}

TEST(AlertDialog, OnlyOkAndEscapeCloseIt) {
  DialogPage page([](DialogPage& p, Window&, App&) {
    return AnyElement(alert_dialog_new("tree-failed", ToastKind::Danger, "Push failed", "The remote refused the push.", p.closing()));
  });
  page.settle();
  // The same press closes a confirm dialog through its scrim; on an alert it must leave the events
  // empty.
  page.w.input.click(Point{8, 8});
  EXPECT_TRUE(page.events.empty());
  // The danger tone: the circle-alert icon on its tinted disc, left of the message.
  Bounds said_row = page.w.bounds(child("tree-failed", "said"));
  QImage image = page.w.save("alert_dialog");
  EXPECT_TRUE(testing::near_color(testing::pixel(image, said_row.origin + Point{3, 16}),
                                  testing::rgb(page.w.palette().danger_subtle)));
  page.w.input.click(child("tree-failed", "ok"));
  EXPECT_EQ(page.events, (Lines{"on_close"}));
  // closing() cleared the flag, so it is set by hand and the page drawn again. The reopened alert
  // must close anew under the same id, and as the events are not cleared in between, the second
  // close makes two entries.
  page.open = true;
  page.w.redraw();
  page.w.input.keystrokes("escape");
  EXPECT_EQ(page.events, (Lines{"on_close", "on_close"}));
}

TEST(AlertDialog, ItsActionClosesItAndThenRuns) {
  DialogPage page([](DialogPage& p, Window&, App&) {
    auto alert = alert_dialog_new("tree-failed", ToastKind::Danger, "The commit did not go in", "Who are you?", p.closing());
    return AnyElement(std::move(alert).action("Set Identity…", shared_callback([&p](Window&, App&) { p.events.push_back("on_action"); })));
  });
  page.settle();
  // Stops the test here if there is no OK button, as the next check compares against its bounds.
  ASSERT_TRUE(page.w.harness.bounds(child("tree-failed", "ok")));
  EXPECT_LT(page.w.bounds(child("tree-failed", "action")).right(), page.w.bounds(child("tree-failed", "ok")).left());
  page.w.input.click(child("tree-failed", "action"));
  EXPECT_EQ(page.events, (Lines{"on_close", "on_action"}));
}

TEST(AlertDialog, WithoutAKindTheMessageStandsAlone) {
  DialogPage page([](DialogPage& p, Window&, App&) {
    return AnyElement(alert_dialog_new("note", std::nullopt, "Note", "Nothing to push.", p.closing()).ok_label("Fine"));
  });
  page.settle();
  Bounds said_row = page.w.bounds(child("note", "said"));
  // The offset is the one at which the danger alert's disc is sampled; finding the plain `overlay`
  // colour there shows that no disc is drawn.
  EXPECT_TRUE(testing::near_color(page.w.pixel(said_row.origin + Point{3, 16}), testing::rgb(page.w.palette().overlay)));
  EXPECT_TRUE(page.w.accessible_named("Fine"));
}

// A prompt over the page's input, validated by `check` when there is one.
struct Prompt {
  std::optional<std::string> submitted;
  std::function<std::optional<std::string>(std::string_view)> check;
  std::string start_text;
  // Has to stay the last member: constructing it draws at once, and that draw reads `check` and
  // `start_text`, which are ready only because they are declared earlier.
  DialogPage page{[this](DialogPage& p, Window& window, App& app) {
    // Made on the first draw, where the window is at hand, and kept for later ones; a new input on
    // each draw would lose what was typed.
    if (!p.input) {
      p.input = app.new_entity<TextInput>([&](TextInputContext& cx) {
        TextInput input = forms::text::text_input_new(window, cx);
        forms::text::text_input_set_text(input, start_text, cx);
        return input;
      });
    }
    auto prompt = prompt_dialog_new("tree-branch", "New branch", *p.input, p.closing()).label("Name").submit_label("Create");
    // An empty `check`, as a nullptr argument gives, leaves the prompt without validation.
    if (check) prompt = prompt_dialog_validate(std::move(prompt), check);
    return AnyElement(prompt_dialog_on_submit(std::move(prompt), [this](std::string text, Window&, App&) { submitted = text; }));
  }};

  Prompt(std::function<std::optional<std::string>(std::string_view)> validate, std::string text = "")
      : check(std::move(validate)), start_text(std::move(text)) {
    page.w.redraw();
    page.settle();
  }
  // Works after the dialog has closed as well, since the page holds the input.
  const std::string& text() { return page.input->read(page.w.app()).text; }
  // Reads the button's state from the accessibility node named "Create"; false also when no such
  // node is found.
  bool submit_unavailable() {
    auto* node = page.w.accessible_named("Create");
    return node && node->properties.description == "Unavailable";
  }
};

// Returns the reason for refusing, or nullopt to accept: "fix.typo" gives "no dots in a name",
// "fix-typo" gives nullopt.
std::optional<std::string> no_dots(std::string_view text) {
  if (text.empty()) return std::string("a name is needed");
  if (text.find('.') != std::string_view::npos) return std::string("no dots in a name");
  return std::nullopt;
}

// The check refuses the empty text from the start, so submit is unavailable, but the reason goes
// to the log on Enter and no error row is drawn.
TEST(PromptDialog, AnEmptyRejectedTextShowsNoReasonButHoldsSubmitBack) {
  Prompt prompt(no_dots);
  EXPECT_TRUE(prompt.submit_unavailable());
  EXPECT_FALSE(prompt.page.w.harness.bounds(child("tree-branch", "error")));
  ulvo_test::LogCapture log;
  prompt.page.w.input.keystrokes("enter");
  EXPECT_EQ(log.messages("ulvo_components::overlays::dialogs"), (Lines{"prompt dialog tree-branch: held back, a name is needed"}));
  EXPECT_TRUE(prompt.page.w.harness.bounds("tree-branch"));
  EXPECT_FALSE(prompt.submitted);
}

TEST(PromptDialog, ARejectedTextShowsItsReasonInDangerUntilTheFieldIsCleared) {
  Prompt prompt(no_dots);
  prompt.page.w.input.type_text("fix.typo");
  QImage image = prompt.page.w.save("prompt_dialog_error");
  Bounds error = prompt.page.w.bounds(child("tree-branch", "error"));
  EXPECT_TRUE(prompt.page.w.accessible_named("no dots in a name"));
  EXPECT_TRUE(prompt.submit_unavailable());
  // The field's frame, between the caption and the reason, is drawn in `danger`.
  Bounds field = prompt.page.w.bounds("ulvo-text-input");
  // The height is measured up from the reason's top edge, which puts the sample on the frame's
  // lower line; only x comes from the field.
  QColor frame = testing::pixel(image, Point{field.center().x, error.top() - 6.5f});
  EXPECT_TRUE(testing::near_color(frame, testing::rgb(prompt.page.w.palette().danger), 24));
  prompt.page.w.input.click(child("tree-branch", "submit"));
  EXPECT_FALSE(prompt.submitted);
  // Selects all and deletes. `no_dots` still refuses the empty text, but the reason must be hidden
  // again.
  prompt.page.w.input.keystrokes("secondary-a backspace");
  EXPECT_FALSE(prompt.page.w.harness.bounds(child("tree-branch", "error")));
  prompt.page.w.input.type_text("fix-typo");
  EXPECT_FALSE(prompt.submit_unavailable());
}

// The spaces around "a b" must survive, so nothing may trim the text on its way to the submit
// callback.
TEST(PromptDialog, WithoutValidateTheTextIsSentAsTypedAfterTheDialogCloses) {
  Prompt prompt(nullptr, "old name");
  ulvo_test::LogCapture log;
  prompt.page.w.input.type_text("  a b ");  // the primed selection is replaced by what is typed
  prompt.page.w.input.keystrokes("enter");
  EXPECT_EQ(prompt.submitted, "  a b ");
  EXPECT_EQ(said(log, prompt.page.events),
            (Lines{"prompt dialog tree-branch: sent", "dialog tree-branch: closed", "on_close"}));
  EXPECT_FALSE(prompt.page.w.harness.bounds("tree-branch"));
}

// Right drops the selection made on opening and leaves the caret after "main". The input keeps its
// text through the close, so only a fresh selection on reopening lets "dev" replace it; without
// one the text would be "maindev".
TEST(PromptDialog, ReopenedItSelectsTheTextAgain) {
  Prompt prompt(nullptr, "main");
  prompt.page.w.input.keystrokes("right");
  prompt.page.w.input.keystrokes("escape");
  prompt.page.open = true;
  prompt.page.w.redraw();
  prompt.page.w.input.type_text("dev");
  EXPECT_EQ(prompt.text(), "dev");
}

}  // namespace
}  // namespace ulvo_components::overlays::dialogs
