/*
 * Checks the button widgets by building them in an offscreen `WidgetWindow`, driving pointer, keys
 * and clock by hand, and then reading back recorded bounds, the accessibility tree and rendered
 * pixels. The build closures capture test variables by reference, so a test changes a variable and
 * then redraws or sets the theme to have the next tree show it. Expected colours come from the
 * same palette the widgets draw with, blended over the white page where a fill is translucent.
 * Pure helpers for colours, sizes and key hints are compared directly, and two tests also save
 * pictures of every variant.
 */
#include "components/src/buttons/button.h"

#include <gtest/gtest.h>

#include "components/src/buttons/icon_button.h"
#include "components/src/primitives/focus.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/interaction.h"

namespace ulvo_components::buttons::button {
namespace {

using icon_button::IconButton;
using testing::near_color;
using testing::to_qcolor;
using testing::WidgetWindow;
using theme::palette::mix_colors;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;

// Runs parallel to `kVariantNames`: the tests use one index for both, so an entry added or moved
// here needs the same change there.
constexpr std::array kVariants{ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Outline,
                               ButtonVariant::Ghost,   ButtonVariant::Subtle,    ButtonVariant::Success,
                               ButtonVariant::Danger,  ButtonVariant::Link};
// Used as button labels, in failure messages and in the names of saved pictures, which therefore
// change when a name does.
constexpr std::array kVariantNames{"primary", "secondary", "outline", "ghost", "subtle", "success", "danger", "link"};

// Finds a node by its exact accessible name. The first match in tree order wins, so a test needs
// distinct names for the widgets it looks up; with no match the result is null, which callers
// check before they read properties.
const ulvo_gui::AccessibleNode* accessible_node(Window& window, std::string_view name) {
  for (const auto& node : ulvo_gui::accessibility_tree(window))
    if (node.properties.name == name) return &node;
  return nullptr;
}

// Compares the whole colour set of each variant with exact equality. The blends are part of the
// contract: Success on hover, for instance, is the success colour mixed with the text colour at
// 0.14, and at 0.24 when pressed. `none` has zero alpha, so it stands for "nothing drawn" rather
// than for black.
TEST(ButtonColors, EveryVariantFromThePalette) {
  auto p = theme::builtin::light_palette(false);
  ulvo_gui::Hsla none{0, 0, 0, 0};
  struct Case {
    ButtonVariant variant;
    ButtonColors colors;
  };
  for (const Case& c : {
           Case{ButtonVariant::Primary, {p.accent, p.accent_hover, mix_colors(p.accent_hover, p.on_accent, 0.12f), p.on_accent, none}},
           Case{ButtonVariant::Secondary, {p.surface, p.hover, p.active, p.fg, p.border}},
           Case{ButtonVariant::Outline, {none, p.hover, p.active, p.fg, p.border_strong}},
           Case{ButtonVariant::Ghost, {none, p.hover, p.active, p.fg, none}},
           Case{ButtonVariant::Subtle, {p.hover, p.active, mix_colors(p.active, p.border_strong, 0.5f), p.fg, none}},
           Case{ButtonVariant::Success, {p.success, mix_colors(p.success, p.fg, 0.14f), mix_colors(p.success, p.fg, 0.24f), p.on_accent, none}},
           Case{ButtonVariant::Danger, {p.danger, mix_colors(p.danger, p.fg, 0.14f), mix_colors(p.danger, p.fg, 0.24f), p.on_accent, none}},
           Case{ButtonVariant::Link, {none, none, none, p.link, none}},
       })
    EXPECT_EQ(button_colors(c.variant, p), c.colors) << static_cast<int>(c.variant);
}

TEST(Button, HeightAndPaddingFollowTheSizeClass) {
  ButtonSize size = ButtonSize::Small;
  // `items_start` keeps the row from stretching the button vertically; otherwise the measured
  // height would be the container's and not the button's own.
  WidgetWindow w([&](Window&, App&) {
    return AnyElement(div().flex().items_start().child(Button("b", "Label").size(size)));
  });
  struct Case {
    std::uint8_t density;
    ButtonSize size;
    float height, padding;
  };
  // Each case changes density and size class together, so the three cover the diagonal of the
  // table and not all nine pairs.
  for (Case c : {Case{0, ButtonSize::Small, 20, 6}, Case{1, ButtonSize::Medium, 28, 12}, Case{2, ButtonSize::Large, 36, 18}}) {
    // Assigned before `set_theme`, because no separate redraw follows: the frame measured below
    // has to see both the new size and the new density.
    size = c.size;
    w.set_theme([&](theme::Theme& theme) { theme.density = c.density; });
    // The laid-out height is checked as well as the helper's result, so a button that stopped
    // using `button_height_px` would fail here even with the helper unchanged.
    EXPECT_EQ(w.bounds("b").size.height, c.height);
    EXPECT_FLOAT_EQ(button_padding_px(c.size, c.density), c.padding);
    EXPECT_FLOAT_EQ(button_height_px(c.size, c.density), c.height);
  }
}

// Style 0 turns `secondary-enter` into two glyphs with no separator; styles 1 and 2 give words
// joined by plus signs, with `secondary` written as Ctrl.
TEST(Button, KeyHintsAreGlyphsInTheSymbolStyleAndJoinedWordsOtherwise) {
  EXPECT_EQ(key_hint_text("secondary-enter", 0), "⌘↩");
  EXPECT_EQ(key_hint_text("secondary-enter", 2), "Ctrl+Enter");
  EXPECT_EQ(key_hint_text("shift-f6", 1), "Shift+F6");
}

// Three buttons on a page: a plain one, the one under test, and one after it.
struct ButtonRow {
  // The state the closure reads is declared before `w`, so it is already initialised when the
  // window is constructed and may build its first tree. The closure holds `this`, so a row must
  // stay where it was created: a copy's window would still read the original's fields.
  int clicks = 0;
  bool busy = false, unavailable = false;
  std::string label = "Save";
  ulvo_gui::FocusHandle root;
  WidgetWindow w{[this](Window&, App&) {
    auto counted = [this](const ulvo_gui::ClickEvent&, Window&, App&) { ++clicks; };
    // The focus scope at the root gives Tab and Shift+Tab an order to walk through. The white
    // background gives the pixel checks a known colour to blend over.
    return AnyElement(primitives::focus::FocusScope(root).root().flex().gap(px(8)).p(px(8)).size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1})
                          .child(Button("before", "Before"))
                          .child(button_on_click(Button("save", label).icon(IconName::Save).busy(busy).unavailable(unavailable),
                                                 counted))
                          .child(Button("after", "After")));
  }};
  // Empty when nothing has focus. Handles are compared with each other to tell which button Tab
  // has reached.
  std::optional<ulvo_gui::FocusHandle> focused() { return w.input.focused(); }
};

TEST(Button, ClicksByPointerAndByKeyboard) {
  ButtonRow row;
  row.w.input.click("save");
  EXPECT_EQ(row.clicks, 1);
  // The click has left focus on the button, so both keys reach it: one click plus Enter plus Space
  // makes three.
  row.w.input.keystrokes("enter space");
  EXPECT_EQ(row.clicks, 3);
}

TEST(Button, BusyKeepsItsSizeStaysReachableButNeverFires) {
  ButtonRow row;
  // Measured before `busy` is set, so the two boxes can be compared for exact equality: a button
  // that changed width when its work starts would shift its neighbours.
  Bounds idle = row.w.bounds("save");
  row.busy = true;
  row.w.redraw();
  Bounds busy = row.w.bounds("save");
  EXPECT_EQ(busy, idle);
  // The spinner's id is nested under the button's id. It has to sit within one pixel of the
  // button's centre on both axes.
  auto spinner = row.w.bounds(ElementId(ElementId("save"), "spinner"));
  EXPECT_NEAR(spinner.center().x, busy.center().x, 1);
  EXPECT_NEAR(spinner.center().y, busy.center().y, 1);
  row.w.input.click("save");
  EXPECT_EQ(row.clicks, 0);
  row.w.input.click("before");
  // Focus starts on the button before, so a single Tab must land on the busy one. Enter then goes
  // to a focused button and still must not count as a click.
  row.w.input.keystrokes("tab enter");
  EXPECT_EQ(row.clicks, 0);
  // Focused: its ring is drawn.
  QImage image = row.w.harness.render();
  // Samples the middle of the top edge, where the ring passes and the rounded corners do not
  // interfere; the tolerance of 12 allows for antialiasing.
  EXPECT_TRUE(near_color(image.pixelColor(static_cast<int>(busy.center().x), static_cast<int>(busy.top())),
                         to_qcolor(row.w.palette().focus), 12));
  // Moving focus on must remove the ring. Without this second look, an edge that is always drawn
  // in the focus colour would pass too.
  row.w.input.keystrokes("tab");
  row.w.harness.run_until_idle();
  EXPECT_FALSE(near_color(row.w.harness.render().pixelColor(static_cast<int>(busy.center().x), static_cast<int>(busy.top())),
                          to_qcolor(row.w.palette().focus), 12));
}

TEST(Button, UnavailableIsDimmedSkippedByTabInertAndDescribed) {
  ButtonRow row;
  row.unavailable = true;
  row.w.redraw();
  row.w.input.click("save");
  EXPECT_EQ(row.clicks, 0);
  // The pointer is moved explicitly because the cursor style depends on what lies under it in the
  // current frame.
  row.w.input.mouse_move(row.w.bounds("save").center());
  EXPECT_EQ(ulvo_gui::cursor_style(row.w.window()), ulvo_gui::CursorStyle::NotAllowed);
  // Tab goes from the button before it straight to the one after it.
  row.w.input.click("before");
  auto before = row.focused();
  row.w.input.keystrokes("tab");
  auto after = row.focused();
  // Going back must skip the unavailable button as well, so the handle has to equal the one
  // recorded before the Tab.
  row.w.input.keystrokes("shift-tab");
  EXPECT_EQ(row.focused(), before);
  EXPECT_NE(after, before);
  // Until here `after` was only known to differ from `before`. Clicking the last button and
  // getting the same handle proves that Tab had landed there.
  row.w.input.click("after");
  EXPECT_EQ(row.focused(), after);
  const auto* node = accessible_node(row.w.window(), "Save");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->properties.description, "Unavailable");
  // Drawn at 45 %: the surface fill over white comes out lighter.
  QImage image = row.w.harness.render();
  // The probe below lies three pixels inside the right edge at mid height, past the border and
  // clear of the label, so it reads the fill alone.
  Bounds save = row.w.bounds("save");
  auto fill = theme::palette::composite_over(ulvo_gui::fade(row.w.palette().surface, 0.45f), ulvo_gui::Hsla{0, 0, 1, 1});
  EXPECT_TRUE(near_color(image.pixelColor(static_cast<int>(save.right()) - 3, static_cast<int>(save.center().y)),
                         to_qcolor(fill)));
}

TEST(Button, AnEmptyLabelShowsOnlyTheIconAndHasNoName) {
  WidgetWindow w([](Window&, App&) { return AnyElement(div().flex().child(Button("icon-only", "").icon(IconName::Plus))); });
  // With no label there must be no leftover gap beside the icon: two paddings of 12, an icon of 14
  // and two borders of 1 give 40.
  EXPECT_EQ(w.bounds("icon-only").size.width, 12 + 12 + 14 + 2);  // padding, icon, border
  // Starts false, so a tree without any button node fails the test instead of passing because
  // nothing was checked.
  bool found = false;
  for (const auto& node : ulvo_gui::accessibility_tree(w.window()))
    if (node.properties.role == ulvo_gui::AccessibleRole::Button) found = node.properties.name.empty();
  EXPECT_TRUE(found);
}

TEST(Button, JoinedButtonsShareSingleBorders) {
  WidgetWindow w([](Window&, App&) {
    return AnyElement(div().flex().p(px(8)).size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1})
                          .child(Button("first", "One").position(GroupPosition::First))
                          .child(Button("middle", "Two").position(GroupPosition::Middle))
                          .child(Button("last", "Three").position(GroupPosition::Last)));
  });
  // The boxes touch exactly, without gap or overlap; the single line at the seam therefore comes
  // from leaving out one border, not from laying one over another.
  EXPECT_EQ(w.bounds("middle").left(), w.bounds("first").right());
  QImage image = w.save("buttons-joined");
  auto border = to_qcolor(w.palette().border), surface = to_qcolor(w.palette().surface);
  int y = static_cast<int>(w.bounds("middle").center().y);
  // The first pixel column of the middle button. The column to its left is the last one of the
  // first button.
  int seam = static_cast<int>(w.bounds("middle").left());
  // One line at the seam: the first's right border; the middle draws no left border.
  EXPECT_TRUE(near_color(image.pixelColor(seam - 1, y), border, 6));
  EXPECT_TRUE(near_color(image.pixelColor(seam, y), surface, 6));
  // Square inner corners, rounded outer ones.
  Bounds first = w.bounds("first");
  // A square corner has border colour in its outermost pixel. At the rounded left corner the same
  // pixel lies outside the curve and shows the page.
  EXPECT_TRUE(near_color(image.pixelColor(static_cast<int>(first.right()) - 1, static_cast<int>(first.top())), border, 6));
  EXPECT_FALSE(near_color(image.pixelColor(static_cast<int>(first.left()), static_cast<int>(first.top())), border, 6));
}

// Steps through idle, hovered and pressed for each variant. Link has no fill in any of the three,
// so it is expected to stay white throughout.
TEST(Button, HoverAndPressedTintsOfEveryVariant) {
  WidgetWindow w(
      [](Window&, App&) {
        auto column = div().flex().flex_col().items_start().gap(px(6)).p(px(8)).size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1});
        for (std::size_t i = 0; i < kVariants.size(); ++i)
          column = std::move(column).child(Button(ElementId("variant", static_cast<std::int64_t>(i)), kVariantNames[i])
                                               .variant(kVariants[i]).key_hint("secondary-s"));
        return AnyElement(std::move(column));
      },
      {240, 320});
  for (std::size_t i = 0; i < kVariants.size(); ++i) {
    ElementId id("variant", static_cast<std::int64_t>(i));
    Bounds box = w.bounds(id);
    // Four pixels in from the top right corner: inside the border, above the text and the key
    // hint, so the sample is plain fill.
    ulvo_gui::Point probe{box.right() - 4, box.top() + 4};
    ButtonColors colors = button_colors(kVariants[i], w.palette());
    // Fills may be transparent, while the picture holds only the final colour. Blending over the
    // page's white gives what the pixel should show: a fill with zero alpha comes out white.
    auto over_white = [](ulvo_gui::Hsla c) { return to_qcolor(theme::palette::composite_over(c, ulvo_gui::Hsla{0, 0, 1, 1})); };
    // Read before the pointer arrives. It still rests on the previous variant then, or nowhere in
    // the first round, so this is the idle colour.
    EXPECT_TRUE(near_color(w.pixel(probe), over_white(colors.background))) << kVariantNames[i];
    w.input.mouse_move(probe);
    EXPECT_TRUE(near_color(w.pixel(probe), over_white(colors.hover))) << kVariantNames[i];
    w.save(std::string("button-hover-") + kVariantNames[i]);
    w.input.mouse_down(probe);
    EXPECT_TRUE(near_color(w.pixel(probe), over_white(colors.pressed))) << kVariantNames[i];
    w.save(std::string("button-pressed-") + kVariantNames[i]);
    // Releases before the next round; a button still held down could keep the following ones from
    // showing their hover tint.
    w.input.mouse_up(probe);
  }
}

// Draws a grid with one row per variant and one column per size or state, and saves it under two
// settings. It asserts nothing itself.
TEST(Button, PictureOfEveryVariantSizeAndState) {
  std::uint8_t style = 2;
  ulvo_gui::FocusHandle root;
  WidgetWindow w(
      [&](Window&, App&) {
        auto grid = primitives::focus::FocusScope(root).root().flex().flex_col().gap(px(8)).p(px(10)).size_full().bg(ulvo_gui::Hsla{0, 0, 1, 1});
        for (std::size_t i = 0; i < kVariants.size(); ++i) {
          auto row = div().flex().flex_row().items_center().gap(px(8));
          // Nests the column name under the row's index, so names such as `busy` can repeat in
          // every row without two buttons sharing an id.
          auto id = [&](const char* what) { return ElementId(ElementId("grid", static_cast<std::int64_t>(i)), what); };
          auto make = [&](const char* what, std::string label) { return Button(id(what), std::move(label)).variant(kVariants[i]); };
          row = std::move(row).child(make("small", kVariantNames[i]).size(ButtonSize::Small))
                    .child(make("medium", kVariantNames[i]))
                    .child(make("large", kVariantNames[i]).size(ButtonSize::Large))
                    .child(make("icons", "Push").icon(IconName::Upload).trailing_icon(IconName::ChevronDown))
                    .child(make("hint", "Commit").key_hint("secondary-enter"))
                    .child(make("busy", "Busy").busy(true))
                    .child(make("unavailable", "Off").unavailable(true))
                    .child(make("busy-off", "Both").busy(true).unavailable(true))
                    .child(IconButton(id("icon"), IconName::Settings).variant(kVariants[i]).label("Settings"));
          grid = std::move(grid).child(std::move(row));
        }
        return AnyElement(std::move(grid));
      },
      {940, 340});
  w.harness.advance_ms(300);
  w.save("buttons");
  // Moves focus into the grid, so that the second picture includes a focus ring.
  w.input.keystrokes("tab");
  style = 0;
  // Style 0 is the one for which `key_hint_text` gives glyphs, so the hints change from words to
  // symbols between the pictures.
  w.set_theme([&](theme::Theme& theme) { theme.window_controls = style; });
  w.harness.advance_ms(300);
  w.save("buttons-symbol-hints-focused");
}

TEST(IconButton, SquareNamedByItsLabelOrIconAndUnavailableLikeAButton) {
  int clicks = 0;
  bool unavailable = false;
  WidgetWindow w([&](Window&, App&) {
    auto count = [&](const ulvo_gui::ClickEvent&, Window&, App&) { ++clicks; };
    return AnyElement(div().flex().gap(px(4))
                          .child(IconButton("minus", IconName::Minus).on_click(count).unavailable(unavailable))
                          .child(IconButton("close", IconName::X).label("Close").size(ButtonSize::Large)));
  });
  // No size is set on this one, so 28 is the default at the theme's initial density; Large gives
  // 32.
  EXPECT_EQ(w.bounds("minus").size, (ulvo_gui::Size{28, 28}));
  EXPECT_EQ(w.bounds("close").size, (ulvo_gui::Size{32, 32}));
  // Without a label the button is still named, here as `minus`; with one, the label is used, as
  // `Close` shows.
  EXPECT_NE(accessible_node(w.window(), "minus"), nullptr);
  EXPECT_NE(accessible_node(w.window(), "Close"), nullptr);
  w.input.click("minus");
  EXPECT_EQ(clicks, 1);
  unavailable = true;
  // The flag alone changes nothing on screen: the click has to meet a tree built after it was set.
  w.redraw();
  w.input.click("minus");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(accessible_node(w.window(), "minus")->properties.description, "Unavailable");
  // The label shows as a tooltip after the pointer rests on it.
  w.input.mouse_move("close");
  // The clock only moves when told to, so the hover delay has to be stepped over by hand.
  w.harness.advance_ms(800);
  EXPECT_TRUE(w.harness.bounds("tooltip-card").has_value());
}

}  // namespace
}  // namespace ulvo_components::buttons::button
