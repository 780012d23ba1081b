/*
 * Checks the settings widgets in a drawn window: where the columns land, what the accessibility
 * tree reports, which ids and choices reach the callbacks, what is logged and which colour is
 * painted. The tests share one page fixture, whose build callback makes the element tree from the
 * fixture's fields and whose handlers append to its record vectors. A test therefore sets a field
 * and redraws, or clicks an element id and reads the records.
 */
#include "components/src/settings/section.h"

#include <gtest/gtest.h>

#include "components/src/settings/appearance.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::settings::section {
namespace {

using appearance::ThemeChoice;
using appearance::ThemeSelector;
using testing::near_color;
using testing::rgb;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

// Ids differ from labels in case, so a test that finds a row by its label and expects the id back
// would notice if the two were swapped.
const std::vector<std::tuple<std::string, std::string, IconName>> kSections{
    {"General", "general", IconName::Settings},
    {"Appearance", "appearance", IconName::Palette},
    {"Git", "git", IconName::GitBranch},
};

// A settings page as the settings window builds it, in a window of a given width.
struct Page {
  // These fields stand before `w` because members are initialised in declaration order, and the
  // window is given a callback that reads them.
  std::string open = "appearance";
  ThemeChoice theme = ThemeChoice::System;
  Lines opened;
  std::vector<ThemeChoice> chosen;
  WidgetWindow w;

  // 640px less the page's 32px of padding leaves 608px, well over the 344px that two columns need.
  // The callback holds `this`, so a page must stay where it was constructed.
  explicit Page(float width = 640)
      : w([this](Window&, App&) { return build(); }, WidgetWindow::centered({width, 400})) {}

  // Reads `open` and `theme` anew at every call, which is how a changed field shows after a
  // redraw.
  AnyElement build() {
    // The inner call appends the Theme row and the outer one the Plain row, so Theme comes first.
    auto section = settings_section_child(
        settings_section_child(SettingsSection({}, "Appearance", std::string("How the suite looks.")),
                               SettingsRow("Theme", std::string("Light, dark or as the desktop is."),
                                           AnyElement(ThemeSelector("theme", theme, [this](ThemeChoice c, Window&, App&) {
                                             chosen.push_back(c);
                                           })))),
        SettingsRow("Plain", std::nullopt));
    auto layout = settings_layout_new("settings", kSections, open, [this](const std::string& id, Window&, App&) {
                    opened.push_back(id);
                  }).content(std::move(section));
    return AnyElement(div().size_full().flex().flex_col().p(px(16)).child(std::move(layout)));
  }
};

TEST(SettingsLayout, ColumnsSitSideBySideAndWrapBelowTwentyOneAndAHalfRem) {
  Page wide;
  ulvo_gui::Bounds list = wide.w.bounds(ElementId(ElementId("settings"), "sections"));
  ulvo_gui::Bounds row = wide.w.bounds("settings-row-Theme");
  EXPECT_GT(row.origin.x, list.origin.x + list.size.width);
  EXPECT_LT(row.origin.y, list.origin.y + list.size.height);
  wide.w.save("settings-sections");

  // Gives 340 + 32 = 372px. Inside the padding that is 340px, 4px short of the 344px (21.5rem) at
  // which both columns fit, so the content wraps under the list.
  Page narrow(16 * 21.25f + 32);  // the page's padding on both sides
  list = narrow.w.bounds(ElementId(ElementId("settings"), "sections"));
  row = narrow.w.bounds("settings-row-Theme");
  EXPECT_GE(row.origin.y, list.origin.y + list.size.height);
  EXPECT_EQ(row.origin.x, list.origin.x);
  narrow.w.save("settings-sections-narrow");
}

TEST(SettingsLayout, ChoosingASectionReportsItsIdAndTheOpenOneIsSelected) {
  Page page;
  const auto* appearance = page.w.accessible_named("Appearance");
  ASSERT_NE(appearance, nullptr);
  EXPECT_EQ(appearance->properties.selected, std::optional<bool>(true));
  // Capturing starts once the page is up, so the click accounts for the one line expected below.
  ulvo_test::LogCapture log;
  page.w.input.click(ElementId(ElementId("settings"), "section-git"));
  ASSERT_FALSE(page.opened.empty());
  EXPECT_EQ(page.opened.front(), "git");
  EXPECT_EQ(log.messages("ulvo_components::settings::section"), Lines{"settings: open git"});
}

TEST(SettingsLayout, AnUnknownOpenIdLogsOnceAndSelectsNothing) {
  ulvo_test::LogCapture log;
  SettingsLayout layout = settings_layout_new("settings", kSections, "storage", [](const std::string&, Window&, App&) {});
  // Compared before the page exists, because each later build with the unknown id goes through the
  // factory and logs again.
  EXPECT_EQ(log.messages("ulvo_components::settings::section"), Lines{"settings layout: no section storage; none open"});
  Page page;
  // The page was first built with `appearance`; the redraw builds it again with an id that no
  // section has.
  page.open = "storage";
  page.w.redraw();
  for (const char* name : {"General", "Appearance", "Git"}) {
    const auto* row = page.w.accessible_named(name);
    ASSERT_NE(row, nullptr) << name;
    // Compared with true rather than for false, so a row that leaves the property unset passes
    // too.
    EXPECT_NE(row->properties.selected, std::optional<bool>(true)) << name;
  }
}

TEST(SettingsRow, WithoutDescriptionAndControlTheTitleKeepsItsBorder) {
  Page page;
  ulvo_gui::Bounds plain = page.w.bounds("settings-row-Plain");
  // The row's padding alone is 2 × 0.75rem = 24px, so a greater height shows that the title takes
  // up room as well.
  EXPECT_GT(plain.size.height, 24);
  // Half a pixel above the bottom edge is the middle of the 1px border line.
  QColor border = page.w.pixel({plain.origin.x + 40, plain.origin.y + plain.size.height - 0.5f});
  EXPECT_TRUE(near_color(border, rgb(page.w.palette().border))) << border.name().toStdString();
}

TEST(ThemeSelector, SystemIsShownChosenAndDarkReportsDark) {
  Page page;
  const auto* system = page.w.accessible_named("System");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->properties.checked, std::optional<bool>(true));
  ulvo_test::LogCapture log;
  page.w.input.click(ElementId("segment", 1));
  // Comparing the whole vector also proves that one click reports one choice.
  EXPECT_EQ(page.chosen, std::vector<ThemeChoice>{ThemeChoice::Dark});
  EXPECT_EQ(log.messages("ulvo_components::settings::appearance"), Lines{"theme selector: Dark"});
  // With room for them the labels show beside the icons.
  EXPECT_EQ(testing::painted<ulvo_gui::SvgPrimitive>(page.w.window()).size(), 3u + 3u);
}

}  // namespace
}  // namespace ulvo_components::settings::section
