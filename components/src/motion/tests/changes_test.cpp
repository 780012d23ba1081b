#include "components/src/motion/changes.h"

#include <gtest/gtest.h>

#include <string>

#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::motion::changes {
namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

enum class Tri : std::uint8_t { Unchecked, Checked, Mixed };

// Three widgets' counters, asked once per frame with the values the test sets.
struct Counters {
  bool open = true;
  std::string tab = "files";
  Tri state = Tri::Unchecked;
  std::uint64_t open_count = 0, tab_count = 0, state_count = 0;
  testing::WidgetWindow w{[this](Window& window, App& app) {
    open_count = change_count(ElementId(ElementId("disclosure"), "turns"), open, window, app);
    tab_count = change_count(ElementId(ElementId("tabs"), "panel"), tab, window, app);
    state_count = change_count(ElementId(ElementId("check"), "changes"), state, window, app);
    return AnyElement(ulvo_gui::div());
  }};
};

TEST(ChangeCounter, CountsOnlyTheChangesThatWereRenderedAndEachIdApart) {
  Counters c;
  // First render: 0 whatever the value.
  EXPECT_EQ(c.open_count, 0u);
  EXPECT_EQ(c.tab_count, 0u);
  EXPECT_EQ(c.state_count, 0u);

  c.w.redraw();  // same values
  EXPECT_EQ(c.open_count, 0u);

  c.open = false;
  c.w.redraw();
  EXPECT_EQ(c.open_count, 1u);
  EXPECT_EQ(c.tab_count, 0u);  // the other ids keep their own counts
  EXPECT_EQ(c.state_count, 0u);

  // Flipped and flipped back before the next frame: never drawn, so no change.
  c.open = true;
  c.open = false;
  c.tab = "log";
  c.w.redraw();
  EXPECT_EQ(c.open_count, 1u);
  EXPECT_EQ(c.tab_count, 1u);

  c.tab = "files";
  c.state = Tri::Mixed;
  c.w.redraw();
  c.state = Tri::Checked;
  c.w.redraw();
  EXPECT_EQ(c.tab_count, 2u);  // back to an earlier value is a change too
  EXPECT_EQ(c.state_count, 2u);
  EXPECT_EQ(c.open_count, 1u);
}

}  // namespace
}  // namespace ulvo_components::motion::changes
