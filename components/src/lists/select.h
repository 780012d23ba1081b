#pragma once
// `SelectableList`: a focusable, scrolling column of `ListItem` rows identified by keys, with a
// keyboard cursor, single or multiple selection, type-ahead and activation. The owner passes
// its selection on every render and hears of every change through `on_select`; Enter (acting on
// its release) and a double click report the row through `on_activate`. Cursor, anchor and the
// type-ahead buffer live in a `Cursor` kept under the list's id.
//
//   SelectableList("settings-language").multiple().selected(chosen)
//       .item("en-US", list_item_new("language", 0, "English"))
//       .on_select([](const Keys& keys, Window&, App&) { … }).h(rems(12))

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/src/component.h"
#include "components/src/lists/cursor.h"
#include "components/src/lists/item.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::lists::select {

using Keys = std::vector<std::string>;
using SelectCallback = std::shared_ptr<const std::function<void(const Keys&, ulvo_gui::Window&, ulvo_gui::App&)>>;
using ActivateCallback =
    std::shared_ptr<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>;

struct SelectableItem {
  std::string key;  // unique within the list
  item::ListItem row;  // its label also serves type-ahead
};

class SelectableList : public component::Component<SelectableList>, public ulvo_gui::Styled<SelectableList> {
 public:
  explicit SelectableList(ulvo_gui::ElementId id) : id_(id) {}

  // The list's outer box, styled by the owner.
  ulvo_gui::Style& style() { return root_.style(); }
  // Extra content of the outer box, before the rows.
  template <class C>
  SelectableList child(C&& child) && {
    root_ = std::move(root_).child(std::forward<C>(child));
    ++extra_children_;
    return std::move(*this);
  }

  SelectableList item(std::string key, item::ListItem row) && {
    items_.push_back({std::move(key), std::move(row)});
    return std::move(*this);
  }
  SelectableList items(std::vector<SelectableItem> items) && {
    for (auto& item : items) items_.push_back(std::move(item));
    return std::move(*this);
  }
  SelectableList selected(Keys keys) && {
    selected_ = std::move(keys);
    return std::move(*this);
  }
  // The accessible name of the list.
  SelectableList label(std::string label) && {
    label_ = std::move(label);
    return std::move(*this);
  }
  SelectableList multiple(bool multiple = true) && {
    multiple_ = multiple;
    return std::move(*this);
  }
  SelectableList on_select(SelectCallback callback) && {
    on_select_ = std::move(callback);
    return std::move(*this);
  }
  SelectableList on_activate(ActivateCallback callback) && {
    on_activate_ = std::move(callback);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  ulvo_gui::Div root_;
  std::size_t extra_children_ = 0;
  std::vector<SelectableItem> items_;
  Keys selected_;
  std::optional<std::string> label_;
  bool multiple_ = false;
  SelectCallback on_select_;
  ActivateCallback on_activate_;
};

// The list's selection becomes exactly `key` (the keys held before are dropped).
inline SelectableList selectable_list_selected(SelectableList list, std::string key) {
  return std::move(list).selected(Keys{std::move(key)});
}
// Shares the callback and replaces an earlier one.
template <class F>
SelectableList selectable_list_on_select(SelectableList list, F callback) {
  using Fn = std::function<void(const Keys&, ulvo_gui::Window&, ulvo_gui::App&)>;
  return std::move(list).on_select(std::make_shared<const Fn>(std::move(callback)));
}
template <class F>
SelectableList selectable_list_on_activate(SelectableList list, F callback) {
  using Fn = std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>;
  return std::move(list).on_activate(std::make_shared<const Fn>(std::move(callback)));
}

}  // namespace ulvo_components::lists::select
