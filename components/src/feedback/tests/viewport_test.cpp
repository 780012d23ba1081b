/*
 * Renders a ToastViewport in an 800 by 600 test window and checks layout, painted pixels,
 * accessibility nodes and pointer handling. Tests push toasts into the Toaster entity the view
 * draws, advance the harness clock, then compare card bounds, pixels or log lines with the
 * entity's state. Input goes the other way: hovering or pressing a card must show up in held,
 * closing and the log. Most checks wait 400 ms after a push, by which time a card has finished
 * growing in.
 */
#include "components/src/feedback/viewport.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-base/text.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::feedback::viewport {
namespace {

using namespace std::chrono_literals;
using testing::near;
using testing::pixel;
using testing::rgb;
using testing::WidgetWindow;
using toast::Toast;
using toast::Toaster;
using toast::ToastKind;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Context;
using ulvo_gui::ElementId;
using ulvo_gui::Entity;
using ulvo_gui::Window;

class ToastViewportTest : public ::testing::Test {
 protected:
  ToastViewportTest()
      : w(
            [this](Window&, App& app) {
              // The entity needs an App, which exists only once the window is being built, so the
              // first build creates it and later builds reuse it.
              if (!toaster) toaster = app.new_entity<Toaster>(Toaster{});
              return AnyElement(ToastViewport("toast-viewport", toaster));
            },
            WidgetWindow::centered({800, 600})) {}

  std::uint64_t push(Toast toast) {
    auto id = toaster.update(w.app(), [&](Toaster& t, Context<Toaster>& cx) { return push_toast(t, std::move(toast), cx); });
    w.harness.run_until_idle();
    return id;
  }
  const Toaster& state() { return toaster.read(w.app()); }
  ElementId card(std::uint64_t id) { return ulvo_gui::element_id("toast-{}", id); }
  // The lit length of the countdown bar of a card, in pixels.
  int bar_length(std::uint64_t id) {
    // Counts the pixels of one row that match the bar's colour, so a bar that is absent gives 0 or
    // close to it.
    QImage image = w.harness.render();
    auto b = w.bounds(card(id));
    // A card ending at y 500 is sampled at 494, the lower of the track's two rows, 493 and 494.
    int y = static_cast<int>(b.bottom() - 1 - 4 - 1);  // inside the border, 0.25 rem up, the 2 px track
    int lit = 0;
    for (int x = static_cast<int>(b.left()); x < static_cast<int>(b.right()); ++x)
      lit += near(image.pixelColor(x, y), rgb(w.theme().palette.border_strong), 6) ? 1 : 0;
    return lit;
  }

  // Must stay declared before w: building the window assigns this handle, and a later declaration
  // would initialise it again afterwards and lose the entity.
  Entity<Toaster> toaster;
  WidgetWindow w;
};

TEST_F(ToastViewportTest, AnEmptyToasterPaintsNothing) {
  QImage image = w.save("toasts_empty");
  QColor page = rgb(w.theme().palette.bg);
  int off = 0;
  // A grid of every seventh pixel is enough to catch a stray card or shadow without comparing the
  // whole image.
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) off += near(image.pixelColor(x, y), page) ? 0 : 1;
  EXPECT_EQ(off, 0);
  EXPECT_EQ(w.bounds("toast-viewport").size.width, 0);
}

// Four toasts are as many as may be open at once, so none of these pushes closes an earlier one.
TEST_F(ToastViewportTest, TheColumnStandsInTheCornerWithRolesByKind) {
  auto callback = toast::callback([](Window&, App&) {});
  push({.duration = 5s, .message = "Fetched origin", .detail = "3 new commits", .kind = ToastKind::Success});
  push({.duration = 5s, .message = "Push rejected", .action = toast::ToastAction{"Pull", callback}, .kind = ToastKind::Danger});
  push({.duration = 5s, .message = "Stash dropped", .undo = callback});
  push({.message = "Remote added", .kind = ToastKind::Info});
  w.harness.advance_ms(400);
  w.save("toasts");
  auto column = w.bounds("toast-viewport");
  // The column keeps 24 px from the right and bottom edges, so it spans x 416 to 776 and ends at y
  // 576.
  EXPECT_FLOAT_EQ(column.right(), 800 - 24);
  EXPECT_FLOAT_EQ(column.bottom(), 600 - 24);
  EXPECT_FLOAT_EQ(column.size.width, 360);
  // Oldest first, the newest at the bottom.
  EXPECT_LT(w.bounds(card(0)).top(), w.bounds(card(3)).top());

  struct Case {
    const char* message;
    ulvo_gui::AccessibleRole role;
  };
  // Among these four only the Danger toast is an Alert; Success, Info and a toast without a kind
  // are a Status.
  for (auto [message, role] : std::initializer_list<Case>{{"Fetched origin", ulvo_gui::AccessibleRole::Status},
                                                          {"Push rejected", ulvo_gui::AccessibleRole::Alert},
                                                          {"Stash dropped", ulvo_gui::AccessibleRole::Status},
                                                          {"Remote added", ulvo_gui::AccessibleRole::Status}}) {
    const auto* node = w.accessible_named(message);
    ASSERT_NE(node, nullptr) << message;
    EXPECT_EQ(node->properties.role, role) << message;
  }
  EXPECT_EQ(w.accessible_named("Fetched origin")->properties.description, "3 new commits");
  // Only a toast with both a duration and Undo counts down.
  EXPECT_GT(bar_length(2), 0);
  EXPECT_EQ(bar_length(1), 0);
}

TEST_F(ToastViewportTest, AnUndoToastWithNoTimeLeftToCountHasNoBar) {
  // Zero is still a set duration, so start_timer runs with a deadline equal to now, unlike a toast
  // with no duration at all.
  auto id = push({.duration = 0s, .message = "Tag deleted", .undo = toast::callback([](Window&, App&) {})});
  // Makes sure the card is laid out, since a missing card would make the bar check below pass for
  // nothing.
  ASSERT_TRUE(w.bounds(card(id)).size.width > 0);
  EXPECT_EQ(bar_length(id), 0);
}

TEST_F(ToastViewportTest, TheCountdownStandsStillWhileHoveredAndResumesFromTheSameFraction) {
  auto id = push({.duration = 5s, .message = "Branch deleted", .undo = toast::callback([](Window&, App&) {})});
  w.harness.advance_ms(1000);
  // The bar is 24 px shorter than the card. On a 360 px card that is 336, so after 1 of 5 seconds
  // about 269 px are lit.
  int full = static_cast<int>(w.bounds(card(id)).size.width) - 24;
  EXPECT_NEAR(bar_length(id), full * 0.8, 3);

  w.input.mouse_move(card(id));
  EXPECT_TRUE(state().held);
  // Had the countdown gone on, the bar would have dropped to 0.4 of its length by now.
  w.harness.advance_ms(2000);
  EXPECT_NEAR(bar_length(id), full * 0.8, 3);
  EXPECT_FALSE(state().entries[0].closing);

  // A point far left of and above the column, so the hover ends and the 4 s left start to run.
  w.input.mouse_move(ulvo_gui::Point{10, 10});
  EXPECT_FALSE(state().held);
  w.harness.advance_ms(2000);
  EXPECT_NEAR(bar_length(id), full * 0.4, 3);
  // The running time now adds up to 5 s, pauses left out. The toast may be closing or already
  // erased, and either is accepted.
  w.harness.advance_ms(2000);
  EXPECT_TRUE(state().entries.empty() || state().entries[0].closing);
}

TEST_F(ToastViewportTest, UndoRunsOnceAndASecondPressOnlyLogs) {
  int undone = 0;
  auto id = push({.duration = 5s, .message = "Commit amended", .undo = toast::callback([&](Window&, App&) { ++undone; })});
  w.harness.advance_ms(400);
  // Started after the push, so the push's own log line is not in the list compared below.
  ulvo_test::LogCapture log;
  w.input.click(ElementId(card(id), "undo"));
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(state().entries[0].closing);
  w.input.click(ElementId(card(id), "undo"));  // still drawn while it leaves
  EXPECT_EQ(undone, 1);
  auto lines = log.messages("ulvo_components::feedback::toast");
  // The pointer came over the column to press: the timers were held first.
  EXPECT_EQ(lines, (std::vector<std::string>{"toasts: held", "toast 0: dismissed", "toast 0: pressed while leaving"}));
  // The exit is not paused by held: remove_after_exit waits for its own deadline, and set_held
  // passes over closing entries.
  w.harness.advance_ms(200);
  EXPECT_TRUE(state().entries.empty());
}

TEST_F(ToastViewportTest, CloseDismissesWithoutCallingAnything) {
  int acted = 0;
  auto id = push({.message = "Tag pushed", .action = toast::ToastAction{"Open", toast::callback([&](Window&, App&) { ++acted; })}});
  w.harness.advance_ms(400);
  w.input.click(ElementId(card(id), "close"));
  EXPECT_EQ(acted, 0);
  EXPECT_TRUE(state().entries[0].closing);
}

// One toast remains, so remove_after_exit does not clear held as it does for an empty list. The
// release has to come from the viewport, when the column no longer lies under the pointer.
TEST_F(ToastViewportTest, HoverIsReleasedWhenTheColumnShrinksAwayUnderAStillPointer) {
  auto first = push({.message = "Fetched upstream"});
  push({.message = "Pruned two branches"});
  w.harness.advance_ms(400);
  // The first toast is the upper card. The column is anchored at the bottom, so removing a card
  // pulls its top edge down past this point.
  w.input.mouse_move(card(first));
  EXPECT_TRUE(state().held);
  toaster.update(w.app(), [&](Toaster& t, Context<Toaster>& cx) { dismiss_toast(t, first, cx); });
  w.harness.advance_ms(250);
  EXPECT_EQ(state().entries.size(), 1u);
  EXPECT_FALSE(state().held);
}

TEST_F(ToastViewportTest, EntersGrowingAndIsFullyShownByTheNextFrameUnderReducedMotion) {
  auto id = push({.message = "Worktree added"});
  w.harness.advance_ms(100);
  float growing = w.bounds("toast-viewport").size.height;
  w.harness.advance_ms(300);
  float grown = w.bounds("toast-viewport").size.height;
  EXPECT_LT(growing, grown);
  // Each card takes its own height plus 8 px of spacing in the column.
  EXPECT_FLOAT_EQ(grown, w.bounds(card(id)).size.height + 8);

  // Set before the next push, so that the new card enters under reduced motion.
  w.set_theme([](theme::Theme& t) { t.reduced_motion = true; });
  auto next = push({.message = "Submodule updated"});
  w.harness.advance_ms(ulvo_gui::animation_frame_interval.count());  // the next animation frame
  EXPECT_FLOAT_EQ(w.bounds("toast-viewport").size.height, grown + w.bounds(card(next)).size.height + 8);
}

TEST_F(ToastViewportTest, AWordWiderThanTheToastBreaksInsideTheCard) {
  // 64 characters with no space, so wrapping at word ends alone cannot fit it in the card.
  const std::string checksum = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  struct Case {
    std::string message;
    std::optional<std::string> detail;
  };
  // The long word is tried in the message and then, doubled to 128 characters, in the detail, as
  // the two are separate texts.
  const Case cases[] = {
      {"Checksum " + checksum + " does not match", std::nullopt},
      {"Checksum does not match", "expected " + checksum + checksum},
  };
  for (const Case& c : cases) {
    auto id = push({.message = c.message, .detail = c.detail, .kind = ToastKind::Danger});
    w.harness.advance_ms(400);
    w.save(c.detail ? "toast_long_detail" : "toast_long_message");
    auto box = w.bounds(card(id));
    EXPECT_LE(box.right(), 800 - 24);
    std::size_t rows = 0;
    for (const auto& glyphs : testing::painted<ulvo_gui::GlyphsPrimitive>(w.window())) {
      // The window's glyph runs are all listed, so those starting above or below this card are
      // left out.
      if (glyphs.origin.y < box.top() || glyphs.origin.y > box.bottom()) continue;
      ++rows;
      EXPECT_GE(glyphs.origin.x, box.left());
      EXPECT_LE(glyphs.origin.x + glyphs.line->width, box.right()) << "a row runs past the card";
    }
    // The words around the checksum and the checksum itself take more than two rows.
    EXPECT_GE(rows, 3u);
    // Clears the card before the next case; 400 ms covers the 200 ms exit.
    toaster.update(w.app(), [&](Toaster& t, Context<Toaster>& cx) { toast::dismiss_toast(t, id, cx); });
    w.harness.advance_ms(400);
  }
}

TEST_F(ToastViewportTest, AHugeMessageIsNamedByItsReadableCut) {
  // Single-byte characters, so the cut falls after exactly kReadableBytes of them, followed by an
  // ellipsis.
  const std::string message(100'000, 'x');
  push({.message = message, .kind = ToastKind::Warning});
  w.harness.advance_ms(400);
  // The full text must not reach the accessibility tree as a name.
  EXPECT_EQ(w.accessible_named(message), nullptr);
  const auto* node = w.accessible_named(ulvo_base::readable(message));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.name, std::string(ulvo_base::kReadableBytes, 'x') + "\u2026");
}

}  // namespace
}  // namespace ulvo_components::feedback::viewport
