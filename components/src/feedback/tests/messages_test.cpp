/*
 * Draws messages and states in a test window and checks what comes out: bounds, pixel colours,
 * accessible properties and the effect of clicks. Each test gives the window a function that
 * builds the page; state that changes during a test lives outside that function and shows after a
 * redraw. The animated states are stepped through time with the harness. Expected sizes in pixels
 * count 16 to the rem.
 */
#include "components/src/feedback/messages.h"

#include <gtest/gtest.h>

#include "components/src/buttons/button.h"
#include "components/src/feedback/states.h"
#include "components/src/tests/widget_window.h"

namespace ulvo_components::feedback {
namespace {

using buttons::button::Button;
using messages::Alert;
using messages::Banner;
using states::EmptyState;
using states::ErrorView;
using states::IconName;
using testing::near;
using testing::pixel;
using testing::rgb;
using testing::WidgetWindow;
using toast::ToastKind;
using ulvo_gui::AccessibleRole;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::rems;
using ulvo_gui::Window;

// The order follows the enum's values, which also number the ids and index the role table: 0 is
// Info, 3 is Danger.
constexpr ToastKind kKinds[] = {ToastKind::Info, ToastKind::Success, ToastKind::Warning, ToastKind::Danger};

// One page holds every tone as a banner and as an alert, plus a banner too long for one line and
// an alert with a title only. All checks read that single drawing; the click comes after the image
// is saved.
TEST(Messages, AlertsAndBannersInEachToneWithTheirRoles) {
  // Shared, because the page function and the callbacks it makes all write to the same list.
  auto dismissed = std::make_shared<std::vector<std::string>>();
  WidgetWindow w(
      [dismissed](Window&, App&) {
        auto page = div().flex().flex_col().gap(rems(0.5)).w(rems(26));
        for (auto kind : kKinds) {
          std::string name(toast::fmt_toast_kind(kind));
          // The callback captures `name` by value, since the string ends with each turn of the
          // loop.
          page = std::move(page).child(
              Banner(ElementId("banner", static_cast<int>(kind)), kind, name + " banner")
                  .on_dismiss(toast::callback([dismissed, name](Window&, App&) { dismissed->push_back(name); })));
        }
        page = std::move(page).child(
            Banner("long-banner", ToastKind::Warning,
                   "The repository has an operation in progress that must be finished or aborted before you go on")
                .action("Continue", toast::callback([](Window&, App&) {}))
                .on_dismiss(toast::callback([](Window&, App&) {})));
        page = std::move(page).child(Alert("plain-alert", ToastKind::Info, "Nothing but a title"));
        for (auto kind : kKinds) {
          std::string name(toast::fmt_toast_kind(kind));
          page = std::move(page).child(Alert(ElementId("alert", static_cast<int>(kind)), kind, name + " alert")
                                           .description("A second line in a muted colour")
                                           .action(Button(ElementId("alert-action", static_cast<int>(kind)), "Retry"))
                                           .on_dismiss(toast::callback([](Window&, App&) {})));
        }
        return AnyElement(std::move(page));
      },
      WidgetWindow::centered({420, 760}));
  QImage image = w.save("messages");
  const auto& palette = w.theme().palette;

  // Indexed by the kind's number: Info and Success are announced as a status, Warning and Danger
  // as an alert.
  AccessibleRole roles[] = {AccessibleRole::Status, AccessibleRole::Status, AccessibleRole::Alert, AccessibleRole::Alert};
  for (auto kind : kKinds) {
    std::string name(toast::fmt_toast_kind(kind));
    const auto* banner = w.accessible_named(name + " banner");
    const auto* alert = w.accessible_named(name + " alert");
    // An assertion that stops the test, since the lines below dereference both pointers.
    ASSERT_TRUE(banner && alert) << name;
    EXPECT_EQ(banner->properties.role, roles[static_cast<int>(kind)]) << name;
    EXPECT_EQ(alert->properties.role, roles[static_cast<int>(kind)]) << name;
    EXPECT_EQ(alert->properties.description, "A second line in a muted colour");
  }
  auto info = w.bounds(ElementId("banner", 0));
  // The expected 32 is 2 rem, the middle entry of the density table; one line of 13 px text with
  // its padding needs less, so the minimum decides.
  EXPECT_FLOAT_EQ(info.size.height, 32);  // the size class's least height
  // Four pixels in from the left lies within the 40 px side padding, where no icon or text can
  // cover the tint.
  EXPECT_TRUE(near(pixel(image, {info.left() + 4, info.center().y}), rgb(palette.info_subtle)));
  // The bottom border is 1 px thick, so the last row of pixels shows its colour.
  EXPECT_TRUE(near(pixel(image, {info.center().x, info.bottom() - 1}), rgb(palette.border)));
  // One press must record exactly one name, which shows that each banner kept its own callback.
  w.input.click(ElementId(ElementId("banner", 3), "dismiss"));
  EXPECT_EQ(*dismissed, std::vector<std::string>{"Danger"});

  // A long message wraps inside the banner; the dismiss button stays centred at the right edge.
  auto long_banner = w.bounds("long-banner");
  // More than 40 px cannot be the 32 px minimum, so the text has taken further lines.
  EXPECT_GT(long_banner.size.height, 40);
  auto dismiss = w.bounds(ElementId("long-banner", "dismiss"));
  EXPECT_NEAR(dismiss.center().y, long_banner.center().y, 1);
  // The button's wrapper stands a quarter rem, 4 px, from the edge.
  EXPECT_NEAR(long_banner.right() - dismiss.right(), 4, 1);

  // An alert with a title alone: a tinted box with its icon and title, no button.
  auto plain = w.bounds("plain-alert");
  EXPECT_FALSE(w.harness.bounds(ElementId("plain-alert", "dismiss")));
  // The padding takes 24 px, which leaves less than 24 for the content: room for one line of text
  // but not for a second row.
  EXPECT_LT(plain.size.height, 48);
  auto danger = w.bounds(ElementId("alert", 3));
  // Four pixels in is inside the alert's 12 px padding, clear of the icon.
  EXPECT_TRUE(near(pixel(image, {danger.left() + 4, danger.center().y}), rgb(palette.danger_subtle)));
}

// The progress and next-step banners: a second line under the message, buttons after the texts.
TEST(Messages, ABannerCarriesASecondLineAndButtons) {
  // Collects the ids of pressed buttons in the order of the presses.
  auto pressed = std::make_shared<std::vector<std::string>>();
  // The lambda keeps the `id` pointer, which is sound because each id passed in is a string
  // literal.
  auto button = [pressed](const char* id, const char* label) {
    return Button(id, label).on_click([pressed, id](const ulvo_gui::ClickEvent&, Window&, App&) { pressed->push_back(id); });
  };
  WidgetWindow w(
      [button](Window&, App&) {
        // The four banners cover a filled detail, an empty one, a detail with several buttons, and
        // a message alone as the yardstick for height.
        return AnyElement(div()
                              .flex()
                              .flex_col()
                              .gap(rems(0.5))
                              .w(rems(40))
                              .child(Banner("progress", ToastKind::Info, "Fetching…")
                                         .detail("Receiving objects:  42% (420/1000)")
                                         .button(button("stop", "Stop")))
                              .child(Banner("starting", ToastKind::Info, "Fetching…").detail("").button(button("stop-2", "Stop")))
                              .child(Banner("next", ToastKind::Warning, "Rebasing onto main, applying 1a2b3c4")
                                         .detail("Resolve the conflicts and mark each file resolved, then continue.")
                                         .button(button("continue", "Continue"))
                                         .button(button("skip", "Skip…"))
                                         .button(button("abort", "Abort…")))
                              .child(Banner("plain", ToastKind::Info, "One line")));
      },
      WidgetWindow::centered({720, 360}));
  w.save("banner_detail_and_buttons");

  // The detail stands under the message, inside the banner.
  auto progress = w.bounds("progress");
  auto detail = w.bounds(ElementId(ElementId("progress"), "detail"));
  EXPECT_GT(detail.top(), progress.top());
  EXPECT_LE(detail.bottom(), progress.bottom());
  // The second line is also the accessible description, found through the message as the name.
  EXPECT_EQ(w.accessible_named("Fetching…")->properties.description, "Receiving objects:  42% (420/1000)");
  // An empty progress line keeps the banner as tall as one with its line, its message level with
  // the button.
  EXPECT_FLOAT_EQ(w.bounds("starting").size.height, progress.size.height);
  auto middle = [](ulvo_gui::Bounds b) { return b.top() + b.size.height / 2; };
  // Without a painted second line the message must sit at the middle of the banner, not in the
  // upper of two lines.
  EXPECT_NEAR(middle(w.bounds(ElementId(ElementId("starting"), "message"))), middle(w.bounds("stop-2")), 1.0f);
  EXPECT_GT(progress.size.height, w.bounds("plain").size.height);
  // The buttons follow the texts on the same row, in order, inside the banner.
  auto next = w.bounds("next");
  auto next_detail = w.bounds(ElementId(ElementId("next"), "detail"));
  auto go_on = w.bounds("continue"), skip = w.bounds("skip"), abort = w.bounds("abort");
  // The detail is the wider of the two texts here, so its right edge is the one the first button
  // must clear.
  EXPECT_GE(go_on.left(), next_detail.right());
  EXPECT_LT(go_on.right(), skip.left());
  EXPECT_LT(skip.right(), abort.left());
  EXPECT_LE(abort.right(), next.right());
  EXPECT_NEAR(go_on.center().y, next.center().y, 1);
  w.input.click("skip");
  w.input.click("stop");
  // The presses run against the page's order, "skip" before "stop", so the list shows which button
  // answered each click and not just how many did.
  EXPECT_EQ(*pressed, (std::vector<std::string>{"skip", "stop"}));
}

// A second line that changes between texts the banner was given room for moves no button.
TEST(Messages, ABannersButtonsStayWhenItsDetailChangesWithinItsRoom) {
  // The first text is the longest, so it sets the room; the second is what the detail changes to.
  const std::vector<std::string> room{"Resolve the conflicts and mark each file resolved, then continue.", "All done."};
  // Wide enough for the long detail on one line, and so narrow that it wraps.
  for (float width : {50.0f, 28.0f}) {
    SCOPED_TRACE(width);
    // Captured by reference and declared before the window, so the page function reads its current
    // value at each draw and it outlives the window.
    std::string detail = room[0];
    WidgetWindow w(
        [&](Window&, App&) {
          return AnyElement(div().flex().flex_col().w(rems(width)).child(
              Banner("op", ToastKind::Warning, "Merging topic into main").detail(detail).detail_room(room)
                  .button(Button("continue", "Continue"))
                  .button(Button("abort", "Abort…"))));
        },
        WidgetWindow::centered({900, 200}));
    // Copies taken before the change; they are compared with the bounds after the redraw.
    const ulvo_gui::Bounds go_on = w.bounds("continue"), abort = w.bounds("abort"), banner = w.bounds("op");
    // From 65 bytes to 9: the detail is now laid over the unpainted longer text. At 50 rem that
    // text takes one line, at 28 rem more than one, and both must keep the height.
    detail = room[1];
    w.redraw();
    EXPECT_EQ(w.bounds("continue"), go_on);
    EXPECT_EQ(w.bounds("abort"), abort);
    EXPECT_EQ(w.bounds("op"), banner);
    // The accessible description must follow the detail shown, not the unpainted text that holds
    // the room.
    EXPECT_EQ(w.accessible_named("Merging topic into main")->properties.description, "All done.");
  }
}

// Looks at the same page during the entrance and after it, with an empty state and an error state
// side by side.
TEST(States, EmptyAndErrorStatesRiseIntoView) {
  WidgetWindow w(
      [](Window&, App&) {
        return AnyElement(
            div()
                .flex()
                .flex_row()
                .child(div().id("empty-pane").flex().flex_col().w(rems(16)).child(
                    EmptyState("no-changes", IconName::CircleCheck, "No changes")
                        .description("The working tree matches the last commit, so there is nothing to stage.")
                        .detail("/home/moss/lantern")
                        .action(Button("refresh", "Refresh"))
                        .action(Button("open", "Open"))
                        .action(Button("fetch", "Fetch"))))
                .child(div().id("error-pane").flex().flex_col().w(rems(14)).child(
                    ErrorView("broken", std::string("128"), "Git failed").description("fatal: not a git repository"))));
      },
      WidgetWindow::centered({520, 440}));
  // At about 100 of 320 ms the cubic ease gives 1 - 0.6875³ ≈ 0.68, so the column still sits about
  // 2.6 px low.
  w.harness.advance_ms(100);
  QImage early = w.harness.render();
  // `tile_row` holds the refresh button's bounds from this early frame, for the comparison below.
  auto tile_row = w.bounds("refresh");
  // 400 ms in all is past the 320 ms entrance, so this frame shows the state at rest.
  w.harness.advance_ms(300);
  QImage image = w.save("states");
  // All three actions stay.
  for (const char* id : {"refresh", "open", "fetch"}) EXPECT_GT(w.bounds(id).size.width, 0) << id;
  // It rose: the buttons were lower during the entrance.
  EXPECT_GT(tile_row.top(), w.bounds("refresh").top());
  // Sampled 2 px under the button's top edge, above its label, so that the fill is read and not
  // the text.
  EXPECT_TRUE(near(pixel(image, {w.bounds("refresh").center().x, w.bounds("refresh").top() + 2}), rgb(w.theme().palette.surface), 6));
  (void)early;
}

// A compact state is one line: its title beside its icon, in a box far lower than the block's.
TEST(States, ACompactEmptyStateIsOneLine) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(div().w(rems(16)).flex().flex_col().child(EmptyState("pick", IconName::FileText, "Pick a file").compact()));
  }, {320, 200});
  // Recording must be on before the redraw, or the scene has no texts to read.
  w.window().keep_drawn_texts(true);
  w.redraw();
  const auto& drawn = w.window().scene().texts;
  // Exactly one text proves that the title alone was drawn, and makes the reads of `drawn[0]`
  // below valid.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "Pick a file");
  const ulvo_gui::Bounds state = w.bounds("pick");
  // 48 px is the height of the round tile by itself, before the full form adds its padding and
  // texts.
  EXPECT_LE(state.size.height, 3 * 16);
  EXPECT_GE(drawn[0].bounds.top(), state.top());
  EXPECT_LE(drawn[0].bounds.bottom(), state.bottom());
  EXPECT_GT(drawn[0].bounds.left(), state.left() + 16);  // the icon stands before it
}

TEST(States, UnderReducedMotionAStateIsWholeByTheNextFrame) {
  // The state is left out of the first drawing, so that its entrance begins only after reduced
  // motion is set.
  auto shown = std::make_shared<bool>(false);
  WidgetWindow w([shown](Window&, App&) {
    auto pane = div().id("pane").flex().flex_col().w(rems(16));
    if (*shown) pane = std::move(pane).child(EmptyState("calm", IconName::Inbox, "Nothing here"));
    return AnyElement(std::move(pane));
  }, WidgetWindow::centered({480, 360}));
  // The setting has to come before the state appears, because the entrance's length is worked out
  // when the state renders.
  w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  *shown = true;
  w.redraw();
  // The 1 ms entrance has ended by the next animation frame.
  w.harness.advance_ms(ulvo_gui::animation_frame_interval.count());
  QImage image = w.save("states_reduced_motion");
  // The tile: 48 px, centred, 32 px below the pane's top once it has risen.
  auto pane = w.bounds("pane");
  // The tile's radius is 24 px, so 20 px left of its centre is 4 px inside the edge and clear of
  // the icon. Downwards, 32 px of padding and half the tile give 56 px. A tile still fading in
  // would show a blended colour here.
  ulvo_gui::Point tile_edge{pane.center().x - 20, pane.top() + 32 + 24};
  EXPECT_TRUE(near(pixel(image, tile_edge), rgb(w.theme().palette.sunken)));
}

}  // namespace
}  // namespace ulvo_components::feedback
