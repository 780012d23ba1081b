#pragma once
// `DescriptionList`: rows of a muted label and its value, side by side (wrapping when narrow)
// or stacked, optionally divided by lines. A row given as text is named for assistive
// technology ("Branch: main") and takes that text as its id.
//
//   auto list = description_list_row_text(DescriptionList().dividers(), "Branch", "main");
//   list = description_list_row_element(std::move(list), "Author", Avatar(…));

#include <optional>
#include <string>
#include <vector>

#include "components/src/component.h"

namespace ulvo_components::data_display::records {

struct DescriptionRow {
  std::string label;
  ulvo_gui::AnyElement value;
  // The value as text, for assistive technology; none for a value given as an element.
  std::optional<std::string> value_text;
};

class DescriptionList : public component::Component<DescriptionList> {
 public:
  // Labels above their values instead of beside them.
  DescriptionList stacked(bool stacked = true) && {
    stacked_ = stacked;
    return std::move(*this);
  }
  // A line between rows.
  DescriptionList dividers(bool dividers = true) && {
    dividers_ = dividers;
    return std::move(*this);
  }
  DescriptionList row(DescriptionRow row) && {
    rows_.push_back(std::move(row));
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::vector<DescriptionRow> rows_;
  bool stacked_ = false;
  bool dividers_ = false;
};

// Appends a row whose value is `value`, without a text for assistive technology.
DescriptionList description_list_row_element(DescriptionList list, std::string label, ulvo_gui::AnyElement value);
// Appends a row whose value is `text`, shown as text and named by it.
DescriptionList description_list_row_text(DescriptionList list, std::string label, std::string text);

}  // namespace ulvo_components::data_display::records
