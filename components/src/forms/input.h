#pragma once
// `Input`: the framed form field around a `TextInput`, a rounded bordered box sized by a size step
// and the theme's density, with optional leading and trailing content, a trailing text and a clear
// button. It keeps no state: it is built at every render from the owner's fields, and all editing
// state stays in the `TextInput` entity.
//
//   Input(author_input).size(1).clearable().invalid(!error.empty()).id("settings-author")

#include <cstdint>
#include <optional>
#include <string>

#include "components/src/component.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_components::forms::input {

// The size steps and the theme's density steps, in logical pixels at a 16-pixel rem.
struct FieldMetrics {
  float padding_x = 12;
  float height = 28;     // of a single-line field
  float text_size = 13;  // before the theme's text scale
};
FieldMetrics field_metrics(std::uint8_t size, std::uint8_t density);

class Input : public component::Component<Input> {
 public:
  explicit Input(ulvo_gui::Entity<text::TextInput> input) : input_(std::move(input)) {}

  Input leading(ulvo_gui::AnyElement element) && {
    leading_ = std::move(element);
    return std::move(*this);
  }
  Input trailing(ulvo_gui::AnyElement element) && {
    trailing_ = std::move(element);
    return std::move(*this);
  }
  Input trailing_text(std::string text) && {
    trailing_text_ = std::move(text);
    return std::move(*this);
  }
  // 0 small, 1 medium (the default), 2 large.
  Input size(std::uint8_t size) && {
    size_ = size;
    return std::move(*this);
  }
  Input clearable(bool clearable = true) && {
    clearable_ = clearable;
    return std::move(*this);
  }
  Input invalid(bool invalid = true) && {
    invalid_ = invalid;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  friend ulvo_gui::AnyElement render_input_field(Input& field, ulvo_gui::Window& window, ulvo_gui::App& app);

  ulvo_gui::Entity<text::TextInput> input_;
  std::optional<ulvo_gui::AnyElement> leading_, trailing_;
  std::optional<std::string> trailing_text_;
  std::uint8_t size_ = 1;
  bool clearable_ = false;
  bool invalid_ = false;
};

// The field's element tree from its fields and the current state of its input.
ulvo_gui::AnyElement render_input_field(Input& field, ulvo_gui::Window& window, ulvo_gui::App& app);

// The clear button's click: the field emptied (`Changed`, the caret at 0, the undo history kept),
// then focused.
void clear_input(const ulvo_gui::Entity<text::TextInput>& input, ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::forms::input
