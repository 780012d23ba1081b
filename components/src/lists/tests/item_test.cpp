/*
 * Draws a spaced list and a divided list in one window and checks their pixels, sizes, clicks and
 * accessible properties. The rows are rebuilt by the window's builder, while their clicks are
 * gathered in one shared record that outlives a build. Colours are read from a captured image and
 * positions from the window's recorded bounds. The image is taken again after each pointer move,
 * because the later colour checks depend on which row is hovered at that moment.
 */
#include "components/src/lists/item.h"

#include <gtest/gtest.h>

#include "components/src/data_display/avatar.h"
#include "components/src/data_display/badge.h"
#include "components/src/tests/widget_window.h"

namespace ulvo_components::lists::item {
namespace {

using testing::near;
using testing::pixel;
using testing::rgb;
using testing::WidgetWindow;
using theme::palette::composite_over;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ClickEvent;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::rems;
using ulvo_gui::Window;

// Labels of the clicked rows in click order, shared by the click handlers and the test body.
struct Clicks {
  std::vector<std::string> rows;
};

ListItem counted(ListItem item, std::shared_ptr<Clicks> clicks) {
  // The label is copied out first, because `item` is moved away in the next statement and the
  // handler still needs its text.
  std::string label = item.label();
  return list_item_on_click(std::move(item), [clicks, label](const ClickEvent&, Window&, App&) {
    clicks->rows.push_back(label);
  });
}

TEST(ListItem, RowsTheirMarksAndDividersInAWindow) {
  auto clicks = std::make_shared<Clicks>();
  WidgetWindow w([clicks](Window&, App&) {
    auto rows = List()
                    .child(counted(list_item_new("row", 0, "Plain"), clicks))
                    .child(counted(list_item_detail(list_item_new("row", 1, "Stacked"), "origin")
                                   .note("git@host:moss/lantern.git")
                                   .leading(data_display::avatar::Avatar("face", "moss lantern").size(1))
                                   .trailing(data_display::badge::Badge("3")),
                               clicks))
                    .child(counted(list_item_new("row", 2, "Unavailable").unavailable().selected(), clicks))
                    .child(counted(list_item_new("row", 3, "Chosen").selected().strong(), clicks))
                    .child(list_item_new("row", 4, "Marked").marked().tone(LabelTone::Muted).struck());
    // The owner asks for dividers once on the list; the rows themselves are built without any.
    auto divided = List()
                       .divided()
                       .child(list_item_new("line", 0, "First"))
                       .child(list_item_new("line", 1, "Second"))
                       .child(list_item_new("line", 2, "Third"));
    // At 16 px to the rem the two columns need 14 + 10 rem, plus a 1 rem gap and 1 rem of padding
    // on either side: 27 rem or 432 px, which fits the 480 px window. The id on the second column
    // lets its bounds be looked up later.
    return AnyElement(div()
                          .flex()
                          .flex_row()
                          .gap(rems(1))
                          .p(rems(1))
                          .child(div().flex().flex_col().w(rems(14)).child(std::move(rows)))
                          .child(div().id("divided").flex().flex_col().w(rems(10)).child(std::move(divided))));
  }, WidgetWindow::centered({480, 360}));
  const auto& palette = w.theme().palette;
  QImage image = w.save("list_items");

  // A label alone is one line at the size class's least height; detail and note stack below.
  auto plain = w.bounds(ElementId("row", 0));
  EXPECT_FLOAT_EQ(plain.size.height, 32);
  EXPECT_GT(w.bounds(ElementId("row", 1)).size.height, 50);
  // Spaced rows stand 0.125 rem apart.
  EXPECT_FLOAT_EQ(w.bounds(ElementId("row", 1)).top() - plain.bottom(), 2);

  // An unavailable row is drawn at half opacity and ignores clicks; an available one clicks.
  auto unavailable = w.bounds(ElementId("row", 2));
  // The sample lies 6 px inside the right edge, away from the label and the border. The row is
  // also selected, so its fill is `active`, here faded by half over the window's background.
  EXPECT_TRUE(near(pixel(image, {unavailable.right() - 6, unavailable.center().y}),
                   rgb(composite_over(ulvo_gui::fade(palette.active, 0.5f), palette.bg))));
  // The unavailable row is clicked first, so a click it wrongly took would stand in the record
  // ahead of "Plain".
  w.input.click(ElementId("row", 2));
  w.input.click(ElementId("row", 0));
  EXPECT_EQ(clicks->rows, std::vector<std::string>{"Plain"});

  // Hovered, a clickable row takes the hover tint; a selected one keeps `active`.
  w.input.mouse_move(ElementId("row", 0));
  image = w.save("list_items_hover");
  EXPECT_TRUE(near(pixel(image, {plain.right() - 6, plain.center().y}), rgb(palette.hover)));
  auto chosen = w.bounds(ElementId("row", 3));
  w.input.mouse_move(ElementId("row", 3));
  // With the pointer now on row 3, this image also shows row 0 without its hover tint, which the
  // border check on `plain` below relies on.
  image = w.harness.render();
  EXPECT_TRUE(near(pixel(image, {chosen.right() - 6, chosen.center().y}), rgb(palette.active)));

  // The cursor mark is the border in `focus`; unmarked rows have a transparent one.
  auto marked = w.bounds(ElementId("row", 4));
  EXPECT_TRUE(near(pixel(image, {marked.center().x, marked.top()}), rgb(palette.focus)));
  EXPECT_TRUE(near(pixel(image, {plain.center().x, plain.top()}), rgb(palette.bg)));
  // Marking a row must not shift its neighbours: the border takes up the same space whether it is
  // coloured or transparent.
  EXPECT_FLOAT_EQ(marked.size.height, plain.size.height);

  // Three divided rows: exactly two hairlines, above the second and the third.
  auto divided = w.bounds("divided");
  int x = static_cast<int>(divided.center().x);
  int lines = 0;
  bool in_line = false;
  for (int y = static_cast<int>(divided.top()); y < static_cast<int>(divided.bottom()); ++y) {
    // One column of pixels is read from top to bottom. Only the step from a non-line pixel to a
    // line pixel counts, so a hairline that covers two pixel rows is still one line.
    bool line = near(image.pixelColor(x, y), rgb(palette.border), 2);
    if (line && !in_line) ++lines;
    in_line = line;
  }
  EXPECT_EQ(lines, 2);
  // The hairline takes 1 px of layout between the rows instead of being painted over either of
  // them.
  EXPECT_FLOAT_EQ(w.bounds(ElementId("line", 1)).top(), w.bounds(ElementId("line", 0)).bottom() + 1);

  // What assistive technology reads of a row.
  const auto* stacked = w.accessible_named("Stacked");
  ASSERT_NE(stacked, nullptr);
  EXPECT_EQ(stacked->properties.role, ulvo_gui::AccessibleRole::ListItem);
  EXPECT_EQ(stacked->properties.description, "origin");
  EXPECT_EQ(stacked->properties.selected, false);
  EXPECT_EQ(w.accessible_named("Chosen")->properties.selected, true);
}

}  // namespace
}  // namespace ulvo_components::lists::item
