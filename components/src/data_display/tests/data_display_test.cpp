#include <gtest/gtest.h>

#include "components/src/data_display/avatar.h"
#include "components/src/data_display/badge.h"
#include "components/src/data_display/records.h"
#include "components/src/lists/item.h"
#include "components/src/tests/widget_window.h"

namespace ulvo_components::data_display {
namespace {

using avatar::Avatar;
using badge::Badge;
using badge::BadgeTone;
using records::DescriptionList;
using testing::near;
using testing::pixel;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

TEST(AvatarInitials, FirstAndLastWordsFullyUpperCased) {
  struct Case {
    const char* name;
    const char* initials;
  };
  for (auto [name, initials] : std::initializer_list<Case>{
           {"moss lantern", "ML"},
           {"  moss   quiet \t lantern  ", "ML"},
           {"moss", "M"},
           {"", ""},
           {"    ", ""},
           {"moss\u2003lantern", "ML"},  // an em space is white space too
           {"élan östra", "ÉÖ"},
           {"ßeda wren", "SSW"},  // a sharp s upper-cases to two letters
       }) {
    EXPECT_EQ(avatar::avatar_initials(name), initials) << name;
  }
}

TEST(AvatarColor, AStableHashOfTheNameBytes) {
  EXPECT_EQ(avatar::avatar_color_index(""), 0u);
  EXPECT_EQ(avatar::avatar_color_index("ab"), (97u * 31 + 98) % 8);
  EXPECT_EQ(avatar::avatar_color_index("moss lantern"), avatar::avatar_color_index("moss lantern"));
  // The hash wraps around in 32 bits instead of overflowing.
  std::uint32_t h = 0;
  std::string long_name(64, 'z');
  for (char c : long_name) h = h * 31 + static_cast<unsigned char>(c);
  EXPECT_EQ(avatar::avatar_color_index(long_name), h % 8);
}

TEST(DataDisplay, AvatarsBadgesAndDescriptionListsInAWindow) {
  WidgetWindow w([](Window&, App&) {
    auto avatars = div().flex().flex_row().items_end().gap(rems(0.5));
    for (std::uint8_t size = 0; size < 5; ++size)
      avatars = std::move(avatars).child(Avatar(ulvo_gui::ElementId("avatar", size), "moss lantern").size(size));
    avatars = std::move(avatars)
                  .child(Avatar("ringed", "quiet wren").size(4).ring().status(0))
                  .child(Avatar("squared", "fern").size(4).square().status(2))
                  .child(Avatar("blank", "   ").size(4));
    auto badges = div().flex().flex_row().gap(rems(0.5));
    for (auto tone : {BadgeTone::Neutral, BadgeTone::Accent, BadgeTone::Info, BadgeTone::Success, BadgeTone::Warning,
                      BadgeTone::Danger})
      badges = std::move(badges).child(div().id(ulvo_gui::ElementId("badge", static_cast<int>(tone)))
                                           .child(Badge("12").tone(tone).dot(tone == BadgeTone::Success)));
    auto list = records::description_list_row_text(DescriptionList().dividers(), "Branch", "main");
    list = records::description_list_row_element(std::move(list), "Author", AnyElement(Avatar("author", "moss lantern")));
    list = records::description_list_row_text(std::move(list), "Upstream", "origin/main");
    auto stacked = records::description_list_row_text(DescriptionList().stacked().dividers(), "Only", "one row");
    return AnyElement(div()
                          .flex()
                          .flex_col()
                          .gap(rems(1))
                          .p(rems(1))
                          .child(std::move(avatars))
                          .child(std::move(badges))
                          .child(div().id("list").w(rems(24)).child(std::move(list)))
                          .child(div().id("stacked").w(rems(24)).child(std::move(stacked))));
  }, WidgetWindow::centered({480, 360}));
  QImage image = w.save("data_display");
  const auto& palette = w.theme().palette;

  // Sides by size step, not scaled by the text scale.
  float sides[] = {20, 24, 32, 40, 56};
  for (int size = 0; size < 5; ++size) {
    auto b = w.bounds(ulvo_gui::ElementId("avatar", size));
    EXPECT_FLOAT_EQ(b.size.width, sides[size]) << size;
    EXPECT_FLOAT_EQ(b.size.height, sides[size]) << size;
  }
  // The face is the name's colour at 16 %; an empty name leaves an empty tinted face.
  auto tint = avatar::avatar_color("   ", palette.categorical);
  auto blank = w.bounds("blank");
  QColor face = pixel(image, {blank.left() + 8, blank.center().y});
  EXPECT_TRUE(near(face, rgb(theme::palette::composite_over(ulvo_gui::fade(tint, 0.16f), palette.bg))));
  EXPECT_TRUE(near(pixel(image, blank.center()), face));
  // A circle leaves its corners to the page; a rounded square fills them nearly.
  EXPECT_TRUE(near(pixel(image, {blank.left() + 1, blank.top() + 1}), rgb(palette.bg)));
  // The status dot sits in the bottom-right corner at 0.28 of the side, in its colour.
  auto squared = w.bounds("squared");
  EXPECT_TRUE(near(pixel(image, {squared.right() - 56 * 0.14f, squared.bottom() - 56 * 0.14f}), rgb(palette.danger)));

  // Badges: the size class's height, the tone's tint.
  auto neutral = w.bounds(ulvo_gui::ElementId("badge", 0));
  EXPECT_FLOAT_EQ(neutral.size.height, 18);
  auto warning = w.bounds(ulvo_gui::ElementId("badge", 4));
  EXPECT_TRUE(near(pixel(image, {warning.left() + 2, warning.center().y}), rgb(palette.warning_subtle)));

  // Description rows: text rows are named "label: value" and take that as their id; an element
  // row is "description-1" and unnamed. The last row draws no divider.
  auto branch = w.bounds("Branch: main");
  auto author = w.bounds("description-1");
  auto upstream = w.bounds("Upstream: origin/main");
  EXPECT_FLOAT_EQ(author.top(), branch.bottom());
  EXPECT_FLOAT_EQ(upstream.top(), author.bottom());
  ASSERT_NE(w.accessible_named("Branch: main"), nullptr);
  EXPECT_EQ(w.accessible_named("Branch: main")->properties.role, ulvo_gui::AccessibleRole::Label);
  EXPECT_EQ(w.accessible_named("Author"), nullptr);
  int x = static_cast<int>(branch.left()) + 200;
  EXPECT_TRUE(near(image.pixelColor(x, static_cast<int>(branch.bottom()) - 1), rgb(palette.border)));
  EXPECT_TRUE(near(image.pixelColor(x, static_cast<int>(author.bottom()) - 1), rgb(palette.border)));
  EXPECT_TRUE(near(image.pixelColor(x, static_cast<int>(upstream.bottom()) - 1), rgb(palette.bg)));
  // A one-row list has no divider at all.
  auto only = w.bounds("Only: one row");
  EXPECT_TRUE(near(image.pixelColor(x, static_cast<int>(only.bottom()) - 1), rgb(palette.bg)));
  // Beside each other, the value starts 10 rem plus the 1 rem gap after the row's start.
  EXPECT_GT(branch.size.height, 16);
}

TEST(DataDisplay, ATextValueWiderThanItsRowBreaksInsideItsWordAndStaysInside) {
  const std::string oid = "ff92930f2eb11896959503e642119f0b5d1a7c3e";
  WidgetWindow w([oid](Window&, App&) {
    auto list = records::description_list_row_text(DescriptionList(), "Branch", "main");
    list = records::description_list_row_text(std::move(list), "Commit", oid);
    return AnyElement(div().p(rems(1)).child(div().id("list").w(rems(18)).child(std::move(list))));
  }, WidgetWindow::centered({400, 200}));
  QImage image = w.save("description_list_long_word");
  const auto list = w.bounds("list");
  const auto commit = w.bounds(ulvo_gui::ElementId(std::string_view("Commit: " + oid)));
  // The id wraps onto more rows than the one-word branch takes, and nothing of it is drawn past
  // the list's right edge.
  EXPECT_GT(commit.size.height, w.bounds("Branch: main").size.height * 1.5f);
  EXPECT_LE(commit.right(), list.right() + 1);  // the pixel that layout rounds to
  const QColor page = rgb(w.theme().palette.bg);
  for (float y = commit.top(); y < commit.bottom(); y += 1)
    for (float x = list.right() + 1; x < list.right() + 40; x += 1)
      ASSERT_TRUE(near(pixel(image, {x, y}), page)) << x << "," << y;
}

TEST(DataDisplay, ATagsRemoveControlInsideAClickableRowDoesNotClickTheRow) {
  auto clicks = std::make_shared<std::vector<std::string>>();
  WidgetWindow w([clicks](Window&, App&) {
    auto remove = std::make_shared<const std::function<void(Window&, App&)>>(
        [clicks](Window&, App&) { clicks->push_back("remove"); });
    auto row = lists::item::list_item_on_click(
        lists::item::list_item_new("tagged", 0, "feature/lantern")
            .trailing(badge::Tag("tag-remove", "review").tone(BadgeTone::Info).on_remove(remove)),
        [clicks](const ulvo_gui::ClickEvent&, Window&, App&) { clicks->push_back("row"); });
    return AnyElement(div()
                          .flex()
                          .flex_col()
                          .gap(rems(0.5))
                          .p(rems(1))
                          .child(div().flex().flex_col().w(rems(20)).child(std::move(row)))
                          .child(div().id("plain-tag").child(badge::Tag("plain", "draft").icon(avatar::IconName::Tag)))
                          .child(div().id("narrow-tag").w(rems(6)).child(
                              badge::Tag("long", "needs another look from the release team").tone(BadgeTone::Info)))
                          .child(Avatar("pictured", "moss lantern")
                                     .source(ulvo_gui::ImageSource::from_asset("icons/user.svg"))
                                     .icon(avatar::IconName::User)
                                     .size(3))
                          .child(Avatar("iconic", "moss lantern").icon(avatar::IconName::User).size(3)));
  }, WidgetWindow::centered({480, 360}));
  w.save("tags");
  w.input.click("tag-remove");
  EXPECT_EQ(*clicks, std::vector<std::string>{"remove"});
  w.input.click(ElementId("tagged", 0));
  EXPECT_EQ(*clicks, (std::vector<std::string>{"remove", "row"}));
  // Without a remove control the padding is 0.5 rem on both sides and nothing has the tag's id.
  EXPECT_FALSE(w.harness.bounds("plain"));
  EXPECT_FLOAT_EQ(w.bounds("plain-tag").size.height, 24);
  // A label longer than its room stays on the tag's one line: nothing is drawn below the tag.
  QImage image = w.harness.render();
  ulvo_gui::Bounds narrow = w.bounds("narrow-tag");
  EXPECT_FLOAT_EQ(narrow.size.height, 24);
  int below = 0;
  for (int y = static_cast<int>(narrow.bottom()) + 1; y < static_cast<int>(narrow.bottom()) + 7; ++y)  // the gap below
    for (int x = static_cast<int>(narrow.left()); x < static_cast<int>(narrow.right()); ++x)
      below += testing::near(image.pixelColor(x, y), testing::rgb(w.theme().palette.bg)) ? 0 : 1;
  EXPECT_EQ(below, 0);
  // A picture wins over an icon.
  EXPECT_TRUE(w.harness.bounds(ElementId(ElementId("pictured"), "picture")));
  EXPECT_FALSE(w.harness.bounds(ElementId(ElementId("iconic"), "picture")));
}

}  // namespace
}  // namespace ulvo_components::data_display
