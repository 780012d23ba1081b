#pragma once
// What assistive technology sees of a window: elements that set a role (with a name, a
// description, a value and selected, checked or toggled state) form the frame's accessibility
// tree, nested as the elements are; elements without a role leave no node. The tree of the last
// frame is exposed through Qt's accessibility interfaces under the window's own.
//
//   accessible(div().child(text("Save")), AccessibleRole::Button).name("Save")

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/element.h"

namespace ulvo_gui {

enum class AccessibleRole : std::uint8_t {
  Group,
  Button,
  CheckBox,
  RadioButton,
  Switch,
  TextInput,
  Label,
  Link,
  List,
  ListItem,
  Tree,
  TreeItem,
  Table,
  Row,
  Cell,
  TabList,
  Tab,
  MenuBar,
  Menu,
  MenuItem,
  Toolbar,
  Dialog,
  Image,
  ProgressBar,
  Slider,
  ScrollBar,
  Separator,
  // A list whose options are chosen (the options popup, the command palette's results).
  ListBox,
  ListBoxOption,
  ComboBox,
  // A message that needs attention now (an error toast, a danger alert) and one that does not.
  Alert,
  Status,
};

enum class Toggled : std::uint8_t { False, True, Mixed };

struct AccessibleProperties {
  AccessibleRole role = AccessibleRole::Group;
  std::string name;
  std::string description;
  std::string value;
  std::optional<bool> selected;  // set: the element can be selected
  std::optional<bool> checked;   // set: the element can be checked
  std::optional<Toggled> toggled;
  // Where the element stands in its set (1-based) and the set's size, for rows of which only
  // some are rendered.
  struct SetPosition {
    std::uint32_t position = 0, size = 0;
    bool operator==(const SetPosition&) const = default;
  };
  std::optional<SetPosition> set_position;
  bool operator==(const AccessibleProperties&) const = default;
};

struct AccessibleNode {
  AccessibleProperties properties;
  Bounds bounds;
  std::optional<std::size_t> parent;  // index in the tree; none for a top-level node
  std::vector<std::size_t> children;
};

// The nodes of the last finished frame, parents before their children.
const std::vector<AccessibleNode>& accessibility_tree(Window& window);

// During prepaint: opens a node (nodes opened until `end_accessible_node` are its children),
// then closes it with the bounds it covers.
void begin_accessible_node(Window& window, const AccessibleProperties& properties);
void end_accessible_node(Window& window, Bounds bounds);

// An element that gives `child` an accessible node.
class Accessible final : public Element {
 public:
  Accessible(AnyElement child, AccessibleRole role) : child_(std::move(child)) { properties_.role = role; }

  Accessible&& name(std::string name) && { return set(properties_.name, std::move(name)); }
  Accessible&& description(std::string text) && { return set(properties_.description, std::move(text)); }
  Accessible&& value(std::string value) && { return set(properties_.value, std::move(value)); }
  Accessible&& selected(bool selected) && { return set(properties_.selected, std::optional<bool>(selected)); }
  Accessible&& checked(bool checked) && { return set(properties_.checked, std::optional<bool>(checked)); }
  Accessible&& toggled(Toggled toggled) && { return set(properties_.toggled, std::optional<Toggled>(toggled)); }
  Accessible&& set_position(std::uint32_t position, std::uint32_t size) && {
    return set(properties_.set_position, std::optional(AccessibleProperties::SetPosition{position, size}));
  }
  const AccessibleProperties& properties() const { return properties_; }

  layout::NodeId request_layout(Window& window, App& app) override { return child_.request_layout(window, app); }
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds, Window& window, App& app) override { child_.paint(window, app); }
  std::optional<Bounds> painted_area(Bounds, Window&, App&) override { return child_.painted_area(); }

 private:
  template <class T>
  Accessible&& set(T& field, T value) {
    field = std::move(value);
    return std::move(*this);
  }

  AnyElement child_;
  AccessibleProperties properties_;
};

template <class E>
Accessible accessible(E&& element, AccessibleRole role) {
  return Accessible(into_any(std::forward<E>(element)), role);
}

}  // namespace ulvo_gui
