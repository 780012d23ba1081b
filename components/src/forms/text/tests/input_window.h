#pragma once
// A window of text inputs for the tests of the input: the library made ready, a column of the
// inputs added so far (each with its own id, "input-0", "input-1", …), an in-memory clipboard,
// and the events each input sent.
//
//   InputWindow w;
//   auto input = w.add([](TextInput i) { return text_input_rows(std::move(i), 3, 8); });
//   w.focus(input);
//   w.w.input.type_text("abc");
//   EXPECT_EQ(w.read(input).text, "abc");

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/src/forms/text.h"
#include "components/src/tests/widget_window.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_components::forms::text::testing {

using Setup = std::function<TextInput(TextInput)>;
using Events = std::vector<TextInputEvent>;

class InputWindow {
 public:
  explicit InputWindow(ulvo_gui::Size size = {400, 300}, float input_width = 300)
      : width_(input_width), w([this](ulvo_gui::Window&, ulvo_gui::App&) { return column(); }, size) {
    ulvo_gui::set_desktop(app(), desktop);
  }

  // The inputs go while the app still stands.
  ~InputWindow() {
    subscriptions_.clear();
    inputs_.clear();
  }

  ulvo_gui::App& app() { return w.app(); }
  ulvo_gui::Window& window() { return w.window(); }

  ulvo_gui::Entity<TextInput> add(const Setup& setup = {}) {
    std::size_t index = inputs_.size();
    auto input = app().new_entity<TextInput>([&](TextInputContext& cx) {
      TextInput made = text_input_new(window(), cx);
      made.element_id = ulvo_gui::ElementId("input", static_cast<std::int64_t>(index));
      return setup ? setup(std::move(made)) : std::move(made);
    });
    auto id = input.id();
    subscriptions_.push_back(app().subscribe<TextInputEvent>(
        input, [this, id](ulvo_gui::Entity<TextInput>, const TextInputEvent& event, ulvo_gui::App&) {
          events_[id].push_back(event);
        }));
    inputs_.push_back(input);
    w.redraw();
    return input;
  }

  const TextInput& read(const ulvo_gui::Entity<TextInput>& input) { return input.read(app()); }
  // Runs `fn(TextInput&, TextInputContext&)` in an update of the input, then what follows.
  template <class F>
  void edit(const ulvo_gui::Entity<TextInput>& input, F&& fn) {
    input.update(app(), std::forward<F>(fn));
    w.harness.run_until_idle();
  }
  void set_text(const ulvo_gui::Entity<TextInput>& input, std::string_view text) {
    edit(input, [&](TextInput& self, TextInputContext& cx) { text_input_set_text(self, text, cx); });
  }
  void focus(const ulvo_gui::Entity<TextInput>& input) {
    read(input).focus_handle.focus(window());
    w.harness.run_until_idle();
  }
  // The events the input sent since the last call.
  Events take_events(const ulvo_gui::Entity<TextInput>& input) { return std::exchange(events_[input.id()], {}); }

  std::shared_ptr<ulvo_gui::testing::FakeDesktop> desktop = std::make_shared<ulvo_gui::testing::FakeDesktop>();

 private:
  ulvo_gui::AnyElement column() {
    auto list = ulvo_gui::div().flex().flex_col().gap(ulvo_gui::px(10)).p(ulvo_gui::px(10));
    for (auto& input : inputs_) list = std::move(list).child(ulvo_gui::div().w(ulvo_gui::px(width_)).child(ulvo_gui::view(input)));
    return ulvo_gui::AnyElement(std::move(list));
  }

  float width_;
  std::vector<ulvo_gui::Entity<TextInput>> inputs_;
  std::vector<ulvo_gui::Subscription> subscriptions_;
  std::map<ulvo_gui::EntityId, Events> events_;

 public:
  ulvo_components::testing::WidgetWindow w;
};

}  // namespace ulvo_components::forms::text::testing
