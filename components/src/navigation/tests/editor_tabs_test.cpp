/*
 * Drives an editor tab strip in a test window and checks what it paints, which callbacks it fires
 * and what it logs. The fixture owns the items and the selection, and its build function reads
 * them again at each draw, so a test changes a field and then calls `redraw` to show the new
 * state. The strip's callbacks only append a line to `calls`; they change neither items nor
 * selection, so comparing the whole list also proves that no other event came. A log capture is
 * created just before the input whose messages matter.
 */
#include "components/src/navigation/editor_tabs.h"

#include <gtest/gtest.h>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::navigation::editor_tabs {
namespace {

using testing::painted;
using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

// The log target of the strip's own messages. The overflow menu inside the strip logs under a
// target of its own, so filtering by this one leaves its lines out.
constexpr std::string_view kTarget = "ulvo_components::navigation::editor_tabs";

// Has to give the same id as the strip gives its tabs; otherwise the lookups and clicks here find
// no element.
ElementId tab_id(const std::string& key) { return ulvo_gui::element_id("editor-tab-{}", key); }

// An editor area's strip; a second strip below it when `second` is set, to drag between them.
struct Editor {
  // The order matters: the tests address buttons by index, so ("close", 1) belongs to README.md
  // and ("pin", 2) to notes.txt. The three flags are dirty, pinned and preview, and each is set on
  // one tab only.
  std::vector<EditorTab> items{
      {"src/main.cpp", "main.cpp", IconName::FileCode, false, false, false},
      {"README.md", "README.md", IconName::FileText, true, false, false},
      {"notes.txt", "notes.txt", IconName::None, false, true, false},
      {"preview:log", "git log", IconName::History, false, false, true},
  };
  std::optional<std::string> selected = "src/main.cpp";
  bool movable = true;
  bool second = false;
  float width = 560;
  Lines calls;
  // Declared last because members are initialised in this order and the draw function reads the
  // ones above.
  WidgetWindow w;

  // `setup` runs when the window already exists, so its changes show only through the redraw that
  // follows it.
  explicit Editor(std::function<void(Editor&)> setup = {})
      : w([this](Window&, App&) { return build(); }, WidgetWindow::centered({600, 260})) {
    if (setup) {
      setup(*this);
      w.redraw();
    }
  }

  EditorTabs strip(ElementId id, std::vector<EditorTab> tabs_of_strip) {
    // Makes a callback that records its event and the key, such as "close README.md". `what` is
    // kept as a bare pointer, which is fine for the string literals passed below.
    auto note = [this](const char* what) {
      return [this, what](const std::string& key, Window&, App&) { calls.push_back(std::string(what) + " " + key); };
    };
    EditorTabs tabs = EditorTabs(id).items(std::move(tabs_of_strip)).selected(selected).on_select(note("select")).on_close(note("close"))
                          .on_unpin(note("unpin")).on_keep(note("keep"));
    // The handler is left out altogether when `movable` is false, since having no handler is what
    // turns dragging off. It records the two indexes as "move from to".
    if (movable)
      tabs = std::move(tabs).on_move([this](std::size_t from, std::size_t to, Window&, App&) {
        calls.push_back("move " + std::to_string(from) + " " + std::to_string(to));
      });
    return tabs;
  }
  AnyElement build() {
    auto column = div().flex().flex_col().gap(px(40)).w(px(width)).child(strip("editor-tabs", items));
    if (second) {
      // The same documents under other keys, so that a test can tell the strips' tabs apart.
      std::vector<EditorTab> others = items;
      // "preview:log" becomes "other:preview:log" here, while the order and flags stay the same in
      // both strips.
      for (EditorTab& tab : others) tab.key = "other:" + tab.key;
      column = std::move(column).child(strip("other-tabs", std::move(others)));
    }
    return AnyElement(div().p(px(8)).child(std::move(column)));
  }

  // The close icons painted visibly (a faded layer paints its icon with no alpha).
  std::size_t visible_closes() {
    // Close icons may be painted while faded out, so counting them by path alone would be too
    // many; an alpha above one half counts as visible.
    std::size_t n = 0;
    for (const auto& svg : painted<ulvo_gui::SvgPrimitive>(w.window()))
      if (svg.path == "icons/x.svg" && svg.color.a > 0.5f) ++n;
    return n;
  }
  // A dot is recognised by its size of 6 by 6 px alone, so this count has to follow if the dot's
  // size changes. Quads without a background are skipped before their alpha is read.
  std::size_t visible_dots() {
    std::size_t n = 0;
    for (const auto& quad : painted<ulvo_gui::Quad>(w.window()))
      if (quad.bounds.size.width == 6 && quad.bounds.size.height == 6 && quad.background && quad.background->a > 0.5f) ++n;
    return n;
  }
};

TEST(EditorTabs, PinnedDirtyAndPreviewTabsHaveTheirLooks) {
  Editor e;
  // The pinned tab has a pin button in the place of its close button.
  EXPECT_TRUE(e.w.harness.bounds(ElementId("pin", 2)));
  EXPECT_FALSE(e.w.harness.bounds(ElementId("close", 2)));
  EXPECT_EQ(e.visible_closes(), 1u);  // on the selected, unmodified tab only
  EXPECT_EQ(e.visible_dots(), 1u);
  const auto* preview = e.w.accessible_named("git log");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(e.w.accessible_named("main.cpp")->properties.selected, std::optional<bool>(true));
  e.w.save("editor-tabs-light");
  theme::set_theme_mode_now(theme::ThemeMode::Dark, e.w.app());
  e.w.redraw();
  e.w.save("editor-tabs-dark");
}

TEST(EditorTabs, ADirtyTabsDotGivesWayToTheCloseButtonUnderThePointer) {
  Editor e;
  // Hovering starts a change of layers; running until idle lets it finish, so that no alpha is
  // caught halfway.
  e.w.input.mouse_move(tab_id("README.md"));
  e.w.harness.run_until_idle();
  EXPECT_EQ(e.visible_dots(), 0u);
  // One close button is on the selected main.cpp, the other on the hovered README.md.
  EXPECT_EQ(e.visible_closes(), 2u);
  ulvo_test::LogCapture log;
  e.w.input.click(ElementId("close", 1));
  EXPECT_EQ(e.calls, Lines{"close README.md"});
  EXPECT_EQ(log.messages(kTarget), Lines{"editor tabs: close README.md"});
}

TEST(EditorTabs, AMiddleClickClosesEvenAPinnedTabAndUnpinIsItsOwnButton) {
  Editor e;
  e.w.input.click(tab_id("notes.txt"), ulvo_gui::MouseButton::Middle);
  EXPECT_EQ(e.calls, Lines{"close notes.txt"});
  // Emptied so that the next comparison shows the unpin alone, with no select or close beside it.
  e.calls.clear();
  e.w.input.click(ElementId("pin", 2));
  EXPECT_EQ(e.calls, Lines{"unpin notes.txt"});
}

TEST(EditorTabs, APreviewTabIsSelectedByOneClickAndKeptByADoubleClick) {
  Editor e;
  ulvo_test::LogCapture log;
  e.w.input.click(tab_id("preview:log"));
  EXPECT_EQ(e.calls, Lines{"select preview:log"});
  e.calls.clear();
  // Puts enough time between the single click and the next press that the two do not count
  // together as a double click.
  e.w.harness.advance_ms(1000);
  e.w.input.double_click(tab_id("preview:log"));
  // The first click of the pair selects and the second keeps, so the select is reported once, not
  // twice.
  EXPECT_EQ(e.calls, (Lines{"select preview:log", "keep preview:log"}));
  EXPECT_EQ(log.messages(kTarget).back(), "editor tabs: keep preview:log");
  // The selected tab is selected again when clicked.
  e.calls.clear();
  e.w.input.click(tab_id("src/main.cpp"));
  EXPECT_EQ(e.calls, Lines{"select src/main.cpp"});
}

TEST(EditorTabs, DraggingATabOntoAnotherReportsTheMoveAndNothingElseDoes) {
  Editor e([](Editor& e) { e.second = true; });
  ulvo_test::LogCapture log;
  // The preview tab is at index 3 and README.md at index 1, hence "move 3 1".
  e.w.input.drag(tab_id("preview:log"), tab_id("README.md"));
  // Dragged a little and dropped back on itself.
  ulvo_gui::Point readme = e.w.bounds(tab_id("README.md")).center();
  e.w.input.drag(readme, {readme.x + 12, readme.y});
  EXPECT_EQ(e.calls, Lines{"move 3 1"});
  EXPECT_EQ(log.messages(kTarget), Lines{"editor tabs: move 3 -> 1"});
  // A tab of the other strip dropped here is not this strip's to move.
  e.w.input.drag(tab_id("other:preview:log"), tab_id("README.md"));
  EXPECT_EQ(e.calls, Lines{"move 3 1"});
  // Without on_move nothing can be dragged.
  e.movable = false;
  // `movable` is read while the strip is built, so the handler goes away only with a new draw.
  e.w.redraw();
  e.w.input.drag(tab_id("preview:log"), tab_id("README.md"));
  EXPECT_EQ(e.calls, Lines{"move 3 1"});
}

TEST(EditorTabs, KeysWithSpacesSlashesAndOtherScriptsMakeDistinctIds) {
  Editor e([](Editor& e) {
    e.items = {{"a b", "a b"}, {"a/b", "a/b"}, {"a-b", "a-b"}, {"ä", "ä"}, {"日本", "日本"}};
    // The fixture's default selection names a tab that is no longer among the items.
    e.selected.reset();
  });
  std::vector<float> lefts;
  for (const char* key : {"a b", "a/b", "a-b", "ä", "日本"}) {
    auto bounds = e.w.harness.bounds(tab_id(key));
    ASSERT_TRUE(bounds) << key;
    lefts.push_back(bounds->origin.x);
  }
  // Sorting alone would accept equal positions, so the next check rules out equal neighbours.
  // Together they show that the five ids lead to five different tabs, in item order.
  EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
  EXPECT_EQ(std::adjacent_find(lefts.begin(), lefts.end()), lefts.end());
}

TEST(EditorTabs, AChoiceFromTheListLogsTwiceAndSelectsTheTab) {
  Editor e;
  ElementId menu(ElementId("editor-tabs"), "overflow");
  e.w.input.click(ElementId(menu, "button"));
  e.w.harness.advance_ms(200);
  ulvo_test::LogCapture log;
  e.w.input.click(ElementId("option", 2));
  e.w.harness.advance_ms(200);
  // Reads by level instead of by target, since two sources write here: first the menu, then the
  // strip.
  EXPECT_EQ(log.messages_at_least(ulvo_base::log::Level::Info), (Lines{"tab overflow menu editor-tabs/overflow: notes.txt", "editor tabs: select notes.txt"}));
  EXPECT_EQ(e.calls, Lines{"select notes.txt"});
}

TEST(EditorTabs, TheSelectedTabIsScrolledIntoViewOncePerChange) {
  Editor e([](Editor& e) {
    e.width = 260;
    e.selected = "preview:log";
  });
  ulvo_gui::Bounds strip = e.w.bounds("strip");
  ulvo_gui::Bounds last = e.w.bounds(tab_id("preview:log"));
  // The half pixel allows for rounding in the layout.
  EXPECT_LE(last.origin.x + last.size.width, strip.origin.x + strip.size.width + 0.5f);
  // The user scrolls back: the unchanged selection is not followed again.
  e.w.input.wheel("strip", {-400, 0});
  // Draws again with the same selection; a strip that followed the selection at every draw would
  // jump back to the last tab here.
  e.w.redraw();
  EXPECT_EQ(e.w.bounds(tab_id("src/main.cpp")).origin.x, strip.origin.x);
  e.selected = "notes.txt";
  e.w.redraw();
  ulvo_gui::Bounds notes = e.w.bounds(tab_id("notes.txt"));
  EXPECT_LE(notes.origin.x + notes.size.width, strip.origin.x + strip.size.width + 0.5f);
}

TEST(EditorTabs, WithoutItemsThereIsNeitherTabNorListButton) {
  Editor e([](Editor& e) {
    e.items.clear();
    e.selected = "gone";
  });
  // The menu stops the program when it is given no tabs, so the strip has to leave it out when
  // empty.
  EXPECT_FALSE(e.w.harness.bounds(ElementId(ElementId(ElementId("editor-tabs"), "overflow"), "button")));
  EXPECT_TRUE(e.w.harness.bounds("strip"));
}

}  // namespace
}  // namespace ulvo_components::navigation::editor_tabs
