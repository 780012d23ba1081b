/*
 * Checks how commands are ranked for the palette, then the palette itself in a window. The ranking
 * tests call `rank_commands` directly and compare its sections as short text lines. The palette
 * tests use a page whose field has focus before the palette is raised over it, so that they can
 * see focus move in and come back. The owner side is played by the fixture: it rebuilds the
 * palette at each draw, records its callbacks in `events` and takes it away when told of a
 * dismissal. A pick is reported after the dismissal, and the tests rely on that order.
 */
#include "components/src/navigation/kinds.h"

#include <gtest/gtest.h>

#include "components/src/primitives/focus.h"
#include "components/src/primitives/layer.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "tests/support/log_capture.h"

namespace ulvo_components::navigation::palette::kinds {
namespace {

using testing::WidgetWindow;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::FocusHandle;
using ulvo_gui::Point;
using ulvo_gui::Window;
using Lines = std::vector<std::string>;

constexpr std::string_view kKinds = "ulvo_components::navigation::palette::kinds";

// An empty label falls back to the id, so command("a") is shown as "a". The copy has to come
// before the next line, which moves the id away.
PaletteCommand command(std::string id, std::string label = "", std::optional<std::string> keys = std::nullopt) {
  if (label.empty()) label = id;
  return PaletteCommand{std::move(id), std::move(label), std::move(keys)};
}

// Each section as "Title: id id …".
Lines shown(const std::vector<RankedSection>& sections) {
  Lines out;
  for (const RankedSection& section : sections) {
    std::string line = section.title + ":";
    for (const RankedCommand& ranked : section.commands) line += " " + ranked.command->id;
    out.push_back(line);
  }
  return out;
}

// The ranking needs an app for its texts only.
struct Ranking : ::testing::Test {
  WidgetWindow w{[](Window&, App&) { return AnyElement(ulvo_gui::div()); }};
  // The name "command-palette" passed on here is the one that appears in the log messages checked
  // below.
  std::vector<RankedSection> rank(const std::vector<PaletteGroup>& groups, std::string_view query, const Lines& recent = {}) {
    return rank_commands(groups, recent, query, "command-palette", w.app());
  }
};

TEST_F(Ranking, AnEmptyQueryListsTheRecentCommandsFirstThenEveryGroup) {
  // "View" has no commands, so it must not show up as a section with a bare title.
  std::vector<PaletteGroup> groups{{"File", {command("a"), command("b"), command("c")}}, {"Edit", {command("d")}}, {"View", {}}};
  // The recent section keeps the order given, b before a, and its commands are still listed in
  // their own group.
  EXPECT_EQ(shown(rank(groups, "", {"b", "a"})), (Lines{"Recent: b a", "File: a b c", "Edit: d"}));
  EXPECT_EQ(shown(rank(groups, "")), (Lines{"File: a b c", "Edit: d"}));
  // A recent id whose command has gone is logged on every ranking and skipped.
  ulvo_test::LogCapture log;
  EXPECT_EQ(shown(rank(groups, "", {"gone", "c"})).front(), "Recent: c");
  // With its one id gone, the recent section is left out instead of standing empty.
  EXPECT_EQ(shown(rank(groups, "", {"gone"})).front(), "File: a b c");
  EXPECT_EQ(log.messages(kKinds), (Lines{"command palette command-palette: recent gone is gone",
                                        "command palette command-palette: recent gone is gone"}));
  EXPECT_EQ(log.records().front().level, ulvo_base::log::Level::Error);
}

TEST_F(Ranking, AQueryRanksMatchesWithinGroupsAndGroupsByTheirBest) {
  // "Open File" drops out for "fo" as well, having no o after its f, and passing it as recent
  // brings no section back while there is a query.
  std::vector<PaletteGroup> groups{
      {"File", {command("open", "Open File"), command("save", "Save"), command("close", "Close Folder")}},
      {"Go", {command("goto", "Go to File"), command("fold", "Fold")}},
      {"Help", {command("about", "About")}},
  };
  // "fo": "Fold" beats "Go to File" (no o after its f) and Help has no match; "Close Folder"
  // scores as "Fold" does, and equal groups keep their order.
  EXPECT_EQ(shown(rank(groups, "fo", {"open"})), (Lines{"File: close", "Go: fold"}));
  EXPECT_EQ(shown(rank(groups, "sa")), (Lines{"File: save"}));
  EXPECT_EQ(shown(rank(groups, "ab")), (Lines{"Help: about"}));
  // Equal scores: the shorter label first; equal lengths keep their order.
  std::vector<PaletteGroup> ties{{"T", {command("long", "Open Folder"), command("short", "Open"), command("same", "Opal")}}};
  // The lengths are 11, 4 and 4, so "Open" and "Opal" move ahead of "Open Folder" and stay in
  // their given order.
  EXPECT_EQ(shown(rank(ties, "op")), (Lines{"T: short same long"}));
  // Only spaces: every command, score 0, shortest first; groups keep their order; no recent.
  EXPECT_EQ(shown(rank(groups, "  ", {"open"})), (Lines{"File: save open close", "Go: fold goto", "Help: about"}));
  // A query of spaces matches without marking anything: the match equals a default-built one.
  EXPECT_EQ(rank(groups, "  ")[0].commands[0].match, FuzzyMatch{});
}

// A page with a field that has focus, and the palette raised over it while `open`, as the suite
// shell shows it.
struct PaletteWindow {
  // Starts closed so that the field can take focus first; the constructor then opens the palette.
  bool open = false;
  Lines events;
  Lines recent;
  FocusHandle root, field;
  std::vector<PaletteGroup> groups{
      {"File", {command("office::Open", "Open…", "secondary-o"), command("office::Save", "Save", "secondary-s"),
                command("office::SaveAs", "Save As…"), command("office::Close", "Close Window", "secondary-w")}},
      {"Repository", {command("tree::Fetch", "Fetch"), command("tree::Pull", "Pull"), command("tree::Push", "Push"),
                      command("tree::Stash", "Stash Changes"), command("tree::OpenFolder", "Open in File Manager")}},
  };
  bool keep_drawing = false;  // the owner drops the palette only on a later frame
  WidgetWindow w;

  // The order in the body matters: the field must hold focus before the palette opens, or there
  // would be nothing to hand focus back to. The last step lets 250 ms pass so that the tests start
  // after the opening.
  explicit PaletteWindow(ulvo_gui::Size size = {800, 560})
      : w([this](Window&, App&) {
            auto page = primitives::focus::FocusScope(root).root().size_full().child(
                ulvo_gui::div().id("field").track_focus(field).w(ulvo_gui::px(80)).h(ulvo_gui::px(20)));
            if (open) page = std::move(page).child(primitives::layer::raise_layer("palette", palette()));
            return AnyElement(ulvo_gui::div().size_full().child(primitives::layer::Layer(AnyElement(std::move(page)))));
          },
          WidgetWindow::centered(size)) {
    field.tab_stop(true);
    field.focus(w.window());
    w.redraw();
    set_open(true);
    w.harness.advance_ms(250);
  }

  // Runs at each draw, so it moves the commands out of a copy and leaves `groups` whole for the
  // next one.
  CommandPalette palette() {
    std::vector<PaletteGroup> copy = groups;
    CommandPalette made("command-palette", [this](Window&, App& app) {
      events.push_back("dismissed");
      // The event is recorded before this return, so a test still sees the dismissal while the
      // palette stays drawn.
      if (keep_drawing) return;
      open = false;
      // `open` is a plain field that the view does not watch; raising the version and notifying
      // makes it draw again without the palette.
      w.view.update(app, [](ulvo_gui::testing::FnView& v, ulvo_gui::Context<ulvo_gui::testing::FnView>& cx) {
        ++v.version;
        cx.notify();
      });
    });
    for (PaletteGroup& group : copy) made = std::move(made).group(group.title, std::move(group.commands));
    return std::move(made).recent(recent).on_pick([this](const std::string& id, Window&, App&) { events.push_back("picked " + id); });
  }
  void set_open(bool to) {
    open = to;
    w.redraw();
  }
  std::optional<FocusHandle> focused() { return w.input.focused(); }
  // Measures the list inside the panel, not the panel's outer edge, which is why the expected
  // positions below include 1 px of border.
  Bounds panel() { return w.bounds(ElementId(ElementId("command-palette"), "list")); }
  // Finds the chosen row through the accessibility tree, or gives "" when no option is selected.
  // An option whose selected state is unset does not compare equal to true and is passed over.
  std::string selected() {
    for (const auto& node : ulvo_gui::accessibility_tree(w.window()))
      if (node.properties.role == ulvo_gui::AccessibleRole::ListBoxOption && node.properties.selected == true)
        return node.properties.name;
    return "";
  }
};

TEST(CommandPalette, OpensWithFocusInItsQueryAndTheScrimHandsFocusBack) {
  PaletteWindow p;
  ASSERT_TRUE(p.focused());
  EXPECT_NE(p.focused(), p.field);
  // Typed without a click first, so the text arrives only if the query has focus. "Pull" and
  // "Push" both match, and the earlier one is selected.
  p.w.input.type_text("pu");
  EXPECT_EQ(p.selected(), "Pull");
  // A point near the lower left corner of the 800 by 560 window, clear of the centred panel.
  p.w.input.click(Point{10, 540});
  EXPECT_EQ(p.events, (Lines{"dismissed"}));
  EXPECT_EQ(p.focused(), p.field);
  // Reopened, it starts afresh with an empty query.
  p.set_open(true);
  EXPECT_EQ(p.selected(), "Open…");
}

TEST(CommandPalette, ItHangsAtTheTopCentreAndAPressBesideItCloses) {
  PaletteWindow p;
  Bounds panel = p.panel();
  // In numbers: 200 px are left over, 100 on each side, and the border makes it 101.
  EXPECT_EQ(panel.left(), (800 - 600) / 2 + 1);  // inside the panel's border
  // x = 20 is left of the panel but level with its list, so this is a press beside it, not below
  // it.
  p.w.input.click(Point{20, panel.top() + 10});
  EXPECT_EQ(p.events, (Lines{"dismissed"}));
}

TEST(CommandPalette, MatchesAreListedAndAPressPicksAfterDismissing) {
  PaletteWindow p;
  // The second id belongs to no command, so only "Push" can appear as recent.
  p.recent = {"tree::Push", "office::Gone"};
  p.w.redraw();
  p.w.save("command_palette_recent");
  p.w.input.type_text("op");
  QImage image = p.w.save("command_palette");
  EXPECT_EQ(p.selected(), "Open…");
  EXPECT_TRUE(p.w.accessible_named("Open in File Manager"));
  EXPECT_FALSE(p.w.accessible_named("Save"));
  p.w.input.keystrokes("down");
  EXPECT_EQ(p.selected(), "Open in File Manager");
  p.w.input.keystrokes("down");  // wraps
  EXPECT_EQ(p.selected(), "Open…");
  p.w.input.mouse_move(ElementId("row", 1));
  // "op" leaves two rows, and their index runs on across the groups: row 1 is the one from
  // "Repository".
  p.w.input.click(ElementId("row", 1));
  EXPECT_EQ(p.events, (Lines{"dismissed", "picked tree::OpenFolder"}));
  EXPECT_EQ(p.focused(), p.field);
}

TEST(CommandPalette, ASecondPressPicksNothingWhileTheOwnerStillDrawsIt) {
  PaletteWindow p;
  p.keep_drawing = true;
  p.w.input.type_text("op");
  p.w.input.click(ElementId("row", 1));
  // The palette is still drawn after this, so the second press does land on a row; it must add
  // neither event.
  p.w.redraw();
  p.w.input.click(ElementId("row", 1));
  EXPECT_EQ(p.events, (Lines{"dismissed", "picked tree::OpenFolder"}));
}

TEST(CommandPalette, WithNoMatchEscapeStillDismisses) {
  PaletteWindow p;
  p.w.input.type_text("zzz");
  EXPECT_EQ(p.selected(), "");
  p.w.save("command_palette_none");
  // With no row selected, enter has nothing to pick, and only escape leaves an event.
  p.w.input.keystrokes("enter escape");
  EXPECT_EQ(p.events, (Lines{"dismissed"}));
}

TEST(CommandPalette, InASmallWindowThePanelKeepsItsQueryFieldInView) {
  PaletteWindow p({700, 300});
  Bounds list = p.panel();
  // 300 px less the 76 px margin: the panel ends 38 px above the window's bottom.
  EXPECT_EQ(list.bottom(), 300 - 38 - 1);
  // The same 38 px are kept above the panel, so a list starting lower than that leaves room for
  // the query field over it.
  EXPECT_GT(list.top(), 38);
}

}  // namespace
}  // namespace ulvo_components::navigation::palette::kinds
