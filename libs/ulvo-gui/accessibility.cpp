/*
 * Records a tree of accessible nodes while a window is prepainted and offers it to Qt's
 * accessibility layer. Elements open and close nodes in nested order in a scratch list; when the
 * frame ends, that list replaces the published one only if something differs, which also deletes
 * the node interfaces of the old tree and raises the generation. Qt comes in through a factory
 * that finds the window in a global map. Node interfaces hold a shared link, an index and a
 * generation instead of a pointer to a node, so an outdated one can tell that its node is gone.
 */
#include "libs/ulvo-gui/accessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWindow>

#include <memory>
#include <unordered_map>

#include "libs/ulvo-gui/accessibility_qt.h"
#include "libs/ulvo-gui/qt_text.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {

namespace {

// Lets interfaces that Qt keeps outlive the window: they see it gone.
struct Link {
  Window* window = nullptr;
};

// Kept once per window as its extension. `nodes` is the published tree, `building` the next one,
// and `open` the stack of nodes begun but not yet ended, innermost last. An index is handed out
// when a node opens, so a parent stands before its children.
struct AccessibilityState {
  std::vector<AccessibleNode> nodes;
  // The frame being built is the first `built` nodes of `building`; the slots past them keep an
  // earlier frame's nodes, so that most frames overwrite names and child lists in place instead
  // of allocating them anew.
  std::vector<AccessibleNode> building;
  std::size_t built = 0;
  // Set as soon as a node of the frame being built differs from the same node of `nodes`: each
  // is compared while it is written, not in a second pass over the whole tree.
  bool differs = false;
  std::vector<std::size_t> open;
  std::uint64_t generation = 0;
  std::vector<QAccessible::Id> registered;  // per node of `nodes`, 0 until asked for
  std::shared_ptr<Link> link = std::make_shared<Link>();
  Subscription frame_start, frame_end;
  bool hooked = false;

  ~AccessibilityState() {
    // Cut first, so that an interface asked anything during its deletion already finds no window.
    link->window = nullptr;
    forget_interfaces();
  }
  void forget_interfaces() {
    for (QAccessible::Id id : registered)
      if (id) QAccessible::deleteAccessibleInterface(id);
    registered.assign(nodes.size(), 0);
  }
};

// The Qt windows of framework windows, for the accessibility factory.
std::unordered_map<const QObject*, std::weak_ptr<Link>>& linked_windows() {
  // The pointers are weak so that an entry does not keep a closed window's link alive.
  static std::unordered_map<const QObject*, std::weak_ptr<Link>> windows;
  return windows;
}

// Hooks the state to the window's frames on first use. The callbacks hold it by reference, so the
// extension must stay at one address as long as the subscriptions live.
AccessibilityState& state_of(Window& window) {
  auto& state = window.extension<AccessibilityState>();
  if (!state.hooked) {
    state.hooked = true;
    state.link->window = &window;
    state.frame_start = window.on_frame_start([&state](Window&) {
      state.built = 0;
      state.differs = false;
      state.open.clear();
    });
    state.frame_end = window.on_frame_end([&state](Window& painted) {
      // A node left open was never compared whole.
      if (!state.differs && state.open.empty() && state.built == state.nodes.size()) return;
      // The old tree's interfaces go before the tree does. Slots left from an earlier frame are
      // then cut off, so that the new tree ends at `built`: of 5 slots with 3 built, 2 are erased.
      // The swap hands the old nodes to `building` as storage for the next frames.
      state.forget_interfaces();
      state.building.erase(state.building.begin() + static_cast<std::ptrdiff_t>(state.built), state.building.end());
      std::swap(state.nodes, state.building);
      state.registered.assign(state.nodes.size(), 0);
      // Outdates the old tree's interfaces even where their index exists in the new one: index 3
      // made at generation 5 answers as gone at generation 6.
      ++state.generation;
      // Assistive technology that listens reads the window's children again.
      QWindow* qwindow = painted.surface().platform_window();
      if (qwindow && QAccessible::isActive()) {
        // Sent after the swap, because a listener may ask for the children from within this call.
        QAccessibleEvent reordered(qwindow, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
      }
    });
  }
  return state;
}

// Several roles share one of Qt's: a switch is announced as a check box, a list box as a list.
// Without a default case a compiler can warn about a role left out; a value outside the
// enumeration ends as Grouping.
QAccessible::Role qt_role(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Group: return QAccessible::Grouping;
    case AccessibleRole::Button: return QAccessible::Button;
    case AccessibleRole::CheckBox: return QAccessible::CheckBox;
    case AccessibleRole::RadioButton: return QAccessible::RadioButton;
    case AccessibleRole::Switch: return QAccessible::CheckBox;
    case AccessibleRole::TextInput: return QAccessible::EditableText;
    case AccessibleRole::Label: return QAccessible::StaticText;
    case AccessibleRole::Link: return QAccessible::Link;
    case AccessibleRole::List: return QAccessible::List;
    case AccessibleRole::ListItem: return QAccessible::ListItem;
    case AccessibleRole::Tree: return QAccessible::Tree;
    case AccessibleRole::TreeItem: return QAccessible::TreeItem;
    case AccessibleRole::Table: return QAccessible::Table;
    case AccessibleRole::Row: return QAccessible::Row;
    case AccessibleRole::Cell: return QAccessible::Cell;
    case AccessibleRole::TabList: return QAccessible::PageTabList;
    case AccessibleRole::Tab: return QAccessible::PageTab;
    case AccessibleRole::MenuBar: return QAccessible::MenuBar;
    case AccessibleRole::Menu: return QAccessible::PopupMenu;
    case AccessibleRole::MenuItem: return QAccessible::MenuItem;
    case AccessibleRole::Toolbar: return QAccessible::ToolBar;
    case AccessibleRole::Dialog: return QAccessible::Dialog;
    case AccessibleRole::Image: return QAccessible::Graphic;
    case AccessibleRole::ProgressBar: return QAccessible::ProgressBar;
    case AccessibleRole::Slider: return QAccessible::Slider;
    case AccessibleRole::ScrollBar: return QAccessible::ScrollBar;
    case AccessibleRole::Separator: return QAccessible::Separator;
    case AccessibleRole::ListBox: return QAccessible::List;
    case AccessibleRole::ListBoxOption: return QAccessible::ListItem;
    case AccessibleRole::ComboBox: return QAccessible::ComboBox;
    case AccessibleRole::Alert: return QAccessible::AlertMessage;
    case AccessibleRole::Status: return QAccessible::StatusBar;
  }
  return QAccessible::Grouping;
}

QAccessibleInterface* node_interface(const std::shared_ptr<Link>& link, std::size_t index);

// Fractions are cut off, so a left edge of 10.7 becomes 10. Only the corner is moved to screen
// coordinates; without a platform window the rectangle stays relative to the window.
QRect global_rect(Window& window, Bounds bounds) {
  QRect rect(static_cast<int>(bounds.left()), static_cast<int>(bounds.top()), static_cast<int>(bounds.size.width),
             static_cast<int>(bounds.size.height));
  if (QWindow* qwindow = window.surface().platform_window()) rect.moveTopLeft(qwindow->mapToGlobal(rect.topLeft()));
  return rect;
}

// The window: its top-level nodes are its children.
class WindowInterface final : public QAccessibleInterface {
 public:
  WindowInterface(QWindow* qwindow, std::shared_ptr<Link> link) : qwindow_(qwindow), link_(std::move(link)) {}

  bool isValid() const override { return link_->window != nullptr; }
  QObject* object() const override { return qwindow_; }
  QWindow* window() const override { return qwindow_; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int index) const override {
    auto top = top_level();
    if (index < 0 || static_cast<std::size_t>(index) >= top.size()) return nullptr;
    return node_interface(link_, top[static_cast<std::size_t>(index)]);
  }
  int childCount() const override { return static_cast<int>(top_level().size()); }
  // Comparing pointers works because `node_interface` returns the same object for a node as long
  // as its tree stands.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  // Goes from the last child to the first, so that of two overlapping ones the later wins. Only
  // direct children are tested.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = childCount() - 1; i >= 0; --i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && qwindow_ ? qwindow_->title() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return qwindow_ ? qwindow_->geometry() : QRect(); }
  QAccessible::Role role() const override { return QAccessible::Window; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.active = qwindow_ && qwindow_->isActive();
    return s;
  }

 private:
  std::vector<std::size_t> top_level() const {
    std::vector<std::size_t> top;
    // Tested before `state_of`, which needs a living window; a closed one simply has no children.
    if (!link_->window) return top;
    const auto& nodes = state_of(*link_->window).nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (!nodes[i].parent) top.push_back(i);
    return top;
  }

  QWindow* qwindow_;
  std::shared_ptr<Link> link_;
};

// One node of one frame's tree; invalid once a frame with another tree has finished.
class NodeInterface final : public QAccessibleInterface {
 public:
  NodeInterface(std::shared_ptr<Link> link, std::size_t index, std::uint64_t generation)
      : link_(std::move(link)), index_(index), generation_(generation) {}

  bool isValid() const override { return node() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return link_->window ? link_->window->surface().platform_window() : nullptr; }
  // A top-level node has the window as its parent. Qt is asked for that interface, which comes
  // from `window_factory`, so that no second one is made here.
  QAccessibleInterface* parent() const override {
    const AccessibleNode* n = node();
    if (!n) return nullptr;
    if (n->parent) return node_interface(link_, *n->parent);
    return QAccessible::queryAccessibleInterface(window());
  }
  QAccessibleInterface* child(int index) const override {
    const AccessibleNode* n = node();
    if (!n || index < 0 || static_cast<std::size_t>(index) >= n->children.size()) return nullptr;
    return node_interface(link_, n->children[static_cast<std::size_t>(index)]);
  }
  int childCount() const override {
    const AccessibleNode* n = node();
    return n ? static_cast<int>(n->children.size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = childCount() - 1; i >= 0; --i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    const AccessibleNode* n = node();
    if (!n) return {};
    switch (t) {
      case QAccessible::Name: return to_qt(n->properties.name);
      case QAccessible::Description: return to_qt(n->properties.description);
      case QAccessible::Value: return to_qt(n->properties.value);
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const AccessibleNode* n = node();
    return n ? global_rect(*link_->window, n->bounds) : QRect();
  }
  QAccessible::Role role() const override {
    const AccessibleNode* n = node();
    return n ? qt_role(n->properties.role) : QAccessible::NoRole;
  }
  // An absent property differs from a false one: without `selected` the node is not selectable,
  // with false it is selectable but not selected. `toggled` comes after `checked` and overrides
  // it; Mixed leaves checked false and sets checkStateMixed. A toggled button also counts as
  // pressed.
  QAccessible::State state() const override {
    QAccessible::State s;
    const AccessibleNode* n = node();
    if (!n) {
      s.invalid = true;
      return s;
    }
    const auto& p = n->properties;
    if (p.selected) {
      s.selectable = true;
      s.selected = *p.selected;
    }
    if (p.checked) {
      s.checkable = true;
      s.checked = *p.checked;
    }
    if (p.toggled) {
      s.checkable = true;
      s.checked = *p.toggled == Toggled::True;
      s.checkStateMixed = *p.toggled == Toggled::Mixed;
    }
    if (p.role == AccessibleRole::Button && p.toggled) s.pressed = *p.toggled == Toggled::True;
    return s;
  }

 private:
  // Finds the node anew on each call, since the swap at the end of a frame would leave a stored
  // pointer aimed at the wrong tree. Null once the window is gone or the generation has moved on;
  // callers must test for it.
  const AccessibleNode* node() const {
    if (!link_->window) return nullptr;
    const auto& state = state_of(*link_->window);
    if (state.generation != generation_ || index_ >= state.nodes.size()) return nullptr;
    return &state.nodes[index_];
  }

  std::shared_ptr<Link> link_;
  std::size_t index_;
  std::uint64_t generation_;
};

// Makes the interface on the first request and keeps its id in `registered`, so later requests get
// the same object. Once registered it belongs to Qt's cache and is deleted by id in
// `forget_interfaces`.
QAccessibleInterface* node_interface(const std::shared_ptr<Link>& link, std::size_t index) {
  if (!link->window) return nullptr;
  auto& state = state_of(*link->window);
  if (index >= state.nodes.size()) return nullptr;
  QAccessible::Id& id = state.registered[index];
  if (!id) id = QAccessible::registerAccessibleInterface(new NodeInterface(link, index, state.generation));
  return QAccessible::accessibleInterface(id);
}

// Null leaves the object to Qt's other factories. The cast holds because `attach_accessibility`
// enters only QWindow pointers as keys.
QAccessibleInterface* window_factory(const QString&, QObject* object) {
  auto found = linked_windows().find(object);
  if (found == linked_windows().end()) return nullptr;
  auto link = found->second.lock();
  if (!link || !link->window) return nullptr;
  return new WindowInterface(static_cast<QWindow*>(object), std::move(link));
}

}  // namespace

// While a frame is being built this still shows the previous tree; a frame that ends with a
// changed one replaces the content behind the reference.
const std::vector<AccessibleNode>& accessibility_tree(Window& window) { return state_of(window).nodes; }

// Each call needs its `end_accessible_node`, with the children's calls in between. Begin A, begin
// B, end, end gives A index 0 and B index 1 with parent 0.
void begin_accessible_node(Window& window, const AccessibleProperties& properties) {
  auto& state = state_of(window);
  std::optional<std::size_t> parent;
  if (!state.open.empty()) parent = state.open.back();
  std::size_t index = state.built++;
  // A slot is added only when no earlier frame left one. This comes before the reference below is
  // taken, as growing the vector can move its nodes.
  if (index == state.building.size()) state.building.emplace_back();
  AccessibleNode& node = state.building[index];
  node.properties = properties;
  node.bounds = Bounds{};
  node.parent = parent;
  node.children.clear();
  // Bounds and children are not known yet, so only parent and properties are compared. An index
  // past the old tree counts as a difference; that lets `end_accessible_node` read `nodes[index]`
  // without a range check while `differs` is false.
  if (!state.differs && (index >= state.nodes.size() || state.nodes[index].parent != parent ||
                         !(state.nodes[index].properties == properties)))
    state.differs = true;
  if (parent) state.building[*parent].children.push_back(index);
  state.open.push_back(index);
}

void end_accessible_node(Window& window, Bounds bounds) {
  auto& state = state_of(window);
  // An end without a matching begin is ignored.
  if (state.open.empty()) return;
  std::size_t index = state.open.back();
  AccessibleNode& node = state.building[index];
  node.bounds = bounds;
  // Its children are all known now.
  if (!state.differs && (state.nodes[index].bounds != bounds || state.nodes[index].children != node.children))
    state.differs = true;
  state.open.pop_back();
}

// The child is prepainted between begin and end, so the nodes it opens become children of this
// one.
void Accessible::prepaint(Bounds bounds, Window& window, App& app) {
  begin_accessible_node(window, properties_);
  child_.prepaint(window, app);
  end_accessible_node(window, bounds);
}

void attach_accessibility(Window& window) {
  static bool factory_installed = false;
  // One factory serves all windows through the map, so it is installed once per process.
  if (!factory_installed) {
    factory_installed = true;
    QAccessible::installFactory(window_factory);
  }
  QWindow* qwindow = window.surface().platform_window();
  if (!qwindow) return;
  auto& windows = linked_windows();
  // Closed windows are swept out first: the keys are addresses, and a later object could be given
  // the address of a destroyed one.
  std::erase_if(windows, [](const auto& entry) {
    auto link = entry.second.lock();
    return !link || !link->window;
  });
  // `state_of` also hooks the window's frames here, if nothing has done so before.
  windows[qwindow] = state_of(window).link;
}

}  // namespace ulvo_gui
