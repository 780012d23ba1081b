#pragma once
// `ListItem`, the standard row of the library (a label with up to two lines of secondary text,
// optional leading and trailing content, selection and cursor marks, dimming and emphasis),
// and `List`, the plain column of such rows, spaced or divided by hairlines. Both keep no state:
// hover and press belong to the framework, keyed by the row's id, so ids must stay stable for
// the same data.
//
//   List().divided().child(list_item_detail(list_item_new("tree-remote", 0, "origin"), url))

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/lists/row_line.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/pointer.h"

namespace ulvo_components::lists::item {

// The label's colour: `fg` shifted by the tone through the four consecutive text roles.
enum class LabelTone : std::uint8_t { Normal = 0, Muted = 1, Subtle = 2, Faded = 3 };

using ClickCallback =
    std::shared_ptr<const std::function<void(const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&)>>;

class ListItem : public component::Component<ListItem> {
 public:
  ListItem(ulvo_gui::ElementId id, std::string label) : f_(std::make_unique<Fields>(id, std::move(label))) {}

  ulvo_gui::ElementId row_id() const { return f_->id; }
  const std::string& label() const { return f_->label; }
  bool is_unavailable() const { return f_->unavailable; }

  // Second line, also the accessible description.
  ListItem detail(std::string text) && { return set(f_->detail, std::optional<std::string>(std::move(text))); }
  // Third line.
  ListItem note(std::string text) && { return set(f_->note, std::optional<std::string>(std::move(text))); }
  template <class E>
  ListItem leading(E&& element) && {
    return set(f_->leading, ulvo_gui::into_any(std::forward<E>(element)));
  }
  template <class E>
  ListItem trailing(E&& element) && {
    return set(f_->trailing, ulvo_gui::into_any(std::forward<E>(element)));
  }
  ListItem on_click(ClickCallback callback) && { return set(f_->on_click, std::move(callback)); }
  ListItem selected(bool selected = true) && { return set(f_->selected, selected); }
  // Carries the keyboard cursor of a focused list.
  ListItem marked(bool marked = true) && { return set(f_->marked, marked); }
  // Dimmed, not clickable.
  ListItem unavailable(bool unavailable = true) && { return set(f_->unavailable, unavailable); }
  // Label in semibold.
  ListItem strong(bool strong = true) && { return set(f_->strong, strong); }
  ListItem tone(LabelTone tone) && { return set(f_->tone, tone); }
  ListItem struck(bool struck = true) && { return set(f_->struck, struck); }
  // How the label is cut in a narrow row: in its middle, or (a path) in its folder.
  ListItem label_cut(row_line::Cut cut) && { return set(f_->label_cut, cut); }
  // The row's 1-based place in its list and the list's length, for assistive technology.
  ListItem set_position(std::uint32_t position, std::uint32_t count) && {
    return set(f_->set_position, std::optional(std::pair(position, count)));
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  // Behind one pointer: every setter hands the row on by value, and a list passes each row
  // through several of them and through its own vector.
  struct Fields : ulvo_gui::ElementStorage {
    Fields(ulvo_gui::ElementId row_id, std::string row_label) : id(row_id), label(std::move(row_label)) {}
    ulvo_gui::ElementId id;
    std::string label;
    std::optional<std::string> detail;
    std::optional<std::string> note;
    ulvo_gui::AnyElement leading;
    ulvo_gui::AnyElement trailing;
    ClickCallback on_click;
    bool selected = false;
    bool marked = false;
    bool unavailable = false;
    bool strong = false;
    LabelTone tone = LabelTone::Normal;
    bool struck = false;
    row_line::Cut label_cut = row_line::Cut::Middle;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> set_position;
  };
  std::unique_ptr<Fields> f_;
};

// A row with the id (name, index) and every other field at its default. A literal name is
// kept as it is, so a row's id costs no allocation.
inline ListItem list_item_new(std::string_view name, std::int64_t index, std::string label) {
  return ListItem(ulvo_gui::ElementId(name, index), std::move(label));
}
template <std::size_t N>
ListItem list_item_new(const char (&name)[N], std::int64_t index, std::string label) {
  return ListItem(ulvo_gui::ElementId(name, index), std::move(label));
}
inline ListItem list_item_detail(ListItem item, std::string text) { return std::move(item).detail(std::move(text)); }
// Shares the callback and replaces an earlier one.
template <class F>
ListItem list_item_on_click(ListItem item, F callback) {
  using Fn = std::function<void(const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App&)>;
  return std::move(item).on_click(std::make_shared<const Fn>(std::move(callback)));
}

class List : public component::Component<List> {
 public:
  template <class E>
  List child(E&& element) && {
    children_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  // Hairlines between the rows instead of gaps.
  List divided(bool divided = true) && {
    divided_ = divided;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::vector<ulvo_gui::AnyElement> children_;
  bool divided_ = false;
};

}  // namespace ulvo_components::lists::item
