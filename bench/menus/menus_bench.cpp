// Frame times of an open menu and of an options popup on the offscreen raster surface, and the
// cost of stepping over menu rows. The menu has 500 rows with shortcuts and one submenu open; its
// rows are converted from the application's menu description on every frame, shortcuts looked
// up in a key map of 200 bindings (one per command, as an app has), as the menu bar does. The popup lists 1,000 options as plain
// elements. Stepping runs over 500 rows of which one in fifty can be selected.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/harness.h"
#include "components/src/forms/options.h"
#include "components/src/menus/menu.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/keymap.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

namespace menus_bench {
// One command of many: its number tells it apart, as a distinct action type would.
class Numbered final : public ulvo_gui::Action {
 public:
  // The number is the command's whole identity: action_for wraps it at 250, so rows 0 and 250 of
  // the menu carry equal actions.
  explicit Numbered(std::size_t n) : n_(n) {}
  std::type_index type() const override { return typeid(Numbered); }
  std::unique_ptr<ulvo_gui::Action> boxed_clone() const override { return std::make_unique<Numbered>(n_); }
  // Since each Numbered reports the same type, the number must decide here, or a shortcut lookup
  // could not tell one command from another. An action of another class makes the cast null and
  // compares unequal.
  bool equals(const ulvo_gui::Action& other) const override {
    const auto* numbered = dynamic_cast<const Numbered*>(&other);
    return numbered && numbered->n_ == n_;
  }
  std::string_view name() const override { return "menus_bench::Numbered"; }

 private:
  std::size_t n_;
};
}  // namespace menus_bench

using namespace ulvo_gui;
namespace menu = ulvo_components::menus::menu;
namespace model = ulvo_components::menus::model;
namespace options = ulvo_components::forms::options;

namespace {

// Commands 0 to 249; the key map binds the first 200.
BoxedAction action_for(std::size_t i) { return BoxedAction(std::make_unique<menus_bench::Numbered>(i % 250)); }

// `open` must hold an entity before the first render, which passes it to render_menu; measure_menu
// creates it before it opens the window.
struct MenuPage {
  ulvo_gui::Menu description;
  menu::Menu open;

  AnyElement render(Window& window, Context<MenuPage>&) {
    // The conversion sits in render on purpose: its cost, shortcut lookups included, belongs to
    // the frame time. Shared ownership lets the dropdown keep the rows after this function
    // returns.
    auto rows = std::make_shared<const model::Rows>(model::rows_from_menu(description.items, window));
    auto strip = div().id("menu-bar").w_full().h(px(28));
    if (auto dropdown = menu::render_menu("menu-bar", std::move(rows), open, window, window.app()))
      strip = std::move(strip).child(std::move(dropdown));
    return AnyElement(div().size_full().child(std::move(strip)));
  }
};

// The popup needs no opening step: the list is built anew in each render, with row 3 both
// highlighted and selected, so building it counts towards the frame time.
struct PopupPage {
  std::vector<options::SelectOption> choices;

  AnyElement render(Window& window, Context<PopupPage>&) {
    options::OptionsList list;
    list.id = "bench-options";
    list.options = choices;
    list.highlight = 3;
    list.anchor = {{40, 40}, {240, 28}};
    list.selected = std::vector<std::string>{"value-3"};
    list.on_pick = options::pick_callback([](std::size_t, Window&, App&) {});
    return AnyElement(div().size_full().child(options::options_list(std::move(list), window, window.app())));
  }
};

// Gives the mean in ms, not a median: the clock is read once before and once after the whole loop,
// so one slow frame raises the figure. `frames` must be above zero, as it is the divisor.
template <class F>
double time_frames(int frames, F&& frame) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame(i);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// Ends the process with status 1 on failure, so the measurements that call it need no error path.
void start_library(testing::WindowHarness& harness) {
  if (!ulvo_bench::start_components(harness)) std::exit(1);
}

void measure_menu() {
  testing::WindowHarness harness;
  start_library(harness);
  std::vector<KeyBinding> bindings;
  // Two-stroke keys keep the 200 bindings distinct: 0 gives "ctrl-a ctrl-a", and 199 gives "ctrl-h
  // ctrl-r" (199 / 26 = 7, 199 % 26 = 17).
  for (std::size_t i = 0; i < 200; ++i)
    bindings.emplace_back(fmt::format("ctrl-{} ctrl-{}", static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)),
                          action_for(i));
  harness.app().bind_keys(std::move(bindings));

  MenuPage initial;
  initial.description.name = "Bench";
  // The 500 rows are one submenu, 20 separators (24, 49 and so on to 499) and 479 commands. Rows
  // whose number modulo 250 is 200 or more have no binding, so failed lookups are timed too.
  for (std::size_t i = 0; i < 500; ++i) {
    // The submenu stands in row 1 so that the single "down" and "right" sent below reach it.
    if (i == 1) {
      ulvo_gui::Menu submenu{"More commands", {}};
      for (std::size_t j = 0; j < 20; ++j)
        submenu.items.push_back(MenuItem::action(fmt::format("Nested command {}", j), action_for(j)));
      initial.description.items.push_back(MenuItem::submenu(std::move(submenu)));
    } else if (i % 25 == 24) {
      initial.description.items.push_back(MenuItem::separator());
    } else {
      initial.description.items.push_back(MenuItem::action(fmt::format("Command number {} of the bench", i), action_for(i)));
    }
  }
  initial.open = harness.app().new_entity<menu::Open>(menu::Open{});
  Entity<MenuPage> page;
  auto& window = harness.open(
      [&](Window&, App& app) { return AnyView(page = app.new_entity<MenuPage>(std::move(initial))); }, {1000, 900});
  harness.run_until_idle();
  // `initial` has been moved into the page, so the state is reached through the entity from here
  // on.
  const menu::Menu& open = page.read(harness.app()).open;
  // Converted from the same description as the page's own rows, so that row positions agree
  // between the key handling here and the drawn menu.
  auto rows = model::rows_from_menu(page.read(harness.app()).description.items, window);
  menu::open(open, rows, true, harness.app());
  auto dismiss = std::make_shared<const std::function<void(Window&, App&)>>([](Window&, App&) {});
  harness.run_until_idle();
  menu::handle_key(open, rows, "down", dismiss, window, harness.app());
  menu::handle_key(open, rows, "right", dismiss, window, harness.app());
  harness.advance_ms(300);
  // With one level the figures would describe a menu without its submenu, so the run stops rather
  // than print them.
  if (open.read(harness.app()).levels.size() != 2) {
    std::fprintf(stderr, "the submenu did not open\n");
    std::exit(1);
  }
  // Untimed draws keep first-frame costs out of the means below.
  for (int i = 0; i < 5; ++i) window.draw();
  // This cost is also contained in the frame figure that follows; it is timed alone to show its
  // share.
  double conversion = time_frames(30, [&](int) {
    (void)model::rows_from_menu(page.read(harness.app()).description.items, window);
  });
  double frame = time_frames(30, [&](int) { window.draw(); });
  double rendered = time_frames(10, [&](int) {
    window.draw();
    (void)harness.render();
  });
  std::printf("menu rows from the description:      %7.3f ms\n", conversion);
  std::printf("menu of 500 rows, submenu open:      frame %7.3f ms, frame with render %7.3f ms (goal < 8 ms)\n", frame,
              rendered);
}

void measure_popup() {
  testing::WindowHarness harness;
  start_library(harness);
  PopupPage initial;
  for (std::size_t i = 0; i < 1000; ++i) {
    options::SelectOption option;
    option.value = fmt::format("value-{}", i);
    option.label = fmt::format("Option {} of the bench", i);
    if (i % 10 == 0) option.detail = "detail";
    // Disables 143 of the 1,000 options, from 0 to 994; row 3, the highlighted one, stays enabled.
    option.disabled = i % 7 == 0;
    initial.choices.push_back(std::move(option));
  }
  Entity<PopupPage> page;
  auto& window = harness.open(
      [&](Window&, App& app) { return AnyView(page = app.new_entity<PopupPage>(std::move(initial))); }, {1000, 900});
  harness.run_until_idle();
  harness.advance_ms(200);
  for (int i = 0; i < 5; ++i) window.draw();
  double frame = time_frames(30, [&](int) { window.draw(); });
  double rendered = time_frames(10, [&](int) {
    window.draw();
    (void)harness.render();
  });
  std::printf("options popup of 1,000 options:      frame %7.3f ms, frame with render %7.3f ms (goal < 8 ms)\n", frame,
              rendered);
}

void measure_stepping() {
  model::Rows rows;
  for (std::size_t i = 0; i < 500; ++i) {
    model::Item item{fmt::format("Row {}", i)};
    // Leaves ten selectable rows: 7, 57 and so on to 457. A step from 7 to 57 has to pass 49
    // disabled rows.
    item.disabled = i % 50 != 7;
    rows.push_back(std::move(item));
  }
  constexpr int kCalls = 1000, kRounds = 200;
  // Starts with no current row and carries over from round to round, so the walk goes on instead
  // of restarting.
  std::optional<std::size_t> at;
  std::size_t checksum = 0;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kCalls; ++i) {
      // One step back, then two forward: both directions are timed while the walk drifts forward.
      at = model::step_row(rows, at, i % 3 == 0 ? -1 : +1);
      // Using each result, and printing the sum, keeps the compiler from dropping the calls; an
      // empty result adds zero.
      checksum += at.value_or(0);
    }
  }
  double total_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  std::printf("step_row over 500 rows, 1 in 50 on:  %7.4f us per call (goal < 1 us; checksum %zu)\n",
              total_us / (kCalls * kRounds), checksum);
}

}  // namespace

// The goals are printed but not checked: a missed one still ends with status 0.
int main() {
  measure_menu();
  measure_popup();
  measure_stepping();
  return 0;
}
